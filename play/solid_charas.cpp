// Characters against block characters, after the map-block tests of a
// sub-step: fliers are pushed out of them; walkers land on them and ride
// them, are pushed sideways or down by them and are crushed between them.
// The contact flags are the character's LRUD, shared with the map tests, so
// that a character squeezed between a block character and a map wall is
// seen as such.
//
// Where a position is only tried (could the character stand there?) its box
// is tested as a rectangle; no character is copied for a trial.
//
// The step itself (CollideSolidCharas, at the end) is laid out in the order
// it runs: what the block characters overlapping the character give (a
// candidate position each side), then, for a flier, how it is put; for a
// walker, each of the steps that CollideWalker runs in turn.

#include "play/solid_charas.h"

#include <algorithm>
#include <optional>

#include "app/base/report_log.h"
#include "flow/command_table.h"
#include "objects/player.h"
#include "objects/world.h"
#include "play/map_cells.h"
#include "stagedata/stage_globals.h"

namespace {

// The strip under the feet in which a ride is looked for.
constexpr double kFeetDepth = 5.0;
// Unsticking from map cells: steps and their size.
constexpr int kUnstickSteps = 15;
constexpr double kUnstickStep = 0.1;

bool PassesBlocks(const cGameObject& obj) {
  return obj.m_bFly && obj.m_cBlockMode == BLOCKMODE_PASS;
}

// A block character that takes part: solid, not dead, appeared, not self.
bool IsSolidFor(const cComChara& x, const cGameObject& self) {
  return &x != &self && x.m_Def.m_bBlockChara && !x.m_bDead && x.m_bAppeared;
}

bool Contains(const DRECT& r, double x, double y) {
  return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

// The overlap depth of a and b along one axis, one more than the overlap
// of the two spans: from b's near edge when b starts inside a, else from
// a's near edge.
double Depth(double a1, double a2, double b1, double b2) {
  return (b1 > a1 && a2 >= b1) ? a2 - b1 + 1 : b2 - a1 + 1;
}

// Keeps v when it is the smallest (largest) candidate position found so
// far; true when kept.
bool KeepMin(std::optional<double>& cand, double v) {
  if (cand && !(v < *cand)) return false;
  cand = v;
  return true;
}
bool KeepMax(std::optional<double>& cand, double v) {
  if (cand && !(v > *cand)) return false;
  cand = v;
  return true;
}

// The box's corner cells hold a block that is solid for the faction.
bool RectTouchesBlock(const DRECT& r, int nFaction) {
  return CornerCellBlocks(TruncInt(r.x1) >> kCellShift, TruncInt(r.y1) >> kCellShift,
                          TruncInt(r.x2) >> kCellShift, TruncInt(r.y2) >> kCellShift, nFaction);
}

// The box overlaps a block character other than self and the one of id nId.
bool RectOverlapsSolid(const DRECT& r, const cGameObject& self, const std::vector<cComChara*>& list,
                       int nId) {
  for (const cComChara* lpChara : list) {
    const cComChara& x = *lpChara;
    if (IsSolidFor(x, self) && x.m_nId != nId && IsDRectOverlap(r, x.Box())) return true;
  }
  return false;
}

// The strip under the character's feet.
DRECT Feet(const cGameObject& c) {
  return {c.m_dX, c.m_dBottom, c.m_dRight, c.m_dBottom + kFeetDepth};
}

void SetY(cChara& c, double y) {
  c.m_dY = y;
  c.AfterMoveY();
}
void SetX(cChara& c, double x) {
  c.m_dX = x;
  c.AfterMoveX();
}

}  // namespace

int OverlapsSolidCharaExcept(const cGameObject& obj, const std::vector<cComChara*>& list, int nId) {
  if (PassesBlocks(obj)) return 0;
  return RectOverlapsSolid(obj.Box(), obj, list, nId) ? 1 : 0;
}

int OverlapsSolidChara(const cGameObject& obj, const std::vector<cComChara*>& list) {
  return OverlapsSolidCharaExcept(obj, list, -1);
}

// ---- Pushing out -----------------------------------------------------------------

void cPlayScene::PushOutOfSolidCharas(cChara& c, int bVertical) {
  std::optional<double> lo, hi;  // up or left, down or right
  for (cComChara* lpChara : BlockCharas()) {
    const cComChara& x = *lpChara;
    if (!IsSolidFor(x, c)) continue;
    const DRECT xb = x.Box();
    if (!IsDRectOverlap(c.Box(), xb)) continue;
    if (bVertical) {
      if (IsDRectOverlap({c.m_dX + 1, c.m_dY, c.m_dRight - 1, c.m_dY}, xb)) {
        c.LRUD[LRUD_UP] = 1;
        KeepMax(lo, x.m_dBottom + 1);
      }
      if (IsDRectOverlap({c.m_dX + 1, c.m_dBottom, c.m_dRight - 1, c.m_dBottom}, xb)) {
        c.LRUD[LRUD_DOWN] = 1;
        KeepMin(hi, x.m_dY - c.m_nBoxH);
      }
    } else {
      const bool bPush = !(c.m_bOnChara && x.m_nId == c.m_nRiddenId);
      if (IsDRectOverlap({c.m_dX, c.m_dY + 1, c.m_dX, c.m_dBottom - 1}, xb)) {
        c.LRUD[LRUD_LEFT] = 1;
        KeepMax(lo, x.m_dRight + 1);
        if (bPush) c.m_bLeftGround = 1;
      }
      if (IsDRectOverlap({c.m_dRight, c.m_dY + 1, c.m_dRight, c.m_dBottom - 1}, xb)) {
        c.LRUD[LRUD_RIGHT] = 1;
        KeepMin(hi, x.m_dX - c.m_nBoxW);
        if (bPush) c.m_bLeftGround = 1;
      }
    }
  }
  auto apply = [&](double v) { bVertical ? SetY(c, v) : SetX(c, v); };
  if (lo) apply(*lo);
  if (hi) apply(*hi);
}

int cPlayScene::IsEnclosedBySolidCharas(const cChara& c, const DRECT& start) {
  if (PassesBlocks(c)) return 0;
  const DRECT now = c.Box();
  auto corner = [](const DRECT& r, int i, double& x, double& y) {
    x = (i & 1) ? r.x2 : r.x1;
    y = (i & 2) ? r.y2 - 1 : r.y1;
  };
  for (int i = 0; i < 4; ++i) {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    corner(now, i, x1, y1);
    corner(start, i, x2, y2);
    bool bCovered = false;
    for (cComChara* lpChara : BlockCharas()) {
      const cComChara& x = *lpChara;
      if (!IsSolidFor(x, c)) continue;
      const DRECT xb = x.Box();
      if (Contains(xb, x1, y1) || Contains(xb, x2, y2)) {
        bCovered = true;
        break;
      }
    }
    if (!bCovered) return 0;
  }
  return 1;
}

// ---- Riding ------------------------------------------------------------------------

int cPlayScene::IsStillOnRide(const cChara& c) {
  const cChara* lpRide = FindCharaById(c.m_nRiddenId);
  return lpRide != nullptr && lpRide != &c && IsDRectOverlap(Feet(c), lpRide->Box()) ? 1 : 0;
}

cComChara* cPlayScene::FindRideBelow(const cChara& c) {
  const DRECT feet = Feet(c);
  for (cComChara* lpChara : BlockCharas())
    if (IsSolidFor(*lpChara, c) && IsDRectOverlap(feet, lpChara->Box())) return lpChara;
  return nullptr;
}

int cPlayScene::CarryRider(cChara& rider) {
  if (rider.m_bFly) return 0;
  cChara* lpRide = FindCharaById(rider.m_nRiddenId);
  if (lpRide == nullptr || lpRide == &rider) return 0;
  rider.m_dVX += lpRide->m_dX - rider.m_dRiddenBox.x1;
  if (lpRide->m_bFly || lpRide->m_bAirborne) rider.m_dVY = lpRide->m_dY - rider.m_dRiddenBox.y1;
  if (rider.m_nKind == OBJKIND_PLAYER) lpRide->RaiseTrigger(TRIGGER_RIDDEN_BY_HERO);
  lpRide->RaiseTrigger(TRIGGER_RIDDEN);
  return 0;
}

// ---- The solid-character step ------------------------------------------------------

namespace {

// A place where the character would be put beside, under or on a block
// character, and the block character that gives it.
struct CANDIDATE {
  std::optional<double> pos;
  double dV = 0.0;  // that block character's velocity along the axis
  int nId = -1;     // that block character
};

// The same for a candidate given by block character nId moving at dV.
bool KeepMin(CANDIDATE& k, double pos, double dV, int nId) {
  if (!KeepMin(k.pos, pos)) return false;
  k.dV = dV;
  k.nId = nId;
  return true;
}
bool KeepMax(CANDIDATE& k, double pos, double dV, int nId) {
  if (!KeepMax(k.pos, pos)) return false;
  k.dV = dV;
  k.nId = nId;
  return true;
}

// What the block characters overlapping the character found: a candidate
// each side (left: beside one on its left, up: under one above it, down:
// on one below it).
struct CONTACTS {
  CANDIDATE left, right, up, down;
  bool bAny = false;  // one overlapped it
};

// ---- A flier ----

// A side of the character: its contact flag, its axis, and the direction
// away from the character along it (leftwards on its left).
struct SIDE {
  int nFlag;
  bool bHorizontal;
  double dAway;
};
constexpr SIDE kLeftSide{LRUD_LEFT, true, -1.0};
constexpr SIDE kRightSide{LRUD_RIGHT, true, 1.0};
constexpr SIDE kUpSide{LRUD_UP, false, -1.0};
constexpr SIDE kDownSide{LRUD_DOWN, false, 1.0};

// Block character x overlaps the flier's box b. Along the shallower overlap
// (sideways when both are as deep) each edge of b, without its corner
// pixels, that lies inside x gives the candidate beside x on that side.
void AddFlierContact(cChara& c, const DRECT& b, const cComChara& x, CONTACTS& k) {
  const DRECT xb = x.Box();
  const double dx = Depth(b.x1, b.x2, xb.x1, xb.x2);
  const double dy = Depth(b.y1, b.y2, xb.y1, xb.y2);
  if (dx == 0) return;
  if (dx <= dy) {
    if (IsDRectOverlap({b.x1, b.y1 + 1, b.x1, b.y2 - 1}, xb)) {
      c.LRUD[LRUD_LEFT] = 1;
      KeepMax(k.left, xb.x2 + 1, x.m_dVX, x.m_nId);
    }
    if (IsDRectOverlap({b.x2, b.y1 + 1, b.x2, b.y2 - 1}, xb)) {
      c.LRUD[LRUD_RIGHT] = 1;
      KeepMin(k.right, xb.x1 - c.m_nBoxW, x.m_dVX, x.m_nId);
    }
  } else {
    if (IsDRectOverlap({b.x1 + 1, b.y1, b.x2 - 1, b.y1}, xb)) {
      c.LRUD[LRUD_UP] = 1;
      KeepMax(k.up, xb.y2 + 1, x.m_dVY, x.m_nId);
    }
    if (IsDRectOverlap({b.x1 + 1, b.y2, b.x2 - 1, b.y2}, xb)) {
      c.LRUD[LRUD_DOWN] = 1;
      KeepMin(k.down, xb.y1 - c.m_nBoxH, x.m_dVY, x.m_nId);
    }
  }
}

CONTACTS FlierContacts(cChara& c, const std::vector<cComChara*>& blocks) {
  const DRECT b = c.Box();
  CONTACTS k;
  for (const cComChara* lpChara : blocks) {
    const cComChara& x = *lpChara;
    if (!IsSolidFor(x, c) || !IsDRectOverlap(b, x.Box())) continue;
    k.bAny = true;
    AddFlierContact(c, b, x, k);
  }
  return k;
}

// The flier's candidate on one side, when there is one. The flier stops
// walking along that axis. When the block character that gives it moves
// away along the axis and the flier does not follow, the contact flag is
// cleared and the flier is to be pushed out along the other axis instead
// (true); otherwise it is put at the candidate (sideways: noted as pushed).
bool PutFlierBeside(cChara& c, const CANDIDATE& k, const SIDE& side) {
  if (!k.pos) return false;
  const double dV = side.bHorizontal ? c.m_dVX : c.m_dVY;
  (side.bHorizontal ? c.m_dWalkVX : c.m_dWalkVY) = 0.0;
  if (k.dV * side.dAway > 0.0 && dV * side.dAway <= 0.0) {
    c.LRUD[side.nFlag] = 0;
    return true;
  }
  if (side.bHorizontal) {
    SetX(c, *k.pos);
    c.m_bLeftGround = 1;
  } else {
    SetY(c, *k.pos);
  }
  return false;
}

// ---- A walker ----

// A walker as its contacts are told: its box at the start of the step and
// parts of it, and two speeds per sub-step.
struct WALKER {
  DRECT box;
  DRECT upper;  // the upper half (half the box height, rounded down)
  DRECT lower;  // the lower third, a pixel in at each side
  DRECT saved;  // the box at the start of the sub-step
  DRECT moved;  // that box moved along y only: saved x, current y
  // Falling faster than this onto a block character lands on it.
  double dLandingSpeed;
  // An overlap of the upper half wider than deep by more than this is a
  // hit from below.
  double dFlatBy;
};

WALKER WalkerOf(const cChara& c) {
  const double dN = g_Stage.m_dSubStep;
  const DRECT b = c.Box();
  const int h = c.m_nBoxH;
  return {.box = b,
          .upper = {b.x1, b.y1, b.x2, b.y1 + h / 2},
          .lower = {b.x1 + 1, b.y2 - h / 3, b.x2 - 1, b.y2},
          .saved = c.m_dSavedBox,
          .moved = {c.m_dSavedBox.x1, b.y1, c.m_dSavedBox.x2, b.y2},
          .dLandingSpeed = 2.0 / dN,
          .dFlatBy = 0.4 / dN};
}

// The walker lands on block character x, unless it found one as high or
// higher already: x becomes its ride. A rising x sets the down flag.
void AddLanding(cChara& c, const cComChara& x, CONTACTS& k) {
  if (x.m_dVY < 0.0) c.LRUD[LRUD_DOWN] = 1;
  if (!KeepMin(k.down, x.m_dY - c.m_nBoxH, x.m_dVY, x.m_nId)) return;
  c.m_nRiddenId = x.m_nId;
  c.m_dRiddenBox = x.Box();
}

// The walker hit block character x from below: the candidate under it. A
// sinking x sets the up flag, and so does rising while riding the down flag.
void AddHitFromBelow(cChara& c, const cComChara& x, CONTACTS& k) {
  if (x.m_dVY > 0.0) c.LRUD[LRUD_UP] = 1;
  KeepMax(k.up, x.m_dBottom + 1, x.m_dVY, x.m_nId);
  if (c.m_bOnChara && c.m_dVY < 0.0) c.LRUD[LRUD_DOWN] = 1;
}

// Block character x beside the walker, on its right or left: the candidate
// half a pixel off its side.
void AddSideContact(cChara& c, const cComChara& x, bool bRight, CONTACTS& k) {
  if (bRight) {
    c.LRUD[LRUD_RIGHT] = 1;
    KeepMin(k.right, x.m_dX - c.m_nBoxW - 0.5, x.m_dVX, x.m_nId);
  } else {
    c.LRUD[LRUD_LEFT] = 1;
    KeepMax(k.left, x.m_dRight + 1.5, x.m_dVX, x.m_nId);
  }
}

// Block character x overlaps the walker's upper half, with some depth
// across. The walker lands on x when it falls fast onto it from above (the
// saved boxes: the walker's higher). It hit x from below when the overlap
// is flat (wider than deep by more than dFlatBy, its bottom below x's) or
// when it came up to x from below (the saved boxes apart, the walker's
// lower). Otherwise x is beside it, on the first side whose edge of the
// upper half lies in x, the side it moves to (the right when still) tested
// first.
void AddUpperContact(cChara& c, const WALKER& w, const cComChara& x, CONTACTS& k) {
  const DRECT xb = x.Box();
  const DRECT xs = x.m_dSavedBox;
  const double dx = Depth(w.upper.x1, w.upper.x2, xb.x1, xb.x2);
  const double dy = Depth(w.upper.y1, w.upper.y2, xb.y1, xb.y2);
  if (c.m_dVY > w.dLandingSpeed && IsDRectOverlap(w.moved, xs) && w.saved.y1 < xs.y1) {
    TraceLog("D Hit");
    AddLanding(c, x, k);
  } else if ((dx - dy > w.dFlatBy && w.box.y2 > xb.y2) ||
             (IsDRectOverlap(w.moved, xs) && w.saved.y1 > xs.y1 && !IsDRectOverlap(w.saved, xs))) {
    AddHitFromBelow(c, x, k);
  } else {
    const DRECT right{w.box.x2, w.box.y1, w.box.x2, w.upper.y2};
    const DRECT left{w.box.x1, w.box.y1, w.box.x1, w.upper.y2};
    const bool bRightFirst = c.m_dVX >= 0.0;
    if (IsDRectOverlap(bRightFirst ? right : left, xb))
      AddSideContact(c, x, bRightFirst, k);
    else if (IsDRectOverlap(bRightFirst ? left : right, xb))
      AddSideContact(c, x, !bRightFirst, k);
  }
}

// Only the walker's lower part overlaps block character x: beside it when
// the overlap is narrower than high (on each side whose full edge lies in
// x), else it lands on x when its lower third reaches x.
void AddLowerContact(cChara& c, const WALKER& w, const cComChara& x, CONTACTS& k) {
  const DRECT& b = w.box;
  const DRECT xb = x.Box();
  const double dx = std::min(b.x2, xb.x2) - std::max(b.x1, xb.x1);
  const double dy = std::min(b.y2, xb.y2) - std::max(b.y1, xb.y1);
  if (dx < dy) {
    if (IsDRectOverlap({b.x2, b.y1, b.x2, b.y2}, xb)) AddSideContact(c, x, true, k);
    if (IsDRectOverlap({b.x1, b.y1, b.x1, b.y2}, xb)) AddSideContact(c, x, false, k);
  } else if (IsDRectOverlap(w.lower, xb)) {
    AddLanding(c, x, k);
  }
}

CONTACTS WalkerContacts(cChara& c, const WALKER& w, const std::vector<cComChara*>& blocks) {
  CONTACTS k;
  for (const cComChara* lpChara : blocks) {
    const cComChara& x = *lpChara;
    if (!IsSolidFor(x, c)) continue;
    const DRECT xb = x.Box();
    // Most block characters are elsewhere.
    if (!IsDRectOverlap(w.box, xb)) [[likely]]
      continue;
    k.bAny = true;
    if (IsDRectOverlap(w.upper, xb) && Depth(w.upper.x1, w.upper.x2, xb.x1, xb.x2) != 0)
      AddUpperContact(c, w, x, k);
    else
      AddLowerContact(c, w, x, k);
  }
  return k;
}

// The walker is put under the platform it hit from below (the up
// candidate), falling at its speed, unless a rising one leaves no room
// there (a solid corner cell or another block character). True when put.
bool PutUnderPlatform(cChara& c, const CANDIDATE& up, const std::vector<cComChara*>& blocks) {
  const double y = *up.pos;
  if (up.dV < 0.0) {
    const DRECT trial{c.m_dX, y, c.m_dRight, y + c.m_nBoxH - 1};
    if (RectTouchesBlock(trial, c.m_nFaction) || RectOverlapsSolid(trial, c, blocks, up.nId))
      return false;
  }
  SetY(c, y);
  c.m_bJumping = c.m_bJumpRise = 1;
  c.m_dWalkVY = 0.0;
  c.m_dVY = up.dV;
  return true;
}

// Squeezed sideways with nothing to land on: pushed down below the first
// block character over its upper half, falling at that one's speed.
void PushBelowOverhead(cChara& c, const DRECT& upper, const std::vector<cComChara*>& blocks) {
  for (const cComChara* lpChara : blocks) {
    const cComChara& x = *lpChara;
    if (!IsSolidFor(x, c) || !IsDRectOverlap(upper, x.Box())) continue;
    c.m_dWalkVY = 0.0;
    c.m_bJumping = c.m_bJumpRise = 1;
    c.m_dVY = x.m_dVY;
    SetY(c, x.m_dBottom + 1);
    return;
  }
}

// Landing on the platform of the down candidate: the walker stands on it,
// riding it (a new rider is heard by it), its fall ended. A sinking
// platform that would take it into a solid cell is no landing, and the
// walker rides nothing. True when it landed.
bool LandOnPlatform(cPlayScene& scene, cChara& c, const CANDIDATE& down) {
  const double y = *down.pos;
  if (down.dV > 0.0 && RectTouchesBlock({c.m_dX, y, c.m_dRight, y + c.m_nBoxH - 1}, c.m_nFaction)) {
    c.m_bOnChara = 0;
    return false;
  }
  c.m_dWalkVY = 0.0;
  if (!c.m_bOnChara) {
    c.m_bOnChara = 1;
    cChara* lpRide = scene.FindCharaById(down.nId);
    if (c.m_nKind == OBJKIND_PLAYER) lpRide->RaiseTrigger(TRIGGER_RIDDEN_BY_HERO);
    lpRide->RaiseTrigger(TRIGGER_RIDDEN);
  }
  SetY(c, y);
  c.m_dVY = 0.0;
  c.m_nAirTime = 0;
  c.m_bAirborne = c.m_bJumping = c.m_bJumpRise = 0;
  c.m_bKnocked = 0;
  if (c.m_nKind == OBJKIND_COM)
    c.m_bJumpBlocked = 0;
  else if (cPlayer* lpHero = dynamic_cast<cPlayer*>(&c))
    lpHero->m_bSlippery = 0;
  return true;
}

// Pushed aside to the left candidate, then to the right one: the walker
// stops walking, and is noted as pushed unless its ride pushed it.
void PushAside(cChara& c, const CONTACTS& k) {
  const bool bRiding = c.m_bOnChara != 0;
  for (const CANDIDATE* lpSide : {&k.left, &k.right}) {
    if (!lpSide->pos) continue;
    c.m_dWalkVX = 0.0;
    if (!(bRiding && lpSide->nId == c.m_nRiddenId)) c.m_bLeftGround = 1;
    SetX(c, *lpSide->pos);
  }
}

// Trigger 5 when a block character overlapped the walker or it rides one,
// and 6 too while it rides.
void RaiseContactTriggers(cChara& c, const CONTACTS& k) {
  if (!k.bAny && !c.m_bOnChara) return;
  c.RaiseTrigger(TRIGGER_BLOCK_CHARA);
  if (c.m_bOnChara) c.RaiseTrigger(TRIGGER_RIDING);
}

// Out of the solid map cells the block characters pushed it into: for
// each side with a contact, it steps back towards that side while it
// touches a solid cell, at most 1.5 pixels.
void UnstickFromCells(cChara& c) {
  static constexpr struct {
    int nFlag;
    double dx, dy;  // a step towards that side
  } kBack[] = {{LRUD_LEFT, -kUnstickStep, 0.0},
               {LRUD_RIGHT, kUnstickStep, 0.0},
               {LRUD_UP, 0.0, -kUnstickStep},
               {LRUD_DOWN, 0.0, kUnstickStep}};
  for (const auto& back : kBack) {
    if (!c.LRUD[back.nFlag]) continue;
    for (int i = 0; i < kUnstickSteps && c.TouchesBlockEx(c.Box()); ++i) {
      if (back.dx != 0.0) SetX(c, c.m_dX + back.dx);
      if (back.dy != 0.0) SetY(c, c.m_dY + back.dy);
    }
  }
}

}  // namespace

int cPlayScene::CollideSolidCharas(cChara& c) {
  if (PassesBlocks(c)) return 0;
  return c.m_bFly ? CollideFlier(c) : CollideWalker(c);
}

int cPlayScene::CollideFlier(cChara& c) {
  const CONTACTS k = FlierContacts(c, BlockCharas());
  if (k.bAny) c.RaiseTrigger(TRIGGER_BLOCK_CHARA);
  if (c.m_cBlockMode == BLOCKMODE_FATAL)
    return (k.left.pos || k.right.pos || k.up.pos || k.down.pos) ? 2 : 0;
  if (PutFlierBeside(c, k.left, kLeftSide)) PushOutOfSolidCharas(c, 1);
  if (PutFlierBeside(c, k.right, kRightSide)) PushOutOfSolidCharas(c, 1);
  if (PutFlierBeside(c, k.up, kUpSide)) PushOutOfSolidCharas(c, 0);
  if (PutFlierBeside(c, k.down, kDownSide)) PushOutOfSolidCharas(c, 0);
  return 0;
}

int cPlayScene::CollideWalker(cChara& c) {
  const WALKER w = WalkerOf(c);
  const CONTACTS k = WalkerContacts(c, w, BlockCharas());
  // Hit from below, with nothing to land on.
  if (k.up.pos && !k.down.pos && PutUnderPlatform(c, k.up, BlockCharas())) RetestBlocksY(c);
  // Squeezed sideways, it lands on nothing; in the air it is pushed below
  // and has no side contacts.
  const bool bSqueezed = k.left.pos && k.right.pos;
  const bool bSqueezedInAir = bSqueezed && !k.down.pos;
  if (bSqueezedInAir) {
    PushBelowOverhead(c, w.upper, BlockCharas());
    c.LRUD[LRUD_LEFT] = c.LRUD[LRUD_RIGHT] = 0;
  }
  const bool bLanded = k.down.pos && !bSqueezed && LandOnPlatform(*this, c, k.down);
  PushAside(c, k);
  if (bSqueezedInAir) {
    // Back where it was, below the block character over it.
    SetX(c, w.box.x1);
    PushBelowOverhead(c, w.upper, BlockCharas());
  }
  RaiseContactTriggers(c, k);
  // Crushed: held from both sides along an axis, or every corner inside
  // block characters.
  if (c.IsSqueezed() || IsEnclosedBySolidCharas(c, w.box)) return 2;
  UnstickFromCells(c);
  if (c.m_bOnChara && !bLanded) KeepRide(c);
  return 0;
}

void cPlayScene::KeepRide(cChara& c) {
  if (c.m_dKnockY < 0.0) {
    c.LeaveGround(1);
    return;
  }
  // Still on its ride, or stepped over onto another one.
  const cChara* lpRide = IsStillOnRide(c) ? FindCharaById(c.m_nRiddenId) : nullptr;
  if (const cComChara* lpBelow = FindRideBelow(c); lpBelow != nullptr && lpBelow != lpRide)
    lpRide = lpBelow;
  if (lpRide == nullptr) {
    c.LeaveGround(1);
    return;
  }
  c.m_nAirTime = 0;
  c.m_bKnocked = 0;
  c.m_nRiddenId = lpRide->m_nId;
  c.m_dRiddenBox = lpRide->Box();
}
