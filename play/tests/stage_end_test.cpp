// The end of a stage and the nested loops that hold the game: the ranking
// display's keys, the loops standing still while the program is inactive,
// the hero's status carried to the next stage, and a stage in several files
// played part after part.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/base/clock.h"
#include "app/core/game_requests.h"
#include "app/core/main_thread.h"
#include "app/core/option_data.h"
#include "app/core/ranking.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "flow/runtime/flow_commands.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "testing/game_folder.h"
#include "testing/play_fixture.h"
#include "testing/play_world.h"
#include "testing/progress_guard.h"

namespace {

constexpr uint16_t kDecide = 1;

// A stage of three files, the second stage of the story or of the
// challenge: ステージクリア "次のステージへ" asks for the part after the one
// played, so parts 2 and 3 follow part 1, and the stage ends after part 3
// as a last part.
TEST(FinishStageTest, TheNextStageOfAStageInThreeFilesIsItsNextPart) {
  struct Row {
    const char* name;
    int nTitleChoice, nGameKind, nLastScene;
  } const rows[] = {
      {"story", 0, GAMEKIND_STORY, SCENE_WORLDMAP},
      {"challenge", 2, GAMEKIND_CHALLENGE, SCENE_STAGESELECT},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cProgressGlobalsGuard guard;
    cTestGameFolder folder;
    cPlayFixture fixture;
    cPlayer& hero = fixture.AddHero(100, 100);
    cPlayScene& scene = fixture.Scene();
    folder.WriteFile("user_data\\challenge\\keep", "");
    folder.WriteFile("data\\stg4\\keep", "");
    for (int nPart = 1; nPart <= 3; ++nPart) {
      cEdStage stage;
      stage.m_strName = "part " + std::to_string(nPart);
      cEdChara& placed = stage.m_vPlacedChara.emplace_back();
      placed.m_nKind = CHARAKIND_PLAYER;
      placed.m_nGraphic = 1;
      const std::string strPath = "data\\stg4\\c02-" + std::to_string(nPart) + ".stg4_695";
      ASSERT_TRUE(WriteStageFile(stage, strPath, MakeProjectRefs()));
    }
    g_PlayData.SetStagePath("data\\stg4\\c02-1.stg4");
    ASSERT_EQ(g_PlayData.m_bMultiPart, 1);
    g_PlayData.m_nStageNo = 2;
    g_PlayData.m_nPartNo = 1;
    g_PlayData.m_StageResults.resize(2);
    g_SceneManager.m_nTitleChoice = row.nTitleChoice;
    g_SceneManager.m_nGameKind = row.nGameKind;
    const cFlowCommand next = MakeCommand(CMD_STAGE_CLEAR, 0, false, {0});

    std::vector<std::string> played;
    std::vector<int> scenes;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(DoStageClear(hero, next), 1);
      scenes.push_back(scene.FinishStage());
      played.push_back(g_Stage.m_strName);
    }
    EXPECT_EQ(scenes, (std::vector<int>{SCENE_PLAY, SCENE_PLAY, row.nLastScene}));
    EXPECT_EQ(played, (std::vector<std::string>{"part 2", "part 3", "part 3"}));
    EXPECT_EQ(g_PlayData.m_nPartNo, 3);
    g_SceneManager.Reset();
  }
}

}  // namespace
