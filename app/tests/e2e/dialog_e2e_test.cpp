// The dialogs as a user meets them: the start-up choice asked in the main
// window when System.ini says so, answered with the mouse and the keyboard,
// and the name entry, typed on the keyboard.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "app/core/option_data.h"
#include "app/core/ranking.h"
#include "app/tests/e2e/player_session.h"
#include "flow/command_table.h"
#include "flow/validation.h"
#include "records/data_path.h"
#include "records/database.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "testing/progress_guard.h"

namespace fs = std::filesystem;

namespace {

// The dialog's face colour, as ImGui's light style fills it.
constexpr uint32_t kDialogFace = 0xF0F0F0;
// Selected text's background in an edit box of that style.
constexpr uint32_t kSelectedText = 0xBDDAFD;
// A button of that style while the mouse button holds it.
constexpr uint32_t kActiveButton = 0x0F87FA;

class DialogE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!m_server.IsRunning()) GTEST_SKIP() << "no Xvfb";
    m_strFolder = MakeSampleGameFolder();
    ASSERT_FALSE(m_strFolder.empty());
  }
  void TearDown() override { RemoveFolder(m_strFolder); }

  // Sets a key of System.ini.
  void SetIni(const std::string& strKey, const std::string& strValue) {
    ASSERT_TRUE(SetSystemIniKey(m_strFolder, strKey, strValue)) << strKey;
  }

  // First start with the start-up choice asked: the default data made and
  // the choice shown in the game's window, whose id it returns (0 when not).
  uint64_t StartToChoice(const cPlayerSession& player) const {
    const uint64_t nWindow = player.AnswerFirstStart(kStateWaitMs);
    if (nWindow == 0) return 0;
    // The dialog is drawn in the main window: its face below the buttons.
    const bool bShown = WaitUntil(
        [&] {
          const std::vector<uint8_t> shot = player.Screenshot(nWindow);
          return !shot.empty() && cPlayerSession::PixelAt(shot, 640, 150, 360) == kDialogFace;
        },
        kStateWaitMs);
    return bShown ? nWindow : 0;
  }

  // Whether the file browser shows: its face fills (80, 60) to (560, 420).
  static bool BrowserShown(const cPlayerSession& player, uint64_t nWindow) {
    const std::vector<uint8_t> shot = player.Screenshot(nWindow);
    return !shot.empty() && cPlayerSession::PixelAt(shot, 640, 550, 410) == kDialogFace;
  }

  // First start to free play's stage browser, opened in data\stg4 with the
  // name field taking typing; the game's window, 0 when it did not show.
  static uint64_t StartToStageBrowser(const cPlayerSession& player) {
    const uint64_t nWindow = player.AnswerFirstStart(kStateWaitMs);
    if (nWindow == 0 || !player.WaitForScene(0, kStateWaitMs) ||
        !player.WaitForFrames(60, kStateWaitMs))
      return 0;
    // The fourth row of the title is free play.
    if (!player.TapKeys(nWindow, {"Down", "Down", "Down", "z"})) return 0;
    return WaitUntil([&] { return BrowserShown(player, nWindow); }, kStateWaitMs) ? nWindow : 0;
  }

  // Cancels the browser with Escape, then leaves the title with Escape: the
  // player has ended.
  static bool CancelBrowserAndQuit(cPlayerSession& player, uint64_t nWindow) {
    return player.SendKeys(nWindow, "Escape") &&
           WaitUntil([&] { return !BrowserShown(player, nWindow); }, kStateWaitMs) &&
           player.TapKeys(nWindow, {"Escape"}) && player.WaitForExit(kStateWaitMs);
  }

  // Clicks the left button nClicks times at a point of the window.
  bool Click(uint64_t nWindow, int x, int y, int nClicks = 1) const {
    return m_server.Run("xdotool mousemove --window " + std::to_string(nWindow) + " " +
                        std::to_string(x) + " " + std::to_string(y) + " click --repeat " +
                        std::to_string(nClicks) + " 1");
  }

  // Presses (bDown) or lets go the left button at a point of the window.
  bool MouseButton(uint64_t nWindow, int x, int y, bool bDown) const {
    return m_server.Run("xdotool mousemove --window " + std::to_string(nWindow) + " " +
                        std::to_string(x) + " " + std::to_string(y) +
                        (bDown ? " mousedown 1" : " mouseup 1"));
  }

  // Whether the browser's name field, at (88, 332) to (386, 348), shows text
  // selected: it has the focus, typing replaces the text.
  static bool NameSelected(const cPlayerSession& player, uint64_t nWindow) {
    const std::vector<uint8_t> shot = player.Screenshot(nWindow);
    if (shot.empty()) return false;
    int nSelected = 0;
    for (int y = 332; y < 348; ++y)
      for (int x = 88; x < 386; ++x)
        nSelected += cPlayerSession::PixelAt(shot, 640, x, y) == kSelectedText;
    return nSelected > 100;
  }

  // Does what changes the browser's folder, then waits until the browser
  // shows the new one: the folder's path, on the line at (88, 102), drawn
  // anew.
  static bool ChangesFolder(const cPlayerSession& player, uint64_t nWindow,
                            const std::function<bool()>& act) {
    const std::vector<uint8_t> before = player.Screenshot(nWindow);
    return !before.empty() && act() &&
           WaitUntil(
               [&] {
                 const std::vector<uint8_t> now = player.Screenshot(nWindow);
                 return !now.empty() && DifferingPixels(before, now, 88, 102, 470, 14) > 0;
               },
               kStateWaitMs);
  }

  cXServer m_server;
  std::string m_strFolder;
};

// Writes the stage "data/stg4/quick.stg4_695" into the game folder, whose
// data folder exists: the first stage with its hero on the goal flag, so
// that it is cleared as soon as play begins.
bool WriteQuickStage(const std::string& strFolder) {
  return InFolder(strFolder, [] {
    cProgressGlobalsGuard guard;
    bool bWritten = false;
    if (g_Database.LoadAll() == 1 &&
        g_CommonPalette.LoadFromFile(g_DataPath[DATAPATH_COMMON_PALETTE])) {
      const cStageRefs refs(MakeDatabaseContext(g_Database),
                            static_cast<int>(g_Database.m_BmpCharaExc.size()), &g_CommonPalette,
                            nullptr);
      cEdStage stage;
      const auto goal = [](const cEdItem& item) {
        return std::any_of(item.m_vItemCommand.begin(), item.m_vItemCommand.end(),
                           [](const cFlowCommand& c) { return c.CharaType() == CMD_STAGE_CLEAR; });
      };
      if (ReadStageFile(stage, "data\\stg4\\w01-1.stg4_695", refs) == eStageRead::Ok) {
        const int nHero = stage.FindHero();
        const auto flag =
            std::find_if(stage.m_vPlacedItem.begin(), stage.m_vPlacedItem.end(), goal);
        if (nHero >= 0 && flag != stage.m_vPlacedItem.end()) {
          cEdChara& hero = stage.m_vPlacedChara[static_cast<size_t>(nHero)];
          hero.m_nTileX = flag->m_nTileX;
          hero.m_nTileY = flag->m_nTileY;
          bWritten = WriteStageFile(stage, "data\\stg4\\quick.stg4_695", refs.WithStage(&stage));
        }
      }
    }
    ResetDatabaseGlobals();
    return bWritten;
  });
}

}  // namespace

TEST_F(DialogE2E, StartupChoiceIsAskedInTheMainWindowAndKept) {
  SetIni("Direct3D", "2");
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = StartToChoice(player);
  ASSERT_NE(nWindow, 0u) << player.ErrorOutput();

  // DirectDraw and the do-not-ask box with the mouse, then Enter for
  // "ゲーム開始". The dialog sits at (133, 104) under a 20-pixel caption; its
  // items at 3/2 pixel per dialog unit.
  ASSERT_TRUE(Click(nWindow, 133 + 120 + 6, 104 + 20 + 45 + 7));  // DirectDraw
  ASSERT_TRUE(Click(nWindow, 133 + 75 + 6, 104 + 20 + 127 + 7));  // do not ask again
  ASSERT_TRUE(player.SendKeys(nWindow, "Return"));
  ASSERT_TRUE(player.WaitForScene(0, kStateWaitMs)) << player.ErrorOutput();
  EXPECT_TRUE(
      WaitUntil([&] { return ReadFolderFile(m_strFolder, "user_data/Boot.dat").size() == 20; },
                kStateWaitMs));
  const std::string strBoot = ReadFolderFile(m_strFolder, "user_data/Boot.dat");
  const int32_t* words = reinterpret_cast<const int32_t*>(strBoot.data());
  ASSERT_EQ(strBoot.size(), 20u);
  EXPECT_EQ(words[2], 0);  // DirectDraw
  EXPECT_EQ(words[3], 1);  // do not ask again
  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();

  // The next start asks nothing.
  cPlayerSession again(m_server, m_strFolder);
  EXPECT_TRUE(again.WaitForScene(0, kStateWaitMs)) << again.ErrorOutput();
  const uint64_t nAgain = again.WaitForWindow(kSampleGameTitle, kStateWaitMs);
  ASSERT_NE(nAgain, 0u);
  ASSERT_TRUE(again.SendKeys(nAgain, "Escape"));
  ASSERT_TRUE(again.WaitForExit(kStateWaitMs));
}

TEST_F(DialogE2E, StoppingTheStartupChoiceEndsTheProgram) {
  SetIni("Direct3D", "2");
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = StartToChoice(player);
  ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
  // "ゲーム中止" is the button below "ゲーム開始".
  ASSERT_TRUE(Click(nWindow, 133 + 120 + 37, 104 + 20 + 210 + 13));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(ReadFolderFile(m_strFolder, "user_data/Boot.dat"), "");
}

// The name entry as the options open it for the ranking name: the old name
// is selected, typing replaces it, at most three characters are kept, and
// Return takes the name, which the options save when they are left. The
// second start types Japanese text, which the window system delivers as text
// input, not as keys.
TEST_F(DialogE2E, NameEntryTakesTypedTextIntoTheRankingName) {
  struct Round {
    std::string strTyped;  // UTF-8, as typed
    std::string strName;   // CP932, as stored
  } const rounds[] = {{"Zedx", "Zed"}, {Utf8(u8"あいうえ"), "あいう"}};
  for (size_t i = 0; i < std::size(rounds); ++i) {
    SCOPED_TRACE(i);
    cPlayerSession player(m_server, m_strFolder);
    // The first start makes the game's data.
    const uint64_t nWindow = i == 0 ? player.AnswerFirstStart(kStateWaitMs)
                                    : player.WaitForWindow(kSampleGameTitle, kStateWaitMs);
    ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
    ASSERT_TRUE(player.WaitForScene(0, kStateWaitMs)) << player.ErrorOutput();
    // Keys count once a scene's fade-in is over.
    auto settle = [&] {
      EXPECT_TRUE(player.WaitForFrames(60, kStateWaitMs)) << "the scene did not settle";
    };
    settle();
    // The sixth row of the title is the options; their fourth shown row (the
    // sample hides the palette) the ranking name.
    ASSERT_TRUE(player.TapKeys(nWindow, {"Down", "Down", "Down", "Down", "Down", "z"}));
    ASSERT_TRUE(player.WaitForScene(5, kStateWaitMs)) << player.ErrorOutput();
    settle();
    ASSERT_TRUE(player.TapKeys(nWindow, {"Down", "Down", "Down", "z"}));
    // The dialog sits at (240, 220), 165 x 97 pixels.
    auto dialogShown = [&] {
      const std::vector<uint8_t> shot = player.Screenshot(nWindow);
      return !shot.empty() && cPlayerSession::PixelAt(shot, 640, 390, 305) == kDialogFace;
    };
    ASSERT_TRUE(WaitUntil(dialogShown, kStateWaitMs)) << player.ErrorOutput();
    ASSERT_TRUE(player.TypeText(nWindow, rounds[i].strTyped));
    ASSERT_TRUE(player.SendKeys(nWindow, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return !dialogShown(); }, kStateWaitMs));
    // Cancel leaves the options, which saves them.
    ASSERT_TRUE(player.TapKeys(nWindow, {"x"}));
    ASSERT_TRUE(player.WaitForScene(0, kStateWaitMs)) << player.ErrorOutput();
    cOptionData options;
    ASSERT_TRUE(WaitUntil(
        [&] {
          return InFolder(m_strFolder,
                          [&] { return options.LoadFromFile(g_DataPath[DATAPATH_OPTION]); }) &&
                 options.m_strRankName == rounds[i].strName;
        },
        kStateWaitMs))
        << "stored: " << options.m_strRankName;
    ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
  }
}

// Every file dialog of a run takes what is typed, whichever key closed the
// one before: free play's stage dialog left with Escape, then opened again
// and a stage typed and chosen with Return, then in play the replay-save
// dialog, its proposed name replaced by typing.
TEST_F(DialogE2E, EveryFileDialogOfARunTakesTypedText) {
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = StartToStageBrowser(player);
  ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
  auto browserShown = [&] { return BrowserShown(player, nWindow); };
  ASSERT_TRUE(player.TypeText(nWindow, "abc"));
  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(WaitUntil([&] { return !browserShown(); }, kStateWaitMs));
  ASSERT_TRUE(player.WaitForFrames(30, kStateWaitMs));

  // The title's cursor stays on free play.
  ASSERT_TRUE(player.TapKeys(nWindow, {"z"}));
  ASSERT_TRUE(WaitUntil(browserShown, kStateWaitMs)) << player.ErrorOutput();
  ASSERT_TRUE(player.TypeText(nWindow, "w01-1.stg4_695"));
  ASSERT_TRUE(player.SendKeys(nWindow, "Return"));
  ASSERT_TRUE(player.WaitForScene(4, kStateWaitMs)) << "the typed stage plays\n"
                                                    << player.ErrorOutput();

  // Paused once the stage's banners are over, F1 asks where to save the
  // replay of the play so far.
  ASSERT_TRUE(player.WaitForFrames(200, kStateWaitMs));
  ASSERT_TRUE(player.TapKeys(nWindow, {"space", "F1"}));
  ASSERT_TRUE(WaitUntil(browserShown, kStateWaitMs)) << player.ErrorOutput();
  ASSERT_TRUE(player.SendKeys(nWindow, "ctrl+a BackSpace"));
  ASSERT_TRUE(player.TypeText(nWindow, "mine"));
  ASSERT_TRUE(player.SendKeys(nWindow, "Return"));
  EXPECT_TRUE(
      WaitUntil([&] { return fs::exists(fs::path(m_strFolder) / "user_data/rpl4/mine.rpl4_695"); },
                kStateWaitMs))
      << "the typed name is saved";
  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
}

// Typing goes to the browser's name field after every change of folder:
// after a place (the game folder) a folder's name typed and Return enter it,
// after a folder double-clicked ("..", back to the game folder) the stage's
// path typed and Return choose it.
TEST_F(DialogE2E, TypingGoesToTheNameFieldAfterAPlaceOrAFolderIsChosen) {
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = StartToStageBrowser(player);
  ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
  // The places' row begins with "Game" at (88, 86); the list's first row,
  // "..", is at (88, 129).
  ASSERT_TRUE(ChangesFolder(player, nWindow, [&] { return Click(nWindow, 108, 92); }));
  ASSERT_TRUE(ChangesFolder(player, nWindow, [&] {
    return player.TypeText(nWindow, "data") && player.SendKeys(nWindow, "Return");
  })) << "the folder's name typed after the place enters it";
  ASSERT_TRUE(ChangesFolder(player, nWindow, [&] { return Click(nWindow, 150, 134, 2); }));
  ASSERT_TRUE(player.TypeText(nWindow, "data\\stg4\\w01-1.stg4_695"));
  ASSERT_TRUE(player.SendKeys(nWindow, "Return"));
  ASSERT_TRUE(player.WaitForScene(4, kStateWaitMs)) << "the path typed after the double-click\n"
                                                    << player.ErrorOutput();
  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
}

// Typing goes to the browser's name field after a click on the place that is
// shown, which changes nothing: the button, held, takes the focus from the
// field; let go, the field has it again with its text selected, and a
// folder's name typed over it and Return enter the folder.
TEST_F(DialogE2E, TypingGoesToTheNameFieldAfterAClickOnThePlaceShown) {
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = StartToStageBrowser(player);
  ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
  // "Game", at (88, 86) to (128, 99), leads to the game folder.
  ASSERT_TRUE(ChangesFolder(player, nWindow, [&] { return Click(nWindow, 108, 92); }));
  ASSERT_TRUE(player.TypeText(nWindow, "data"));
  // Held, the button shows ImGui's colour of an active button.
  auto gameHeld = [&] {
    const std::vector<uint8_t> shot = player.Screenshot(nWindow);
    int nHeld = 0;
    for (int y = 86; y < 100; ++y)
      for (int x = 88; x < 128; ++x)
        nHeld += !shot.empty() && cPlayerSession::PixelAt(shot, 640, x, y) == kActiveButton;
    return nHeld > 100;
  };
  ASSERT_TRUE(MouseButton(nWindow, 108, 92, true));
  ASSERT_TRUE(WaitUntil(gameHeld, kStateWaitMs));
  ASSERT_TRUE(MouseButton(nWindow, 108, 92, false));
  ASSERT_TRUE(WaitUntil([&] { return !gameHeld() && NameSelected(player, nWindow); }, kStateWaitMs))
      << "the name field has no focus after the click";
  ASSERT_TRUE(ChangesFolder(player, nWindow, [&] {
    return player.TypeText(nWindow, "data") && player.SendKeys(nWindow, "Return");
  })) << "the folder's name typed after the click enters it";
  ASSERT_TRUE(CancelBrowserAndQuit(player, nWindow));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
}

// A click on a file puts its name in the name field, selected, which takes
// what is typed next: Return chooses the name typed over it, not the file
// clicked (here a name that names no file, which a box tells).
TEST_F(DialogE2E, ANameTypedAfterAClickOnAFileIsTheOneChosen) {
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = StartToStageBrowser(player);
  ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
  // The list's fourth row, w01-1.stg4_695, is at (88, 177).
  ASSERT_TRUE(Click(nWindow, 150, 182));
  ASSERT_TRUE(WaitUntil([&] { return NameSelected(player, nWindow); }, kStateWaitMs))
      << "the clicked file's name is not selected in the name field";
  ASSERT_TRUE(player.TypeText(nWindow, "w09-9.stg4_695"));
  ASSERT_TRUE(player.SendKeys(nWindow, "Return"));
  const std::string strCaption = Utf8(u8"ステージファイルの読み込み");
  const uint64_t nBox = player.WaitForWindow(strCaption, kStateWaitMs);
  ASSERT_NE(nBox, 0u) << "the clicked file was chosen\n"
                      << player.DescribeWindows() << "\n"
                      << player.ErrorOutput();
  ASSERT_TRUE(player.SendKeys(nBox, "Return"));
  ASSERT_TRUE(WaitUntil([&] { return player.FindWindow(strCaption) == 0; }, kStateWaitMs));
  ASSERT_TRUE(CancelBrowserAndQuit(player, nWindow));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
}

// A stage name that names no file is answered with a box that says so, over
// the browser, which stays with the name selected: the right name typed
// replaces it and opens.
TEST_F(DialogE2E, AMissingStageNameIsToldAndTheRightNameTypedOverItOpens) {
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = StartToStageBrowser(player);
  ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
  ASSERT_TRUE(player.TypeText(nWindow, "w09-9.stg4_695"));
  ASSERT_TRUE(player.SendKeys(nWindow, "Return"));
  // The box's caption is the browser's title.
  const std::string strCaption = Utf8(u8"ステージファイルの読み込み");
  const uint64_t nBox = player.WaitForWindow(strCaption, kStateWaitMs);
  ASSERT_NE(nBox, 0u) << player.DescribeWindows() << "\n" << player.ErrorOutput();
  ASSERT_TRUE(player.SendKeys(nBox, "Return"));
  ASSERT_TRUE(WaitUntil([&] { return player.FindWindow(strCaption) == 0; }, kStateWaitMs));
  ASSERT_TRUE(WaitUntil([&] { return NameSelected(player, nWindow); }, kStateWaitMs))
      << "the name is not selected";
  ASSERT_TRUE(player.TypeText(nWindow, "w01-1.stg4_695"));
  ASSERT_TRUE(player.SendKeys(nWindow, "Return"));
  ASSERT_TRUE(player.WaitForScene(4, kStateWaitMs)) << "the right name opens\n"
                                                    << player.ErrorOutput();
  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
}

// A stage cleared twice in one run, each result registered with F3 under a
// name typed into the name entry: the ranking keeps both names. Each entry
// offers a name, selected, which typing replaces; Escape, pressed in the
// second one first, does nothing.
TEST_F(DialogE2E, TwoRankingRegistrationsInOneRunStoreTheTwoNamesTyped) {
  const fs::path folder(m_strFolder);
  fs::copy(folder / "default", folder / "data", fs::copy_options::recursive);
  ASSERT_TRUE(WriteQuickStage(m_strFolder));
  cPlayerSession player(m_server, m_strFolder, {}, {"data/stg4/quick.stg4_695"});
  const uint64_t nWindow = player.WaitForWindow(kSampleGameTitle, kStateWaitMs);
  ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
  ASSERT_TRUE(player.WaitForScene(4, kStateWaitMs)) << player.ErrorOutput();
  // The name entry sits at (240, 220), 165 x 97 pixels.
  auto entryShown = [&] {
    const std::vector<uint8_t> shot = player.Screenshot(nWindow);
    return !shot.empty() && cPlayerSession::PixelAt(shot, 640, 390, 305) == kDialogFace;
  };
  struct Round {
    const char* pszName;
    bool bEscapeFirst;
  } const rounds[] = {{"Ann", false}, {"Bob", true}};
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.pszName);
    // F3 held registers once the stage is cleared (the first clear's
    // screen, registered already, ignores it).
    ASSERT_TRUE(player.PressKeys(nWindow, {"F3"}));
    const bool bShown = WaitUntil(entryShown, kStateWaitMs);
    ASSERT_TRUE(player.ReleaseKeys({"F3"}));
    ASSERT_TRUE(bShown) << player.ErrorOutput();
    if (round.bEscapeFirst) {
      ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    }
    ASSERT_TRUE(player.TypeText(nWindow, round.pszName));
    ASSERT_TRUE(player.SendKeys(nWindow, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return !entryShown(); }, kStateWaitMs));
    // The ranking shows until Z (no game frame runs meanwhile); then, once
    // the clear's banner is over, Z plays the stage again.
    ASSERT_TRUE(
        WaitUntil([&] { return player.TapKeys(nWindow, {"z"}) && player.WaitForFrames(1, 10000); },
                  kStateWaitMs));
    ASSERT_TRUE(player.WaitForFrames(60, kStateWaitMs));
    ASSERT_TRUE(player.TapKeys(nWindow, {"z"}));
  }

  // The score list holds both results, under the names typed.
  std::vector<std::string> names;
  ASSERT_TRUE(WaitUntil(
      [&] {
        return InFolder(m_strFolder, [&] {
          cRankTable table;
          names.clear();
          if (!LoadRanking(table, GAMEKIND_FREE, "data\\stg4\\quick.")) return false;
          for (const cRankEntry& entry : table.m_Lists.At(0).m_Entries)
            if (entry.m_bUsed) names.push_back(entry.m_strName);
          return names.size() == 2;
        });
      },
      kStateWaitMs))
      << names.size() << " results registered";
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob"}));
  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
}
