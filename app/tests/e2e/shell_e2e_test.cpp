// The player as a user meets it: a fresh game folder, the first start, the
// title, the front end walked with the keyboard, quitting, and a second copy
// started beside a running one.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/tests/e2e/player_session.h"

namespace fs = std::filesystem;

namespace {

// Titles of the windows, in UTF-8 as the window system has them (plain
// literals of this program are CP932).
const std::string kSecondCopyCaption = Utf8(u8"二重起動");
const std::string kErrorCaption = Utf8(u8"エラー");
// The face colour of a dialog drawn in the main window, as ImGui's light
// style fills it.
constexpr uint32_t kDialogFace = 0xF0F0F0;

class ShellE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!m_server.IsRunning()) GTEST_SKIP() << "no Xvfb";
    m_strFolder = MakeSampleGameFolder();
    ASSERT_FALSE(m_strFolder.empty());
  }
  void TearDown() override { RemoveFolder(m_strFolder); }

  // First start: the default-data question answered yes, the title shown.
  uint64_t StartToTitle(cPlayerSession& player) {
    const uint64_t nWindow = player.AnswerFirstStart(kStateWaitMs);
    EXPECT_NE(nWindow, 0u) << player.ErrorOutput();
    if (nWindow == 0) return 0;
    EXPECT_TRUE(player.WaitForScene(0, kStateWaitMs)) << player.ErrorOutput();
    return nWindow;
  }

  // The title picture as the game folder holds it.
  std::vector<uint8_t> TitlePicture() const {
    std::string strOut;
    m_server.Run("convert '" + m_strFolder + "/bmp/Title.bmp' -depth 8 rgb:-", &strOut);
    return std::vector<uint8_t>(strOut.begin(), strOut.end());
  }

  cXServer m_server;
  std::string m_strFolder;
};

}  // namespace

TEST_F(ShellE2E, FirstStartReachesTheTitleAndQuitsCleanly) {
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = StartToTitle(player);
  ASSERT_NE(nWindow, 0u);

  // The title picture shows once the fade-in is over: a few pixels of the
  // screen equal the bitmap's.
  const std::vector<uint8_t> title = TitlePicture();
  ASSERT_EQ(title.size(), 640u * 480u * 3u);
  const int kPoints[][2] = {{8, 8}, {631, 8}, {320, 40}, {8, 471}, {631, 471}};
  bool bShown = WaitUntil(
      [&] {
        const std::vector<uint8_t> shot = player.Screenshot(nWindow);
        if (shot.empty()) return false;
        for (const auto& p : kPoints)
          if (cPlayerSession::PixelAt(shot, 640, p[0], p[1]) !=
              cPlayerSession::PixelAt(title, 640, p[0], p[1]))
            return false;
        return true;
      },
      kStateWaitMs);
  EXPECT_TRUE(bShown);

  // The window carries the program's icon, 32 x 32 pixels.
  std::string strIcon;
  m_server.Run("xprop -id " + std::to_string(nWindow) + " _NET_WM_ICON", &strIcon);
  EXPECT_NE(strIcon.find("Icon (32 x 32)"), std::string::npos) << strIcon.substr(0, 200);

  // The game runs its frames at 60 a second. Measured from a second after
  // the title came: the frames that catch up after the title's load lie
  // before that.
  PLAYERSTATS start, first, last;
  ASSERT_TRUE(player.ReadStats(start));
  WaitUntil([&] { return player.ReadStats(first) && first.dwMs - start.dwMs >= 1200; }, 10000);
  WaitUntil([&] { return player.ReadStats(last) && last.dwMs - first.dwMs >= 3000; }, 10000);
  const double dFps = (last.nFrames - first.nFrames) * 1000.0 / (last.dwMs - first.dwMs);
  // Never faster than the pace, whatever the machine.
  EXPECT_LE(dFps, 63.0);
#if defined(PLAYER_E2E_SLOW_BUILD)
  EXPECT_GE(dFps, 10.0);
#else
  EXPECT_GE(dFps, 57.0);
#endif
  RecordProperty("frames_per_second", std::to_string(dFps));
  std::printf("frame rate on the title: %.2f frames a second\n", dFps);

  // Escape closes the program through its close sequence.
  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();

  const std::string strLog = ReadFolderFile(m_strFolder, "Report_Game.txt");
  EXPECT_EQ(strLog.rfind("App : ver 695\r\n", 0), 0u) << strLog.substr(0, 80);
  for (const char* pszFolder : {"user_data/story", "user_data/challenge", "user_data/free",
                                "user_data/rpl4", "data/database", "data/stg4", "bmp/hbt"})
    EXPECT_TRUE(fs::is_directory(fs::path(m_strFolder) / pszFolder)) << pszFolder;
  EXPECT_EQ(ReadFolderFile(m_strFolder, "user_data/Window.dat").size(), 32u);
}

TEST_F(ShellE2E, ASecondCopyAsksAndLeavesTheFirstRunningOnNo) {
  cPlayerSession first(m_server, m_strFolder);
  const uint64_t nWindow = StartToTitle(first);
  ASSERT_NE(nWindow, 0u);

  cPlayerSession second(m_server, m_strFolder);
  const uint64_t nBox = second.WaitForWindow(kSecondCopyCaption, kStateWaitMs);
  ASSERT_NE(nBox, 0u) << second.ErrorOutput();
  ASSERT_TRUE(second.SendKeys(nBox, "Escape"));  // No
  ASSERT_TRUE(second.WaitForExit(kStateWaitMs));
  EXPECT_EQ(second.ExitStatus(), 0);
  EXPECT_TRUE(first.IsRunning());

  // Yes ends the first copy and the second one starts.
  cPlayerSession third(m_server, m_strFolder);
  const uint64_t nBox2 = third.WaitForWindow(kSecondCopyCaption, kStateWaitMs);
  ASSERT_NE(nBox2, 0u) << third.ErrorOutput();
  ASSERT_TRUE(third.SendKeys(nBox2, "Return"));  // Yes
  ASSERT_TRUE(first.WaitForExit(kStateWaitMs));
  EXPECT_EQ(first.ExitStatus(), 0) << first.ErrorOutput();
  EXPECT_TRUE(third.WaitForScene(0, kStateWaitMs)) << third.ErrorOutput();
  const uint64_t nThird = third.WaitForWindow(kSampleGameTitle, kStateWaitMs);
  ASSERT_NE(nThird, 0u);
  ASSERT_TRUE(third.SendKeys(nThird, "Escape"));
  ASSERT_TRUE(third.WaitForExit(kStateWaitMs));
  EXPECT_EQ(third.ExitStatus(), 0) << third.ErrorOutput();
}

// The first start's question (Yes, No) answered from the keyboard: the
// arrows and Tab (Shift+Tab back) move the default button, round the row,
// and Return chooses it. No ends the start with its box, without the
// game's data; Yes makes it and the game starts.
TEST_F(ShellE2E, AQuestionsButtonsAreChosenWithTheArrowsAndTab) {
  struct Round {
    const char* pszKeys;
    bool bYes;
  } const rounds[] = {{"Right Return", false},
                      {"Tab Return", false},
                      {"shift+Tab Return", false},
                      {"Down Left Return", true}};
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.pszKeys);
    cPlayerSession player(m_server, m_strFolder);
    const uint64_t nBox = player.WaitForWindow(kCreateDataCaption, kStateWaitMs);
    ASSERT_NE(nBox, 0u) << player.ErrorOutput();
    ASSERT_TRUE(player.SendKeys(nBox, round.pszKeys));
    if (!round.bYes) {
      // The start fails with its box.
      const uint64_t nError = player.WaitForWindow(kErrorCaption, kStateWaitMs);
      ASSERT_NE(nError, 0u) << player.DescribeWindows() << "\n" << player.ErrorOutput();
      ASSERT_TRUE(player.SendKeys(nError, "Return"));
      ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
      EXPECT_FALSE(fs::exists(fs::path(m_strFolder) / "data"));
      continue;
    }
    const uint64_t nWindow = player.WaitForWindow(kSampleGameTitle, kStateWaitMs);
    ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
    EXPECT_TRUE(fs::is_directory(fs::path(m_strFolder) / "data"));
    ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
  }
}

// Started unattended on a damaged project, the player shows its error box.
// A close asked for from outside (SIGTERM) ends the box as cancelled and
// then the program, at once; nothing the player started outlives it.
TEST_F(ShellE2E, ACloseSignalEndsTheErrorBoxOfADamagedProjectAndTheProgram) {
  const fs::path folder(m_strFolder);
  fs::copy(folder / "default", folder / "data", fs::copy_options::recursive);
  fs::resize_file(folder / "data" / "database" / "Bgm.dat", 3);
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nBox = player.WaitForWindow(kErrorCaption, kStateWaitMs);
  ASSERT_NE(nBox, 0u) << player.ErrorOutput();
  const std::vector<pid_t> children = player.Children();

  ASSERT_TRUE(player.Signal(SIGTERM));
  EXPECT_TRUE(player.WaitForExit(kExitWithinMs)) << "still running after the signal";
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.FindWindow(kErrorCaption), 0u);
  for (pid_t pid : children) EXPECT_NE(::kill(pid, 0), 0) << "process " << pid << " outlived it";
}

// A display start-up cannot make (a 16-bit window on the 32-bit desktop)
// ends the start after its box, and the report log says why.
TEST_F(ShellE2E, AnInvalidDisplayModeIsShownAndLoggedAndEndsTheStart) {
  const fs::path folder(m_strFolder);
  fs::copy(folder / "default", folder / "data", fs::copy_options::recursive);
  ASSERT_TRUE(SetSystemIniKey(m_strFolder, "WindowMode", "1"));
  ASSERT_TRUE(SetSystemIniKey(m_strFolder, "Bpp", "16"));
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nBox = player.WaitForWindow(kErrorCaption, kStateWaitMs);
  ASSERT_NE(nBox, 0u) << player.ErrorOutput();
  ASSERT_TRUE(player.SendKeys(nBox, "Return"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 1) << player.ErrorOutput();
  const std::string strLog = ReadFolderFile(m_strFolder, "Report_Game.txt");
  EXPECT_NE(strLog.find("画面モードが不正です！\r\nウインドウモードでは"), std::string::npos)
      << strLog;
  // Said on stderr too, for a start from a terminal.
  const std::string strErr = player.ErrorOutput();
  EXPECT_NE(strErr.find(Utf8(u8"player: 画面モードが不正です！\nウインドウモードでは")),
            std::string::npos)
      << strErr;
}

// A start-up failure no box explains (here the palette picture is missing)
// ends the program with its line on stderr and the report log named there,
// rather than with a window that only flashes.
TEST_F(ShellE2E, AStartFailureWithoutABoxIsSaidOnStderrWithTheReportLog) {
  const fs::path folder(m_strFolder);
  fs::copy(folder / "default", folder / "data", fs::copy_options::recursive);
  fs::remove(folder / "bmp" / "plt" / "Palette.bmp");
  cPlayerSession player(m_server, m_strFolder);
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs)) << player.DescribeWindows();
  EXPECT_EQ(player.ExitStatus(), 1);
  const std::string strExpected =
      Utf8(u8"player: DDLoadPaletteFromFile失敗 (bmp\\plt\\Palette.bmp) (more in ") +
      (fs::canonical(folder) / "Report_Game.txt").string() + ")\n";
  EXPECT_NE(player.ErrorOutput().find(strExpected), std::string::npos) << player.ErrorOutput();
}

// Where no display can be reached SDL would run off-screen: unless that is
// asked for, the player says so and ends before it asks or makes anything.
TEST_F(ShellE2E, WithoutADisplayThePlayerSaysSoUnlessRunOffScreenOnPurpose) {
  {
    cPlayerSession player(m_server, m_strFolder, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs)) << "it runs unseen\n" << player.ErrorOutput();
    EXPECT_EQ(player.ExitStatus(), 1);
    EXPECT_NE(player.ErrorOutput().find("player: no display can be reached"), std::string::npos)
        << player.ErrorOutput();
    EXPECT_FALSE(fs::exists(fs::path(m_strFolder) / "data")) << "the first start went on";
  }
  // Asked for, the off-screen driver runs the game (its boxes on stderr).
  cPlayerSession player(m_server, m_strFolder,
                        {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=offscreen"});
  EXPECT_TRUE(player.WaitForScene(0, kStateWaitMs)) << player.ErrorOutput();
  ASSERT_TRUE(player.Signal(SIGTERM));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
}

// The X server goes away during play: the player ends without a crash, with
// one report-log line, and the user files stay as they were.
TEST_F(ShellE2E, ADisplayThatGoesAwayDuringPlayEndsTheProgramCleanly) {
  {
    // A first start, ended with Escape, leaves the window's placement.
    cPlayerSession first(m_server, m_strFolder);
    const uint64_t nWindow = StartToTitle(first);
    ASSERT_NE(nWindow, 0u);
    ASSERT_TRUE(first.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(first.WaitForExit(kStateWaitMs));
  }
  const std::string strUserFile = "user_data/Window.dat";
  const std::string strBefore = ReadFolderFile(m_strFolder, strUserFile);
  ASSERT_FALSE(strBefore.empty());
  cPlayerSession player(m_server, m_strFolder, {}, {"data/stg4/w01-1.stg4"});
  ASSERT_TRUE(player.WaitForScene(4, kStateWaitMs)) << player.ErrorOutput();
  ASSERT_TRUE(player.WaitForFrames(30, kStateWaitMs));
  const std::string strLogBefore = ReadFolderFile(m_strFolder, "Report_Game.txt");

  m_server.Kill();
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 1) << player.ErrorOutput();
  const std::string strLog = ReadFolderFile(m_strFolder, "Report_Game.txt");
  ASSERT_EQ(strLog.rfind(strLogBefore, 0), 0u);
  // The count of a line repeated before (its pictures are reported twice
  // each) was still pending: the new line writes it first.
  std::string strNew = strLog.substr(strLogBefore.size());
  if (strNew.starts_with("(the line above repeated ")) strNew.erase(0, strNew.find('\n') + 1);
  EXPECT_EQ(strNew, "the display was lost: the program ends without releasing anything\r\n");
  EXPECT_EQ(ReadFolderFile(m_strFolder, strUserFile), strBefore);
  std::vector<std::string> userFiles;
  for (const auto& entry : fs::recursive_directory_iterator(fs::path(m_strFolder) / "user_data"))
    if (entry.is_regular_file()) userFiles.push_back(entry.path().filename().string());
  EXPECT_EQ(userFiles, std::vector<std::string>{"Window.dat"}) << "a file left half-written";
}

TEST_F(ShellE2E, TheKeyboardWalksTheFrontEnd) {
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = StartToTitle(player);
  ASSERT_NE(nWindow, 0u);
  auto differingPixels = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int nDiffering = 0;
    for (size_t i = 0; i + 2 < std::min(a.size(), b.size()); i += 3)
      nDiffering += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
    return nDiffering;
  };
  // A screenshot once the scene has settled (its fade-in is over).
  auto settledShot = [&] { return player.ScreenshotAfter(nWindow, 60); };

  // Title: the sixth row is the options; cancel comes back to the title.
  settledShot();
  ASSERT_TRUE(player.TapKeys(nWindow, {"Down", "Down", "Down", "Down", "Down", "z"}));
  ASSERT_TRUE(player.WaitForScene(5, kStateWaitMs)) << player.ErrorOutput();
  settledShot();
  ASSERT_TRUE(player.TapKeys(nWindow, {"x"}));
  ASSERT_TRUE(player.WaitForScene(0, kStateWaitMs));
  settledShot();

  // Five rows up (past the top row the cursor wraps) is the new story: the
  // world map, where the hero walks a cell right and back.
  ASSERT_TRUE(player.TapKeys(nWindow, {"Up", "Up", "Up", "Up", "Up", "z"}));
  ASSERT_TRUE(player.WaitForScene(1, kStateWaitMs)) << player.ErrorOutput();
  const std::vector<uint8_t> atStart = settledShot();
  ASSERT_TRUE(player.TapKeys(nWindow, {"Right"}));
  const std::vector<uint8_t> moved = settledShot();
  ASSERT_TRUE(player.TapKeys(nWindow, {"Left"}));
  settledShot();
  ASSERT_FALSE(atStart.empty());
  EXPECT_GT(differingPixels(atStart, moved), 100);

  // Cancel opens the game menu; cancel there returns to the map.
  ASSERT_TRUE(player.TapKeys(nWindow, {"x"}));
  ASSERT_TRUE(player.WaitForScene(2, kStateWaitMs)) << player.ErrorOutput();
  settledShot();
  ASSERT_TRUE(player.TapKeys(nWindow, {"x"}));
  ASSERT_TRUE(player.WaitForScene(1, kStateWaitMs));

  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
}

// Another program's window over the player's, while the player has not the
// focus (so it runs no frames), goes away: the uncovered window shows the
// game's last frame again at once, not what lay over it.
TEST_F(ShellE2E, AnUncoveredWindowShowsItsLastFrameWithoutTheFocus) {
  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = StartToTitle(player);
  ASSERT_NE(nWindow, 0u);
  ASSERT_TRUE(player.WaitForFrames(60, kStateWaitMs));
  const uint64_t nRoot = player.RootWindow();
  ASSERT_NE(nRoot, 0u);
  ASSERT_TRUE(player.Focus(nRoot));
  ASSERT_TRUE(player.WaitForActive(false, kStateWaitMs));
  ASSERT_TRUE(player.WaitForShown(kStateWaitMs));
  const std::vector<uint8_t> before = player.Screenshot(nWindow);
  ASSERT_EQ(before.size(), 640u * 480u * 3u);
  PLAYERSTATS idle;
  ASSERT_TRUE(player.ReadStats(idle));

  // A red window of ImageMagick's display exactly over the game's.
  std::string strGeometry;
  ASSERT_TRUE(
      m_server.Run("xdotool getwindowgeometry --shell " + std::to_string(nWindow), &strGeometry));
  auto value = [&](const char* pszKey) {
    const size_t nAt = strGeometry.find(pszKey);
    return nAt == std::string::npos ? -1 : std::atoi(strGeometry.c_str() + nAt + 2);
  };
  const int x = value("X="), y = value("Y=");
  ASSERT_GE(x, 0) << strGeometry;
  ASSERT_GE(y, 0) << strGeometry;
  std::string strPid;
  ASSERT_TRUE(m_server.Run("sh -c 'display -geometry +" + std::to_string(x) + "+" +
                               std::to_string(y) +
                               " -size 640x480 xc:red >/dev/null 2>&1 & echo $!'",
                           &strPid));
  const pid_t nCover = static_cast<pid_t>(std::atoi(strPid.c_str()));
  ASSERT_GT(nCover, 0);
  // Seen on the screen (a shot of the game's window while it is covered
  // shows nothing of the cover).
  const std::string strCentre = "import -silent -window root -depth 8 -crop 1x1+" +
                                std::to_string(x + 320) + "+" + std::to_string(y + 240) + " txt:-";
  const bool bCovered = WaitUntil(
      [&] {
        std::string strPixel;
        return m_server.Run(strCentre, &strPixel) && strPixel.find("#FF0000") != std::string::npos;
      },
      kStateWaitMs);
  ::kill(nCover, SIGTERM);
  ASSERT_TRUE(bCovered) << "the cover did not show";

  const bool bShownAgain = WaitUntil(
      [&] {
        const std::vector<uint8_t> shot = player.Screenshot(nWindow);
        return shot == before;
      },
      10000);
  EXPECT_TRUE(bShownAgain) << "the uncovered window still shows the cover";
  PLAYERSTATS after;
  ASSERT_TRUE(player.ReadStats(after));
  EXPECT_EQ(after.nFrames, idle.nFrames) << "the frame came back without a new one run";

  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
}

// A damaged stage chosen for free play from the title's file dialog is
// refused with its box and the title stays, its window focused again; the
// same stage named on the command line ends the program after its box, as a
// test play does.
TEST_F(ShellE2E, ADamagedFreePlayStageKeepsTheTitleButEndsACommandLineStart) {
  const fs::path folder(m_strFolder);
  fs::copy(folder / "default", folder / "data", fs::copy_options::recursive);
  const fs::path damaged = folder / "data" / "stg4" / "broken.stg4_695";
  fs::copy_file(folder / "data" / "stg4" / "w01-1.stg4_695", damaged);
  fs::resize_file(damaged, fs::file_size(damaged) - 1);  // the end marker is cut

  {
    cPlayerSession player(m_server, m_strFolder);
    const uint64_t nWindow = player.WaitForWindow(kSampleGameTitle, kStateWaitMs);
    ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
    ASSERT_TRUE(player.WaitForScene(0, kStateWaitMs)) << player.ErrorOutput();
    ASSERT_TRUE(player.WaitForFrames(60, kStateWaitMs));
    // The fourth row of the title is free play; its file dialog opens in
    // data\stg4 with the name field focused.
    ASSERT_TRUE(player.TapKeys(nWindow, {"Down", "Down", "Down", "z"}));
    // The browser's face fills (80, 60) to (560, 420).
    ASSERT_TRUE(WaitUntil(
        [&] {
          const std::vector<uint8_t> shot = player.Screenshot(nWindow);
          return !shot.empty() && cPlayerSession::PixelAt(shot, 640, 550, 410) == kDialogFace;
        },
        kStateWaitMs))
        << player.ErrorOutput();
    ASSERT_TRUE(player.TypeText(nWindow, "broken.stg4_695"));
    ASSERT_TRUE(player.SendKeys(nWindow, "Return"));
    const uint64_t nBox = player.WaitForWindow(kErrorCaption, kStateWaitMs);
    ASSERT_NE(nBox, 0u) << player.ErrorOutput();
    ASSERT_TRUE(player.SendKeys(nBox, "Return"));
    ASSERT_TRUE(WaitUntil([&] { return player.FindWindow(kErrorCaption) == 0; }, kStateWaitMs));
    // The game's window takes the focus back from the box (there is no
    // window manager to give it) and the title runs on, with no click.
    ASSERT_TRUE(player.IsRunning()) << player.ErrorOutput();
    EXPECT_TRUE(WaitUntil([&] { return player.FocusedWindow() == nWindow; }, kStateWaitMs))
        << "the focus is on window " << player.FocusedWindow();
    ASSERT_TRUE(player.WaitForActive(true, kStateWaitMs)) << player.ErrorOutput();
    ASSERT_TRUE(player.WaitForFrames(60, kStateWaitMs)) << player.ErrorOutput();
    PLAYERSTATS stats;
    ASSERT_TRUE(player.ReadStats(stats));
    EXPECT_EQ(stats.nScene, 0);
    ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
  }

  cPlayerSession player(m_server, m_strFolder, {}, {"data/stg4/broken.stg4_695"});
  const uint64_t nBox = player.WaitForWindow(kErrorCaption, kStateWaitMs);
  ASSERT_NE(nBox, 0u) << player.ErrorOutput();
  ASSERT_TRUE(player.SendKeys(nBox, "Return"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.FindWindow(kSampleGameTitle), 0u);
}

// A game folder on a read-only file system, after a first start made its
// data: the player says what it cannot write (the report log; the options,
// also in a box), plays what it can (the title, the options and back), and
// ends cleanly; no user file changed and none was left half-written.
TEST_F(ShellE2E, AReadOnlyGameFolderPlaysAndSaysWhatItCannotWrite) {
  {
    cPlayerSession first(m_server, m_strFolder);
    const uint64_t nWindow = StartToTitle(first);
    ASSERT_NE(nWindow, 0u);
    ASSERT_TRUE(first.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(first.WaitForExit(kStateWaitMs));
  }
  const std::vector<std::string> launcher = ReadOnlyLauncher(m_strFolder);
  if (launcher.empty()) GTEST_SKIP() << "no private read-only mount on this machine";
  auto userFiles = [&] {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(m_strFolder) / "user_data"))
      if (entry.is_regular_file())
        files.emplace_back(entry.path().string(), ReadFolderFile("/", entry.path().string()));
    std::sort(files.begin(), files.end());
    return files;
  };
  const auto before = userFiles();
  ASSERT_FALSE(before.empty());

  // The stats and the lock live outside the folder.
  const std::string strOutside = MakeSampleGameFolder();
  ASSERT_FALSE(strOutside.empty());
  cPlayerSession player(
      m_server, m_strFolder,
      {"PLAYER_STATS_FILE=" + strOutside + "/stats.txt", "PLAYER_LOCK_DIR=" + strOutside}, {},
      launcher);
  const uint64_t nWindow = player.WaitForWindow(kSampleGameTitle, kStateWaitMs);
  ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
  ASSERT_TRUE(player.WaitForScene(0, kStateWaitMs)) << player.ErrorOutput();
  // Into the options (the sixth row of the title) and out, which saves them.
  ASSERT_TRUE(player.WaitForFrames(60, kStateWaitMs));
  ASSERT_TRUE(player.TapKeys(nWindow, {"Down", "Down", "Down", "Down", "Down", "z"}));
  ASSERT_TRUE(player.WaitForScene(5, kStateWaitMs)) << player.ErrorOutput();
  ASSERT_TRUE(player.WaitForFrames(60, kStateWaitMs));
  ASSERT_TRUE(player.TapKeys(nWindow, {"x"}));
  const uint64_t nBox = player.WaitForWindow(kErrorCaption, kStateWaitMs);
  ASSERT_NE(nBox, 0u) << player.ErrorOutput();
  ASSERT_TRUE(player.SendKeys(nBox, "Return"));
  ASSERT_TRUE(player.Focus(nWindow));
  ASSERT_TRUE(player.WaitForScene(0, kStateWaitMs)) << player.ErrorOutput();
  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();

  const std::string strErr = player.ErrorOutput();
  EXPECT_NE(strErr.find("the report log Report_Game.txt cannot be written here"), std::string::npos)
      << strErr;
  EXPECT_NE(strErr.find("Option.dat : the file could not be"), std::string::npos) << strErr;
  EXPECT_EQ(userFiles(), before);
  RemoveFolder(strOutside);
}
