// The end of a stage and the nested loops that hold the game: the ranking
// display's keys, the loops standing still while the program is inactive,
// the hero's status carried to the next stage, and a stage in several files
// played part after part.

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// A stage in play whose clear ranks the time left in a list with room:
// three genres are ranked, so that button 8 has genres to step through.
class cRankingWorld {
 public:
  cRankingWorld() {
    m_world.Start();
    m_bReady = m_world.m_bStarted && m_world.RunUntilPlay();
    g_SceneManager.m_bRanking = 1;
    cGenreFlags& genres = g_System.m_RankGenres.At(g_SceneManager.m_nGameKind);
    genres.m_bEnabled = 1;
    genres.m_abGenres.assign(5, 0);
    for (int i : {0, 1, 2}) genres.m_abGenres.At(i) = 1;
    g_Stage.m_vResultItem.assign(5, 1);
    g_RankTable.Reset();
    g_PlayData.m_strStageKey = "data\\stg4\\c01.";
    g_PlayData.m_nRankingGenre = 0;
    g_OptionData.m_nRankMode = 1;  // F3 during the clear display, the stored name
    g_OptionData.m_strRankName = "abc";
    Scene().FinishClearedStage();
  }
  ~cRankingWorld() {
    g_OptionData.SetDefaults();
    g_RankTable.Reset();
    InputDevices().Reset();
  }
  cTestPlayScene& Scene() { return m_world.Scene(); }

  cPlayWorld m_world{{.rows = {"H" + std::string(20, '.'), std::string(21, '#')}}};
  bool m_bReady = false;
};

// Button 8 steps through the ranked genres (the value 8, as the front end's
// ranking lists read it) and decide leaves. The press that leaves stays
// latched in the shared input: the stage-clear display the list returns to
// does not take it as its own decide.
TEST(RankingDisplayTest, ButtonEightStepsTheGenresAndTheLeavingPressStaysLatched) {
  cRankingWorld w;
  ASSERT_TRUE(w.m_bReady);
  cTestPlayScene& scene = w.Scene();
  ASSERT_EQ(scene.m_bRanked, 1);
  cRequestLog requests;
  std::vector<int> genres;  // the genre shown in each frame
  cPresentHook& hook = w.m_world.Presenter();
  const int nBefore = hook.m_nPresents;
  hook.m_onPresent = [&](int nPresent) {
    const int n = nPresent - nBefore;
    genres.push_back(g_PlayData.m_nRankingGenre);
    // V (button 8) twice, then Z (decide), held.
    if (n == 2 || n == 5) InputDevices().SetKey(vkey::kV, true);
    if (n == 3 || n == 6) InputDevices().SetKey(vkey::kV, false);
    if (n == 8) InputDevices().SetKey(vkey::kZ, true);
    if (n == 500) RequestPlayQuit();
  };
  scene.RegisterRanking();
  hook.m_onPresent = nullptr;
  ClearPlayQuitRequest();
  EXPECT_EQ(genres, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2}));
  EXPECT_EQ(requests.Of(WM_GAME_PLAYSE), (std::vector<intptr_t>{16, 6, 6, 1}));

  // Back in the clear display with decide still held, then pressed anew.
  scene.m_nState = cPlayScene::STATE_STAGE_CLEAR;
  scene.m_nSubState = 1;
  scene.m_nBannerCount = 200;
  w.m_world.Frame(0, kDecide);
  EXPECT_EQ(scene.m_nState, cPlayScene::STATE_STAGE_CLEAR);
  w.m_world.Frame(0, 0);
  w.m_world.Frame(0, kDecide);
  EXPECT_EQ(scene.m_nState, cPlayScene::STATE_FADEOUT);
}

// While the program is inactive the nested loops run no frame: a wait does
// not count down in the background and the ranking list takes no key. The
// program goes inactive after the fifth frame, for 50 ms; every frame is
// still shown once it is active again.
TEST(NestedLoopTest, NoFrameRunsWhileTheProgramIsInactive) {
  enum { GAME_WAIT, EXTRA_LIVES, RANKING };
  struct Row {
    const char* name;
    int nLoop;
    int nPresents;
  } const rows[] = {
      {"game wait of 30 frames", GAME_WAIT, 30},
      {"two extra lives of 30 frames each", EXTRA_LIVES, 60},
      {"ranking list left at its tenth frame", RANKING, 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    cRankingWorld w;
    ASSERT_TRUE(w.m_bReady);
    cTestPlayScene& scene = w.Scene();
    cInactiveSpell inactive(50);
    int nInactive = 0;
    cPresentHook& hook = w.m_world.Presenter();
    const int nBefore = hook.m_nPresents;
    hook.m_onPresent = [&](int nPresent) {
      const int n = nPresent - nBefore;
      if (g_bActive.load() == 0) ++nInactive;
      if (n == 5) inactive.Start();
      if (n == 10) InputDevices().SetKey(vkey::kZ, true);
      if (n == 500) RequestPlayQuit();
    };
    switch (row.nLoop) {
      case GAME_WAIT:
        DoGameWait(*scene.Hero(), MakeCommand(CMD_GAME_WAIT, 0, false, {5}));
        break;
      case EXTRA_LIVES:
        g_System.m_bExtraLife = 1;
        g_System.m_nExtraLifeScore = 100;
        g_PlayData.m_nGameScore = 50;
        g_PlayData.m_nScore = 200;
        scene.AddClearTotals();
        break;
      case RANKING:
        scene.RegisterRanking();
        break;
    }
    hook.m_onPresent = nullptr;
    ClearPlayQuitRequest();
    EXPECT_EQ(nInactive, 0);
    EXPECT_EQ(hook.m_nPresents - nBefore, row.nPresents);
  }
}

// A stage whose hero status is stored carries the hero's running character
// effect (property 4), not its definition's, into the next stage.
TEST(FinishStageTest, TheHerosRunningCharacterEffectIsCarried) {
  cProgressGlobalsGuard guard;
  cTestGameFolder folder;
  cPlayFixture fixture;
  cPlayer& hero = fixture.AddHero(100, 100);
  g_Stage.m_bStoreHeroStatus = 1;
  g_System.m_abCarryOver.assign(25, 0);
  g_System.m_abCarryOver.At(4) = 1;
  g_SceneManager.m_nTitleChoice = TITLE_FREE_PLAY;
  hero.m_Def.m_nCharaEffect = 5;
  hero.m_CharaEffect.nEffect = 3;
  hero.m_CharaEffect.nRunMode = 2;
  hero.m_CharaEffect.bLoop = 1;
  EXPECT_EQ(fixture.Scene().FinishStage(), SCENE_PLAY);
  const cEdChara& carried = g_PlayData.m_HeroStatus.At(0).m_Chara;
  EXPECT_EQ(carried.m_nCharaEffect, 3);
  EXPECT_EQ(carried.m_nCharaEffectMode, 2);
  EXPECT_EQ(carried.m_bCharaEffectLoop, 1);
  EXPECT_EQ(g_PlayData.m_StoredFlags.At(4), 1);
  g_SceneManager.Reset();
}

// A stage of three files, the second stage of the story or of the
// challenge: ステージクリア "次のステージへ" asks for the part after the one
// played, so parts 2 and 3 follow part 1, and the stage ends after part 3
// as a last part. A next part is a stage of its own for the reports made
// once a stage.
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
    cTestPlayScene& scene = fixture.Scene();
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
    std::vector<bool> reported;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(DoStageClear(hero, next), 1);
      scene.m_bSightHoldReported = true;
      scenes.push_back(scene.FinishStage());
      played.push_back(g_Stage.m_strName);
      reported.push_back(scene.m_bSightHoldReported);
    }
    EXPECT_EQ(scenes, (std::vector<int>{SCENE_PLAY, SCENE_PLAY, row.nLastScene}));
    EXPECT_EQ(played, (std::vector<std::string>{"part 2", "part 3", "part 3"}));
    EXPECT_EQ(reported, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(g_PlayData.m_nPartNo, 3);
    g_SceneManager.Reset();
  }
}

}  // namespace
