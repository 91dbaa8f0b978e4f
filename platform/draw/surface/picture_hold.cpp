#include "platform/draw/surface/picture_hold.h"

#include <algorithm>
#include <mutex>

#include "app/base/hold_account.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/bmp_file.h"

namespace {

// The holding of every picture made from a file, shared by the records
// (each adds and takes back its own share under the lock), and the room the
// loads in progress took for theirs (cPictureRoom). Never destroyed:
// records may be released during the program's teardown.
struct cPictureHolding {
  std::mutex mutex;
  cHolding holding{eHold::kPictures};
  cHolding reserved{eHold::kPictures};
  int nLoads = 0;
};

cPictureHolding& Pictures() {
  static cPictureHolding* s_pPictures = new cPictureHolding;
  return *s_pPictures;
}

int64_t RowBytes(int64_t nWidth, int nBytesPerPixel) {
  return (nWidth * nBytesPerPixel + 3) & ~int64_t{3};
}

int64_t GpuSurfaceBytes(const cGpuSurface* lpSurface) {
  return lpSurface ? int64_t{lpSurface->Pitch()} * lpSurface->Height() : 0;
}

// What the record's own pixels take: its surface or its texture (with the
// system copy of a render target) and its palette-index map. A variant of
// the textured back end draws its parent's texture and has none.
int64_t OwnBytes(const DDSURFACEDATA& sd) {
  const int64_t nMap = int64_t{sd.nWidth} * sd.nHeight;
  if (const DTDATA* dt = sd.lpDT) {
    if (sd.lpParentSD) return 0;
    const int64_t nTexture = dt->lpTexture ? GpuSurfaceBytes(&dt->lpTexture->Level()) : 0;
    return nTexture + GpuSurfaceBytes(dt->lpSystemSurface) + (dt->lpPalIndexMap ? nMap : 0);
  }
  if (const DDRAWSURFACEDATA* dd = sd.lpDDraw; dd && dd->lpSurface) {
    const cDDrawSurface& surface = *dd->lpSurface;
    return int64_t{surface.Pitch()} * surface.Height() + (dd->lpPalIndexMap ? nMap : 0);
  }
  return 0;
}

}  // namespace

int64_t DDPictureBytes(int nWidth, int nHeight) {
  if (nWidth <= 0 || nHeight <= 0) return 0;
  if (const DTCON* lpDTCon = g_DDState.lpDTCon) {
    int w = nWidth, h = nHeight;
    DDAdjustTextureSize(&w, &h);
    return RowBytes(w, GpuFormatBytes(lpDTCon->fmtTexture)) * h;
  }
  const int nBytes = g_DDState.lpDD ? g_DDState.lpDD->DisplayBpp() / 8 : g_DDState.nBytesPerPixel;
  return RowBytes(nWidth, nBytes) * nHeight;
}

int64_t DDPictureFileBytes(std::string_view storedPath, bool* lpbTooLarge) {
  BMPINFO info;
  const BmpLoadResult result = ReadBmpInfo(storedPath, info);
  if (lpbTooLarge) *lpbTooLarge = result == BmpLoadResult::kTooLarge;
  if (result != BmpLoadResult::kOk) return 0;
  return DDPictureBytes(static_cast<int>(info.nWidth), static_cast<int>(info.nHeight));
}

void DDHoldSurface(DDSURFACEDATA* lpSD) {
  if (!lpSD) return;
  cPictureHolding& pictures = Pictures();
  std::lock_guard lock(pictures.mutex);
  const int64_t nBytes = OwnBytes(*lpSD);
  pictures.holding.SetFrom(pictures.reserved, pictures.holding.Bytes() + nBytes - lpSD->nHeldBytes);
  lpSD->nHeldBytes = nBytes;
}

void DDUnholdSurface(DDSURFACEDATA* lpSD) {
  if (!lpSD || lpSD->nHeldBytes == 0) return;
  cPictureHolding& pictures = Pictures();
  std::lock_guard lock(pictures.mutex);
  // During a load, what a surface gives back serves the load's pictures.
  if (pictures.nLoads > 0)
    pictures.reserved.SetFrom(pictures.holding, pictures.reserved.Bytes() + lpSD->nHeldBytes);
  else
    pictures.holding.Add(-lpSD->nHeldBytes);
  lpSD->nHeldBytes = 0;
}

int64_t DDPictureRoom(int64_t nGivenBack) {
  cPictureHolding& pictures = Pictures();
  std::lock_guard lock(pictures.mutex);
  return pictures.holding.Room() - pictures.holding.Bytes() + nGivenBack;
}

cPictureRoom::cPictureRoom(int64_t nBytes, int64_t nGivenBack) {
  cPictureHolding& pictures = Pictures();
  std::lock_guard lock(pictures.mutex);
  // What the surfaces released first give back goes to the load's room as
  // they go (DDUnholdSurface): only the rest is taken now.
  const int64_t nMore = std::max<int64_t>(nBytes - nGivenBack, 0);
  m_bTaken = pictures.reserved.TryAdd(nMore);
  if (m_bTaken)
    ++pictures.nLoads;
  else
    m_nRoom = pictures.reserved.Room() - pictures.reserved.Bytes() + nGivenBack;
}

cPictureRoom::~cPictureRoom() {
  if (!m_bTaken) return;
  cPictureHolding& pictures = Pictures();
  std::lock_guard lock(pictures.mutex);
  if (--pictures.nLoads == 0) pictures.reserved.Set(0);
}
