#pragma once
// cTestPlayScene: the play scene of tests and benchmarks. It is the play
// scene itself: it adds no field and overrides nothing, so everything a test
// runs is what the game runs. It only makes public the scene's own steps and
// fields that tests drive or look at one at a time, which the scene keeps
// private (cPlayScene lets this class, and no other test code, in).
// cPlayFixture and cPlayWorld make their scene of this class.

#include "play/play_scene.h"

class cTestPlayScene final : public cPlayScene {
 public:
  // ---- The states ----
  using cPlayScene::m_bSwallowDecide;
  using cPlayScene::m_nBannerCount;

  // ---- Stage set-up ----
  using cPlayScene::m_bSightHoldReported;
  using cPlayScene::m_nPlayers;
  using cPlayScene::RaiseStageStart;
  using cPlayScene::SetStage;
  using cPlayScene::SpawnStageCharacters;
  using cPlayScene::SpawnStageItems;

  // ---- The lists of the stage's objects ----
  using cPlayScene::AddCharacter;
  using cPlayScene::ClearShots;
  using cPlayScene::FactionShots;
  using cPlayScene::ListHero;
  using cPlayScene::m_nCharaCap;
  using cPlayScene::m_nLeaveWork;
  using cPlayScene::NewCharaId;
  using cPlayScene::RemoveCharacter;
  using cPlayScene::RemoveItem;
  using cPlayScene::Shots;

  // ---- The play frame ----
  using cPlayScene::ApplyFootEffect;
  using cPlayScene::CarryRider;
  using cPlayScene::CheckDeaths;
  using cPlayScene::ChooseEdgeCell;
  using cPlayScene::ChooseFootCell;
  using cPlayScene::CollideSolidCharas;
  using cPlayScene::HeroDies;
  using cPlayScene::HeroTouchesItems;
  using cPlayScene::HitGroups;
  using cPlayScene::KeepHeroOnScreenX;
  using cPlayScene::KeepHeroOnScreenY;
  using cPlayScene::m_bPlainHits;
  using cPlayScene::m_CharaIndex;
  using cPlayScene::m_HitWalk;
  using cPlayScene::m_nSubStepTotal;
  using cPlayScene::m_vHitSubStep;
  using cPlayScene::PlayFrame;
  using cPlayScene::StepCharaLifetimes;
  using cPlayScene::StepComCharas;
  using cPlayScene::StepItemLifetimes;
  using cPlayScene::StepShots;
  using cPlayScene::TakeItemFromBlock;
  using cPlayScene::TestBlocksX;
  using cPlayScene::TestBlocksY;
  using cPlayScene::TestBottomEdge;
  using cPlayScene::UpdateAppearance;

  // ---- The drawn frame ----
  using cPlayScene::DrawFrame;
  using cPlayScene::DrawItems;
  using cPlayScene::DrawMessages;
  using cPlayScene::DrawPictures;
  using cPlayScene::DrawShots;
  using cPlayScene::DrawSight;
  using cPlayScene::m_ScreenColor;
  using cPlayScene::RunScreenEffect;

  // ---- The stage end ----
  using cPlayScene::AddClearTotals;
  using cPlayScene::FinishClearedStage;
  using cPlayScene::FinishStage;
  using cPlayScene::m_bRanked;
  using cPlayScene::m_bRegistered;
  using cPlayScene::m_vRankPos;
  using cPlayScene::m_vRankValue;
  using cPlayScene::RegisterRanking;
};

static_assert(sizeof(cTestPlayScene) == sizeof(cPlayScene), "a test scene is the play scene");
