// Stages far longer or taller than the view, as an editor makes them, load
// and play whole: every row of the map is there and the hero stands on the
// floor of the last rows. A stage whose map is beyond what play's grid can
// hold is refused as it loads, with a box that says it is too large and
// gives its size, before anything builds its grid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/close_request.h"
#include "play/map_cells.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "testing/game_folder.h"
#include "testing/heap_peak.h"
#include "testing/message_box_log.h"
#include "testing/play_world.h"
#include "testing/stage_guard.h"

namespace {

constexpr const char* kPath = "data\\stg4\\long.stg4_695";

// A stage of nWidth x nHeight cells: a floor of the last two rows from one
// end to the other, and the hero in the third column just above it.
std::vector<std::string> FloorRows(int nWidth, int nHeight) {
  std::vector<std::string> rows(static_cast<size_t>(nHeight), std::string(nWidth, '.'));
  rows[nHeight - 1] = rows[nHeight - 2] = std::string(nWidth, '#');
  rows[nHeight - 3][3] = 'H';
  return rows;
}

TEST(LongStageTest, LongAndTallStagesLoadAndPlayWhole) {
  struct Case {
    int nWidth, nHeight;
  } const cases[] = {{5000, 15}, {2100, 60}, {1100, 120}, {16000, 200}, {2000, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nWidth << " x " << c.nHeight);
    cPlayWorld world({.rows = FloorRows(c.nWidth, c.nHeight)});
    ASSERT_TRUE(world.m_bStarted);
    world.Folder().WriteFile("data\\stg4\\keep", "");
    ASSERT_TRUE(WriteStageFile(g_Stage, kPath, MakeProjectRefs().WithStage(&g_Stage)));
    world.Folder().ClearReportLog();
    ASSERT_EQ(LoadStageForPlay(kPath, 0, &g_StageStart), 1);
    EXPECT_EQ(g_Stage.m_nWidth, c.nWidth);
    EXPECT_EQ(g_Stage.m_nHeight, c.nHeight);

    world.Start();
    ASSERT_TRUE(world.RunUntilPlay());
    for (int i = 0; i < 60; ++i) world.Frame(0, 0);
    const int nShift = world.Scene().m_ScrollX.m_nPitchShift;
    auto cell = [&](int tx, int ty) {
      return MapCellIndex(tx + kMapBorderCells, ty + kMapBorderCells, nShift);
    };
    for (int tx : {0, c.nWidth / 2, c.nWidth - 1})
      EXPECT_EQ(g_MapCells.At(cell(tx, c.nHeight - 1)).Block().m_nGraphic, 1) << tx;
    const cPlayer& hero = *world.Scene().Hero();
    EXPECT_FALSE(hero.m_bDead);
    EXPECT_EQ(hero.m_bAirborne, 0);
    EXPECT_EQ(hero.m_nStoodCell, cell(3, c.nHeight - 2)) << "on the floor";
    EXPECT_EQ(static_cast<int>(hero.m_dBottom) >> 5, c.nHeight - 3 + kMapBorderCells);
    EXPECT_EQ(world.Folder().ReportLogText(), "");
  }
}

TEST(LongStageTest, AStageBeyondTheGridIsRefusedBeforeItsGridIsBuilt) {
  cTestGameFolder folder;
  cStageGlobalsGuard guard;
  cMessageBoxLog boxes;
  ResetCloseRequestCount();
  // One row more than a grid of 2^24 cells holds at a pitch of 16,384.
  cEdStage stage;
  stage.m_nWidth = 16000;
  stage.m_nHeight = 1005;
  cEdChara& hero = stage.m_vPlacedChara.emplace_back();
  hero.m_nKind = CHARAKIND_PLAYER;
  hero.m_nGraphic = 1;
  folder.WriteFile("data\\stg4\\keep", "");
  ASSERT_TRUE(WriteStageFile(stage, kPath, MakeProjectRefs()));
  folder.ClearReportLog();

  const cHeapPeak peak;
  EXPECT_EQ(LoadStageForPlay(kPath, 0, &g_StageStart), 0);
  EXPECT_LT(peak.Bytes(), size_t{1} << 20) << "the grid would take 128 MB";
  EXPECT_TRUE(g_MapCells.empty());
  EXPECT_EQ(boxes.m_Texts, std::vector<std::string>{
                               "ステージファイル data\\stg4\\long.stg4_695 は大きすぎて、プレイで"
                               "きません！\nマップの大きさ：16000 × 1005 マス"});
  EXPECT_EQ(GetCloseRequestCount(), 1);
  EXPECT_EQ(folder.ReportLogLineCount(), 1) << folder.ReportLogText();
  EXPECT_EQ(folder.ReportLogLineCount("the map of 16000 x 1005 cells is larger than play can hold"),
            1)
      << folder.ReportLogText();
}

}  // namespace
