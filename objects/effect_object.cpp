/*
 * Places, times and draws the stage's effects and flow pictures. An effect takes its cell size and
 * frame list from its Effect row, and a one-pattern copy of the matching precomputed steps. Its
 * Draw advances that copy on each unfrozen frame until the pattern reports its end, and
 * CreateHitEffect re-aims an existing effect as a hit spark. A picture draws through its own
 * record a surface that it shares with the other pictures of its file. It may be pinned to where
 * it was first drawn on screen and ended by a countdown. The HeldBytes functions estimate what
 * each listed object takes from the play scene's hold.
 */
#include "objects/effect_object.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "app/base/random.h"
#include "app/core/surface_tables.h"
#include "app/core/system_ini.h"
#include "objects/world.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/surface/picture_hold.h"
#include "records/database.h"

namespace {

// Clamps a 64-bit product into the int32 range, so a large scale or cell offset gives the nearest
// limit instead of wrapping.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

}  // namespace

// ---- Effects ---------------------------------------------------------------------

cEffectObject::cEffectObject(int nEffect, double x, double y, int nWidth, int nHeight,
                             int bStopsGame)
    : m_nEffect(nEffect),
      m_dX(x),
      m_dY(y),
      m_nWidth(nWidth),
      m_nHeight(nHeight),
      m_bStopsGame(bStopsGame) {
  const cEffectAnimDef& row = g_Database.m_Effect.At(Row());
  // A constructed effect is stretched whenever its requested width differs from the row's cell
  // width; the height is not compared.
  m_bScaled = row.m_nCellWidth != nWidth ? 1 : 0;
  LoadPattern(nEffect);
}

void cEffectObject::LoadPattern(int nEffect) {
  // The row is the effect's low 16 bits, signed, and the animation holds exactly this one pattern.
  m_Anime.m_Patterns.assign(1, g_EffectPatterns.At(static_cast<int16_t>(nEffect)));
  m_Anime.SetPattern(0, 1);
}

void cEffectObject::CreateHitEffect(int nEffect, const DRECT& box1, const DRECT& box2, int nScale) {
  // An existing object is reused: the old animation is cleared and the end and stop-game flags
  // reset, since a spark never stops the game.
  m_Anime.Clear();
  m_nEffect = nEffect;
  m_bStopsGame = 0;
  m_bEnded = 0;
  const cEffectAnimDef& row = g_Database.m_Effect.At(Row());

  // A scale below 1 counts as 1: the scatter range stays a range.
  const int k = row.m_bScale ? std::max(nScale, 1) : 1;
  m_bScaled = k > 1 ? 1 : 0;
  m_nWidth = Saturate(int64_t{k} * row.m_nCellWidth);
  m_nHeight = Saturate(int64_t{k} * row.m_nCellHeight);

  double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
  // Without an overlap the rectangle stays at (0, 0)-(0, 0), so the spark centres on the stage
  // origin.
  if (IsDRectOverlap(box1, box2)) {
    x1 = std::max(box1.x1, box2.x1);
    y1 = std::max(box1.y1, box2.y1);
    x2 = std::min(box1.x2, box2.x2);
    y2 = std::min(box1.y2, box2.y2);
  }
  // The overlap's size is truncated and halved, then half the drawn size is taken off: an overlap
  // from x 10 to 29 with a width of 16 gives 10 + 10 - 8 = 12.
  m_dX = x1 + (TruncInt(x2 - x1 + 1) >> 1) - (m_nWidth >> 1);
  m_dY = y1 + (TruncInt(y2 - y1 + 1) >> 1) - (m_nHeight >> 1);
  // For a non-negative Rand(), the value modulo (8k + 1), minus 4k, spreads the offset over
  // -4k..4k: with k = 2 that is -8..8 pixels.
  const int64_t nSpan = 8 * int64_t{k} + 1;
  m_dX += static_cast<double>(Rand() % nSpan - 4 * int64_t{k});
  m_dY += static_cast<double>(Rand() % nSpan - 4 * int64_t{k});
  LoadPattern(nEffect);
}

int64_t cEffectObject::HeldBytes(int nEffect) {
  // LoadPattern's copy: a table of one pattern, and its steps (a row past
  // the table is reported when the effect loads it).
  const auto nRow = static_cast<size_t>(static_cast<int16_t>(nEffect));
  // A row past the pattern table counts no steps here instead of being read.
  const size_t nSteps = nRow < g_EffectPatterns.size() ? g_EffectPatterns[nRow].size() : 0;
  return static_cast<int64_t>(sizeof(cEffectObject) + 2 * sizeof(void*) + sizeof(ANIMEPATTERN) +
                              nSteps * sizeof(ANIMESTEP));
}

int32_t cEffectObject::Length(int nEffect) {
  int64_t nFrames = 0;
  for (const cEffectFrame& frame : g_Database.m_Effect.At(static_cast<int16_t>(nEffect)).m_Frames)
    nFrames += TenthsToFrames(frame.m_nDuration);
  return Saturate(std::max<int64_t>(nFrames, 0));
}

int cEffectObject::Draw(DDSURFACEDATA* lpTarget, int bFrozen) {
  const cEffectAnimDef& row = g_Database.m_Effect.At(Row());
  // A row without frames ends the effect at once, before anything is drawn.
  if (row.m_Frames.empty()) return 1;
  int nCell;
  // Only an unfrozen frame, or the effect that stops the game, advances the animation. A step that
  // gives -4 ends the effect without drawing.
  if (m_bStopsGame || !bFrozen) {
    nCell = m_Anime.Step();
    if (nCell == -4) return 1;
  } else {
    nCell = m_Anime.GetValue();
  }
  const cPlayScene& scene = PlayScene();
  const int x = TruncInt(m_dX - scene.m_ScrollX.m_dPos);
  const int y = TruncInt(m_dY - scene.m_ScrollY.m_dPos);
  // Each Effect row n owns two sheets: index 2n - 2 for unscaled drawing, and 2n - 1 as the
  // stretch source when the first-set test fails. Row 3 uses 4 and 5.
  const int nSheet = 2 * Row() - 2;
  const int w = row.m_nCellWidth;
  if (m_bScaled) {
    const bool bFirstSet = !DDUseD3D() && g_SystemIni.DD_VideoStretch;
    DDSURFACEDATA* lpSheet = &g_EffectSD.At(bFirstSet ? nSheet : nSheet + 1);
    // The stretched cell starts at nCell times the row's cell width. Unscaled drawing uses the
    // drawn width, which equals the cell width whenever m_bScaled is 0.
    DDStretchBlt(lpTarget, x, y, m_nWidth, m_nHeight, lpSheet, Saturate(int64_t{nCell} * w), 0, w,
                 row.m_nCellHeight, 1);
  } else {
    DDBlt(lpTarget, x, y, m_nWidth, m_nHeight, &g_EffectSD.At(nSheet),
          Saturate(int64_t{nCell} * m_nWidth), 0, 1);
  }
  return 0;
}

// ---- Pictures --------------------------------------------------------------------

cPictureObject::cPictureObject(const PICTURESETUP& setup)
    : m_nPicture(setup.nPicture),
      m_dX(setup.dX),
      m_dY(setup.dY),
      m_nWidth(setup.nWidth),
      m_nHeight(setup.nHeight),
      m_bScaled(setup.nSizePercent != 100 ? 1 : 0),
      m_nLayer(setup.nLayer),
      m_nDisplayMode(setup.nDisplayMode),
      m_nCountdown(setup.nCountdown),
      m_bStopsGame(setup.bStopsGame),
      m_bFixOnScreen(setup.bFixOnScreen),
      m_bHasId(setup.bHasId),
      m_nId(setup.nId) {}

cPictureObject::~cPictureObject() { DDReleaseSurface(&m_Surface); }

int64_t cPictureObject::HeldBytes() {
  return static_cast<int64_t>(sizeof(cPictureObject) + 2 * sizeof(void*));
}

cPictureSurface::~cPictureSurface() { DDReleaseSurface(&m_Surface); }

int64_t cPictureSurface::HeldBytes(int nWidth, int nHeight) {
  // The object and its count in one block (std::make_shared).
  return static_cast<int64_t>(sizeof(cPictureSurface) + 2 * sizeof(void*)) +
         DDPictureBytes(nWidth, nHeight);
}

int cPictureObject::Draw(DDSURFACEDATA* lpTarget, int bFrozen) {
  // A timed picture counts down only on frames where it advances, and it ends when its count drops
  // below zero: a count of 3 draws three frames.
  if (m_nDisplayMode == PICDISPLAY_TIME && (m_bStopsGame || !bFrozen) && --m_nCountdown < 0)
    return 1;
  const cPlayScene& scene = PlayScene();
  // Position and scroll are truncated separately here, while an effect truncates their difference.
  int x = TruncInt(m_dX) - TruncInt(scene.m_ScrollX.m_dPos);
  int y = TruncInt(m_dY) - TruncInt(scene.m_ScrollY.m_dPos);
  if (m_bFixOnScreen) {
    // A fixed picture keeps the screen position of its first draw, so later scrolling does not
    // move it.
    if (!m_bPlaced) {
      m_bPlaced = 1;
      m_nScreenX = x;
      m_nScreenY = y;
    }
    x = m_nScreenX;
    y = m_nScreenY;
  }
  if (m_bScaled)
    DDStretchBlt(lpTarget, x, y, m_nWidth, m_nHeight, &m_Surface, 0, 0, m_Surface.nWidth,
                 m_Surface.nHeight, 1);
  else
    DDBlt(lpTarget, x, y, m_nWidth, m_nHeight, &m_Surface, 0, 0, 1);
  return 0;
}
