/*
 * Builds a small play world in the globals for tests. The constructor resets the stage globals,
 * sets size, gravity and collision level, installs a test scene as g_lpPlayScene, sets up scroll
 * axes and builds the map cells. Helpers place blocks by tile coordinates, set up characters and
 * run single movement sub-steps. The destructor restores the previous scene pointer and resets the
 * globals.
 */
#include "testing/play_fixture.h"

#include "flow/runtime/flow_context.h"
#include "testing/stage_guard.h"

cPlayFixture::cPlayFixture(const PLAYFIXTUREOPTIONS& options) {
  ResetStageTestGlobals();
  g_Stage.m_nWidth = options.nWidth;
  g_Stage.m_nHeight = options.nHeight;
  if (options.dGravity) g_Stage.m_dGravity = *options.dGravity;
  // The collision level is set after gravity, because the per-step acceleration is derived from
  // it: gravity 0.4 at level 10 gives 0.4 / 100.
  g_Stage.SetCollisionLevel(options.nLevel);
  m_lpScene = std::make_unique<cTestPlayScene>();
  m_lpPrevScene = g_lpPlayScene;
  g_lpPlayScene = m_lpScene.get();
  SetupScrollAxes(g_Stage, m_lpScene->m_ScrollX, m_lpScene->m_ScrollY);
  m_lpScene->m_ScrollX.m_dPos = m_lpScene->m_ScrollX.m_nScrollMin;
  m_lpScene->m_ScrollY.m_dPos = m_lpScene->m_ScrollY.m_nScrollMin;
  BuildMapCells(g_Stage);
  // The first id handed out is 0, kept for the hero.
  m_lpScene->NewCharaId();  // 0, the hero's, whether or not a test adds it
}

cPlayFixture::~cPlayFixture() {
  m_lpScene.reset();
  g_lpPlayScene = m_lpPrevScene;
  ResetStageTestGlobals();
}

int cPlayFixture::CellIndex(int tx, int ty) const {
  // Tile (0, 0) is the stage's first cell; the border is added on both axes, and the row pitch
  // comes from the X axis set up in the constructor.
  return MapCellIndex(tx + kMapBorderCells, ty + kMapBorderCells,
                      m_lpScene->m_ScrollX.m_nPitchShift);
}

cEdBlock cPlayFixture::TestBlock(int8_t nHitKind) {
  cEdBlock block;
  block.m_nGraphic = 1;
  block.m_nHitKind = nHitKind;
  return block;
}

cMapCell& cPlayFixture::PutBlock(int tx, int ty, int8_t nHitKind) {
  return PutBlock(tx, ty, TestBlock(nHitKind));
}

cMapCell& cPlayFixture::PutBlock(int tx, int ty, const cEdBlock& block) {
  cMapCell& cell = g_MapCells.At(CellIndex(tx, ty));
  g_MapCells.Put(cell, block);
  return cell;
}

void cPlayFixture::PutRow(int tx1, int tx2, int ty, int8_t nHitKind) {
  for (int tx = tx1; tx <= tx2; ++tx) PutBlock(tx, ty, nHitKind);
}

void cPlayFixture::SetupChara(cChara& chara, int nId, double x, double y, int w, int h, int nKind,
                              int nFaction, int nMoveMode) {
  chara.m_Def.m_nKind = static_cast<int8_t>(nKind);
  chara.m_Def.m_nFaction = static_cast<int8_t>(nFaction);
  chara.m_Def.m_nFly = static_cast<int8_t>(nMoveMode);
  chara.Reset(nullptr, x, y, 0);
  chara.Setup(nId, nKind, 0, nFaction, 0, nullptr, 0, 0, 0, w, h, 32, 32, 0, nMoveMode, 0);
  // The position is written again after Reset and Setup, then clamped on both axes.
  chara.m_dX = x;
  chara.m_dY = y;
  chara.ClampX(2);
  chara.ClampY(2);
}

cPlayer& cPlayFixture::AddHero(double x, double y, int w, int h) {
  cTestPlayScene& scene = *m_lpScene;
  scene.Player.resize(1);
  scene.m_nPlayers = 1;
  cPlayer& hero = scene.Player.front();
  SetupChara(hero, 0, x, y, w, h, OBJKIND_PLAYER, 0, MOVEMODE_WALK);
  hero.m_bJumpReady = 1;
  return hero;
}

int cTestFlowChara::RunFlows(int bDeathPass) {
  // The kill flag is cleared first, so a kill from an earlier step does not carry over; the result
  // is 1 when the flows end the character or its HP drops to 0 or below.
  FlowContext().m_bCodeKill = 0;
  if (StepCharaFlows(*this, bDeathPass)) return 1;
  EndFlowStep(*this);
  return m_nHp <= 0 ? 1 : 0;
}

int cPlayFixture::SubStep(cChara& chara) {
  cTestPlayScene& scene = *m_lpScene;
  chara.ClearLRUD();
  chara.SavePosition();
  chara.StepX();
  // A result of 2 from the X test ends the sub-step before gravity and the Y move.
  if (scene.TestBlocksX(chara) == 2) return 2;
  chara.ApplyGravity();
  chara.StepY();
  return scene.TestBlocksY(chara);
}
