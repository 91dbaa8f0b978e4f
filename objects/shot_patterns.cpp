#include "objects/shot_patterns.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "app/base/random.h"
#include "app/base/report_log.h"
#include "flow/command_table.h"
#include "flow/runtime/flow_context.h"
#include "flow/runtime/flow_runner.h"
#include "flow/runtime/flow_units.h"
#include "flow/shot_settings.h"
#include "objects/chara.h"
#include "objects/world.h"
#include "records/system.h"
#include "stagedata/common_palette.h"
#include "stagedata/setup_size.h"
#include "stagedata/stage_globals.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// sqrt(2) / 2, as 1 / sqrt(2).
const double K = 1.0 / std::sqrt(2.0);

enum : int {
  DIR_LEFT = 2,
  DIR_RIGHT = 3,
  DIR_UP = 6,
  DIR_DOWN = 7,
  DIR_UPLEFT = 8,
  DIR_DOWNLEFT = 9,
  DIR_UPRIGHT = 10,
  DIR_DOWNRIGHT = 11,
};

// A direction the placements know: the way it goes along each axis (-1,
// 0 or 1; y grows downward), the way across it (where 落雷 lines up its
// columns) and its angle. A length or a speed along a diagonal covers K of
// it on each axis.
struct DIRECTION {
  int nCode;
  int nX, nY;
  int nAcrossX, nAcrossY;
  double dAngle;
  bool IsDiagonal() const { return nX != 0 && nY != 0; }
};

constexpr DIRECTION kDirections[] = {
    {DIR_LEFT, -1, 0, 0, 1, 0.0},      {DIR_RIGHT, 1, 0, 0, 1, 180.0},
    {DIR_UP, 0, -1, 1, 0, 90.0},       {DIR_DOWN, 0, 1, 1, 0, 270.0},
    {DIR_UPLEFT, -1, -1, 1, -1, 45.0}, {DIR_DOWNLEFT, -1, 1, 1, 1, 315.0},
    {DIR_UPRIGHT, 1, -1, 1, 1, 135.0}, {DIR_DOWNRIGHT, 1, 1, 1, -1, 225.0},
};

// The row of a direction code; null for a code outside the list, which
// places nothing.
const DIRECTION* FindDirection(int nCode) {
  for (const DIRECTION& dir : kDirections)
    if (dir.nCode == nCode) return &dir;
  return nullptr;
}

// A length along one axis of a direction: signed by the way the direction
// goes along it (nSign), times K on a diagonal and then truncated.
int LengthAlong(int nSign, int nLength, bool bDiagonal) {
  return bDiagonal ? TruncInt(nSign * nLength * K) : nSign * nLength;
}

// A speed along one axis, likewise: 0 on an axis the direction does not go
// along, the speed signed, and times K on a diagonal.
double SpeedAlong(int nSign, double dSpeed, bool bDiagonal) {
  if (nSign == 0) return 0.0;
  const double v = nSign < 0 ? -dSpeed : dSpeed;
  return bDiagonal ? v * K : v;
}

// 落雷's entry into the view along one axis that a direction goes along
// (nSign), in view coordinates (nView the view's size, z the object's): the
// coordinate of an object just inside the view's edge behind the flight;
int EdgeBehind(int nSign, int nView, int z) { return nSign < 0 ? nView - z : 0; }
// the distance from coordinate a back to that edge;
int ToEdgeBehind(int nSign, int a, int nView) { return nSign < 0 ? nView - a : a; }
// the coordinate of an object just ahead of the point nBack back from a.
int WalkBack(int nSign, int a, int nBack, int z) { return nSign < 0 ? a + nBack - z : a - nBack; }

// The shooter's sprite as the placements read it: the truncated scroll
// positions (and the exact ones), its screen rectangle and sprite size.
struct SHOOTER {
  int sx, sy;
  double fx, fy;
  int L, T, R, B, sw, sh;
};

SHOOTER Geometry(const cChara& c) {
  const cPlayScene& scene = PlayScene();
  SHOOTER g;
  g.fx = scene.m_ScrollX.m_dPos;
  g.fy = scene.m_ScrollY.m_dPos;
  g.sx = TruncInt(g.fx);
  g.sy = TruncInt(g.fy);
  g.L = c.m_rcScreen.left;
  g.T = c.m_rcScreen.top;
  g.R = c.m_rcScreen.right;
  g.B = c.m_rcScreen.bottom;
  g.sw = c.m_nSpriteW;
  g.sh = c.m_nSpriteH;
  return g;
}

// The muzzle point: the top-left of an object of the record's size that
// leaves the shooter in direction dir. Along an axis: just before the
// sprite's edge behind, just past its edge ahead, or centred on it; on a
// diagonal, on the circle around the sprite's centre.
void Muzzle(const SHOTSPAWN& rec, const SHOOTER& g, const DIRECTION& dir, int& x, int& y) {
  const int w = rec.nWidth;
  const int h = rec.nHeight;
  if (dir.IsDiagonal()) {
    const int cx = g.sx + g.L + g.sw / 2;
    const int cy = g.sy + g.T + g.sh / 2;
    x = TruncInt(dir.nX < 0 ? cx - K * (g.sw / 2 + w / 2 - 1) - w / 2
                            : cx + K * (g.sw - g.sw / 2 + w / 2) - w / 2);
    y = TruncInt(dir.nY < 0 ? cy - K * (g.sh / 2 + h / 2) - h / 2
                            : cy + K * (g.sh - g.sh / 2 + h / 2) - h / 2);
    return;
  }
  x = dir.nX < 0 ? g.sx + g.L + 1 - w : dir.nX > 0 ? g.sx + g.R + 1 : g.sx + g.L + g.sw / 2 - w / 2;
  y = dir.nY < 0 ? g.sy + g.T - h : dir.nY > 0 ? g.sy + g.B + 1 : g.sy + g.T + g.sh / 2 - h / 2;
}

bool IsPlacedDirection(int d) { return FindDirection(d) != nullptr; }

void AddOffsets(SHOTSPAWN& rec) {
  rec.nBaseX += rec.nOffsetX;
  rec.nBaseY += rec.nOffsetY;
}

void SetVelocityOfAngle(SHOTSPAWN& rec, double dAngle) {
  AngleVelocity(dAngle, rec.dSpeed, rec.dVX, rec.dVY);
}

// The velocity of a direction, exact on the axes: (-s, 0), (s, 0), (0, -s),
// (0, s) and the diagonals at s x K.
void SetDirectionVelocity(SHOTSPAWN& rec, const DIRECTION& dir) {
  rec.dVX = SpeedAlong(dir.nX, rec.dSpeed, dir.IsDiagonal());
  rec.dVY = SpeedAlong(dir.nY, rec.dSpeed, dir.IsDiagonal());
}

// U: the pattern's first parameter in pixels.
int Interval(const cEdShot& settings) { return settings.m_anPatternParam[0] * 16; }

// The aim object of 落雷 and 包囲: 0 the shooter's target, 1 the hero, 2
// the shooter; null when there is none.
cChara* AimObject(const cEdShot& settings, cChara& shooter) {
  switch (settings.m_nCentre) {
    case 0:
      return shooter.GetTarget();
    case 1:
      return PlayScene().Hero();
    case 2:
      return &shooter;
    default:
      ReportShotFault(kShotReportCentre, "aim object %d of a fire pattern unknown: nothing fired",
                      settings.m_nCentre);
      return nullptr;
  }
}

// ---- The patterns --------------------------------------------------------------------

// Count objects from the base position by the record's steps.
void SpawnLine(SPAWNRUN& run, SHOTSPAWN& rec) {
  rec.nX = rec.nBaseX;
  rec.nY = rec.nBaseY;
  for (int i = 0; i < run.settings.m_nCount; ++i) {
    if (!SpawnFromPattern(run, rec)) return;
    rec.nX += rec.nStepX;
    rec.nY += rec.nStepY;
  }
}

// The straight patterns and the spread take the angled placement when the
// volley's angle (its step, mirror and spread included) is not 0 or the
// shots aim at the target.
void ShotPatternLineA(SPAWNRUN& run, SHOTSPAWN& rec) {
  const cEdShot& s = run.settings;
  const bool bPlaced = (rec.nAngle != 0 || s.m_bAim) ? PlaceLineAAngled(rec, s, run.shooter)
                                                     : PlaceLineA(rec, s, run.shooter);
  if (bPlaced) SpawnLine(run, rec);
}

void ShotPatternLineB(SPAWNRUN& run, SHOTSPAWN& rec) {
  const cEdShot& s = run.settings;
  const bool bPlaced = (rec.nAngle != 0 || s.m_bAim) ? PlaceLineBAngled(rec, s, run.shooter)
                                                     : PlaceLineB(rec, s, run.shooter);
  if (bPlaced) SpawnLine(run, rec);
}

// 拡散: the objects fan out from one point, p0 degrees apart, centred on
// the firing angle.
void ShotPatternSpread(SPAWNRUN& run, SHOTSPAWN& rec) {
  const cEdShot& s = run.settings;
  const bool bPlaced = (rec.nAngle != 0 || s.m_bAim) ? PlaceSpreadAngled(rec, s, run.shooter)
                                                     : PlaceSpread(rec, s, run.shooter);
  if (!bPlaced) return;
  const double b = s.m_bAim ? AimAngle(rec.nBaseX + rec.nWidth / 2, rec.nBaseY + rec.nHeight / 2,
                                       run.shooter, s, rec)
                            : DirectionAngle(rec.nDirection);
  const int n = s.m_nCount;
  const double p0 = s.m_anPatternParam[0];
  const double h0 = b + rec.nAngle - p0 * (n - 1) / 2.0;
  for (int i = 0; i < n; ++i) {
    SetVelocityOfAngle(rec, h0 + i * p0);
    rec.nX = rec.nBaseX;
    rec.nY = rec.nBaseY;
    if (!SpawnFromPattern(run, rec)) return;
  }
}

// 落雷: rows of p1 columns enter from the screen's edge behind the aim
// object.
void ShotPatternThunder(SPAWNRUN& run, SHOTSPAWN& rec) {
  const cEdShot& s = run.settings;
  const cChara* lpAim = AimObject(s, run.shooter);
  if (lpAim == nullptr) return;
  const bool bPlaced = rec.nAngle != 0 ? PlaceThunderAngled(rec, s, run.shooter, *lpAim)
                                       : PlaceThunder(rec, s, run.shooter, *lpAim);
  if (!bPlaced) return;
  // Positions in 64 bits, held within the int range: a base at the range's
  // end moves on from there (far beyond the world) without overflow.
  const int nColumns = s.m_anPatternParam[1];
  int64_t x = rec.nBaseX;
  int64_t y = rec.nBaseY;
  for (int i = 0; i < s.m_nCount; ++i) {
    SHOTSPAWN row = rec;
    int64_t cx = x;
    int64_t cy = y;
    for (int c = 0; c < nColumns; ++c) {
      row.nX = SaturateInt32(cx);
      row.nY = SaturateInt32(cy);
      if (!SpawnFromPattern(run, row)) return;
      cx += rec.nColStepX;
      cy += rec.nColStepY;
    }
    x += rec.nStepX;
    y += rec.nStepY;
  }
}

// 爆発: the objects leave the shooter's centre evenly round the circle.
void ShotPatternBurst(SPAWNRUN& run, SHOTSPAWN& rec) {
  PlaceAtCentre(rec, run.shooter);
  const int n = run.settings.m_nCount;
  const double a0 = DirectionAngle(rec.nDirection) + rec.nAngle;
  for (int i = 0; i < n; ++i) {
    SetVelocityOfAngle(rec, a0 + i * 360.0 / n);
    rec.nX = rec.nBaseX;
    rec.nY = rec.nBaseY;
    if (!SpawnFromPattern(run, rec)) return;
  }
}

// 包囲: the objects start on a circle of p0 half blocks around the aim
// object and close in on it.
void ShotPatternSurround(SPAWNRUN& run, SHOTSPAWN& rec) {
  const cEdShot& s = run.settings;
  cChara* lpAim = AimObject(s, run.shooter);
  if (lpAim == nullptr) return;
  const cChara& aim = *lpAim;
  const cPlayScene& scene = PlayScene();
  rec.nBaseX = TruncInt(aim.m_rcScreen.left + aim.m_nSpriteW / 2 + scene.m_ScrollX.m_dPos -
                        rec.nWidth / 2 + rec.nOffsetX);
  rec.nBaseY = TruncInt(aim.m_rcScreen.top + aim.m_nSpriteH / 2 + scene.m_ScrollY.m_dPos -
                        rec.nHeight / 2 + rec.nOffsetY);
  const double rho = s.m_anPatternParam[0] * 16.0;
  const int n = s.m_nCount;
  for (int i = 0; i < n; ++i) {
    const double u = DirectionAngle(rec.nDirection) + rec.nAngle + i * 360.0 / n;
    rec.nX = TruncInt(rho * std::cos(u * kDegToRad) + 0.5) + rec.nBaseX;
    rec.nY = TruncInt(rho * std::sin(u * kDegToRad) + 0.5) + rec.nBaseY;
    SetVelocityOfAngle(rec, u);
    if (!SpawnFromPattern(run, rec)) return;
  }
}

// The palettes a summon draws from: the stage's (1) or the common one.
template <class T>
const cCheckedVector<T>& Palette(const cEdShot& settings, cCheckedVector<T> cEdStage::*lpStage,
                                 cCheckedVector<T> cCommonPalette::*lpCommon) {
  return settings.m_nSummonPalette == 1 ? g_Stage.*lpStage : g_CommonPalette.*lpCommon;
}

// The palette's definition that the settings name, or null when the index
// lies past the list (a negative one too).
template <class T>
const T* SummonDef(const cEdShot& settings, cCheckedVector<T> cEdStage::*lpStage,
                   cCheckedVector<T> cCommonPalette::*lpCommon) {
  const cCheckedVector<T>& list = Palette(settings, lpStage, lpCommon);
  const int n = settings.m_nSummonNo;
  return n >= 0 && static_cast<size_t>(n) < list.size() ? &list[static_cast<size_t>(n)] : nullptr;
}

// A summon: the pattern once, from a spawn record of objects of size w x h
// at speed 1, each taking nDefBytes of the heap.
void Summon(cChara& shooter, const cEdShot& settings, int nType, int w, int h,
            int64_t nDefBytes = 0) {
  SHOTSPAWN rec;
  rec.nWidth = w;
  rec.nHeight = h;
  rec.nDirection = ResolveShotDirection(settings.m_nDirection, shooter);
  rec.dSpeed = 1.0;
  rec.nOffsetX = TruncInt(settings.GetOffsetX(0, shooter.m_nFacing));
  rec.nOffsetY = TruncInt(settings.GetOffsetY(0, shooter.m_nFacing));
  shooter.UpdateScreenRect();
  SPAWNRUN run{shooter, settings, nType, 0, nDefBytes};
  if (settings.m_nPattern >= kShotPatternCount) {
    ReportShotFault(kShotReportPattern, "fire pattern %d unknown: nothing placed",
                    settings.m_nPattern);
    return;
  }
  g_apfnShotPattern[settings.m_nPattern](run, rec);
}

// The firing angle of volley i: the settings' angle plus its step,
// mirrored for a shooter facing right, spread at random.
int VolleyAngle(const cEdShot& settings, const cChara& shooter, int i) {
  int nAngle = settings.m_nAngle + settings.m_nAngleStep * i;
  if (settings.m_bMirrorAngle && shooter.m_nFacing == 1) nAngle = 360 - nAngle;
  const int k = settings.m_nSpread;
  if (k != 0) nAngle += Rand() % (2 * std::abs(k) + 1) - std::abs(k);
  return nAngle;
}

}  // namespace

const SHOTPATTERNPROC g_apfnShotPattern[kShotPatternCount] = {
    ShotPatternLineA,     // 0 直進A
    ShotPatternLineB,     // 1 直進B
    ShotPatternSpread,    // 2 拡散
    ShotPatternThunder,   // 3 落雷
    ShotPatternBurst,     // 4 爆発
    ShotPatternSurround,  // 5 包囲
};

int ResolveShotDirection(int nDirection, const cChara& shooter) {
  const bool bRight = shooter.m_nFacing == 1;
  switch (nDirection) {
    case 0:
      return bRight ? DIR_RIGHT : DIR_LEFT;
    case 1:
      return bRight ? DIR_LEFT : DIR_RIGHT;
    case 4:
      return bRight ? DIR_DOWN : DIR_UP;
    case 5:
      return bRight ? DIR_UP : DIR_DOWN;
    case 12: {
      const cFlowRunner* lpRunner = FlowContext().m_lpCurRunner;
      return InputToDirection(lpRunner != nullptr ? lpRunner->m_nChannel : 0, bRight ? 1 : 0);
    }
    default:
      return nDirection;
  }
}

double DirectionAngle(int nDirection) {
  const DIRECTION* lpDir = FindDirection(nDirection);
  return lpDir != nullptr ? lpDir->dAngle : 0.0;
}

void AngleVelocity(double dAngle, double dSpeed, double& dVX, double& dVY) {
  dVX = -std::cos(dAngle * kDegToRad) * dSpeed;
  dVY = -std::sin(dAngle * kDegToRad) * dSpeed;
}

// ---- Placements ----------------------------------------------------------------------

bool PlaceLineA(SHOTSPAWN& rec, const cEdShot& settings, const cChara& shooter) {
  const SHOOTER g = Geometry(shooter);
  int mx = 0, my = 0;
  const int d = rec.nDirection;
  const DIRECTION* lpDir = FindDirection(d);
  if (lpDir == nullptr) return false;
  Muzzle(rec, g, *lpDir, mx, my);
  const int n = settings.m_nCount;
  const int U = Interval(settings);
  const int w = rec.nWidth;
  const int h = rec.nHeight;
  rec.nBaseX = mx;
  rec.nBaseY = my;
  switch (d) {
    case DIR_LEFT:
    case DIR_RIGHT:
      rec.nBaseY -= (n - 1) * (U / 2 + h / 2);
      rec.nStepX = 0;
      rec.nStepY = U + h;
      break;
    case DIR_UP:
    case DIR_DOWN:
      rec.nBaseX -= (n - 1) * (U / 2 + w / 2);
      rec.nStepX = U + w;
      rec.nStepY = 0;
      break;
    case DIR_UPLEFT:
    case DIR_DOWNRIGHT:
      rec.nBaseX = TruncInt(mx - K * (n - 1) * (U / 2 + w / 2));
      rec.nBaseY = TruncInt(my + K * (n - 1) * (U / 2 + h / 2));
      rec.nStepX = U + w;
      rec.nStepY = -(U + h);
      break;
    default:  // DIR_DOWNLEFT, DIR_UPRIGHT
      rec.nBaseX = TruncInt(mx - K * (n - 1) * (U / 2 + w / 2));
      rec.nBaseY = TruncInt(my - K * (n - 1) * (U / 2 + h / 2));
      rec.nStepX = U + w;
      rec.nStepY = U + h;
      break;
  }
  SetDirectionVelocity(rec, *lpDir);
  AddOffsets(rec);
  return true;
}

bool PlaceLineAAngled(SHOTSPAWN& rec, const cEdShot& settings, cChara& shooter) {
  const int w = rec.nWidth;
  const int h = rec.nHeight;
  if (!settings.m_bAngledRow) {
    if (!PlaceLineA(rec, settings, shooter)) return false;
    const double c = settings.m_bAim
                         ? AimAngle(rec.nBaseX + w / 2, rec.nBaseY + h / 2, shooter, settings, rec)
                         : DirectionAngle(rec.nDirection);
    SetVelocityOfAngle(rec, c + rec.nAngle);
    return true;
  }
  // The row turned with the firing angle, its first object on the circle
  // around the shooter.
  if (!IsPlacedDirection(rec.nDirection) && !settings.m_bAim) return false;
  const SHOOTER g = Geometry(shooter);
  const int cx = g.sx + g.L + g.sw / 2;
  const int cy = g.sy + g.T + g.sh / 2;
  double c =
      settings.m_bAim
          ? AimAngle(cx + rec.nOffsetX, cy + rec.nOffsetY, shooter, settings, rec) + rec.nAngle
          : DirectionAngle(rec.nDirection) + rec.nAngle;
  PlaceRotated(rec, shooter, c);
  if (settings.m_bAim)
    c = AimAngle(rec.nBaseX + rec.nOffsetX + w / 2, rec.nBaseY + rec.nOffsetY + h / 2, shooter,
                 settings, rec) +
        rec.nAngle;
  const int n = settings.m_nCount;
  const int U = Interval(settings);
  const double sigma = std::sin(c * kDegToRad);
  const double gamma = std::cos(c * kDegToRad);
  if ((sigma >= 0.0) == (gamma >= 0.0)) {
    rec.nBaseX = TruncInt(rec.nBaseX - sigma * (n - 1) * (U / 2 + w / 2));
    rec.nStepX = TruncInt(sigma * (U + w));
    rec.nBaseY = TruncInt(rec.nBaseY + gamma * (n - 1) * (U / 2 + h / 2));
    rec.nStepY = TruncInt(-gamma * (U + h));
  } else {
    rec.nBaseX = TruncInt(rec.nBaseX + sigma * (n - 1) * (U / 2 + w / 2));
    rec.nStepX = TruncInt(-sigma * (U + w));
    rec.nBaseY = TruncInt(rec.nBaseY - gamma * (n - 1) * (U / 2 + h / 2));
    rec.nStepY = TruncInt(gamma * (U + h));
  }
  AddOffsets(rec);
  rec.dVX = -gamma * rec.dSpeed;
  rec.dVY = -sigma * rec.dSpeed;
  return true;
}

bool PlaceLineB(SHOTSPAWN& rec, const cEdShot& settings, const cChara& shooter) {
  const int d = rec.nDirection;
  const DIRECTION* lpDir = FindDirection(d);
  if (lpDir == nullptr) return false;
  const SHOOTER g = Geometry(shooter);
  const int U = Interval(settings);
  const int w = rec.nWidth;
  const int h = rec.nHeight;
  const int xLeft = g.sx + g.L + 1 - w;
  const int xRight = g.sx + g.R + 1;
  rec.nBaseY = g.sy + g.B - h + 1;
  rec.nStepX = 0;
  rec.nStepY = -(U + h);
  switch (d) {
    case DIR_LEFT:
    case DIR_UPLEFT:
    case DIR_DOWNLEFT:
      rec.nBaseX = xLeft;
      break;
    case DIR_RIGHT:
    case DIR_UPRIGHT:
    case DIR_DOWNRIGHT:
      rec.nBaseX = xRight;
      break;
    default:  // up or down: on the side the shooter faces
      rec.nBaseX = shooter.m_nFacing == 1 ? xRight : xLeft;
      break;
  }
  SetDirectionVelocity(rec, *lpDir);
  AddOffsets(rec);
  return true;
}

bool PlaceLineBAngled(SHOTSPAWN& rec, const cEdShot& settings, cChara& shooter) {
  if (!PlaceLineB(rec, settings, shooter)) return false;
  const double c = settings.m_bAim ? AimAngle(rec.nBaseX + rec.nWidth / 2,
                                              rec.nBaseY + rec.nHeight / 2, shooter, settings, rec)
                                   : DirectionAngle(rec.nDirection);
  SetVelocityOfAngle(rec, c + rec.nAngle);
  return true;
}

bool PlaceSpread(SHOTSPAWN& rec, const cEdShot& settings, const cChara& shooter) {
  (void)settings;
  const DIRECTION* lpDir = FindDirection(rec.nDirection);
  if (lpDir == nullptr) return false;
  int mx = 0, my = 0;
  Muzzle(rec, Geometry(shooter), *lpDir, mx, my);
  rec.nBaseX = mx;
  rec.nBaseY = my;
  AddOffsets(rec);
  return true;
}

bool PlaceSpreadAngled(SHOTSPAWN& rec, const cEdShot& settings, cChara& shooter) {
  if (!settings.m_bAngledRow) return PlaceSpread(rec, settings, shooter);
  if (!IsPlacedDirection(rec.nDirection) && !settings.m_bAim) return false;
  const SHOOTER g = Geometry(shooter);
  const int cx = g.sx + g.L + g.sw / 2;
  const int cy = g.sy + g.T + g.sh / 2;
  double c = settings.m_bAim
                 ? AimAngle(cx + rec.nOffsetX, cy + rec.nOffsetY, shooter, settings, rec)
                 : DirectionAngle(rec.nDirection);
  c += rec.nAngle;
  PlaceRotated(rec, shooter, c);
  AddOffsets(rec);
  return true;
}

bool PlaceThunder(SHOTSPAWN& rec, const cEdShot& settings, const cChara& shooter,
                  const cChara& aim) {
  (void)shooter;
  const DIRECTION* lpDir = FindDirection(rec.nDirection);
  if (lpDir == nullptr) return false;
  const DIRECTION& dir = *lpDir;
  const bool bDiagonal = dir.IsDiagonal();
  const cPlayScene& scene = PlayScene();
  const int sx = TruncInt(scene.m_ScrollX.m_dPos);
  const int sy = TruncInt(scene.m_ScrollY.m_dPos);
  // The aim object's centre on the screen.
  const int ax = aim.m_rcScreen.left + aim.m_nSpriteW / 2;
  const int ay = aim.m_rcScreen.top + aim.m_nSpriteH / 2;
  const int w = rec.nWidth;
  const int h = rec.nHeight;
  const int16_t* p = settings.m_anPatternParam;
  // Between one row and the next (p0 half blocks, none with the System's
  // tight rows) and from one column to the next (p2 half blocks).
  const int nRowGap = g_System.ThunderTightRows() ? 0 : p[0] * 16;
  const int nColumnPitch = p[2] * 16;
  const int nColumns = p[1];

  // The first row enters through the edge of the view behind the flight: on
  // a straight flight level with the aim's centre, on a diagonal one where
  // the line through that centre, walked back against the flight, first
  // meets an edge. Its top-left in view coordinates:
  int x = 0;
  int y = 0;
  if (!bDiagonal) {
    x = dir.nX == 0 ? ax - w / 2 : EdgeBehind(dir.nX, kViewWidth, w);
    y = dir.nY == 0 ? ay - h / 2 : EdgeBehind(dir.nY, kViewHeight, h);
  } else {
    const int nToEdgeX = ToEdgeBehind(dir.nX, ax, kViewWidth);
    const int nToEdgeY = ToEdgeBehind(dir.nY, ay, kViewHeight);
    const int nBack = nToEdgeX < nToEdgeY ? nToEdgeX : nToEdgeY;
    x = WalkBack(dir.nX, ax, nBack, w);
    y = WalkBack(dir.nY, ay, nBack, h);
  }
  rec.nBaseX = sx + x;
  rec.nBaseY = sy + y;
  rec.nStepX = LengthAlong(dir.nX, w + nRowGap, bDiagonal);
  rec.nStepY = LengthAlong(dir.nY, h + nRowGap, bDiagonal);
  SetDirectionVelocity(rec, dir);

  // The columns across the flight, centred on the line through the aim:
  // the first lies half their span back across it (on a diagonal, K of it
  // on each axis). The half span passes the int range once both parameters
  // near their ends: it and the base it moves are worked out in 64 bits.
  int64_t nBaseX = rec.nBaseX;
  int64_t nBaseY = rec.nBaseY;
  rec.nColStepX = rec.nColStepY = 0;
  if (nColumns >= 2) {
    const int64_t nHalfSpan = nColumns % 2 != 0
                                  ? int64_t{(nColumns - 1) / 2} * nColumnPitch
                                  : int64_t{(nColumns - 2) / 2} * nColumnPitch + p[2] * 8;
    const int64_t nHalfSpanAlong =
        bDiagonal ? static_cast<int64_t>(static_cast<double>(nHalfSpan) * K) : nHalfSpan;
    rec.nColStepX = LengthAlong(dir.nAcrossX, nColumnPitch, bDiagonal);
    rec.nColStepY = LengthAlong(dir.nAcrossY, nColumnPitch, bDiagonal);
    nBaseX -= dir.nAcrossX * nHalfSpanAlong;
    nBaseY -= dir.nAcrossY * nHalfSpanAlong;
  }
  // A base past the int range lies far beyond the world, as do all the
  // columns a run can make from it: held at the range's end it stays there.
  rec.nBaseX = SaturateInt32(nBaseX + rec.nOffsetX);
  rec.nBaseY = SaturateInt32(nBaseY + rec.nOffsetY);
  return true;
}

bool PlaceThunderAngled(SHOTSPAWN& rec, const cEdShot& settings, const cChara& shooter,
                        const cChara& aim) {
  if (!PlaceThunder(rec, settings, shooter, aim)) return false;
  SetVelocityOfAngle(rec, DirectionAngle(rec.nDirection) + rec.nAngle);
  return true;
}

void PlaceAtCentre(SHOTSPAWN& rec, const cChara& shooter) {
  const cPlayScene& scene = PlayScene();
  rec.nBaseX = TruncInt(scene.m_ScrollX.m_dPos + shooter.m_rcScreen.left + shooter.m_nSpriteW / 2 -
                        rec.nWidth / 2) +
               rec.nOffsetX;
  rec.nBaseY = TruncInt(scene.m_ScrollY.m_dPos + shooter.m_rcScreen.top + shooter.m_nSpriteH / 2 -
                        rec.nHeight / 2) +
               rec.nOffsetY;
}

void PlaceRotated(SHOTSPAWN& rec, const cChara& shooter, double dAngle) {
  const cPlayScene& scene = PlayScene();
  const int sw = shooter.m_nSpriteW;
  const int sh = shooter.m_nSpriteH;
  const int w = rec.nWidth;
  const int h = rec.nHeight;
  const double r = K * (sh - sh / 2 + h / 2);
  const double t = K * (sw - sw / 2 + w / 2);
  const double theta = (dAngle + 225.0) * kDegToRad;
  rec.nBaseX = TruncInt(scene.m_ScrollX.m_dPos + shooter.m_rcScreen.left + sw / 2 +
                        r * std::sin(theta) + t * std::cos(theta) - w / 2);
  rec.nBaseY = TruncInt(scene.m_ScrollY.m_dPos + shooter.m_rcScreen.top + sh / 2 +
                        t * std::sin(theta) - r * std::cos(theta) - h / 2);
}

int AimAngle(int x, int y, cChara& shooter, const cEdShot& settings, SHOTSPAWN& rec) {
  const cChara* lpTarget = shooter.GetTarget();
  if (lpTarget == nullptr) return shooter.m_nFacing == 1 ? 180 : 0;
  const cChara& target = *lpTarget;
  const cPlayScene& scene = PlayScene();
  const cScrollAxis& ax = scene.m_ScrollX;
  const cScrollAxis& ay = scene.m_ScrollY;
  const bool bStill =
      (ax.m_dAutoSpeed == 0.0 || ax.m_bClamped) && (ay.m_dAutoSpeed == 0.0 || ay.m_bClamped);
  const int sx = TruncInt(ax.m_dPos);
  const int sy = TruncInt(ay.m_dPos);
  const double tx = target.m_rcScreen.left + target.m_nSpriteW / 2;
  const double ty = target.m_rcScreen.top + target.m_nSpriteH / 2;
  if (bStill || settings.m_bScrollSync || !target.m_bScrollSync)
    return TruncInt(std::atan2(sy + ty - y, sx + tx - x) * kRadToDeg + 180.0 + 0.5);

  // The target rides the scrolling view: lead it, as a shot of this
  // volley's speed would charge it.
  const double dN = g_Stage.m_dSubStep;
  const double v =
      (settings.m_nSpeed + static_cast<double>(settings.m_nSpeedStep) * rec.nIndex) * 0.1 / dN;
  double vx = 0.0, vy = 0.0;
  int nFace = 0;
  ChargeStep(vx, vy, nFace, &target, x - sx, y - sy, tx, ty, v, 0, 1, 0);
  if (!std::isfinite(vx) || !std::isfinite(vy))
    return TruncInt(std::atan2(sy + ty - y, sx + tx - x) * kRadToDeg + 180.0 + 0.5);
  rec.dSpeed = std::sqrt(vx * vx + vy * vy) * dN;
  return TruncInt(std::atan2(vy, vx) * kRadToDeg + 180.0);
}

bool SpawnFromPattern(SPAWNRUN& run, SHOTSPAWN& rec) {
  if (run.nSpawned >= kMaxSpawnsPerRun) {
    ReportShotFault(kShotReportSpawns,
                    "a fire pattern would make more than %d objects: the rest is left out",
                    kMaxSpawnsPerRun);
    return false;
  }
  ++run.nSpawned;
  cPlayScene& scene = PlayScene();
  const cEdShot& s = run.settings;
  switch (run.nType) {
    case CMD_SHOT: {
      cShot shot;
      shot.Init(scene.NextShotId(), run.shooter, CMD_SHOT, s, rec);
      cShot* lpShot = scene.AddShot(shot);
      if (lpShot == nullptr) return false;
      if (s.m_nMoveType == SHOTMOVE_AIM_TARGET || s.m_nMoveType == SHOTMOVE_HOME_TARGET)
        scene.EnterAimedShot(*lpShot);
      else
        lpShot->m_nTargetId = -1;
      return true;
    }
    case CMD_SUMMON_BLOCK:
      if (const cEdBlock* lpDef = SummonDef(s, &cEdStage::m_vBlock, &cCommonPalette::m_vBlock))
        scene.SummonBlockAt(rec.nX, rec.nY, s, *lpDef);
      return true;
    case CMD_SUMMON_CHARA: {
      const cEdChara* lpDef = SummonDef(s, &cEdStage::m_vChara, &cCommonPalette::m_vChara);
      if (lpDef == nullptr) return true;
      int nFacing = run.shooter.m_nFacing;
      if (s.m_bReverseDir) nFacing = 1 - nFacing;
      int nFaction = lpDef->m_nFaction;
      if (s.m_nSummonFaction == 1) nFaction = run.shooter.m_Def.m_nFaction;
      if (s.m_nSummonFaction == 2) nFaction = s.m_nFaction;
      scene.SpawnCharacterAt(rec.nX, rec.nY, nFaction, nFacing, s, *lpDef, run.nDefBytes);
      return true;
    }
    case CMD_SUMMON_ITEM:
      if (const cEdItem* lpDef = SummonDef(s, &cEdStage::m_vItem, &cCommonPalette::m_vItem))
        scene.SpawnItemAt(rec.nX, rec.nY, s, *lpDef, run.nDefBytes);
      return true;
    default:
      return true;
  }
}

// ---- The commands --------------------------------------------------------------------

void FireShots(cChara& shooter, const cEdShot& settings) {
  SHOTSPAWN rec;
  rec.nWidth = rec.nHeight = 16 * std::max<int>(settings.m_nGiant, 1);
  rec.nDirection = ResolveShotDirection(settings.m_nDirection, shooter);
  // A computer character's screen rectangle is refreshed only when it is
  // drawn; the hero's is the one of the frame the player sees, which the
  // volley starts from.
  if (shooter.m_nKind == OBJKIND_COM) shooter.UpdateScreenRect();
  if (cChara* lpTarget = shooter.GetTarget()) {
    if (lpTarget->m_nKind == OBJKIND_COM) lpTarget->UpdateScreenRect();
  }
  if (settings.m_nPattern >= kShotPatternCount) {
    ReportShotFault(kShotReportPattern, "fire pattern %d unknown: nothing placed",
                    settings.m_nPattern);
    return;
  }
  rec.nAngle = VolleyAngle(settings, shooter, 0);
  rec.dSpeed = settings.m_nSpeed * 0.1;
  rec.nRange = settings.m_nRange;
  rec.nLife = settings.m_nLife;
  SPAWNRUN run{shooter, settings, CMD_SHOT};
  for (int i = 0; i <= settings.m_nRepeat && run.nSpawned < kMaxSpawnsPerRun; ++i) {
    rec.nIndex = static_cast<int16_t>(i);
    rec.nOffsetX = TruncInt(settings.GetOffsetX(i, shooter.m_nFacing));
    rec.nOffsetY = TruncInt(settings.GetOffsetY(i, shooter.m_nFacing));
    g_apfnShotPattern[settings.m_nPattern](run, rec);
    rec.dSpeed += settings.m_nSpeedStep * 0.1;
    rec.nAngle = VolleyAngle(settings, shooter, i + 1);
    rec.nRange += settings.m_nRangeStep;
    rec.nLife += settings.m_nLifeStep;
  }
}

void SummonCharas(cChara& shooter, const cEdShot& settings) {
  const cEdChara* lpDef = SummonDef(settings, &cEdStage::m_vChara, &cCommonPalette::m_vChara);
  if (lpDef == nullptr || lpDef->m_nKind != OBJKIND_COM) return;
  const int nSize = 32 * std::max<int>(lpDef->m_nGiant, 1);
  Summon(shooter, settings, CMD_SUMMON_CHARA, nSize, nSize, CharaSetUpBytes(*lpDef, nullptr));
}

void SummonItems(cChara& shooter, const cEdShot& settings) {
  const cEdItem* lpDef = SummonDef(settings, &cEdStage::m_vItem, &cCommonPalette::m_vItem);
  if (lpDef == nullptr) return;
  const int nSize = 32 * std::max<int>(lpDef->m_nGiant, 1);
  Summon(shooter, settings, CMD_SUMMON_ITEM, nSize, nSize, ItemSetUpBytes(*lpDef));
}

void SummonBlocks(cChara& shooter, const cEdShot& settings) {
  if (SummonDef(settings, &cEdStage::m_vBlock, &cCommonPalette::m_vBlock) == nullptr) return;
  if (settings.m_nBlockOp == 2) PlayScene().m_vChangedCells.clear();
  Summon(shooter, settings, CMD_SUMMON_BLOCK, 32, 32);
}
