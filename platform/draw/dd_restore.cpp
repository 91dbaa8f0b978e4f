// Recovery after the display took the video memory away: the textured
// device's reset and the surface back end's restore.

#include <cstring>
#include <functional>
#include <vector>

#include "app/base/report_log.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_fade.h"
#include "platform/draw/dd_internal.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/present/presenter.h"

namespace {
// Set by SetFontDeviceHooks; either may be empty, and each is called only when set.
std::function<void()> g_fontsLost;
std::function<void()> g_fontsRestore;

// A surface counts as loaded from a file when its name is neither empty nor "E"; only those are
// reloaded rather than recreated blank.
bool HasFile(const DDSURFACEDATA& sd) {
  return sd.szFileName[0] != '\0' && std::strcmp(sd.szFileName, "E") != 0;
}
}  // namespace

void SetFontDeviceHooks(std::function<void()> onLostDevice, std::function<void()> onRestore) {
  g_fontsLost = std::move(onLostDevice);
  g_fontsRestore = std::move(onRestore);
}

// Textured back end only: on a lost device it releases every non-system texture, resets the device
// with its creation parameters, and re-creates each surface.
int DDRestoreSurface() {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  cGpuDevice* lpDevice = g_DDState.lpDevice;
  if (!lpDTCon) {
    TraceLogf("DDではDDRestoreSurfaceは未対応");
    return 1;
  }
  if (!lpDevice) return 0;
  // A device that is not lost keeps everything; releasing it here would only
  // leave the surfaces empty with no later reset to bring them back.
  if (lpDevice->TestCooperativeLevel() == GPU_OK) return 1;
  TraceLogf("Restore In");
  // Video-memory textures must be released before Reset can succeed; their surface pointers are
  // cleared with them.
  for (DDSURFACEDATA* lpSD : g_SurfaceList) {
    DTDATA* dt = lpSD->lpDT;
    if (!dt || dt->nMemoryType == DTMEMORYTYPE_SYSTEM) continue;
    if (dt->lpTexture) dt->lpTexture->Release();
    dt->lpTexture = nullptr;
    dt->lpSurface = nullptr;
  }
  if (g_fontsLost) g_fontsLost();
  // The back buffer's surface belongs to the device, so it is only forgotten here and fetched
  // again after the reset.
  if (g_DDState.BackBufferSD.lpDT) g_DDState.BackBufferSD.lpDT->lpSurface = nullptr;

  TraceLogf("a-");
  // A device still lost, not yet resettable, gives 0 with the textures already released; a later
  // call starts over.
  if (lpDevice->TestCooperativeLevel() != GPUERR_DEVICENOTRESET) {
    TraceLogf("復旧失敗…リセット可能な状態ではありません…");
    return 0;
  }
  TraceLogf("a");
  if (GpuFailed(lpDevice->Reset(lpDTCon->pp))) return 0;
  // A reset ends any scene, so the record must not claim one is open.
  lpDTCon->bInScene = 0;
  DDSetDefaultRenderStates();
  if (g_DDState.BackBufferSD.lpDT)
    lpDevice->GetBackBuffer(0, 0, 0, &g_DDState.BackBufferSD.lpDT->lpSurface);

  // Copy: re-creation must not change the list it walks.
  std::vector<DDSURFACEDATA*> surfaces(g_SurfaceList.begin(), g_SurfaceList.end());
  int i = 0;
  for (DDSURFACEDATA* lpSD : surfaces) {
    TraceLogf("i = %d lpSD->szSurfaceType = %s lpSD->szFileName = %s Size = (%d,%d)", i++,
              lpSD->szSurfaceType, lpSD->szFileName, lpSD->nWidth, lpSD->nHeight);
    DTDATA* dt = lpSD->lpDT;
    // System-memory textures and their contents survived the reset.
    if (!dt || dt->nMemoryType == DTMEMORYTYPE_SYSTEM) continue;
    if (HasFile(*lpSD)) {
      if (DDCreateSurfaceFromFile(lpSD, lpSD->szFileName, dt->bColorKey, g_DDState.nBpp,
                                  lpSD->nDDMemory, dt->nMemoryType, 0, dt->lpPalIndexMap != nullptr,
                                  lpSD->nMirrorWidth, lpSD->nMirrorHeight, 1) != 0)
        TraceLogf("Err");
    } else {
      if (!DDCreateSurface(lpSD, lpSD->nWidth, lpSD->nHeight, dt->bColorKey, lpSD->nDDMemory,
                           dt->nMemoryType, 0, 1))
        TraceLogf("Err");
      // A blank re-created surface has lost its contents; bLost tells its owner to redraw it.
      lpSD->bLost = 1;
    }
  }
  // The render target is made current last, after every surface exists again.
  DDRestoreTarget();
  if (g_fontsRestore) g_fontsRestore();
  if (!g_DDState.bWindowMode) GetPresenter()->ShowNormal();
  TraceLogf("Restore Out");
  return 1;
}

// Surface back end only: restores the primary, its back buffer and each lost table surface in that
// order.
bool DDRestore() {
  if (g_DDState.lpDTCon) {
    TraceLogf("D3DではDDRestoreは未対応");
    return true;
  }
  cDDrawSurface* pPrimary = g_DDState.PrimarySD.DDSurface();
  // A primary that is not lost means nothing was taken away.
  if (!pPrimary || pPrimary->IsLost() != DDERR_SURFACELOST) return true;
  pPrimary->Restore();
  if (cDDrawSurface* pBack = g_DDState.BackBufferSD.DDSurface();
      pBack && pBack->IsLost() == DDERR_SURFACELOST)
    pBack->Restore();
  if (g_DDState.lpSDTable) {
    for (int i = 0; i < g_DDState.nSurfaceCount; ++i) {
      DDSURFACEDATA& sd = g_DDState.lpSDTable[i];
      cDDrawSurface* pSurface = sd.DDSurface();
      if (!pSurface || pSurface->IsLost() != DDERR_SURFACELOST) continue;
      pSurface->Restore();
      // Only entries with nDDMemory 0 are reloaded from their file or flagged for redrawing.
      if (sd.nDDMemory != 0) continue;
      if (HasFile(sd))
        DDReloadSurface(&sd, g_DDState.nBpp);
      else
        sd.bLost = 1;
    }
  }
  // An 8-bit display needs the shown palette set again to look as before.
  if (g_DDState.nBpp == 8) DDShowPaletteEntries(g_DDState.PaletteShown, 0, 255);
  if (g_fontsRestore) g_fontsRestore();
  return true;
}
