/*
 * Gives each stage object its geometry, motion and world tests. Set-up records base box and sprite
 * sizes; scaling rebuilds the current sizes from them and re-anchors the position. Each move caps
 * the velocity, adds it and clamps the position by one of three rules. After every clamp, ClampX
 * and ClampY recompute the far edge, the overridable box update and the covered map cells, so
 * these derived values follow every move. The screen, stage, area and block tests read those edges
 * against the play scene's scroll axes. The free functions turn an impact into velocity, sub-steps
 * into seconds and angles into circular motion, all scaled by the stage's sub-step count.
 */
#include "objects/game_object.h"

#include <algorithm>
#include <cmath>

#include "objects/world.h"
#include "play/map_cells.h"
#include "play/play_scene.h"
#include "records/system.h"
#include "stagedata/stage_globals.h"

// Edges are inclusive, so rectangles that only share an edge overlap.
bool IsDRectOverlap(const DRECT& a, const DRECT& b) {
  return !(a.x1 > b.x2) && a.x2 >= b.x1 && !(a.y1 > b.y2) && a.y2 >= b.y1;
}

// The cell range is clipped to the map first, and a range wholly outside gives false. Only the
// four corner cells are read; for a box one cell wide or tall the corner pairs coincide.
bool CornerCellBlocks(int nCol1, int nRow1, int nCol2, int nRow2, int nFaction) {
  const cPlayScene& scene = PlayScene();
  const int nShift = scene.m_ScrollX.m_nPitchShift;
  nCol1 = std::max(nCol1, 0);
  nCol2 = std::min(nCol2, scene.m_ScrollX.m_nCells - 1);
  nRow1 = std::max(nRow1, 0);
  nRow2 = std::min(nRow2, scene.m_ScrollY.m_nCells - 1);
  if (nCol1 > nCol2 || nRow1 > nRow2) return false;
  const int aCol[4] = {nCol1, nCol1, nCol2, nCol2};
  const int aRow[4] = {nRow1, nRow2, nRow1, nRow2};
  for (int i = 0; i < 4; ++i) {
    cMapCell& cell = g_MapCells.At(MapCellIndex(aCol[i], aRow[i], nShift));
    if (GetBlockHitKind(cell, nFaction) != BLOCKHIT_NONE) return true;
  }
  return false;
}

// ---- Set-up ------------------------------------------------------------------

void cGameObject::Setup(int nId, int nKind, int nPlayerNo, int nFaction, int nGraphic,
                        const ANIMESTEPDEF* const* lpPatterns, int nFirstPattern, int nBoxX,
                        int nBoxY, int nBoxW, int nBoxH, int nSpriteW, int nSpriteH, int nFacing,
                        int nMoveMode, int nCopyIndex) {
  m_nId = nId;
  m_nKind = nKind;
  m_nPlayerNo = nPlayerNo;
  m_nFaction = nFaction;
  m_nGraphic = nGraphic;
  // Each size is stored twice: the base keeps the given value, and the current one is rebuilt from
  // it by SetScale.
  m_nBoxX = m_nBaseBoxX = nBoxX;
  m_nBoxY = m_nBaseBoxY = nBoxY;
  m_nBoxW = m_nBaseBoxW = nBoxW;
  m_nBoxH = m_nBaseBoxH = nBoxH;
  m_nSpriteW = m_nBaseSpriteW = nSpriteW;
  m_nSpriteH = m_nBaseSpriteH = nSpriteH;
  m_nFacing = nFacing;
  m_sCopyIndex = static_cast<int16_t>(nCopyIndex);
  m_nLifetime = NO_LIFETIME;
  m_dVX = m_dVY = m_dWalkVX = m_dWalkVY = 0.0;
  m_bAppeared = 0;
  m_bOnScreen = 0;
  m_cCondLatch = 0;
  // Without patterns the animation is left as it was.
  if (lpPatterns != nullptr) {
    m_Anime.SetPatterns(lpPatterns);
    m_Anime.SetPattern(nFirstPattern, 1);
  }
  // An unknown move mode leaves the flying switch and the block mode unchanged.
  SetMoveMode(nMoveMode);
  NoteScreenRect();
}

void cGameObject::SetMoveMode(int nMode) {
  switch (nMode) {
    case MOVEMODE_WALK:
      m_bFly = 0;
      m_cBlockMode = BLOCKMODE_COLLIDE;
      break;
    case MOVEMODE_FLY:
      m_bFly = 1;
      m_cBlockMode = BLOCKMODE_PASS;
      break;
    case MOVEMODE_FLYSOLID:
      m_bFly = 1;
      m_cBlockMode = BLOCKMODE_COLLIDE;
      break;
    case MOVEMODE_FLYFATAL:
      m_bFly = 1;
      m_cBlockMode = BLOCKMODE_FATAL;
      break;
    default:
      break;
  }
}

void cGameObject::SetScale(int nNew, int nOld) {
  // Sizes are rebuilt from the bases, so repeated scaling does not compound: a base width of 20 at
  // scale 3 gives 60. Equal scales change nothing.
  if (nNew == nOld) return;
  m_nBoxW = nNew * m_nBaseBoxW;
  m_nBoxH = nNew * m_nBaseBoxH;
  m_nBoxX = nNew * m_nBaseBoxX;
  m_nBoxY = nNew * m_nBaseBoxY;
  m_nSpriteW = nNew * m_nBaseSpriteW;
  m_nSpriteH = nNew * m_nBaseSpriteH;
  NoteScreenRect();
  // The position is re-anchored after the sizes change, and only then do the boxes of the derived
  // class (ScaleBoxes) follow the new scale.
  Reanchor(nNew, nOld);
  ScaleBoxes(nNew);
}

void cGameObject::Reanchor(int nNew, int nOld) {
  if (nNew == nOld) return;
  ReanchorX(nNew, nOld);
  ReanchorY(nNew, nOld);
}

void cGameObject::ReanchorX(int nNew, int nOld) {
  if (nNew == nOld) return;
  // Moves left by half the base width per scale step, keeping the box centred: a base width of 24
  // going from scale 1 to 3 moves it 24 pixels left, then it is clamped to the world.
  m_dX -= (nNew - nOld) * (m_nBaseBoxW >> 1);
  ClampX(2);
}

void cGameObject::ShiftBy(double dx, double dy) {
  m_dX += dx;
  // The far edges move with the position, but boxes and cells are not recomputed here.
  m_dRight += dx;
  m_dY += dy;
  m_dBottom += dy;
}

// Takes the screen rectangle, the box offsets and the sprite sizes with their bases; position, box
// width and box height stay as they are.
void cGameObject::CopyGeometry(const cGameObject& other) {
  m_rcScreen = other.m_rcScreen;
  m_nBoxX = other.m_nBoxX;
  m_nBoxY = other.m_nBoxY;
  m_nSpriteW = other.m_nSpriteW;
  m_nSpriteH = other.m_nSpriteH;
  m_nBaseBoxX = other.m_nBaseBoxX;
  m_nBaseBoxY = other.m_nBaseBoxY;
  m_nBaseSpriteW = other.m_nBaseSpriteW;
  m_nBaseSpriteH = other.m_nBaseSpriteH;
  NoteScreenRect();
}

// ---- Motion --------------------------------------------------------------------

int cGameObject::MoveX(int nType) {
  // The cap is kept in the velocity, not only in this step's movement.
  const double dCap = g_Stage.m_dSpeedCapPerStep;
  m_dVX = std::clamp(m_dVX, -dCap, dCap);
  m_dX += m_dVX;
  return ClampX(nType);
}

int cGameObject::MoveY(int nType) {
  const double dCap = g_Stage.m_dSpeedCapPerStep;
  m_dVY = std::clamp(m_dVY, -dCap, dCap);
  m_dY += m_dVY;
  return ClampY(nType);
}

void cGameObject::ApplyGravity() {
  // Only walkers gain downward speed, once per call.
  if (!m_bFly) m_dVY += g_Stage.m_dAccelPerStep;
}

// Moves the velocity toward zero by m_dStop without crossing it: 0.3 with a stop of 0.5 becomes 0.
// A zero flag leaves the velocity unchanged.
void cGameObject::Decelerate(double& dVelocity, int bFlag) const {
  if (!bFlag) return;
  if (dVelocity > 0.0) {
    dVelocity -= m_dStop;
    if (dVelocity < 0.0) dVelocity = 0.0;
  } else if (dVelocity < 0.0) {
    dVelocity += m_dStop;
    if (dVelocity > 0.0) dVelocity = 0.0;
  }
}

void cGameObject::UpdateCellsX() {
  // Truncated to whole pixels, then shifted down to cell numbers.
  m_nLeftCol = TruncInt(m_dX) >> kCellShift;
  m_nRightCol = TruncInt(m_dRight) >> kCellShift;
}

void cGameObject::UpdateCellsY() {
  m_nTopRow = TruncInt(m_dY) >> kCellShift;
  m_nBottomRow = TruncInt(m_dBottom) >> kCellShift;
}

namespace {

// The clamp of one axis. Returns the classification of ClampX; ClampY maps
// it to its sides.
enum ClampSide { kInside, kClampedLow, kClampedHigh, kStageLow, kStageHigh, kViewLow, kViewHigh };

// Type 0 keeps the object inside the scroll limits and always reports inside. Type 1 keeps it
// inside the stage limits without reporting it, and reports when it lies past the view. Type 2
// keeps it within 0..outer and reports, in that order, a clamp, being outside the stage or being
// outside the view. Any other type leaves the position alone.
ClampSide ClampAxis(double& dPos, int nSize, int nType, const cScrollAxis& axis) {
  // The far edge is the position plus size minus 1, so clamping high puts a 32-wide box at limit -
  // 32, ending at limit - 1.
  const double dLast = nSize - 1;
  switch (nType) {
    case 0:
      if (axis.m_nScrollMin > dPos)
        dPos = axis.m_nScrollMin;
      else if (dPos + dLast >= axis.m_nScrollMax)
        dPos = axis.m_nScrollMax - nSize;
      return kInside;
    case 1:
      if (axis.m_nStageMin > dPos) {
        dPos = axis.m_nStageMin;
        return kInside;
      }
      if (dPos + dLast >= axis.m_nStageMax) {
        dPos = axis.m_nStageMax - nSize;
        return kInside;
      }
      if (axis.m_nScrollMin > dPos) return kViewLow;
      if (dPos + dLast >= axis.m_nScrollMax) return kViewHigh;
      return kInside;
    case 2:
      if (dPos < 0.0) {
        dPos = 0.0;
        return kClampedLow;
      }
      if (dPos + dLast >= axis.m_nOuter) {
        dPos = axis.m_nOuter - nSize;
        return kClampedHigh;
      }
      if (axis.m_nStageMin > dPos) return kStageLow;
      if (dPos + dLast >= axis.m_nStageMax) return kStageHigh;
      if (axis.m_nScrollMin > dPos) return kViewLow;
      if (dPos + dLast >= axis.m_nScrollMax) return kViewHigh;
      return kInside;
    default:
      return kInside;
  }
}

}  // namespace

int cGameObject::ClampX(int nType) {
  const ClampSide side = ClampAxis(m_dX, m_nBoxW, nType, PlayScene().m_ScrollX);
  // The far edge, the box and the cells are refreshed after every clamp, whatever its type.
  m_dRight = m_dX + m_nBoxW - 1;
  UpdateBoxX();
  UpdateCellsX();
  // Both sides fold together on X: 3 clamped, 2 outside the stage, 1 outside the view, 0 inside.
  switch (side) {
    case kClampedLow:
    case kClampedHigh:
      return 3;
    case kStageLow:
    case kStageHigh:
      return 2;
    case kViewLow:
    case kViewHigh:
      return 1;
    default:
      return 0;
  }
}

int cGameObject::ClampY(int nType) {
  const ClampSide side = ClampAxis(m_dY, m_nBoxH, nType, PlayScene().m_ScrollY);
  m_dBottom = m_dY + m_nBoxH - 1;
  UpdateBoxY();
  UpdateCellsY();
  // Y keeps the sides apart: the top gives 3, 2 and 1 and the bottom 6, 5 and 4, for clamp, stage
  // and view.
  switch (side) {
    case kClampedLow:
      return 3;
    case kClampedHigh:
      return 6;
    case kStageLow:
      return 2;
    case kStageHigh:
      return 5;
    case kViewLow:
      return 1;
    case kViewHigh:
      return 4;
    default:
      return 0;
  }
}

// ---- Tests ---------------------------------------------------------------------

void cGameObject::UpdateScreenRect() {
  const cPlayScene& scene = PlayScene();
  // The sprite's top-left corner goes back from the position by the box offset, minus the
  // truncated scroll.
  m_rcScreen.left = TruncInt(m_dX - m_nBoxX - TruncInt(scene.m_ScrollX.m_dPos));
  m_rcScreen.right = m_rcScreen.left + m_nSpriteW - 1;
  m_rcScreen.top = TruncInt(m_dY - m_nBoxY - TruncInt(scene.m_ScrollY.m_dPos));
  m_rcScreen.bottom = m_rcScreen.top + m_nSpriteH - 1;
  NoteScreenRect();
}

bool cGameObject::IsOnScreen() const { return IsOnScreenAxes(0, 0); }

// Each axis that is not skipped must overlap the view: far edge at or past the scroll, near edge
// before scroll plus view size. Skipping both gives true.
bool cGameObject::IsOnScreenAxes(int bSkipX, int bSkipY) const {
  const cPlayScene& scene = PlayScene();
  const double sx = scene.m_ScrollX.m_dPos;
  const double sy = scene.m_ScrollY.m_dPos;
  if (!bSkipX && !(m_dRight >= sx && sx + kViewWidth > m_dX)) return false;
  if (!bSkipY && !(m_dBottom >= sy && sy + kViewHeight > m_dY)) return false;
  return true;
}

bool cGameObject::IsInsideStage(int bOuter) const {
  const cPlayScene& scene = PlayScene();
  const cScrollAxis& ax = scene.m_ScrollX;
  const cScrollAxis& ay = scene.m_ScrollY;
  // bOuter 1 tests the whole world from 0; any other value tests the stage limits.
  if (bOuter == 1)
    return m_dX >= 0.0 && m_dRight < ax.m_nOuter && m_dY >= 0.0 && m_dBottom < ay.m_nOuter;
  return m_dX >= ax.m_nStageMin && m_dRight < ax.m_nStageMax && m_dY >= ay.m_nStageMin &&
         m_dBottom < ay.m_nStageMax;
}

bool cGameObject::IsInsideRect(double x1, double y1, double x2, double y2) const {
  return !(m_dX > x2) && m_dRight >= x1 && !(m_dY > y2) && m_dBottom >= y1;
}

bool cGameObject::TouchesBlock() const {
  return CornerCellBlocks(m_nLeftCol, m_nTopRow, m_nRightCol, m_nBottomRow, m_nFaction);
}

bool cGameObject::TouchesBlockEx(const DRECT& rect) const {
  (void)rect;
  return TouchesBlock();
}

bool cGameObject::IsOutsideArea(const cEdEraseArea& area) const {
  // An object on screen is never outside. Each enabled margin counts in 32-pixel cells beyond the
  // view: with a left margin of 2 and scroll 640, a right edge at or before 576 is outside.
  if (IsOnScreen()) return false;
  const cPlayScene& scene = PlayScene();
  const double sx = scene.m_ScrollX.m_dPos;
  const double sy = scene.m_ScrollY.m_dPos;
  if (area.m_bLeft && TruncInt(sx - area.m_nLeft * 32.0) >= m_dRight) return true;
  if (area.m_bRight && TruncInt(sx + area.m_nRight * 32.0 + kViewWidth) <= m_dX) return true;
  if (area.m_bBottom && TruncInt(sy + area.m_nBottom * 32.0 + kViewHeight) <= m_dY) return true;
  if (area.m_bTop && TruncInt(sy - area.m_nTop * 32.0) >= m_dBottom) return true;
  // Touching the world's border also counts as outside, whatever the area's switches.
  return m_dX <= 0.0 || m_dRight >= scene.m_ScrollX.m_nOuter - 1 || m_dY <= 0.0 ||
         m_dBottom >= scene.m_ScrollY.m_nOuter - 1;
}

// ---- Knock-back, time and circles ----------------------------------------------

void cGameObject::ImpactToVelocity(double& dVX, double& dVY, int nImpact, double dDirX,
                                   double dDirY) const {
  // No impact leaves both velocities as they were; a zero direction stops the object.
  if (nImpact == 0) return;
  const double s = std::fabs(dDirX) + std::fabs(dDirY);
  if (s == 0.0) {
    dVX = dVY = 0.0;
    return;
  }
  const double dN = g_Stage.m_dSubStep;
  auto share = [&](double dDir) {
    // The impact is split between the axes by the direction's |x| + |y|, and each share d becomes
    // (sqrt(1 + 128·N·|d|) - 1) / 2N with its sign kept. With N = 1 and d = 1 that gives about
    // 5.18.
    const double d = nImpact * dDir / s;
    if (d == 0.0) return 0.0;
    const double v = (std::sqrt(1.0 + 128.0 * dN * std::fabs(d)) - 1.0) / (2.0 * dN);
    return d < 0.0 ? -v : v;
  };
  dVX = share(dDirX);
  dVY = share(dDirY);
}

// n / N / 60: 120 sub-steps at N = 2 give 1.0.
double SubstepsToSeconds(int n) { return n / g_Stage.m_dSubStep / 60.0; }

bool RangesOverlap(double dPos, int nSize, double dLow, double dHigh, double dInset, double dBehind,
                   double dAhead, int bFlag) {
  // The centre is the position plus half the size. A positive behind or ahead distance reaches out
  // from the edge on that side, and a zero or negative one from the centre. With bFlag set and
  // both distances zero, the object's own span is used. The span is then compared inclusively with
  // [low + inset, high - inset].
  const int nHalf = nSize >> 1;
  const double dCentre = dPos + nHalf;
  double lo = (dBehind > 0 ? dCentre - nHalf : dCentre) - dBehind;
  double hi = (dAhead > 0 ? dCentre + nHalf : dCentre) + dAhead;
  if (bFlag && dBehind == 0 && dAhead == 0) {
    lo = dCentre - nHalf;
    hi = dCentre + nHalf;
  }
  return lo <= dHigh - dInset && dLow + dInset <= hi;
}

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// Takes off only one full turn of 360·N per call.
void AdvanceAngle(double& dAngle, double dStep) {
  dAngle += dStep;
  const double dFull = 360.0 * g_Stage.m_dSubStep;
  if (dAngle >= dFull) dAngle -= dFull;
}

}  // namespace

double CircleVelocityX(double dRadius, double dAngular, double& dAngle, double dStep,
                       double dPhase) {
  const double dN = g_Stage.m_dSubStep;
  const double k = dAngular * kDegToRad;
  // r·k·cos(k·(angle / N + phase)) / N, the rate of change of r·sin at that argument, scaled to
  // one sub-step. The angle advances only after the value is taken.
  const double v = dRadius * k * std::cos(k * (dAngle / dN + dPhase)) / dN;
  AdvanceAngle(dAngle, dStep);
  return v;
}

double CircleVelocityY(double dRadius, double dAngular, double& dAngle, double dStep,
                       double dPhase) {
  const double dN = g_Stage.m_dSubStep;
  const double k = dAngular * kDegToRad;
  // -r·k²·sin of the same argument as the X term, divided by the stored squared sub-step count;
  // the angle then advances the same way.
  const double v = -dRadius * (k * k) * std::sin(k * (dAngle / dN + dPhase)) / g_Stage.m_dSubStepSq;
  AdvanceAngle(dAngle, dStep);
  return v;
}
