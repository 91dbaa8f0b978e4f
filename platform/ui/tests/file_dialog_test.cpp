#include "platform/ui/file_dialog.h"

#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/base/file_system.h"
#include "app/base/message_box.h"
#include "testing/game_folder.h"
#include "testing/message_box_log.h"

// Every folder entry this binary reads passes through here and is counted:
// the work of a listing, whatever the machine's speed.
std::atomic<long> g_nEntriesRead{0};
extern "C" dirent* readdir(DIR* pDir) {
  using Readdir = dirent* (*)(DIR*);
  static const auto real = reinterpret_cast<Readdir>(::dlsym(RTLD_NEXT, "readdir"));
  dirent* pEntry = real(pDir);
  if (pEntry != nullptr) ++g_nEntriesRead;
  return pEntry;
}

namespace {

using namespace std::string_literals;
namespace fs = std::filesystem;

const std::string kStageFilter = "StageFile ( *.stg4_*;*.rpl4_* )\0stg4_*;rpl4_*\0\0"s;
const std::string kReplayFilter = "ReplayFile ( *.rpl4_695 )\0*.rpl4_695\0\0"s;

// A path in stored form (CP932, backslashes).
std::string Stored(const std::string& strNative) { return ToStoredPath(strNative); }

class FileDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    // A folder beside the game folder, with a file in a folder of a Japanese
    // name and a folder whose name CP932 cannot hold.
    m_elsewhere = fs::path(m_folder.NativePath()).string() + "_elsewhere";
    fs::create_directories(m_elsewhere / reinterpret_cast<const char*>(u8"リプレイ"));
    fs::create_directories(m_elsewhere / reinterpret_cast<const char*>(u8"リプレイ") /
                           reinterpret_cast<const char*>(u8"café"));
    std::ofstream(m_elsewhere / reinterpret_cast<const char*>(u8"リプレイ") / "a.stg4_695") << "a";
    m_folder.WriteFile("data\\stg4\\ソフト\\ソード.stg4_695", "so");
    m_folder.WriteFile("data\\stg4\\c01.stg4_695", "s");
    m_folder.WriteFile("data\\stg4\\c02.RPL4_695", "r");
    m_folder.WriteFile("data\\stg4\\note.txt", "t");
    m_folder.WriteFile("data\\stg4\\ステージ\\d01.stg4_695", "d");
    m_folder.WriteFile("user_data\\rpl4\\old.rpl4_695", "o");
  }
  void TearDown() override {
    SetFileDialogHost(nullptr);
    SetMessageBoxProvider(nullptr);
    std::error_code ec;
    fs::remove_all(m_elsewhere, ec);
  }
  cTestGameFolder m_folder;
  fs::path m_elsewhere;
};

std::vector<std::string> Names(const std::vector<FILEENTRY>& entries) {
  std::vector<std::string> names;
  for (const FILEENTRY& e : entries) names.push_back((e.bFolder ? "[" : "") + e.strName);
  return names;
}

}  // namespace

TEST_F(FileDialogTest, OpenListsFoldersAndFilteredFilesAndWalksTheGameFolder) {
  cMessageBoxLog boxes;
  std::vector<std::string> shown, inner, top;
  SetFileDialogHost([&](cFileBrowser& browser) {
    shown = Names(browser.List());
    EXPECT_TRUE(browser.EnterFolder("ステージ"));
    inner = Names(browser.List());
    EXPECT_TRUE(browser.EnterFolder(".."));
    EXPECT_TRUE(browser.EnterFolder(".."));
    EXPECT_TRUE(browser.EnterFolder(".."));
    top = Names(browser.List());
    EXPECT_EQ(browser.m_strFolder, "");
    EXPECT_TRUE(browser.EnterFolder("data"));
    EXPECT_TRUE(browser.EnterFolder("stg4"));
    EXPECT_FALSE(browser.Choose({"missing.stg4_695"}));
    return browser.Choose({"c01.stg4_695"});
  });
  std::string strPath;
  std::vector<std::string> result = {"kept"};
  EXPECT_EQ(OpenFileDialog(nullptr, strPath, "data\\stg4\\", "open", kStageFilter, "", 0, &result),
            1);
  EXPECT_EQ(shown, (std::vector<std::string>{"[..", "[ステージ", "[ソフト", "c01.stg4_695",
                                             "c02.RPL4_695"}));
  EXPECT_EQ(inner, (std::vector<std::string>{"[..", "d01.stg4_695"}));
  EXPECT_EQ(top, (std::vector<std::string>{"[..", "[data", "[user_data"}));
  EXPECT_EQ(strPath, "data\\stg4\\c01.stg4_695");
  EXPECT_EQ(result, (std::vector<std::string>{"kept", "data\\stg4\\c01.stg4_695"}));
  // A name that names no file is told, as it was given.
  EXPECT_EQ(boxes.m_Texts,
            (std::vector<std::string>{
                "missing.stg4_695 が見つかりません。\nファイル名を確認してください。"}));
}

// The browser goes above the game folder and into any folder the program can
// read and name: paths outside the game folder are absolute, paths inside it
// stay relative however they were reached.
TEST_F(FileDialogTest, TheBrowserGoesAnywhereAndKeepsGameFolderPathsRelative) {
  const fs::path game = m_folder.NativePath();
  const std::string strGameName = game.filename().string();
  const std::string strElsewhere = Stored(m_elsewhere.string());
  const std::string strGame = Stored(game.string());
  std::vector<std::string> parent;
  std::string strParentFolder, strReplayFolder;
  SetFileDialogHost([&](cFileBrowser& browser) {
    // Up from the game folder to the folder that holds it.
    EXPECT_TRUE(browser.EnterFolder(".."));
    EXPECT_TRUE(browser.EnterFolder(".."));
    EXPECT_TRUE(browser.EnterFolder(".."));
    strParentFolder = browser.m_strFolder;
    parent = Names(browser.List());
    // Over into a folder beside it and down.
    EXPECT_TRUE(browser.EnterFolder(m_elsewhere.filename().string()));
    EXPECT_TRUE(browser.EnterFolder("リプレイ"));
    strReplayFolder = browser.m_strFolder;
    // A folder whose name CP932 cannot hold is neither listed nor entered.
    EXPECT_EQ(Names(browser.List()), (std::vector<std::string>{"[..", "a.stg4_695"}));
    EXPECT_FALSE(browser.EnterFolder("caf?"));
    return browser.Choose({"a.stg4_695"});
  });
  std::string strPath;
  ASSERT_EQ(OpenFileDialog(nullptr, strPath, "data\\stg4", "open", kStageFilter, "", 0, nullptr),
            1);
  EXPECT_EQ(strParentFolder, Stored(game.parent_path().string()));
  EXPECT_NE(std::find(parent.begin(), parent.end(), "[" + strGameName), parent.end());
  EXPECT_EQ(strReplayFolder, strElsewhere + "\\リプレイ");
  EXPECT_EQ(strPath, strElsewhere + "\\リプレイ\\a.stg4_695");
  EXPECT_EQ(m_folder.ReadFile(strPath), "a");

  // Typed paths: absolute ones, as typed with '/' or stored with '\', and
  // relative ones; a file inside the game folder comes back relative. A name
  // whose second byte is a backslash (ソ) is no separator.
  std::string strElsewhereTyped = strElsewhere;
  std::replace(strElsewhereTyped.begin(), strElsewhereTyped.end(), '\\', '/');  // ASCII
  struct CASE {
    std::string strFolder;  // typed into the name field and entered first ("" none)
    std::string strName;    // then typed and chosen
    std::string strChosen;
  } const kCases[] = {
      {strElsewhereTyped + "/リプレイ", "a.stg4_695", strElsewhere + "\\リプレイ\\a.stg4_695"},
      {"", strElsewhere + "\\リプレイ\\a.stg4_695", strElsewhere + "\\リプレイ\\a.stg4_695"},
      {strElsewhere, "..\\" + strGameName + "\\data\\stg4\\c01.stg4_695",
       "data\\stg4\\c01.stg4_695"},
      {"", strGame + "\\data\\stg4\\c01.stg4_695", "data\\stg4\\c01.stg4_695"},
      {"ソフト", "ソード.stg4_695", "data\\stg4\\ソフト\\ソード.stg4_695"},
      {"", "ソフト\\ソード.stg4_695", "data\\stg4\\ソフト\\ソード.stg4_695"},
  };
  for (const CASE& c : kCases) {
    SCOPED_TRACE(c.strFolder + " | " + c.strName);
    SetFileDialogHost([&](cFileBrowser& browser) {
      if (!c.strFolder.empty()) {
        EXPECT_TRUE(browser.EnterFolder(c.strFolder));
      }
      return browser.Choose({c.strName});
    });
    EXPECT_EQ(OpenFileDialog(nullptr, strPath, "data\\stg4", "open", kStageFilter, "", 0, nullptr),
              1);
    EXPECT_EQ(strPath, c.strChosen);
  }

  // Up to the root of the file system, and no further.
  SetFileDialogHost([&](cFileBrowser& browser) {
    int nUp = 0;
    while (browser.EnterFolder("..") && nUp < 100) ++nUp;
    EXPECT_EQ(browser.m_strFolder, "\\");
    const std::vector<std::string> root = Names(browser.List());
    EXPECT_EQ(std::find(root.begin(), root.end(), "[.."), root.end());
    return false;
  });
  EXPECT_EQ(OpenFileDialog(nullptr, strPath, "", "open", kStageFilter, "", 0, nullptr), 0);
}

TEST_F(FileDialogTest, AReplayIsSavedOutsideTheGameFolder) {
  SetFileDialogHost([&](cFileBrowser& browser) {
    EXPECT_TRUE(browser.EnterFolder(Stored(m_elsewhere.string())));
    return browser.Choose({"mine"});
  });
  std::string strPath = "c01_00.rpl4_695";
  ASSERT_EQ(
      SaveFileDialog(nullptr, strPath, "user_data\\rpl4\\", "save", kReplayFilter, "rpl4_695", 1),
      1);
  EXPECT_EQ(strPath, Stored(m_elsewhere.string()) + "\\mine.rpl4_695");
  ASSERT_TRUE(WriteFileAtomically(strPath, "replay"));
  EXPECT_TRUE(fs::exists(m_elsewhere / "mine.rpl4_695"));
}

// Names CP932 cannot hold are left out by the name alone, kinds come from
// the read itself: a folder of thousands of such names is read once, not
// once more for each of them.
TEST_F(FileDialogTest, AFolderOfNamesCP932CannotHoldIsListedInOneRead) {
  constexpr int kForeign = 400;
  const fs::path folder = fs::path(m_folder.NativePath()) / "data" / "stg4";
  for (int i = 0; i < kForeign; ++i) {
    char szName[32];
    std::snprintf(szName, sizeof szName, "%s_%04d.stg4_695", reinterpret_cast<const char*>(u8"é"),
                  i);
    std::ofstream(folder / szName) << "x";
  }
  fs::create_directory_symlink(reinterpret_cast<const char*>(u8"ステージ"), folder / "link");
  fs::create_symlink("nowhere", folder / "gone.stg4_695");
  std::ofstream(folder / "back\\slash.stg4_695") << "x";  // '\' would be taken for a separator
  cFileBrowser browser;
  browser.m_Filters = ParseFilterList(kStageFilter);
  browser.m_strFolder = "data\\stg4";
  g_nEntriesRead = 0;
  EXPECT_EQ(Names(browser.List()), (std::vector<std::string>{"[..", "[link", "[ステージ", "[ソフト",
                                                             "c01.stg4_695", "c02.RPL4_695"}));
  EXPECT_LE(g_nEntriesRead.load(), kForeign + 20);
}

// Places lead to their folder from any folder shown, also the root; one
// inside the game folder is then shown by its relative path.
TEST_F(FileDialogTest, PlacesLeadToTheGameFolderHomeAndTheRootFromAnywhere) {
  const std::string strGame = m_folder.NativePath();
  // HOME as it was, put back however the test ends.
  struct HOMEGUARD {
    const char* pszOld = std::getenv("HOME");
    std::string strOld = pszOld != nullptr ? pszOld : "";
    ~HOMEGUARD() {
      if (pszOld != nullptr)
        ::setenv("HOME", strOld.c_str(), 1);
      else
        ::unsetenv("HOME");
    }
  } const home;
  struct CASE {
    std::string strHome;   // native
    std::string strShown;  // the browser's folder once home is entered
  } const kCases[] = {
      {m_elsewhere.string(), Stored(m_elsewhere.string())},
      {strGame + "/user_data/", "user_data"},
  };
  for (const CASE& c : kCases) {
    SCOPED_TRACE(c.strHome);
    ::setenv("HOME", c.strHome.c_str(), 1);
    const std::vector<FILEPLACE> places = cFileBrowser::Places();
    ASSERT_GE(places.size(), 3u);
    EXPECT_EQ(places[0].strNative, strGame);
    EXPECT_EQ(places[2].strNative, "/");
    for (const std::string strFrom : {"data\\stg4", "\\"}) {
      cFileBrowser browser;
      browser.m_strFolder = strFrom;
      EXPECT_TRUE(browser.EnterPlace(places[1]));
      EXPECT_EQ(browser.m_strFolder, c.strShown);
      EXPECT_TRUE(browser.EnterPlace(places[2]));
      EXPECT_EQ(browser.m_strFolder, "\\");
      EXPECT_TRUE(browser.EnterPlace(places[0]));
      EXPECT_EQ(browser.m_strFolder, "");  // back inside: relative again
    }
  }
}

// A path the program could not keep whole is refused with a reason, never
// cut; a save into a folder that is not there is refused with a word that
// names the folder as it was typed.
TEST_F(FileDialogTest, PathsThatCannotBeKeptOrWrittenAreRefused) {
  std::vector<std::string> texts;
  std::vector<MsgBoxIcon> icons;
  SetMessageBoxProvider(
      [&](const std::string& strText, const std::string& strCaption, MsgBoxType type) {
        EXPECT_EQ(type.buttons, MsgBoxButtons::Ok);
        EXPECT_EQ(strCaption, "save");
        texts.push_back(strText);
        icons.push_back(type.icon);
        return static_cast<int>(kMsgBoxOk);
      });
  // Names typed in user_data\rpl4, where old.rpl4_695 is a file, and the
  // folder told of each. ソ ends in the byte of a backslash, which is no
  // separator.
  const std::string strAbsolute = Stored(m_elsewhere.string()) + "\\nowhere";
  struct CASE {
    std::string strTyped, strFolder;
  } const kMissing[] = {
      {"missing\\new.rpl4_695", "missing"},
      {"missing\\deeper\\new", "missing\\deeper"},
      {"missing/new", "missing"},
      {"ソフト\\ソード", "ソフト"},
      {"old.rpl4_695\\new", "old.rpl4_695"},
      {strAbsolute + "\\new", strAbsolute},
  };
  SetFileDialogHost([&](cFileBrowser& browser) {
    EXPECT_FALSE(browser.Choose({std::string(300, 'x')}));
    for (const CASE& c : kMissing) EXPECT_FALSE(browser.Choose({c.strTyped})) << c.strTyped;
    // A plain name in the folder shown, gone since: the folder is told whole.
    fs::create_directory(m_elsewhere / "gone");
    EXPECT_TRUE(browser.EnterFolder(Stored((m_elsewhere / "gone").string())));
    fs::remove(m_elsewhere / "gone");
    EXPECT_FALSE(browser.Choose({"new"}));
    if (::geteuid() != 0) {  // root reads every folder
      fs::permissions(m_elsewhere, fs::perms::none);
      EXPECT_FALSE(browser.EnterFolder(Stored(m_elsewhere.string())));
      fs::permissions(m_elsewhere, fs::perms::owner_all);
    }
    return false;
  });
  std::string strPath;
  EXPECT_EQ(
      SaveFileDialog(nullptr, strPath, "user_data\\rpl4\\", "save", kReplayFilter, "rpl4_695", 0),
      0);
  std::vector<std::string> expectedTexts = {"パスが長すぎます。\nuser_data\\rpl4\\" +
                                            std::string(300, 'x') + ".rpl4_695"};
  std::vector<MsgBoxIcon> expectedIcons = {MsgBoxIcon::Error};
  for (const CASE& c : kMissing) {
    expectedTexts.push_back(c.strFolder + " が見つかりません。\nフォルダ名を確認してください。");
    expectedIcons.push_back(MsgBoxIcon::Warning);
  }
  expectedTexts.push_back(Stored((m_elsewhere / "gone").string()) +
                          " が見つかりません。\nフォルダ名を確認してください。");
  expectedIcons.push_back(MsgBoxIcon::Warning);
  EXPECT_EQ(texts, expectedTexts);
  EXPECT_EQ(icons, expectedIcons);
  EXPECT_EQ(m_folder.ReportLogLineCount("save: the path is longer than 259 bytes"), 1);
}

TEST_F(FileDialogTest, MultiSelectGivesEveryPathInOrderAndSingleSelectOne) {
  for (int bMulti : {1, 0}) {
    SetFileDialogHost([](cFileBrowser& browser) {
      return browser.Choose({"c02.RPL4_695", "c01.stg4_695"});
    });
    std::string strPath;
    std::vector<std::string> result;
    EXPECT_EQ(
        OpenFileDialog(nullptr, strPath, "data\\stg4", "open", kStageFilter, "", bMulti, &result),
        1);
    std::vector<std::string> expected = {"data\\stg4\\c02.RPL4_695"};
    if (bMulti) expected.push_back("data\\stg4\\c01.stg4_695");
    EXPECT_EQ(result, expected);
  }
}

TEST_F(FileDialogTest, CancelIsReportedAsCancelled) {
  SetFileDialogHost([](cFileBrowser& browser) {
    browser.Choose({"c01.stg4_695"});  // chosen, then the dialog is cancelled
    return false;
  });
  std::string strPath = "x";
  std::vector<std::string> result;
  EXPECT_EQ(OpenFileDialog(nullptr, strPath, "data\\stg4", "open", kStageFilter, "", 1, &result),
            0);
  EXPECT_TRUE(result.empty());

  // Without a host nothing waits: cancelled, with a line in the report log.
  SetFileDialogHost(nullptr);
  std::string strSave = "name";
  EXPECT_EQ(
      SaveFileDialog(nullptr, strSave, "user_data\\rpl4\\", "save", kReplayFilter, "rpl4_695", 1),
      0);
  EXPECT_NE(m_folder.ReportLogText().find("save"), std::string::npos);
}

TEST_F(FileDialogTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
  std::string strSuggested;
  std::vector<int> answers = {kMsgBoxNo, kMsgBoxYes};
  int nAsked = 0;
  SetMessageBoxProvider([&](const std::string&, const std::string&, MsgBoxType type) {
    EXPECT_EQ(type.buttons, MsgBoxButtons::YesNo);
    return answers.at(static_cast<size_t>(nAsked++));
  });
  SetFileDialogHost([&](cFileBrowser& browser) {
    strSuggested = browser.m_strName;
    EXPECT_FALSE(browser.Choose({"old"}));  // "No": not replaced
    return browser.Choose({"old"});         // "Yes"
  });
  std::string strPath = "c01_00.rpl4_695";
  EXPECT_EQ(
      SaveFileDialog(nullptr, strPath, "user_data\\rpl4\\", "save", kReplayFilter, "rpl4_695", 1),
      1);
  EXPECT_EQ(strSuggested, "c01_00.rpl4_695");
  EXPECT_EQ(strPath, "user_data\\rpl4\\old.rpl4_695");
  EXPECT_EQ(nAsked, 2);

  // A new name is not asked about; without the keep flag nothing is suggested.
  SetFileDialogHost([&](cFileBrowser& browser) {
    strSuggested = browser.m_strName;
    return browser.Choose({"new.rpl4_695"});
  });
  EXPECT_EQ(
      SaveFileDialog(nullptr, strPath, "user_data\\rpl4\\", "save", kReplayFilter, "rpl4_695", 0),
      1);
  EXPECT_EQ(strSuggested, "");
  EXPECT_EQ(strPath, "user_data\\rpl4\\new.rpl4_695");
  EXPECT_EQ(nAsked, 2);
}
