// A stage named on the command line, played with the keyboard: the player
// opens it at once, whichever form the path has, the arrows move the hero, a coin raises the score,
// the slime ahead paces, the space bar opens the pause menu, and its quit ends the program. Keys
// held when the window loses the focus count as let go.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/tests/e2e/player_session.h"
#include "sample/sample_game.h"
#include "stagedata/stage.h"

namespace {

// The first stage fills the view from the map's left end and top row, so
// the hero, at map cell (3, 12), stands in the 32 x 32 screen cell at
// (96, 384) until it walks past the middle of the view.
constexpr int kHeroX = 96, kHeroY = 384;
// The cell beside the steel wall of the map's left end.
constexpr int kWallSideX = 32;
// Sky above the ground that nothing crosses while the hero walks.
constexpr int kSkyX = 320, kSkyY = 160;
// The status bar along the top, which shows the score.
constexpr int kStatusHeight = 20;
// The bottom of the time left, which counts down below the status bar.
constexpr int kTimeBottom = 64;
// The hero's row right of where 40 frames of walking take it, to the
// view's right edge: only the slime of map cell (14, 12) moves there.
constexpr int kSlimeRowX = 256;
// The spinning coin of map cell (6, 12), three cells right of the hero.
constexpr int kCoinX = 192;
// Above the hero's row: as high as its jump takes it (three and a half
// cells), with room to spare.
constexpr int kJumpHeight = 160;

// The sample game in a fresh folder, its first stage started from the
// command line, its fade-in and start banner over.
class PlayE2E : public testing::Test {
 protected:
  void SetUp() override { Start(false); }
  // bCalm: the stage without its slime, which paces towards the hero and,
  // on a busy machine where more frames pass between the steps of a test,
  // may reach it.
  void Start(bool bCalm) {
    if (!m_server.IsRunning()) GTEST_SKIP() << "no Xvfb";
    m_strFolder = MakeSampleGameFolder();
    ASSERT_FALSE(m_strFolder.empty());
    if (bCalm) {
      ASSERT_TRUE(WriteStageVariant(m_strFolder, "calm", [](cEdStage& stage) {
        return std::erase_if(stage.m_vPlacedChara, [](const cEdChara& c) {
                 return c.m_nTileX == 14 && c.m_nTileY == 12;
               }) == 1;
      }));
    }
    m_player.emplace(
        m_server, m_strFolder, std::vector<std::string>{},
        std::vector<std::string>{bCalm ? "data\\stg4\\calm.stg4" : "data\\stg4\\w01-1.stg4"});
    // The first start makes the game's data, unless the calm stage made it.
    m_nWindow = bCalm ? m_player->WaitForWindow(kSampleGameTitle, kStateWaitMs)
                      : m_player->AnswerFirstStart(kStateWaitMs);
    ASSERT_NE(m_nWindow, 0u) << m_player->ErrorOutput();
    ASSERT_TRUE(m_player->WaitForScene(4, kStateWaitMs)) << "the stage opens at once\n"
                                                         << m_player->ErrorOutput();
    m_before = ShotAfter(150);
    ASSERT_FALSE(m_before.empty());
  }
  void TearDown() override {
    m_player.reset();
    RemoveFolder(m_strFolder);
  }

  // A screenshot after the given number of further frames.
  std::vector<uint8_t> ShotAfter(int nFrames) {
    return m_player->ScreenshotAfter(m_nWindow, nFrames);
  }

  cXServer m_server;
  std::string m_strFolder;
  std::optional<cPlayerSession> m_player;
  uint64_t m_nWindow = 0;
  std::vector<uint8_t> m_before;  // the stage as it starts
};

class CalmPlayE2E : public PlayE2E {
 protected:
  void SetUp() override { Start(true); }
};

TEST_F(PlayE2E, ACommandLineStagePlaysWithTheKeyboardAndItsPauseMenuQuits) {
  cPlayerSession& player = *m_player;
  const uint64_t nWindow = m_nWindow;
  const std::vector<uint8_t>& before = m_before;

  // Right held for 40 frames walks the hero out of its cell and over the
  // coin three cells on, whose score shows in the status bar, while the
  // view stays: the sky does not change.
  ASSERT_TRUE(player.HoldKey(nWindow, "Right", 40));
  const std::vector<uint8_t> walked = ShotAfter(10);
  ASSERT_FALSE(walked.empty());
  EXPECT_GT(DifferingPixels(before, walked, kHeroX, kHeroY, 32), 32 * 32 / 4)
      << "the hero left its start";
  EXPECT_GT(DifferingPixels(before, walked, 0, 0, 640, kStatusHeight), 20) << "the score rose";
  EXPECT_GT(DifferingPixels(before, walked, kSlimeRowX, kHeroY, 640 - kSlimeRowX, 32), 32 * 8)
      << "the slime moved";
  EXPECT_EQ(DifferingPixels(before, walked, kSkyX, kSkyY, 32), 0);
  EXPECT_EQ(DifferingPixels(before, walked, kWallSideX, kHeroY, 32), 0);

  // Left for twice as long takes it past its start to the wall at the
  // map's left end.
  ASSERT_TRUE(player.HoldKey(nWindow, "Left", 80));
  const std::vector<uint8_t> back = ShotAfter(10);
  ASSERT_FALSE(back.empty());
  EXPECT_GT(DifferingPixels(before, back, kWallSideX, kHeroY, 32), 32 * 32 / 4)
      << "the hero stands by the wall";

  // Space pauses: the menu shows over the frozen stage. Its cursor starts
  // on "resume"; the row above quits, which ends a command-line stage's
  // program.
  ASSERT_TRUE(player.TapKeys(nWindow, {"space"}));
  const std::vector<uint8_t> paused = ShotAfter(10);
  ASSERT_FALSE(paused.empty());
  int nMenu = 0;
  for (int y = 256; y < 320; y += 32)
    for (int x = 224; x < 416; x += 32) nMenu += DifferingPixels(back, paused, x, y, 32);
  EXPECT_GT(nMenu, 500) << "the pause menu shows";
  ASSERT_TRUE(player.TapKeys(nWindow, {"Up", "z"}));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs)) << "quitting the menu ends the program\n"
                                                << player.ErrorOutput();
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
}

// Right and Z held jump the hero forward. The window loses the focus in
// mid-air, the keys are let go where the player cannot see it, and the
// focus comes back: the hero lands and stands, as no key is held.
TEST_F(CalmPlayE2E, KeysHeldWhenTheFocusGoesCountAsLetGo) {
  cPlayerSession& player = *m_player;
  const uint64_t nRoot = player.RootWindow();
  ASSERT_NE(nRoot, 0u);
  const std::vector<std::string> keys = {"Right", "z"};
  // The focus goes once the jump has begun: it lasts over half a second,
  // and the player sees the focus go within a few frames.
  ASSERT_TRUE(player.PressKeys(m_nWindow, keys));
  ASSERT_TRUE(player.WaitForFrames(1, kStateWaitMs));
  ASSERT_TRUE(player.Focus(nRoot));
  ASSERT_TRUE(player.WaitForActive(false, kStateWaitMs)) << "the player saw the focus go";
  // Without the focus no frame runs: the last one, once shown, has the hero
  // in mid-air.
  ASSERT_TRUE(player.WaitForShown(kStateWaitMs));
  const std::vector<uint8_t> jumping = player.Screenshot(m_nWindow);
  ASSERT_FALSE(jumping.empty());
  EXPECT_GT(DifferingPixels(m_before, jumping, kHeroX, kHeroY, 32), 32 * 32 / 4)
      << "the hero left its start";
  EXPECT_GT(DifferingPixels(m_before, jumping, kHeroX, kHeroY - kJumpHeight, kCoinX + 32 - kHeroX,
                            kJumpHeight),
            32 * 2)
      << "the hero is in the air";
  ASSERT_TRUE(player.ReleaseKeys(keys));
  ASSERT_TRUE(player.Focus(m_nWindow));
  ASSERT_TRUE(player.WaitForActive(true, kStateWaitMs)) << "the player saw the focus come back";

  // Landed within 60 frames, it stands: 40 frames on nothing has changed
  // between the wall and the coin, where a held Right would walk it on.
  const std::vector<uint8_t> landed = ShotAfter(60);
  const std::vector<uint8_t> later = ShotAfter(40);
  ASSERT_FALSE(landed.empty());
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(DifferingPixels(landed, later, kWallSideX, kHeroY - kJumpHeight, kCoinX - kWallSideX,
                            kJumpHeight + 32),
            0)
      << "the hero stands";
}

// The stage as a shell, a file manager or an editor's test play names it:
// with slashes, with its version, as an absolute path. Each opens in play.
TEST(StagePathE2E, EveryFormOfACommandLineStagePlays) {
  cXServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "no Xvfb";
  const std::string strFolder = MakeSampleGameFolder();
  ASSERT_FALSE(strFolder.empty());
  const std::string forms[] = {"data/stg4/w01-1.stg4", "data/stg4/w01-1.stg4_695",
                               strFolder + "/data/stg4/w01-1.stg4"};
  bool bFirst = true;
  for (const std::string& strForm : forms) {
    SCOPED_TRACE(strForm);
    // The figures of the last session must not answer for this one.
    std::filesystem::remove(std::filesystem::path(strFolder) / "stats.txt");
    cPlayerSession player(server, strFolder, {}, {strForm});
    // The first start makes the game's data.
    const uint64_t nWindow = bFirst ? player.AnswerFirstStart(kStateWaitMs)
                                    : player.WaitForWindow(kSampleGameTitle, kStateWaitMs);
    bFirst = false;
    ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
    EXPECT_TRUE(player.WaitForScene(4, kStateWaitMs)) << player.ErrorOutput();
    ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
  }
  RemoveFolder(strFolder);
}

// The game folder below a folder whose name CP932 cannot hold: the stage
// named by its absolute path plays. A stage no stored path can reach (its
// folder's name too is beyond CP932) is refused with its box, and the
// program ends.
TEST(StagePathE2E, AStageBelowAFolderCP932CannotHoldPlaysAndOneNoPathReachesIsRefused) {
  namespace fs = std::filesystem;
  cXServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "no Xvfb";
  const std::string strMade = MakeSampleGameFolder();
  ASSERT_FALSE(strMade.empty());
  const std::string strOuter = strMade + Utf8(u8"-josé");
  const std::string strGame = strOuter + "/game";
  fs::create_directory(strOuter);
  fs::rename(strMade, strGame);
  {
    cPlayerSession player(server, strGame, {}, {strGame + "/data/stg4/w01-1.stg4"});
    const uint64_t nWindow = player.AnswerFirstStart(kStateWaitMs);
    ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
    EXPECT_TRUE(player.WaitForScene(4, kStateWaitMs)) << "the stage opens at once\n"
                                                      << player.ErrorOutput();
    ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
    const std::string strLog = ReadFolderFile(strGame, "Report_Game.txt");
    EXPECT_EQ(strLog.find("の読み込みに失敗しました"), std::string::npos) << strLog;
  }
  const std::string strBeyond = strOuter + Utf8(u8"/niña");
  fs::create_directory(strBeyond);
  for (const fs::directory_entry& entry : fs::directory_iterator(strGame + "/data/stg4"))
    if (entry.path().filename().string().starts_with("w01-1.stg4"))
      fs::copy_file(entry.path(), fs::path(strBeyond) / entry.path().filename());
  {
    cPlayerSession player(server, strGame, {}, {strBeyond + "/w01-1.stg4"});
    const uint64_t nBox = player.WaitForWindow(Utf8(u8"エラー"), kStateWaitMs);
    ASSERT_NE(nBox, 0u) << player.ErrorOutput();
    ASSERT_TRUE(player.SendKeys(nBox, "Return"));
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 1) << player.ErrorOutput();
    const std::string strLog = ReadFolderFile(strGame, "Report_Game.txt");
    EXPECT_NE(strLog.find("w01-1.stg4 の読み込みに失敗しました！"), std::string::npos) << strLog;
  }
  RemoveFolder(strOuter);
}

// Stages far longer or taller than the view, named on the command line,
// play whole: the hero, in the third column above a floor of the last two
// rows, stands there (nothing on the screen moves until it walks), and the
// report log says nothing of the map or its blocks.
TEST(LongStageE2E, LongAndTallStagesPlayWhole) {
  cXServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "no Xvfb";
  const std::string strFolder = MakeSampleGameFolder();
  ASSERT_FALSE(strFolder.empty());
  const std::filesystem::path folder(strFolder);
  std::filesystem::copy(folder / "default", folder / "data",
                        std::filesystem::copy_options::recursive);
  struct Case {
    int nWidth, nHeight;
  } const cases[] = {{5000, 15}, {2100, 60}, {1100, 120}};
  for (const Case& c : cases) {
    const std::string strName = "long" + std::to_string(c.nWidth) + "x" + std::to_string(c.nHeight);
    SCOPED_TRACE(strName);
    std::vector<std::string> rows(static_cast<size_t>(c.nHeight),
                                  "M" + std::string(c.nWidth - 2, '.') + "M");
    rows[c.nHeight - 2] = "M" + std::string(c.nWidth - 2, '#') + "M";
    rows[c.nHeight - 1] = std::string(c.nWidth, '=');
    rows[c.nHeight - 3][3] = 'H';
    ASSERT_TRUE(InFolder(strFolder, [&] {
      return WriteSampleStage("data\\stg4\\" + strName + ".stg4_695", strName.c_str(), rows);
    }));
    std::filesystem::remove(folder / "Report_Game.txt");

    cPlayerSession player(server, strFolder, {}, {"data\\stg4\\" + strName + ".stg4"});
    const uint64_t nWindow = player.WaitForWindow(kSampleGameTitle, kStateWaitMs);
    ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
    ASSERT_TRUE(player.WaitForScene(4, kStateWaitMs)) << player.ErrorOutput();
    // The view shows the map's last 15 rows from its left end: the hero
    // in the screen cell at (96, 384), as on the sample's own stages.
    const std::vector<uint8_t> standing = player.ScreenshotAfter(nWindow, 150);
    const std::vector<uint8_t> later = player.ScreenshotAfter(nWindow, 60);
    ASSERT_FALSE(standing.empty());
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(DifferingPixels(standing, later, 0, kTimeBottom, 640, 480 - kTimeBottom), 0)
        << "the hero stands";
    ASSERT_TRUE(player.HoldKey(nWindow, "Right", 40));
    const std::vector<uint8_t> walked = player.ScreenshotAfter(nWindow, 10);
    ASSERT_FALSE(walked.empty());
    EXPECT_GT(DifferingPixels(later, walked, kHeroX, kHeroY, 32), 32 * 32 / 4) << "it walks on";

    ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
    const std::string strLog = ReadFolderFile(strFolder, "Report_Game.txt");
    for (const char* pszWord : {"map", "block"})
      EXPECT_EQ(strLog.find(pszWord), std::string::npos) << strLog;
  }
  RemoveFolder(strFolder);
}

}  // namespace
