/*
 * Tests the start-up drawing-mode dialog, the ranking-name dialog and the main-window requests
 * that open them, with no person at the screen. Each test installs a host callback through
 * SetDialogHost or SetFileDialogHost, and the code under test hands it the built box, which the
 * callback reads and drives with clicks, keys and typed text before the result is checked. The
 * code shares global state: the System.ini values, the boot record, the option data, the title
 * choice and the game title. The fixture resets these both before and after each test so that no
 * test sees another's values.
 */
#include "app/game_dialogs.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

#include "app/core/game_requests.h"
#include "app/core/main_thread.h"
#include "app/core/option_data.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/core/system_ini.h"
#include "platform/input/virtual_keys.h"
#include "platform/ui/file_dialog.h"
#include "records/data_path.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/replay.h"
#include "testing/game_folder.h"
#include "testing/record_bytes.h"

namespace {

class GameDialogsTest : public testing::Test {
 protected:
  // The dialog templates are registered before any dialog is built, and the title gets a Japanese
  // value so that tests can check the caption.
  void SetUp() override {
    RegisterGameDialogTemplates();
    g_SystemIni = SYSTEMINIDATA();
    g_BootRecord = cBootRecord();
    g_OptionData.SetDefaults();
    g_SceneManager.m_nTitleChoice = 0;
    g_System.m_strTitle = "テストゲーム";
    // Start-up makes the user folder before it asks.
    m_folder.WriteFile("user_data\\keep", "");
  }
  // Host callbacks capture the test's locals by reference, so the host is cleared before those
  // locals go away.
  void TearDown() override {
    SetDialogHost(nullptr);
    g_SystemIni = SYSTEMINIDATA();
    g_BootRecord = cBootRecord();
    g_OptionData.SetDefaults();
    g_SceneManager.m_nTitleChoice = 0;
    g_System.m_strTitle.clear();
  }
  cTestGameFolder m_folder;
};

// Boot.dat as the program writes it: version, field count 2, the two ints,
// no strings.
std::string BootFile(int32_t nDrawMode, int32_t bNoAsk) {
  cRecordBytes bytes;
  // Tests compare Boot.dat byte for byte, so this must match the program's layout exactly;
  // BootFile(0, 1) is the version followed by ints 0 and 1.
  bytes.u32(DATA_VERSION).IntRecord({nDrawMode, bNoAsk});
  return bytes.Bytes();
}

}  // namespace

// Direct3D values 0 and 1 never show the dialog, so the host must not run; the boot record's mode
// stays 1 even though Boot.dat holds 0.
TEST_F(GameDialogsTest, StartupChoiceIsAskedOnlyFromTwoOn) {
  int nRuns = 0;
  SetDialogHost([&](cDialogBox& box) {
    ++nRuns;
    box.ClickItem(1000);
  });
  for (int nSetting : {0, 1}) {
    g_SystemIni.Direct3D = nSetting;
    m_folder.WriteFile("user_data\\Boot.dat", BootFile(0, 0));
    EXPECT_TRUE(RunStartupChoice());
    EXPECT_EQ(g_SystemIni.Direct3D, nSetting);
    EXPECT_EQ(g_BootRecord.m_nDrawMode, 1) << "Boot.dat is not read";
  }
  EXPECT_EQ(nRuns, 0);
}

// With Direct3D at 2 the dialog opens with only the Direct3D radio (1002) checked; choosing
// DirectDraw (1003) sets Direct3D to 0 and stores mode 0.
TEST_F(GameDialogsTest, StartupChoiceIsStoredAndTheDoNotAskBoxHonouredNextTime) {
  g_SystemIni.Direct3D = 2;
  std::string strCaption;
  int nD3D = -1, nDD = -1, nNoAsk = -1;
  SetDialogHost([&](cDialogBox& box) {
    strCaption = box.m_strCaption;
    nD3D = IsDlgItemChecked(&box, 1002);
    nDD = IsDlgItemChecked(&box, 1003);
    nNoAsk = IsDlgItemChecked(&box, 1004);
    box.ClickItem(1003);
    box.ClickItem(1004);
    box.PressKey(vkey::kReturn, true);  // the default button, ゲーム開始
  });
  EXPECT_TRUE(RunStartupChoice());
  EXPECT_EQ(strCaption, "テストゲーム");
  EXPECT_EQ(nD3D, 1);
  EXPECT_EQ(nDD, 0);
  EXPECT_EQ(nNoAsk, 0);
  EXPECT_EQ(g_SystemIni.Direct3D, 0);
  EXPECT_EQ(m_folder.ReadFile("user_data\\Boot.dat"), BootFile(0, 1));

  // The next start asks nothing and takes the surface back end.
  g_BootRecord = cBootRecord();
  // The boot record was reset, so the choice must come from the stored Boot.dat with its
  // do-not-ask flag of 1, not from memory.
  g_SystemIni.Direct3D = 2;
  bool bAsked = false;
  SetDialogHost([&](cDialogBox& box) {
    bAsked = true;
    box.CloseBox();
  });
  EXPECT_TRUE(RunStartupChoice());
  EXPECT_FALSE(bAsked);
  EXPECT_EQ(g_SystemIni.Direct3D, 0);
}

// Cancel, close, Escape followed by close, and a failed show all return false and write no
// Boot.dat, even when do-not-ask was ticked.
TEST_F(GameDialogsTest, StoppingTheStartStoresNothing) {
  const std::function<void(cDialogBox&)> stops[] = {
      [](cDialogBox& box) {
        box.ClickItem(1004);
        box.ClickItem(1001);  // ゲーム中止
      },
      [](cDialogBox& box) {
        box.ClickItem(1004);
        box.CloseBox();
      },
      [](cDialogBox& box) {
        box.PressKey(0x1B, true);  // Escape leaves the dialog open
        box.CloseBox();
      },
      // A dialog that could not be shown is no choice to start.
      [](cDialogBox& box) { box.End(-1); }};
  for (const auto& stop : stops) {
    // Reset on each pass so that every pass reaches the dialog.
    g_SystemIni.Direct3D = 2;
    SetDialogHost(stop);
    EXPECT_FALSE(RunStartupChoice());
    EXPECT_EQ(m_folder.ReadFile("user_data\\Boot.dat"), "<missing>");
  }
}

// A stored mode of 7 matches neither radio button, and Direct3D 3 still asks, which shows that any
// value from 2 up asks.
TEST_F(GameDialogsTest, StoredModeOutsideZeroAndOneChecksNoButtonAndPicksTheSurfaceBackEnd) {
  m_folder.WriteFile("user_data\\Boot.dat", BootFile(7, 0));
  g_SystemIni.Direct3D = 3;
  int nChecked = -1;
  SetDialogHost([&](cDialogBox& box) {
    // A sum of 0 means both radio buttons are unchecked.
    nChecked = IsDlgItemChecked(&box, 1002) + IsDlgItemChecked(&box, 1003);
    box.ClickItem(1000);
  });
  EXPECT_TRUE(RunStartupChoice());
  EXPECT_EQ(nChecked, 0);
  EXPECT_EQ(g_SystemIni.Direct3D, 0);
  // Boot.dat ends with the same bytes because do-not-ask was never ticked.
  EXPECT_EQ(m_folder.ReadFile("user_data\\Boot.dat"), BootFile(7, 0));
}

TEST_F(GameDialogsTest, EnglishRelabelsAllButTheRadioButtonsAndTheCaption) {
  g_SystemIni.Direct3D = 2;
  g_SystemIni.English = 1;
  std::vector<std::string> texts;
  std::string strCaption;
  SetDialogHost([&](cDialogBox& box) {
    // The texts are read in a fixed id order to match the expected list; 1001 then cancels, so
    // nothing is stored.
    for (int nId : {1006, 1000, 1001, 1005, 1004, 1002, 1003})
      texts.push_back(box.Item(nId)->strText);
    strCaption = box.m_strCaption;
    box.ClickItem(1001);
  });
  RunStartupChoice();
  const std::vector<std::string> expected = {"Drawing mode",
                                             "Start",
                                             "Cancel",
                                             "Configure the detail settings at \"System.ini\".",
                                             "Do not ask this dialog again",
                                             "Direct3D",
                                             "DirectDraw"};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(strCaption, "テストゲーム");
}

TEST_F(GameDialogsTest, NameEntryEditsTheOptionsNameWhenTheOptionSceneAsks) {
  // The options title choice binds the edit box to m_strRankName.
  g_SceneManager.m_nTitleChoice = TITLE_OPTIONS;
  g_OptionData.m_strRankName = "abc";
  std::string strShown, strLabel;
  int nStart = -1, nEnd = -1, nFocus = -1, x = -1, y = -1;
  SetDialogHost([&](cDialogBox& box) {
    strShown = box.Item(1003)->strText;
    strLabel = box.Item(1007)->strText;
    GetEditSelection(&box, 1003, nStart, nEnd);
    nFocus = box.FocusId();
    x = box.m_nX;
    y = box.m_nY;
    // Typing replaces the whole selected name; the fourth character is refused.
    for (const char* psz : {"あ", "x", "い", "y"}) box.TypeAtCaret(psz);
    box.PressKey(vkey::kReturn, true);
  });
  RunNameEntryDialog();
  EXPECT_EQ(strShown, "abc");
  EXPECT_EQ(strLabel, "登録名(3文字まで)");
  EXPECT_EQ(nStart, 0);
  EXPECT_EQ(nEnd, 3);
  EXPECT_EQ(nFocus, 1003);
  EXPECT_EQ(x, 240);
  EXPECT_EQ(y, 220);
  EXPECT_EQ(g_OptionData.m_strRankName, "あxい");
}

TEST_F(GameDialogsTest, NameEntryKeepsTheNameWhenClosedAndStoresAnEmptyOne) {
  g_SceneManager.m_nTitleChoice = TITLE_OPTIONS;
  g_OptionData.m_strRankName = "abc";
  SetDialogHost([](cDialogBox& box) {
    // The typed "z" is dropped because closing keeps the old name.
    box.TypeAtCaret("z");
    box.CloseBox();
  });
  RunNameEntryDialog();
  EXPECT_EQ(g_OptionData.m_strRankName, "abc");

  // In English the label changes to a padded "     Name", and storing an empty box with Start
  // (1000) empties the name.
  g_SystemIni.English = 1;
  std::string strLabel;
  SetDialogHost([&](cDialogBox& box) {
    strLabel = box.Item(1007)->strText;
    box.TypeAtCaret("", true);
    box.ClickItem(1000);
  });
  RunNameEntryDialog();
  EXPECT_EQ(strLabel, "     Name");
  EXPECT_EQ(g_OptionData.m_strRankName, "");
}

// With title choice 0 no text is bound: the box starts empty, accepts four characters, and Start
// leaves the name at "aaa", its value after SetDefaults here.
TEST_F(GameDialogsTest, NameEntryWithoutABoundTextShowsAnEmptyBox) {
  std::string strShown = "?";
  SetDialogHost([&](cDialogBox& box) {
    box.TypeAtCaret("abcd");
    strShown = box.Item(1003)->strText;
    box.ClickItem(1000);
  });
  RunNameEntryDialog();
  EXPECT_EQ(strShown, "abcd");  // no control keeps an unbound box's limits
  EXPECT_EQ(g_OptionData.m_strRankName, "aaa");
}

TEST_F(GameDialogsTest, MainWindowRequestsOpenTheDialogs) {
  // InstallGameDialogs connects the requests sent to HandleGameRequest to the dialogs, and each
  // done flag is set to 1 when its dialog ends.
  InstallGameDialogs();
  g_SceneManager.m_nTitleChoice = TITLE_OPTIONS;
  SetDialogHost([](cDialogBox& box) {
    box.TypeAtCaret("xyz");
    box.PressKey(vkey::kReturn, true);
  });
  // The flag is cleared first so that a leftover 1 cannot pass the check.
  g_bNameDone.store(0);
  HandleGameRequest(WM_GAME_NAMEENTRY, 0, 0);
  EXPECT_EQ(g_bNameDone.load(), 1);
  EXPECT_EQ(g_OptionData.m_strRankName, "xyz");

  // The replay save proposes a name in the replay folder; the chosen name is
  // written there.
  m_folder.WriteFile("user_data\\rpl4\\keep", "");
  // From the key "data\\stg4\\c01." the save proposes the folder user_data\\rpl4 and the name
  // c01_00 with the replay extension.
  g_PlayData.m_strStageKey = "data\\stg4\\c01.";
  g_Replay.Clear();
  g_Replay.RecordFrame(std::array<int16_t, 2>{1, 2}.data());
  std::string strSuggested, strFolder;
  SetFileDialogHost([&](cFileBrowser& browser) {
    strSuggested = browser.m_strName;
    strFolder = browser.m_strFolder;
    return browser.Choose({"mine"});
  });
  g_bFileDialogDone.store(0);
  HandleGameRequest(WM_GAME_SAVEREPLAY, 0, 0);
  EXPECT_EQ(g_bFileDialogDone.load(), 1);
  EXPECT_EQ(g_bFileDialogResult.load(), 1);
  EXPECT_EQ(strFolder, "user_data\\rpl4");
  EXPECT_EQ(strSuggested, "c01_00." + ReplayExtension());
  EXPECT_NE(m_folder.ReadFile("user_data\\rpl4\\mine." + ReplayExtension()), "<missing>");

  // A cancelled open reads as cancelled.
  SetFileDialogHost([](cFileBrowser&) { return false; });
  // A cancelled dialog still sets done to 1, but its result reads 0.
  g_bFileDialogDone.store(0);
  HandleGameRequest(WM_GAME_OPENREPLAY, 0, 0);
  EXPECT_EQ(g_bFileDialogDone.load(), 1);
  EXPECT_EQ(g_bFileDialogResult.load(), 0);

  // The fixture does not reset the hooks, the file host or the replay globals, so they are cleared
  // here to keep later tests from reaching these callbacks.
  SetFileDialogHost(nullptr);
  SetFileDialogs(nullptr, nullptr);
  SetNameEntryDialog(nullptr);
  g_Replay.Clear();
  g_PlayData.m_strStageKey.clear();
}
