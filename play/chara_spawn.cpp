// The computer characters of a stage: made from its placements at stage
// set-up and summoned by flow commands. A placement or a summon makes its
// copies one by one; a copy that would not lie inside the world (or, when
// summoned, would stand in a solid cell or a block character) is dropped
// before it is listed and uses no object id, so the ids of the copies kept
// follow one another. Every placement is made, as many as the stage file
// holds; summons, which a flow may repeat without end, stop once the stage
// holds kMaxSummonedCharas characters more than its placements made, or
// once the play scene's hold has no room for another (the summons' part):
// the copies beyond are left out and use no id. (A fuzz target may cap both
// lower, m_nCharaCap.) Every character charges its part of the hold, placed
// ones the set-up's (never refused: the load admitted the stage with them),
// and gives it back when it goes. A character is built on the heap and
// listed as it is: it is never copied, and nothing refers to it before it
// sits in the list.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include "flow/shot_settings.h"
#include "play/play_scene.h"
#include "stagedata/setup_size.h"
#include "stagedata/stage_globals.h"

// The load refuses a stage whose characters would take more than the set-up
// budget, counting each as these sizes at least.
static_assert(sizeof(cComChara) <= kSetUpCharaBytes);
static_assert(sizeof(cFlowRunner) <= kSetUpRunnerBytes);
static_assert(sizeof(COMMANDSTATE) <= kSetUpStateBytes);

namespace {

constexpr int kBorderPixels = kMapBorderCells * 32;

}  // namespace

bool cPlayScene::HasRoomForCharacter(bool bSummon) {
  size_t nLimit = bSummon ? m_nPlacedCharas + kMaxSummonedCharas : SIZE_MAX;
  if (m_nCharaCap != 0) nLimit = std::min(nLimit, m_nCharaCap);
  if (m_CharaList.size() < nLimit) return true;
  ReportShotFault(kShotReportCharaCap,
                  "the stage holds %d characters: further characters are left out",
                  static_cast<int>(std::min<size_t>(nLimit, INT_MAX)));
  return false;
}

bool cPlayScene::HasRoomForSummon(cPlayCharge& charge, int64_t nBytes) {
  return charge.TrySet(m_Hold, ePlayPart::kSummons, nBytes);
}

int cPlayScene::SpawnStageCharacters(int tx, int ty, const cEdChara& placement,
                                     const cItem* lpCarried) {
  const int64_t nBytes =
      CharaSetUpBytes(placement, lpCarried != nullptr ? &lpCarried->m_Def : nullptr);
  int nMade = 0;
  for (int n = 0; n <= placement.m_nCopies && HasRoomForCharacter(false); ++n) {
    auto lpChara = std::make_unique<cComChara>();
    cComChara& c = *lpChara;
    c.Init(-1, placement, (tx + kMapBorderCells) * 32 + 16, (ty + kMapBorderCells) * 32 + 16,
           static_cast<int16_t>(n), lpCarried);
    c.SetTilePos(tx, ty);
    c.ShiftBy(placement.GetOffsetX(n, c.m_nFacing), placement.GetOffsetY(n, c.m_nFacing));
    if (!c.IsInsideStage(1)) continue;
    c.AfterMoveX();
    c.AfterMoveY();
    c.m_nId = NewCharaId();
    c.m_Held.Set(m_Hold, ePlayPart::kSetUp, nBytes);
    AddCharacter(std::move(lpChara)).UpdateScreenRect();
    ++m_nPlacedCharas;
    ++nMade;
  }
  return nMade;
}

int cPlayScene::SpawnCharacterAt(double x, double y, int nFaction, int nFacing,
                                 const cEdShot& settings, const cEdChara& def, int64_t nDefBytes) {
  // Before the definition is copied: a summon of a pattern tries thousands.
  // The charge passes to each copy listed; one dropped leaves it for the
  // next.
  cPlayCharge charge;
  if (!HasRoomForCharacter(true) || !HasRoomForSummon(charge, nDefBytes)) return 0;
  cEdChara copy = def;
  copy.m_nDir = static_cast<int8_t>(nFacing);
  copy.m_nFaction = static_cast<int8_t>(nFaction);
  if (settings.m_bNoScore) copy.m_nScore = 0;
  int nMade = 0;
  for (int n = 0;
       n <= copy.m_nCopies && HasRoomForCharacter(true) && HasRoomForSummon(charge, nDefBytes);
       ++n) {
    auto lpChara = std::make_unique<cComChara>();
    cComChara& c = *lpChara;
    c.Init(-1, copy, x + kBorderPixels + 16, y + kBorderPixels + 16, static_cast<int16_t>(n));
    // The sprite's top-left at (x, y).
    c.m_dX = x + c.m_nBoxX;
    c.m_dY = y + c.m_nBoxY;
    c.m_dRight = c.m_dX + c.m_nBoxW - 1;
    c.m_dBottom = c.m_dY + c.m_nBoxH - 1;
    c.ShiftBy(copy.GetOffsetX(n, nFacing), copy.GetOffsetY(n, nFacing));
    if (!c.IsInsideStage(1)) continue;
    c.AfterMoveX();
    c.AfterMoveY();
    c.UpdateScreenRect();
    if (IsBoxBlocked(c)) continue;
    if (settings.m_bLife) c.m_nLifetime = settings.m_nLife * g_Stage.m_nSubStep * 6;
    c.m_nId = NewCharaId();
    c.m_Held = std::move(charge);
    AddCharacter(std::move(lpChara));
    ++nMade;
  }
  return nMade;
}
