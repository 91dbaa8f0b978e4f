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

}  // namespace

void cPlayScene::CreateSightSurfaces() {
  DDSURFACEDATA* lpMask = &g_SurfaceTable[kSightMaskSurface];
  DDSURFACEDATA* lpDisc = &g_SurfaceTable[kSightDiscSurface];
  DDReleaseSurface(lpMask);
  DDReleaseSurface(lpDisc);
  lpMask->bLost = lpDisc->bLost = 0;
  const cPlayer* lpHero = Hero();
  if (lpHero == nullptr) return;
  const int r = lpHero->SightRadius();
  if (r != lpHero->m_nSightDots && !m_bSightHoldReported) {
    ReportLog("hero's sight of %d pixels held at %d", lpHero->m_nSightDots, r);
    m_bSightHoldReported = true;
  }
  const int d = 2 * r;

  // The view's size beyond the hole on every side, so that every window of
  // the view that the hero places on it lies inside.
  if (!MakeSightSurface(kSightMaskSurface, d + 1280, d + 960)) return;
  DDPalFillSurface(lpMask, kMaskColour);
  if (r == 0) return;
  const int w = lpMask->nWidth, h = lpMask->nHeight;
  const int nShape = lpHero->m_Def.m_nSightShape;
  if (nShape != SIGHT_CIRCLE && nShape != SIGHT_CIRCLE_AHEAD) {
    DDPalFillRect(lpMask, w / 2 - r, h / 2 - r, d, d, 0);
    return;
  }
  // The round hole: a transparent disc copied into the middle.
  if (!MakeSightSurface(kSightDiscSurface, d, d)) return;
  if (g_System.PixelFill())
    DDFillSurface(lpDisc, DDTransmitPixel());
  else
    DDPalFillSurface(lpDisc, 0);
  DDBltCircle(lpMask, w / 2, h / 2, w, h, r, 1, lpDisc, d / 2, d / 2, 0);
}

void cPlayScene::DrawSight(DDSURFACEDATA* lpTarget) {
  cPlayer* lpHero = Hero();
  if (lpHero == nullptr || !lpHero->HasLimitedSight()) return;
  // A reset of the textured device leaves both surfaces empty.
  if (g_SurfaceTable[kSightMaskSurface].bLost || g_SurfaceTable[kSightDiscSurface].bLost)
    CreateSightSurfaces();
  lpHero->DrawSightMask(lpTarget);
}
