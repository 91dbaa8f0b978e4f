// Stage set-up as the trace log shows it: the player's trace lines of
// SetStage, each once and in the order set-up writes them, and a set-up
// that cannot go on stopping where it says.

#include <gtest/gtest.h>

#include "app/base/close_request.h"
#include "app/base/report_log.h"
#include "stagedata/stage_globals.h"
#include "testing/play_world.h"

namespace {

TEST(StageSetUpTrace, EveryStepIsTracedInItsOrder) {
  cPlayWorld world({.rows = {"H.E.$.", "######"}});
  ASSERT_TRUE(world.m_bStarted);
  world.Start();
  ASSERT_TRUE(world.RunUntilPlay());
  cTestPlayScene& scene = world.Scene();
  SetTraceLog(true, kTraceLogName);
  EXPECT_EQ(scene.SetStage(1, 0), 1);
  EXPECT_EQ(world.Folder().ReadFile(kTraceLogName),
            "In SetStage\r\nA\r\nB\r\n10\r\n11\r\n12\r\nC\r\nD\r\nOut SetStage\r\n");
  // The stage's character and item were placed between "10" and "11".
  EXPECT_EQ(scene.CharaList().size(), 1u);
  EXPECT_EQ(scene.ItemList().size(), 1u);
}

TEST(StageSetUpTrace, AStageWithoutItsHeroEndsSetUpAfterTheFirstLine) {
  cPlayWorld world({.rows = {"H.....", "######"}});
  ASSERT_TRUE(world.m_bStarted);
  world.Start();
  ASSERT_TRUE(world.RunUntilPlay());
  g_Stage.m_vPlacedChara.clear();
  ResetCloseRequestCount();
  SetTraceLog(true, kTraceLogName);
  EXPECT_EQ(world.Scene().SetStage(0, 0), 0);
  EXPECT_EQ(world.Folder().ReadFile(kTraceLogName), "In SetStage\r\n");
  EXPECT_EQ(world.Folder().ReportLogLineCount("ステージに主人公がいません"), 1);
  EXPECT_EQ(GetCloseRequestCount(), 1);
}

}  // namespace
