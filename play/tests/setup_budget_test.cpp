// What set-up makes of a stage's placements is worked out as the stage
// loads: a stage whose characters and items would take more than the set-up
// budget is refused there with its box, before anything of it is made, and
// the estimate follows the heap set-up really takes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/close_request.h"
#include "app/base/format.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "play/play_scene.h"
#include "sample/sample_flows.h"
#include "stagedata/setup_size.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "testing/game_folder.h"
#include "testing/heap_peak.h"
#include "testing/hold_guard.h"
#include "testing/message_box_log.h"
#include "testing/play_world.h"
#include "testing/stage_guard.h"

namespace {

constexpr const char* kPath = "data\\stg4\\crowd.stg4_695";

// A row of floor with the hero on it and nPlacements pacers above it, each
// of nCopies + 1 characters, active wherever they are.
std::vector<std::string> FloorRows() { return {"H" + std::string(63, '.'), std::string(64, '#')}; }

void PlacePacers(cEdStage& stage, int nPlacements, int nCopies) {
  for (int i = 0; i < nPlacements; ++i) {
    cEdChara& c = PlaceWorldChara(stage, CHARAKIND_COM, 2 + i % 60, 0);
    c.m_nCopies = static_cast<int8_t>(nCopies);
    c.m_nActRange = 3;
    AddPacerFlows(c);
  }
}

// Loads the stage written from stage, as a command-line start does; the
// result, with the boxes it showed and the heap it took at most.
struct LOADRESULT {
  int nResult = 0;
  std::vector<std::string> boxes;
  size_t nPeak = 0;
};
LOADRESULT WriteAndLoad(cEdStage& stage, const cTestGameFolder& folder) {
  folder.WriteFile("data\\stg4\\keep", "");
  EXPECT_TRUE(WriteStageFile(stage, kPath, MakeProjectRefs().WithStage(&stage)));
  folder.ClearReportLog();
  ResetCloseRequestCount();
  const cMessageBoxLog boxes;
  const cHeapPeak peak;
  LOADRESULT result;
  result.nResult = LoadStageForPlay(kPath, 0, &g_StageStart);
  result.nPeak = peak.Bytes();
  result.boxes = boxes.m_Texts;
  return result;
}

// Stages whose set-up would take more than the budget: a thousand
// placements of 128 pacers each (a file of half a megabyte whose set-up would
// take half a gigabyte), and sixteen characters whose flows take megabytes
// each (a file of 1.6 MB). Each is refused as it loads, with one line and
// its box, before anything of it is made.
TEST(SetUpBudgetTest, StagesBeyondTheBudgetAreRefusedBeforeSetUp) {
  const struct {
    const char* name;
    int nPlacements, nCopies;
    size_t nCommands;  // of each character's first flow; 0 leaves it as it is
    int64_t nCharas;
  } cases[] = {
      {"a thousand placements of 128", 1000, 127, 0, 128000},
      {"sixteen characters with very large flows", 1, 15, 40000, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cTestGameFolder folder;
    cStageGlobalsGuard guard;
    cEdStage& stage = g_Stage;
    stage.m_nWidth = 64;
    stage.m_nHeight = 2;
    PlaceWorldChara(stage, CHARAKIND_PLAYER, 0, 0);
    PlacePacers(stage, c.nPlacements, c.nCopies);
    if (c.nCommands != 0)
      stage.m_vPlacedChara.back().m_vFlow.front().m_Commands.resize(c.nCommands);
    const SETUPSIZE size = StageSetUpSize(stage);
    ASSERT_EQ(size.nCharas, c.nCharas);
    ASSERT_GT(size.nBytes, kPlaySetUpBudget);

    const LOADRESULT load = WriteAndLoad(stage, folder);
    EXPECT_EQ(load.nResult, 0);
    EXPECT_EQ(g_Stage.m_bLoadOk, 0);
    EXPECT_LT(load.nPeak, size_t{16} << 20) << "set-up would have taken " << size.nBytes;
    std::string strSize;
    FormatString(strSize, "キャラクター %d 体とアイテム 0 個：約 %d MB（上限 256 MB）",
                 static_cast<int>(c.nCharas),
                 static_cast<int>((size.nBytes + (1 << 20) - 1) >> 20));
    EXPECT_EQ(load.boxes,
              std::vector<std::string>{"ステージファイル data\\stg4\\crowd.stg4_695 は大きすぎて、"
                                       "プレイできません！\n" +
                                       strSize});
    EXPECT_EQ(GetCloseRequestCount(), 1);
    EXPECT_EQ(folder.ReportLogLineCount(), 1) << folder.ReportLogText();
    std::string strLine;
    FormatString(strLine, "its placements make %d characters and 0 items",
                 static_cast<int>(c.nCharas));
    EXPECT_EQ(folder.ReportLogLineCount(strLine), 1) << folder.ReportLogText();
  }
}

// A hundred placements of 128 pacers: 12,800 characters load, are all made
// and all walk.
TEST(SetUpBudgetTest, TwelveThousandEightHundredCharactersPlay) {
  cPlayWorld world({.rows = FloorRows()});
  ASSERT_TRUE(world.m_bStarted);
  PlacePacers(g_Stage, 100, 127);
  const LOADRESULT load = WriteAndLoad(g_Stage, world.Folder());
  ASSERT_EQ(load.nResult, 1) << world.Folder().ReportLogText();
  EXPECT_TRUE(load.boxes.empty());

  world.Start();
  ASSERT_TRUE(world.RunUntilPlay());
  cTestPlayScene& scene = world.Scene();
  ASSERT_EQ(scene.CharaList().size(), 12800u);
  std::vector<double> start;
  for (const auto& lp : scene.CharaList()) start.push_back(lp->m_dX);
  for (int n = 0; n < 3; ++n) world.Frame(0, 0);
  size_t nMoved = 0;
  size_t i = 0;
  for (const auto& lp : scene.CharaList()) nMoved += lp->m_dX != start[i++];
  EXPECT_EQ(nMoved, 12800u);
  EXPECT_EQ(world.Folder().ReportLogText(), "");
}

// A stage near the set-up budget plays, and what its flows make as it plays
// has the room play may hold beyond it. Play may hold 4 MB here, which is
// then the set-up budget in force: a stage whose set-up takes 5 MB is
// refused as it loads, with the box that gives that limit; one of 3 MB loads
// and is made whole, and a flow that summons a character of some 80 KB
// every frame summons until play holds what it may, the rest left out with
// one report-log line, while the stage plays on.
TEST(SetUpBudgetTest, AStageNearTheBudgetPlaysAndItsSummonsStopAtWhatPlayMayHold) {
  cPlayWorld world({.rows = FloorRows()});
  ASSERT_TRUE(world.m_bStarted);
  const cHoldBudgetGuard budgets;
  constexpr int64_t kPlay = int64_t{4} << 20;
  SetHoldBudget(eHold::kPlay, kPlay);
  cEdStage& stage = g_Stage;
  size_t nNear = 0;
  while (StageSetUpSize(stage).nBytes < int64_t{5} << 20) {
    PlacePacers(stage, 1, 49);
    if (StageSetUpSize(stage).nBytes < int64_t{3} << 20) nNear = stage.m_vPlacedChara.size();
  }
  LOADRESULT load = WriteAndLoad(stage, world.Folder());
  EXPECT_EQ(load.nResult, 0);
  ASSERT_EQ(load.boxes.size(), 1u);
  EXPECT_NE(load.boxes[0].find("（上限 4 MB）"), std::string::npos) << load.boxes[0];

  stage.m_vPlacedChara.resize(nNear);
  const int nDef = static_cast<int>(stage.m_vChara.size());
  cEdChara& def = stage.m_vChara.emplace_back();
  def.m_nKind = CHARAKIND_COM;
  def.m_nGraphic = 1;
  def.m_nFly = MOVEMODE_FLY;
  def.m_vFlow.push_back(MakeFlow(0, std::vector<cFlowCommand>(200, MakeCommand(CMD_WAIT, 1))));
  cEdChara& summoner = PlaceWorldChara(stage, CHARAKIND_COM, 30, 0);
  summoner.m_nFly = MOVEMODE_FLY;
  summoner.m_nActRange = 3;
  summoner.m_vFlow.push_back(MakeFlow(0, {MakeSummonCommand(nDef), MakeCommand(CMD_WAIT, 0)}));
  const SETUPSIZE size = StageSetUpSize(stage);
  ASSERT_GT(size.nBytes, int64_t{5} << 19);
  load = WriteAndLoad(stage, world.Folder());
  ASSERT_EQ(load.nResult, 1) << world.Folder().ReportLogText();

  world.Start();
  ASSERT_TRUE(world.RunUntilPlay());
  cTestPlayScene& scene = world.Scene();
  const auto nPlaced = static_cast<size_t>(size.nCharas);
  ASSERT_GE(scene.CharaList().size(), nPlaced);
  const int64_t nSummon = CharaSetUpBytes(def, nullptr);
  for (int n = 0; n < 60; ++n) {
    world.Frame(0, 0);
    ASSERT_LE(Held(eHold::kPlay), kPlay);
  }
  EXPECT_EQ(scene.m_nState, cPlayScene::STATE_PLAY);
  const size_t nSummoned = scene.CharaList().size() - nPlaced;
  EXPECT_GT(nSummoned, 5u);
  EXPECT_LT(nSummoned, 60u);
  EXPECT_GT(Held(eHold::kPlay), kPlay - nSummon);
  EXPECT_EQ(world.Folder().ReportLogLineCount("further summons are left out"), 1)
      << world.Folder().ReportLogText();
}

// The heap set-up takes for characters and items of every shape stays close
// to what the load worked out: well below it, the budget would let stages
// through that take far more; well above, it would refuse stages it holds.
TEST(SetUpBudgetTest, TheEstimateFollowsTheHeapSetUpTakes) {
  const struct {
    const char* name;
    std::function<void(cEdStage&)> place;
  } cases[] = {
      {"characters without flows",
       [](cEdStage& s) {
         for (int i = 0; i < 50; ++i) PlaceWorldChara(s, CHARAKIND_COM, 2 + i, 0).m_nCopies = 9;
       }},
      {"pacers", [](cEdStage& s) { PlacePacers(s, 50, 9); }},
      {"long flows, conditions and names",
       [](cEdStage& s) {
         PlacePacers(s, 50, 9);
         for (cEdChara& c : s.m_vPlacedChara) {
           for (cFlow& flow : c.m_vFlow) {
             flow.m_Commands.resize(12);
             flow.m_Commands[5].m_strText = std::string(300, 'a');
             flow.m_Conditions.resize(3);
           }
           c.m_vCondition.resize(4);
           c.m_strName = std::string(40, 'n');
         }
       }},
      {"items with commands",
       [](cEdStage& s) {
         for (int i = 0; i < 500; ++i) {
           cEdItem& item = s.m_vPlacedItem.emplace_back();
           item.m_nTileX = static_cast<int16_t>(2 + i % 60);
           item.m_nGraphic = 1;
           item.m_vItemCommand.resize(i % 6);
         }
       }},
      {"characters carrying items",
       [](cEdStage& s) {
         for (int i = 0; i < 50; ++i) {
           cEdItem& item = s.m_vPlacedItem.emplace_back();
           item.m_nGraphic = 1;
           item.m_vItemCommand.resize(4);
           cEdChara& c = PlaceWorldChara(s, CHARAKIND_COM, 2 + i, 0);
           c.m_nCopies = 9;
           c.m_nPlaceData = i;
         }
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cPlayWorld world({.rows = FloorRows()});
    ASSERT_TRUE(world.m_bStarted);
    c.place(g_Stage);
    const SETUPSIZE size = StageSetUpSize(g_Stage);
    const size_t nBefore = HeapBytesInUse();
    world.Start();
    ASSERT_TRUE(world.RunUntilPlay());
    ASSERT_EQ(world.Scene().CharaList().size(), static_cast<size_t>(size.nCharas));
    ASSERT_EQ(world.Scene().ItemList().size(), static_cast<size_t>(size.nItems));
    const double dRatio = static_cast<double>(HeapBytesInUse() - nBefore) / size.nBytes;
    EXPECT_GT(dRatio, 0.8);
    EXPECT_LT(dRatio, 1.25);
  }
}

}  // namespace
