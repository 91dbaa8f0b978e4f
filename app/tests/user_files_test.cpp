// Every user file the program loads and later writes anew: one that is there
// but fails to load is kept beside itself as "<name>.damaged" before the
// program's own save writes over it, once; a later damaged one is kept
// beside that copy, never over it, and a file that loads makes none.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/file_system.h"
#include "app/core/option_data.h"
#include "app/core/ranking.h"
#include "app/game_dialogs.h"
#include "app/main_window.h"
#include "records/data_path.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/save_slots.h"
#include "testing/game_folder.h"
#include "testing/progress_guard.h"

namespace {

void ResetUserFileGlobals() {
  ResetProgressTestGlobals();
  g_RankTable = cRankTable();
  g_OptionData.SetDefaults();
  InitSaveSlotList(g_SaveSlots, kSaveSlotCount);
  g_BootRecord = cBootRecord();
  g_WindowRecord = cWindowRecord();
}
using cUserFileGlobalsGuard = cResetGuard<&ResetUserFileGlobals>;

constexpr const char* kStageKey = "data\\stg4\\c01.";
constexpr int kSlot = 2;

struct USERFILE {
  const char* pszName;
  std::string strPath;
  // Loads the file as the program does; whether it loaded.
  std::function<bool()> load;
  // Writes it as the program does; whether it was written.
  std::function<bool()> save;
};

std::vector<USERFILE> UserFiles() {
  char szSlot[260];
  MakeSlotPath(szSlot, kSlot);
  return {
      {"ranking", MakeRankingPath(GAMEKIND_FREE, kStageKey),
       [] { return LoadRanking(g_RankTable, GAMEKIND_FREE, kStageKey) == 1; },
       [] { return SaveRanking(g_RankTable, GAMEKIND_FREE, kStageKey) == 1; }},
      {"challenge progress", g_DataPath[DATAPATH_CHALLENGE_PROGRESS],
       [] { return g_PlayData.LoadChallenge() == 1; }, [] { return g_PlayData.SaveChallenge(); }},
      // A continued story loads its slot whole (the slot list reads only
      // the slot's head), and a save goes there.
      {"save slot", szSlot, [] { return g_PlayData.LoadSlot(kSlot) == 1; },
       [] { return g_PlayData.SaveSlot(kSlot); }},
      {"options", g_DataPath[DATAPATH_OPTION], [] { return LoadOptionData(); },
       [] { return SaveOptionData(); }},
      {"start-up choice", g_DataPath[DATAPATH_BOOT],
       [] { return cBootRecord().LoadFromFile(g_DataPath[DATAPATH_BOOT]); },
       [] { return g_BootRecord.SaveToFile(g_DataPath[DATAPATH_BOOT]); }},
      {"window placement", g_DataPath[DATAPATH_WINDOW],
       [] { return g_WindowRecord.LoadFromFile(g_DataPath[DATAPATH_WINDOW]); },
       [] { return g_WindowRecord.SaveToFile(g_DataPath[DATAPATH_WINDOW]); }},
  };
}

TEST(UserFiles, ADamagedFileIsKeptOnceBeforeItIsWrittenOver) {
  for (const USERFILE& file : UserFiles()) {
    SCOPED_TRACE(file.pszName);
    const cUserFileGlobalsGuard globals;
    cTestGameFolder folder;
    for (const char* pszFolder :
         {"user_data", "user_data\\story", "user_data\\challenge", "user_data\\free"})
      MakeDirectory(pszFolder);
    const std::string strKept = file.strPath + ".damaged";

    // A file that loads is written over without a copy.
    ASSERT_TRUE(file.save());
    const std::string strGood = folder.ReadFile(file.strPath);
    ASSERT_TRUE(file.load());
    ASSERT_TRUE(file.save());
    EXPECT_EQ(folder.ReadFile(strKept), "<missing>");

    // Truncated: kept as it was before the save writes the file anew.
    const std::string strFirst = strGood.substr(0, strGood.size() / 2);
    folder.WriteFile(file.strPath, strFirst);
    folder.ClearReportLog();
    ASSERT_FALSE(file.load());
    ASSERT_TRUE(file.save());
    EXPECT_EQ(folder.ReadFile(strKept), strFirst);
    EXPECT_TRUE(file.load()) << "the new file does not load";
    EXPECT_EQ(folder.ReportLogLineCount(strKept), 1) << folder.ReportLogText();
    EXPECT_EQ(
        folder.ReportLogLineCount(file.strPath + " : the damaged file was kept as " + strKept), 1)
        << folder.ReportLogText();
    // Kept once: the next save writes over the new file alone.
    ASSERT_TRUE(file.save());
    EXPECT_EQ(folder.ReportLogLineCount(strKept), 1) << folder.ReportLogText();

    // Damaged again, shorter than a version word: kept as well, beside the
    // first copy, which stays.
    const std::string strSecond = "\x5f\x02";
    const std::string strKeptSecond = file.strPath + ".2.damaged";
    folder.WriteFile(file.strPath, strSecond);
    folder.ClearReportLog();
    ASSERT_FALSE(file.load());
    ASSERT_TRUE(file.save());
    EXPECT_EQ(folder.ReadFile(strKept), strFirst);
    EXPECT_EQ(folder.ReadFile(strKeptSecond), strSecond);
    EXPECT_TRUE(file.load()) << "the new file does not load";
    EXPECT_EQ(folder.ReportLogLineCount(file.strPath + " : the damaged file was kept as " +
                                        strKeptSecond),
              1)
        << folder.ReportLogText();
  }
}

}  // namespace
