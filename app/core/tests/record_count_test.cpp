// What the hold account counts of a record file against what its lists
// really take: for every list of every record file the player reads, a file
// whose list holds many elements of the smallest form a file can give them
// (no field, no string, their own lists empty) is read, and the count is
// held to the heap's growth. A nested list is read as many elements of the
// list around it, each holding one element of it, so that what each list
// adds beside its elements counts too. The count may be above the growth
// (the heap measured here leaves out the allocator's own words), never
// below it by more than a tenth.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/base/hold_account.h"
#include "app/core/ranking.h"
#include "records/data_path.h"
#include "records/database.h"
#include "records/tests/table_files.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/replay.h"
#include "stagedata/progress/world_map.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "testing/game_folder.h"
#include "testing/heap_peak.h"
#include "testing/hold_guard.h"
#include "testing/progress_guard.h"
#include "testing/record_bytes.h"

namespace {

// Elements in each list read.
constexpr uint32_t kElements = 20000;

// ---- The smallest forms ------------------------------------------------------

// A record that stores no field and no string.
cRecordBytes Bare() { return cRecordBytes().Fields(0).Strings(0); }
// A list's count word and its elements.
std::string List(uint32_t n, const std::string& element) {
  std::string bytes = cRecordBytes().u32(n).Bytes();
  for (uint32_t i = 0; i < n; ++i) bytes += element;
  return bytes;
}
std::string One(const std::string& element) { return List(1, element); }
const std::string kNone = cRecordBytes().u32(0).Bytes();

// The lists of a record file that a case fills, by name; the others are
// empty.
using LISTS = std::map<std::string, std::string>;
std::string Part(const LISTS& lists, const std::string& strName) {
  const auto it = lists.find(strName);
  return it != lists.end() ? it->second : kNone;
}
std::string Version() { return cRecordBytes().i32(DATA_VERSION).Bytes(); }

// Definitions: block, character and item, with the lists each reads.
std::string Block(const LISTS& l = {}) {
  return Bare().i16(0).i16(0).Append(Part(l, "link flags")).Append(Part(l, "conditions")).Bytes();
}
std::string Chara(const LISTS& l = {}) {
  return Bare()
      .i16(0)
      .i16(0)
      .i32(-1)
      .Append(Part(l, "link flags"))
      .Append(Part(l, "conditions"))
      .Append(Part(l, "flows"))
      .Bytes();
}
std::string Item(const LISTS& l = {}) {
  return Bare()
      .i16(0)
      .i16(0)
      .Append(Part(l, "link flags"))
      .Append(Part(l, "conditions"))
      .Append(Part(l, "commands"))
      .Bytes();
}
std::string Flow(const LISTS& l = {}) {
  return Bare()
      .Append(Part(l, "conditions"))
      .Append(Part(l, "key conditions"))
      .Append(Part(l, "commands"))
      .Bytes();
}
std::string KeyCondition(const LISTS& l = {}) {
  return Bare().Append(Part(l, "key states")).Bytes();
}
// A command: its move and shot settings (present or not), flows, parameters.
std::string Command(const LISTS& l = {}) {
  cRecordBytes b = Bare();
  if (l.contains("move"))
    b.u32(1).Append(Bare());
  else
    b.u32(0);
  if (l.contains("shot"))
    b.u32(1).Append(Bare());
  else
    b.u32(0);
  return b.Append(Part(l, "flows")).Append(Part(l, "params")).Bytes();
}

// ---- The files --------------------------------------------------------------

std::string WorldMapFile(const LISTS& l) {
  return Version() + Bare().Bytes() + Part(l, "chips") + Part(l, "cells") + Part(l, "events") +
         Part(l, "templates");
}

std::string SystemFile(const LISTS& l) {
  std::string bytes = Version() + Bare().Bytes();
  for (const char* pszList :
       {"carry-over", "drop on miss", "status items", "lives", "infinite lives", "rank genres",
        "texts", "system sounds", "scene music", "music repeats", "title menu", "game menu",
        "option menu", "rank mode names", "ini entries"})
    bytes += Part(l, pszList);
  return bytes;
}

std::string PaletteFile(const LISTS& l) {
  return Version() + Bare().Bytes() + Part(l, "blocks") + Part(l, "characters") + Part(l, "items");
}

// The stage's parts, without its version word (a replay holds them too).
std::string StageParts(const LISTS& l) {
  std::string bytes = Bare().Bytes() + Part(l, "result switches");
  for (int i = 0; i < 5; ++i) bytes += Bare().Bytes();  // the erase rules
  for (const char* pszList : {"blocks", "characters", "items", "placed blocks", "placed characters",
                              "placed items", "layers", "texts"})
    bytes += Part(l, pszList);
  return bytes + cRecordBytes().i32(END_MARK).Bytes();
}
std::string StageFile(const LISTS& l) { return Version() + StageParts(l); }

std::string PlayDataParts(const LISTS& l) {
  std::string bytes = Bare().Bytes() + std::string(sizeof(SAVETIME), '\0');
  for (const char* pszList : {"stored flags", "hero statuses", "bests by name", "stage results",
                              "cleared flags", "common variables"})
    bytes += Part(l, pszList);
  return bytes;
}
std::string PlayDataFile(const LISTS& l) { return Version() + PlayDataParts(l); }

std::string RankingFile(const LISTS& l) { return Version() + Bare().Bytes() + Part(l, "lists"); }

std::string ReplayFile(const LISTS& l) {
  std::string bytes = Version() + StageParts(l) + Bare().Bytes();
  for (const char* pszList : {"values A", "values B", "runs A", "runs B"})
    bytes += Part(l, pszList);
  return bytes + PlayDataParts(l);
}

// ---- Reading them -------------------------------------------------------------

constexpr const char* kStagePath = "data\\stg4\\counted.stg4_695";
constexpr const char* kSlotPath = "user_data\\save\\counted.dat";
constexpr const char* kRankingPath = "user_data\\ranking\\counted.rnk";
constexpr const char* kReplayPath = "user_data\\rpl4\\counted.rpl4_695";

// What the records of this file hold in the account once read.
int64_t HeldAfter(const std::function<bool()>& load) {
  const int64_t nBefore = Held(eHold::kRecords);
  EXPECT_TRUE(load());
  return Held(eHold::kRecords) - nBefore;
}

// What the reader counted of a file read as its record's LoadFromFile reads
// it, for records that keep no share of the account.
int64_t CountedRead(const char* pszPath, const std::function<void(cRecordReader&)>& read) {
  std::unique_ptr<cRecordReader> pFile = OpenLoadFile(pszPath);
  if (pFile == nullptr) {
    ADD_FAILURE() << pszPath << " was not opened";
    return 0;
  }
  read(*pFile);
  EXPECT_FALSE(pFile->Failed()) << pszPath;
  return pFile->Held();
}

// The records read into, made before the heap is measured.
cRankTable& RankTable() {
  static cRankTable* s_pTable = new cRankTable;
  return *s_pTable;
}

struct FILEKIND {
  const char* pszName;
  const char* pszPath;
  std::function<std::string(const LISTS&)> bytes;
  std::function<int64_t()> load;  // reads the file, the count
};

const FILEKIND& Table(int nTable) {
  static const std::vector<FILEKIND> s_tables = [] {
    std::vector<FILEKIND> tables;
    for (int i = 0; i < 10; ++i) {
      tables.push_back({kTablePaths[i] + 14, kTablePaths[i],
                        [](const LISTS& l) { return Version() + Part(l, "rows"); },
                        [] {
                          return HeldAfter([] {
                            if (g_Database.LoadAll() != 1) return false;
                            BuildDatabaseTables();
                            return true;
                          });
                        }});
    }
    return tables;
  }();
  return s_tables[static_cast<size_t>(nTable)];
}

const FILEKIND kWorldMap = {
    "WorldMap.dat", "data\\WorldMap.dat", WorldMapFile,
    [] { return HeldAfter([] { return g_WorldMap.LoadFromFile("data\\WorldMap.dat"); }); }};
const FILEKIND kSystem = {
    "System.dat", "data\\System.dat", SystemFile,
    [] { return HeldAfter([] { return g_System.LoadFromFile("data\\System.dat"); }); }};
const FILEKIND kPalette = {
    "CommonPalette.cplt4", "data\\CommonPalette.cplt4", PaletteFile,
    [] { return HeldAfter([] { return LoadCommonPalette("data\\CommonPalette.cplt4") == 1; }); }};
// A stage as play reads it: with the copy of its settings.
const FILEKIND kStage = {"stage", kStagePath, StageFile, [] {
                           return HeldAfter([] {
                             const bool bRead = ReadStageFile(g_Stage, kStagePath,
                                                              MakeProjectRefs()) == eStageRead::Ok;
                             g_StageStart.CopySettingsFrom(g_Stage);
                             return bRead;
                           });
                         }};
const FILEKIND kPlayData = {
    "save slot", kSlotPath, PlayDataFile,
    [] { return CountedRead(kSlotPath, [](cRecordReader& file) { g_PlayData.Load(file); }); }};
const FILEKIND kRanking = {
    "ranking", kRankingPath, RankingFile,
    [] { return CountedRead(kRankingPath, [](cRecordReader& file) { RankTable().Load(file); }); }};
// A replay as the replay scene reads it: the stage, the replay's streams
// and the play data, the stage's settings copied.
const FILEKIND kReplay = {"replay", kReplayPath, ReplayFile, [] {
                            const int64_t nCount =
                                CountedRead(kReplayPath, [](cRecordReader& file) {
                                  const int nVersion = g_nFileVersion;
                                  const cStageRefs refs = MakeProjectRefs();
                                  const cStageRefsScope scope(refs);
                                  g_Stage.Load(file);
                                  g_nFileVersion = nVersion;
                                  g_Replay.Load(file);
                                  g_nFileVersion = nVersion;
                                  g_PlayData.Load(file);
                                });
                            g_StageStart.CopySettingsFrom(g_Stage);
                            return nCount;
                          }};

// ---- The cases ------------------------------------------------------------------

struct LISTCASE {
  const FILEKIND* pFile;
  std::string strList;
  LISTS lists;  // the file's lists that hold the elements
};

LISTS Many(const std::string& strList, const std::string& element) {
  return {{strList, List(kElements, element)}};
}

std::vector<LISTCASE> Cases() {
  const std::string bare = Bare().Bytes();
  const std::string byte = cRecordBytes().u8(0).Bytes();
  const std::string word = cRecordBytes().i32(0).Bytes();
  const std::string text = cRecordBytes().str("").Bytes();
  // Rows of the tables, with their frames or slots.
  const std::string rowOfFrames = bare + kNone;
  const std::string rowOfOneFrame = bare + One(bare);
  const std::string setOfSlots = bare + kNone;
  const std::string setOfOneSlot = bare + One(rowOfFrames);
  const std::string setOfOneSlotOfOneFrame = bare + One(rowOfOneFrame);

  std::vector<LISTCASE> cases = {
      {&Table(0), "rows", Many("rows", setOfSlots)},
      {&Table(0), "slots", Many("rows", setOfOneSlot)},
      {&Table(0), "slots' frames", Many("rows", setOfOneSlotOfOneFrame)},
      {&Table(1), "rows", Many("rows", rowOfFrames)},
      {&Table(1), "frames", Many("rows", rowOfOneFrame)},
      {&Table(2), "rows", Many("rows", bare)},
      {&Table(3), "rows", Many("rows", rowOfFrames)},
      {&Table(3), "frames", Many("rows", rowOfOneFrame)},
      {&Table(4), "rows", Many("rows", rowOfFrames)},
      {&Table(4), "frames", Many("rows", rowOfOneFrame)},
      {&Table(5), "rows", Many("rows", bare)},
      {&Table(6), "rows", Many("rows", bare)},
      {&Table(7), "rows", Many("rows", bare)},
      {&Table(8), "rows", Many("rows", bare)},
      {&Table(9), "rows", Many("rows", bare)},

      {&kSystem, "carry-over", Many("carry-over", byte)},
      {&kSystem, "drop on miss", Many("drop on miss", byte)},
      {&kSystem, "status items", Many("status items", bare)},
      {&kSystem, "lives", Many("lives", word)},
      {&kSystem, "infinite lives", Many("infinite lives", word)},
      {&kSystem, "rank genres", Many("rank genres", bare + kNone)},
      {&kSystem, "rank genres' flags", Many("rank genres", bare + One(byte))},
      {&kSystem, "texts", Many("texts", text)},
      {&kSystem, "system sounds", Many("system sounds", text)},
      {&kSystem, "scene music", Many("scene music", word)},
      {&kSystem, "music repeats", Many("music repeats", byte)},
      {&kSystem, "title menu", Many("title menu", bare)},
      {&kSystem, "game menu", Many("game menu", bare)},
      {&kSystem, "option menu", Many("option menu", bare)},
      {&kSystem, "rank mode names", Many("rank mode names", text)},
      {&kSystem, "ini entries", Many("ini entries", bare)},

      {&kWorldMap, "chips", Many("chips", bare)},
      {&kWorldMap, "cells", Many("cells", word)},
      {&kWorldMap, "events", Many("events", bare + kNone)},
      {&kWorldMap, "events' entries", Many("events", bare + One(bare))},
      {&kWorldMap, "templates", Many("templates", bare + kNone)},
      {&kWorldMap, "templates' entries", Many("templates", bare + One(bare))},

      {&kRanking, "lists", Many("lists", bare + kNone)},
      {&kRanking, "lists' places", Many("lists", bare + One(bare))},
  };

  // The definitions' lists, in the common palette and in a stage.
  const std::string flag = byte;
  const std::vector<std::pair<const char*, std::string>> blocks = {
      {"blocks", Block()},
      {"blocks' link flags", Block({{"link flags", One(flag)}})},
      {"blocks' conditions", Block({{"conditions", One(bare)}})},
  };
  const std::vector<std::pair<const char*, std::string>> charas = {
      {"characters", Chara()},
      {"characters' link flags", Chara({{"link flags", One(flag)}})},
      {"characters' conditions", Chara({{"conditions", One(bare)}})},
      {"characters' flows", Chara({{"flows", One(Flow())}})},
  };
  const std::vector<std::pair<const char*, std::string>> items = {
      {"items", Item()},
      {"items' link flags", Item({{"link flags", One(flag)}})},
      {"items' conditions", Item({{"conditions", One(bare)}})},
      {"items' commands", Item({{"commands", One(Command())}})},
  };
  // A flow's lists, and a command's, in the flows of characters.
  const auto InFlow = [](const LISTS& l) { return Chara({{"flows", One(Flow(l))}}); };
  const auto InCommand = [&](const LISTS& l) { return InFlow({{"commands", One(Command(l))}}); };
  const std::vector<std::pair<const char*, std::string>> flows = {
      {"flows' conditions", InFlow({{"conditions", One(bare)}})},
      {"flows' key conditions", InFlow({{"key conditions", One(KeyCondition())}})},
      {"key conditions' key states",
       InFlow({{"key conditions", One(KeyCondition({{"key states", One(byte)}}))}})},
      {"flows' commands", InFlow({{"commands", One(Command())}})},
      {"commands' move settings", InCommand({{"move", ""}})},
      {"commands' shot settings", InCommand({{"shot", ""}})},
      {"commands' flows", InCommand({{"flows", One(Flow())}})},
      {"commands' parameters", InCommand({{"params", List(19, word)}})},
  };
  const auto AddDefinitions = [&](const FILEKIND* pFile, const char* pszPrefix,
                                  const char* pszBlocks, const char* pszCharas,
                                  const char* pszItems, bool bPlaced) {
    const auto Add = [&](const char* pszList, const std::string& strName, std::string element) {
      if (bPlaced) element = cRecordBytes().u32(0).Bytes() + element;
      cases.push_back({pFile, pszPrefix + strName, Many(pszList, element)});
    };
    for (const auto& [pszName, element] : blocks) Add(pszBlocks, pszName, element);
    for (const auto& [pszName, element] : charas) Add(pszCharas, pszName, element);
    for (const auto& [pszName, element] : items) Add(pszItems, pszName, element);
    for (const auto& [pszName, element] : flows) Add(pszCharas, pszName, element);
  };
  AddDefinitions(&kPalette, "", "blocks", "characters", "items", false);
  AddDefinitions(&kStage, "", "blocks", "characters", "items", false);
  AddDefinitions(&kStage, "placed ", "placed blocks", "placed characters", "placed items", true);

  const std::vector<LISTCASE> more = {
      {&kStage, "result switches", Many("result switches", word)},
      {&kStage, "layers", Many("layers", bare)},
      {&kStage, "texts", Many("texts", bare)},

      {&kPlayData, "stored flags", Many("stored flags", word)},
      {&kPlayData, "hero statuses", Many("hero statuses", bare + Chara())},
      {&kPlayData, "bests by name", Many("bests by name", bare)},
      {&kPlayData, "stage results", Many("stage results", bare)},
      {&kPlayData, "cleared flags", Many("cleared flags", word)},
      {&kPlayData, "common variables", Many("common variables", word)},

      {&kReplay, "stage's placed characters", Many("placed characters", word + Chara())},
      {&kReplay,
       "values and runs A",
       {{"values A", List(kElements, cRecordBytes().i16(0).Bytes())},
        {"runs A", List(kElements, word)}}},
      {&kReplay,
       "values and runs B",
       {{"values B", List(kElements, cRecordBytes().i16(0).Bytes())},
        {"runs B", List(kElements, word)}}},
      {&kReplay, "hero statuses", Many("hero statuses", bare + Chara())},
  };
  cases.insert(cases.end(), more.begin(), more.end());
  return cases;
}

// Made afresh, so that no list keeps the room an earlier case gave it.
template <class T>
void Renew(T& record) {
  std::destroy_at(&record);
  std::construct_at(&record);
}

class RecordCount : public ::testing::Test {
 protected:
  cProgressGlobalsGuard m_progress;
  cHoldBudgetGuard m_budgets;
  cTestGameFolder m_folder;
};

TEST_F(RecordCount, TheCountOfEveryListIsWhatItsElementsTakeOnTheHeap) {
  // The tables the files of the other cases are read beside.
  cDatabase defaults;
  std::string tables[10];
  TableFilesOf(defaults, tables);
  std::printf("%-22s %-34s %12s %12s %6s\n", "file", "list", "count", "heap", "ratio");
  for (const LISTCASE& c : Cases()) {
    SCOPED_TRACE(std::string(c.pFile->pszName) + ": " + c.strList);
    ResetProgressTestGlobals();
    Renew(g_System);
    Renew(g_WorldMap);
    Renew(g_PlayData);
    Renew(g_Replay);
    Renew(RankTable());
    for (int i = 0; i < 10; ++i) m_folder.WriteFile(kTablePaths[i], tables[i]);
    m_folder.WriteFile(c.pFile->pszPath, c.pFile->bytes(c.lists));

    const size_t nBefore = HeapBytesInUse();
    const int64_t nCount = c.pFile->load();
    const double dHeap = static_cast<double>(HeapBytesInUse()) - static_cast<double>(nBefore);
    const double dCount = static_cast<double>(nCount);
    std::printf("%-22s %-34s %12lld %12.0f %6.2f\n", c.pFile->pszName, c.strList.c_str(),
                static_cast<long long>(nCount), dHeap, dCount / dHeap);
    EXPECT_GE(dCount, 0.9 * dHeap) << nCount << " counted, " << dHeap << " on the heap";
  }
}

}  // namespace
