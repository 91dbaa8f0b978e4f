// The record budget: what the lists of a game's record files make is
// counted as they are read, before each list is made, against what the hold
// account leaves for record files. A file that would take more is refused
// with one report-log line (and its box where the caller shows one); the
// files the game holds together stay inside the budget as one does.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/close_request.h"
#include "app/base/hold_account.h"
#include "records/database.h"
#include "records/tests/table_files.h"
#include "stagedata/progress/world_map.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "stagedata/tests/stage_generator.h"
#include "stagedata/tests/stage_test_util.h"
#include "testing/game_folder.h"
#include "testing/heap_peak.h"
#include "testing/hold_guard.h"
#include "testing/message_box_log.h"
#include "testing/progress_guard.h"
#include "testing/record_bytes.h"
#include "testing/record_guard.h"

namespace {

constexpr int64_t kMB = int64_t{1} << 20;
constexpr const char* kStagePath = "data\\stg4\\s.stg4_695";
constexpr const char* kPalettePath = "data\\CommonPalette.cplt4";
constexpr const char* kWorldMapPath = "data\\WorldMap.dat";
constexpr const char* kAnimePath = "data\\database\\Anime.dat";

// The two count words of a record that stores nothing.
cRecordBytes& Fieldless(cRecordBytes& b, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) b.Fields(0).Strings(0);
  return b;
}

// A stage that can be played (a hero on a small map), with what edit() adds.
cEdStage& PlayableStage(cEdStage& stage) {
  stage.m_nWidth = 40;
  stage.m_nHeight = 20;
  cEdChara& hero = stage.m_vPlacedChara.emplace_back();
  hero.m_nKind = CHARAKIND_PLAYER;
  hero.m_nGraphic = 1;
  stage.m_vBgLayer.clear();
  stage.m_vStageText.clear();
  return stage;
}

// Its file, with nLayers background layers that store no field.
std::string StageOfFieldlessLayers(uint32_t nLayers) {
  cEdStage stage;
  std::string bytes = StageFileBytes(PlayableStage(stage), MakeProjectRefs());
  // The file ends with the layer count, the text count and the end marker.
  bytes.resize(bytes.size() - 12);
  cRecordBytes tail;
  tail.u32(nLayers);
  Fieldless(tail, nLayers).u32(0).i32(END_MARK);
  return bytes + tail.Bytes();
}

// A stage whose palette character 1 has one flow of nCommands commands, and
// nPlacements placements that store no flow of their own and link to its
// flows.
std::string StageOfLinkedFlows(int nCommands, int nPlacements) {
  cEdStage stage;
  PlayableStage(stage);
  stage.m_vChara.resize(2);
  stage.m_vChara[1].m_vFlow.resize(1);
  stage.m_vChara[1].m_vFlow[0].m_Commands.resize(static_cast<size_t>(nCommands));
  for (int i = 0; i < nPlacements; ++i) {
    cEdChara& c = stage.m_vPlacedChara.emplace_back();
    c.m_nCopies = -1;  // places no character: set-up makes nothing of it
    c.m_nLinkSrc = LINKSRC_STAGE;
    c.m_nLinkNo = 1;
    c.m_vLinkFlags[36] = 1;
  }
  // Written without resolving the links: the placements store no flow.
  return StageFileBytes(stage, MakeProjectRefs());
}

std::string PaletteOfFieldlessCharas(uint32_t nCharas) {
  cRecordBytes b;
  b.i32(DATA_VERSION).Fields(0).Strings(0).u32(0).u32(nCharas);
  for (uint32_t i = 0; i < nCharas; ++i) {
    // Tile position, carried item, link flags, conditions, flows.
    b.Fields(0).Strings(0).i16(0).i16(0).i32(-1).u32(0).u32(0).u32(0);
  }
  return b.u32(0).Bytes();
}

std::string WorldMapOfFieldlessEvents(uint32_t nEvents) {
  cRecordBytes b;
  b.i32(DATA_VERSION).Fields(0).Strings(0).u32(0).u32(0).u32(nEvents);
  for (uint32_t i = 0; i < nEvents; ++i) b.Fields(0).Strings(0).u32(0);
  return b.u32(0).Bytes();
}

std::string AnimeTableOfFieldlessRows(uint32_t nRows) {
  cRecordBytes b;
  b.i32(DATA_VERSION).u32(nRows);
  for (uint32_t i = 0; i < nRows; ++i) b.Fields(0).Strings(0).u32(0);
  return b.Bytes();
}

// The table files of a small project, written to the folder.
void WriteSampleTables(const cTestGameFolder& folder) {
  cDatabase db;
  FillSampleDatabase(db, 3);
  std::string files[10];
  TableFilesOf(db, files);
  for (int i = 0; i < 10; ++i) folder.WriteFile(kTablePaths[i], files[i]);
}

class RecordBudget : public ::testing::Test {
 protected:
  cProgressGlobalsGuard m_progress;
  cRecordGlobalsGuard m_records;
  cHoldBudgetGuard m_budgets;
  cTestGameFolder m_folder;
};

// Files of a few megabytes whose lists would make tens of megabytes: each is
// refused before the list that passes the budget is made, with one line that
// names it, and the box of its caller.
TEST_F(RecordBudget, AFileWhoseListsWouldPassTheBudgetIsRefusedBeforeTheyAreMade) {
  struct Case {
    const char* name;
    const char* pszPath;
    std::string bytes;
    std::function<bool(std::string& strTooLarge)> load;  // true when loaded
    std::string strBox;  // the box's first line, or empty: the size line is handed out
  };
  const Case cases[] = {
      {"a stage of field-less layers", kStagePath, StageOfFieldlessLayers(400000),
       [](std::string&) { return LoadStageForPlay(kStagePath, 0, &g_StageStart) == 1; },
       "ステージファイル data\\stg4\\s.stg4_695 は大きすぎて、プレイできません！\nデータ："},
      {"placements that link to large flows", kStagePath, StageOfLinkedFlows(5000, 64),
       [](std::string&) { return LoadStageForPlay(kStagePath, 0, &g_StageStart) == 1; },
       "ステージファイル data\\stg4\\s.stg4_695 は大きすぎて、プレイできません！\nデータ："},
      {"a common palette of field-less characters", kPalettePath, PaletteOfFieldlessCharas(100000),
       [](std::string& strTooLarge) { return LoadCommonPalette(kPalettePath, &strTooLarge) == 1; },
       ""},
      {"a world map of field-less events", kWorldMapPath, WorldMapOfFieldlessEvents(400000),
       [](std::string& strTooLarge) {
         return g_WorldMap.LoadFromFile(kWorldMapPath, &strTooLarge);
       },
       ""},
      {"an animation table of field-less rows", kAnimePath, AnimeTableOfFieldlessRows(400000),
       [](std::string&) { return g_Database.LoadAll() == 1; },
       "data\\database\\Anime.dat は大きすぎて、読み込めません！\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProgressTestGlobals();
    ResetRecordTestGlobals();
    SetHoldBudget(eHold::kRecords, 4 * kMB);
    WriteSampleTables(m_folder);
    m_folder.WriteFile(c.pszPath, c.bytes);
    m_folder.ClearReportLog();
    ResetCloseRequestCount();
    const cMessageBoxLog boxes;
    std::string strTooLarge;
    const cHeapPeak peak;
    EXPECT_FALSE(c.load(strTooLarge));
    const size_t nPeak = peak.Bytes();

    // The file's bytes, and at most the budget before the list that passes it.
    EXPECT_LT(nPeak, c.bytes.size() + 5 * kMB);
    EXPECT_EQ(m_folder.ReportLogLineCount(), 1) << m_folder.ReportLogText();
    EXPECT_EQ(m_folder.ReportLogLineCount(std::string(c.pszPath) + " : too large"), 1)
        << m_folder.ReportLogText();
    EXPECT_LE(Held(eHold::kRecords), 4 * kMB);
    const std::string strLimit = " MB（上限 4 MB）";
    if (c.strBox.empty()) {
      EXPECT_TRUE(boxes.m_Texts.empty());
      EXPECT_TRUE(strTooLarge.starts_with("約 ")) << strTooLarge;
      EXPECT_TRUE(strTooLarge.ends_with(strLimit)) << strTooLarge;
    } else {
      EXPECT_EQ(boxes.m_Texts.size(), 1u);
      const std::string strBox = boxes.m_Texts.empty() ? "" : boxes.m_Texts[0];
      EXPECT_TRUE(strBox.starts_with(c.strBox + "約 ")) << strBox;
      EXPECT_TRUE(strBox.ends_with(strLimit)) << strBox;
    }
  }
}

// The record files the game holds count together: a stage that fits beside
// nothing is refused beside a common palette that fits on its own, and fits
// again once the palette is gone.
TEST_F(RecordBudget, TwoFilesThatPassTheBudgetTogetherRefuseTheSecond) {
  m_folder.WriteFile(kPalettePath, PaletteOfFieldlessCharas(6000));
  m_folder.WriteFile(kStagePath, StageOfFieldlessLayers(8000));
  ASSERT_EQ(LoadCommonPalette(kPalettePath), 1);
  const int64_t nPalette = Held(eHold::kRecords);
  ResetStageGlobals();
  ASSERT_EQ(Held(eHold::kRecords), 0);
  ASSERT_EQ(LoadStageForPlay(kStagePath, 0, &g_StageStart), 1);
  const int64_t nStage = Held(eHold::kRecords);
  ResetStageGlobals();
  ASSERT_GT(nPalette, kMB);
  ASSERT_GT(nStage, kMB);
  SetHoldBudget(eHold::kRecords, std::max(nPalette, nStage) + std::min(nPalette, nStage) / 2);

  ASSERT_EQ(LoadCommonPalette(kPalettePath), 1);
  m_folder.ClearReportLog();
  {
    const cMessageBoxLog boxes;
    EXPECT_EQ(LoadStageForPlay(kStagePath, 0, &g_StageStart), 0);
    EXPECT_EQ(boxes.m_Texts.size(), 1u);
    EXPECT_EQ(m_folder.ReportLogLineCount(std::string(kStagePath) + " : too large"), 1);
    EXPECT_LE(Held(eHold::kRecords), HoldBudget(eHold::kRecords));
  }
  std::destroy_at(&g_CommonPalette);
  std::construct_at(&g_CommonPalette);
  EXPECT_EQ(LoadStageForPlay(kStagePath, 0, &g_StageStart), 1);
  EXPECT_EQ(Held(eHold::kRecords), nStage);
}

// A stage read over the stage the player holds replaces its share: loaded
// again and again in a budget one and a half times its own, it fits every
// time and is counted once.
TEST_F(RecordBudget, AStageLoadedOverAnotherIsCountedOnce) {
  m_folder.WriteFile(kStagePath, StageOfLinkedFlows(200, 400));
  ASSERT_EQ(LoadStageForPlay(kStagePath, 0, &g_StageStart), 1);
  const int64_t nStage = Held(eHold::kRecords);
  ASSERT_GT(nStage, kMB);
  SetHoldBudget(eHold::kRecords, nStage + nStage / 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(LoadStageForPlay(kStagePath, 0, &g_StageStart), 1) << m_folder.ReportLogText();
    EXPECT_EQ(Held(eHold::kRecords), nStage);
  }
}

// What the count says a file made follows the heap its load really takes,
// for records of every shape (so the budget neither lets through far more
// than it says nor refuses what it holds), and a stage of what an editor
// writes takes well below the budget at the size of the largest the editor
// writes, 63 MB.
TEST_F(RecordBudget, TheCountFollowsTheHeapTheListsTake) {
  cCommonPalette common;
  GenerateCommonPalette(common);
  cEdStage generated;
  GenerateStage(generated, cStageGenOptions{.nWidth = 200,
                                            .nHeight = 50,
                                            .nPlacedBlocks = 5000,
                                            .nPlacedCharas = 300,
                                            .nPlacedItems = 60,
                                            .nFlowsPerChara = 3,
                                            .nCommandsPerFlow = 4});
  ResolveLinks(generated, GeneratorRefs(&common, nullptr));
  const std::string editorStage = StageFileBytes(generated, GeneratorRefs(&common, nullptr));
  cEdStage texts;
  PlayableStage(texts).m_vStageText.resize(2000);
  for (cEdStageText& text : texts.m_vStageText) text.m_strText.assign(100, 'a');

  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a stage as an editor writes it", editorStage},
      {"field-less layers", StageOfFieldlessLayers(20000)},
      {"long texts", StageFileBytes(texts, MakeProjectRefs())},
      {"placements linked to flows", StageOfLinkedFlows(100, 300)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetStageGlobals();
    const cStageRefs refs = GeneratorRefs(&common, nullptr);
    m_folder.WriteFile(kStagePath, c.bytes);
    const size_t nBefore = HeapBytesInUse();
    const int64_t nHeldBefore = Held(eHold::kRecords);
    // As a stage is loaded for play: against the project, its settings copied.
    cEdStage& stage = g_Stage;
    {
      cStageRefsScope scope(refs);
      ASSERT_EQ(ReadStageFile(stage, kStagePath, refs), eStageRead::Ok);
    }
    g_StageStart.CopySettingsFrom(stage);
    const double dHeap = static_cast<double>(HeapBytesInUse() - nBefore);
    const double dHeld = static_cast<double>(Held(eHold::kRecords) - nHeldBefore);
    EXPECT_GT(dHeld / dHeap, 0.8) << dHeld << " counted, " << dHeap << " on the heap";
    EXPECT_LT(dHeld / dHeap, 1.25) << dHeld << " counted, " << dHeap << " on the heap";
    if (c.bytes == editorStage) {
      EXPECT_LT(dHeld / static_cast<double>(c.bytes.size()) * 63, 0.75 * 384);
    }
  }
}

// The same of the database: its rows, and the tables start-up builds from
// them (patterns, working copies, step lists).
TEST_F(RecordBudget, TheCountOfTheTablesFollowsTheHeapTheirRowsAndBuiltTablesTake) {
  cDatabase db;
  FillSampleDatabase(db, 3000);
  std::string files[10];
  TableFilesOf(db, files);
  for (int i = 0; i < 10; ++i) m_folder.WriteFile(kTablePaths[i], files[i]);
  const size_t nBefore = HeapBytesInUse();
  const int64_t nHeldBefore = Held(eHold::kRecords);
  ASSERT_EQ(g_Database.LoadAll(), 1);
  BuildDatabaseTables();
  const double dHeap = static_cast<double>(HeapBytesInUse() - nBefore);
  const double dHeld = static_cast<double>(Held(eHold::kRecords) - nHeldBefore);
  EXPECT_GT(dHeld / dHeap, 0.8) << dHeld << " counted, " << dHeap << " on the heap";
  EXPECT_LT(dHeld / dHeap, 1.25) << dHeld << " counted, " << dHeap << " on the heap";
}

}  // namespace
