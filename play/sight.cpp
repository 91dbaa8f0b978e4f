// The hero's limited sight: the mask that covers the view but for a hole
// of the sight's size around the hero, made whenever the sight changes and
// drawn over the finished stage of every frame (the hero places it,
// cPlayer::DrawSightMask).

#include <cstdint>

#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "app/core/surface_tables.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_pattern.h"
#include "play/play_scene.h"
#include "records/system.h"

namespace {

constexpr uint32_t kMaskColour = 16;

// Surface n of the table made empty at the given size in its entry's
// memory, with the colour key (the textured back end keeps the disc's
// transparent pixels transparent in the mask only when they are keyed);
// false, with the out-of-memory box and the close request, when it cannot
// be made.
bool MakeSightSurface(int n, int nWidth, int nHeight) {
  const DDSURFACEINFO& info = g_SurfaceInfoTable[n];
  if (DDCreateSurface(&g_SurfaceTable[n], nWidth, nHeight, 1, info.nDDMemory, info.nDTMemory,
                      info.bVariant, 0))
    return true;
  NoMemoryError();
  return false;
}

// Surface n of the table released, no longer lost.
void ReleaseSightSurface(int n) {
  DDReleaseSurface(&g_SurfaceTable[n]);
  g_SurfaceTable[n].bLost = 0;
}

// Surface n of the table is made, has not lost its pixels and is at least
// nWidth x nHeight.
bool HoldsSightSurface(int n, int nWidth, int nHeight) {
  const DDSURFACEDATA& sd = g_SurfaceTable[n];
  const bool bMade = sd.lpDT != nullptr ? sd.lpDT->lpTexture != nullptr : sd.DDSurface() != nullptr;
  return bMade && !sd.bLost && sd.nWidth >= nWidth && sd.nHeight >= nHeight;
}

}  // namespace

void cPlayScene::CreateSightSurfaces() {
  DDSURFACEDATA* lpMask = &g_SurfaceTable[kSightMaskSurface];
  DDSURFACEDATA* lpDisc = &g_SurfaceTable[kSightDiscSurface];
  const cPlayer* lpHero = Hero();
  if (lpHero == nullptr) {
    ReleaseSightSurface(kSightMaskSurface);
    ReleaseSightSurface(kSightDiscSurface);
    m_nSightHole = -1;
    return;
  }
  const int r = lpHero->SightRadius();
  if (r != lpHero->m_nSightDots && !m_bSightHoldReported) {
    ReportLog("hero's sight of %d pixels held at %d", lpHero->m_nSightDots, r);
    m_bSightHoldReported = true;
  }
  const int d = 2 * r;

  // The view's size beyond the hole on every side, so that every window of
  // the view that the hero places on it lies inside. A mask made for a
  // sight at least as large serves as it is: the hole it holds is covered
  // again and the new one cut in its middle, which shows every window alike
  // (a window that the hero's place holds at the mask's edge shows none of
  // the hole in either). A flow that changes the sight every frame then
  // neither makes nor fills a whole mask.
  if (m_nSightHole >= 0 && HoldsSightSurface(kSightMaskSurface, d + 1280, d + 960)) {
    const int w = lpMask->nWidth, h = lpMask->nHeight, o = m_nSightHole;
    if (o > 0) DDPalFillRect(lpMask, w / 2 - o, h / 2 - o, 2 * o, 2 * o, kMaskColour);
  } else {
    // Both made afresh: a disc is only taken again once it was made here.
    ReleaseSightSurface(kSightMaskSurface);
    ReleaseSightSurface(kSightDiscSurface);
    m_nSightHole = -1;
    if (!MakeSightSurface(kSightMaskSurface, d + 1280, d + 960)) return;
    DDPalFillSurface(lpMask, kMaskColour);
  }
  m_nSightHole = 0;
  if (r == 0) return;
  const int w = lpMask->nWidth, h = lpMask->nHeight;
  const int nShape = lpHero->m_Def.m_nSightShape;
  if (nShape != SIGHT_CIRCLE && nShape != SIGHT_CIRCLE_AHEAD) {
    DDPalFillRect(lpMask, w / 2 - r, h / 2 - r, d, d, 0);
    m_nSightHole = r;
    return;
  }
  // The round hole: a transparent disc copied into the middle. A disc made
  // for a larger sight serves as well, the hole being cut from its middle.
  if (!HoldsSightSurface(kSightDiscSurface, d, d)) {
    ReleaseSightSurface(kSightDiscSurface);
    if (!MakeSightSurface(kSightDiscSurface, d, d)) return;
    if (g_System.PixelFill())
      DDFillSurface(lpDisc, DDTransmitPixel());
    else
      DDPalFillSurface(lpDisc, 0);
  }
  DDBltCircle(lpMask, w / 2, h / 2, w, h, r, 1, lpDisc, lpDisc->nWidth / 2, lpDisc->nHeight / 2, 0);
  m_nSightHole = r;
}

void cPlayScene::DrawSight(DDSURFACEDATA* lpTarget) {
  cPlayer* lpHero = Hero();
  if (lpHero == nullptr || !lpHero->HasLimitedSight()) return;
  // A reset of the textured device leaves both surfaces empty.
  if (g_SurfaceTable[kSightMaskSurface].bLost || g_SurfaceTable[kSightDiscSurface].bLost)
    CreateSightSurfaces();
  lpHero->DrawSightMask(lpTarget);
}
