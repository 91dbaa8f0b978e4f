// Pictures into surfaces of the surface back end: made from a file, filled
// again on a reload, mirrored by cells while they are copied.

#include <cstring>
#include <string>
#include <vector>

#include "app/base/report_log.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/bmp_file.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/surface/image_internal.h"
#include "platform/draw/surface/image_rows.h"

namespace {

// Column (or row) x of a mirrored image of cells of width w; a width of 0 or
// below (a bad stored value) mirrors nothing.
int MirrorPos(int x, int w) { return w > 0 ? w * (x / w + 1) - x % w - 1 : x; }
// Source columns (rows) copied: whole cells only when mirrored.
int MirrorLimit(int nSize, int w) { return w > 0 ? nSize / w * w : nSize; }

// The file's pixels into the locked surface as its rows are read, each
// whole cell mirrored in place (cPicturePixels: palette indices as they are
// at 8 bits, a full-colour picture at 16 bits through the key, anything else
// as converted). False when the rows cannot be read.
bool CopyPixels(const cSurfaceLock& lock, cBmpFile& file, int nBpp, int nMirrorW, int nMirrorH) {
  const cBmpRowReader& rows = file.Rows();
  cPicturePixels pixels = cPicturePixels::ForSurface(rows, nBpp);
  const int nBytes = pixels.Bytes();
  const int nCols = MirrorLimit(rows.Width(), nMirrorW);
  const int nRows = MirrorLimit(rows.Height(), nMirrorH);
  // A mirrored row is converted aside, then its cells copied back to front.
  std::vector<uint8_t> converted(nMirrorW > 0 ? static_cast<size_t>(nCols) * nBytes : 0);
  return file.ReadRows([&](int y, const uint8_t* lpFileRow) {
    if (y >= nRows) return;
    uint8_t* lpDst = lock.Row<uint8_t>(MirrorPos(y, nMirrorH));
    if (nMirrorW <= 0) {
      pixels.Row(lpFileRow, nCols, lpDst);
      return;
    }
    pixels.Row(lpFileRow, nCols, converted.data());
    for (int x = 0; x < nCols; ++x)
      std::memcpy(lpDst + static_cast<size_t>(MirrorPos(x, nMirrorW)) * nBytes,
                  converted.data() + static_cast<size_t>(x) * nBytes, static_cast<size_t>(nBytes));
  });
}

// The open file's picture into the record's surface, then the record's
// picture fields and its palette-index map.
bool CopyImage(DDSURFACEDATA* lpSD, cBmpFile& file, const char* szFile, int nBpp, int bPalMap,
               int nMirrorW, int nMirrorH) {
  const cBmpRowReader& image = file.Rows();
  cDDrawSurface* lpSurface = lpSD->DDSurface();
  if (!lpSurface) {
    TraceLogf("CopyBitmap Err %s no surface", szFile);
    return false;
  }
  // A picture of another size than the surface (a file changed before a
  // reload) must not be written into it.
  if (lpSurface->Width() != image.Width() || lpSurface->Height() != image.Height()) {
    ReportLogTrace("CopyBitmap Err %s Surface(%d,%d) Bmp(%d,%d)", szFile, lpSurface->Width(),
                   lpSurface->Height(), image.Width(), image.Height());
    return false;
  }
  // An 8-bit display shows palette indices; a full-colour picture has none,
  // so the surface keeps its transparent fill.
  if (nBpp == 8 && !image.IsIndexed()) {
    ReportLogTrace("CopyBitmap Err %s %dbit picture on an 8-bit display", szFile, image.BitCount());
  } else {
    cSurfaceLock lock(lpSD);
    if (!lock.IsLocked()) return false;
    if (lock.m_nBytesPerPixel * 8 != nBpp || nBpp < 8 || nBpp > 32) {
      TraceLogf("CopyBitmap Err %s depth %d", szFile, nBpp);
      return false;
    }
    if (!CopyPixels(lock, file, nBpp, nMirrorW, nMirrorH)) return false;
  }
  lpSD->nWidth = image.Width();
  lpSD->nHeight = image.Height();
  lpSD->nMirrorWidth = nMirrorW;
  lpSD->nMirrorHeight = nMirrorH;
  CopyImageName(lpSD->szFileName, szFile);
  if (bPalMap && g_DDState.nBpp != 8) return DDMakePalIndexMap(&PalIndexMapOf(lpSD), lpSD) == 1;
  FreePalIndexMap(lpSD);
  return true;
}

}  // namespace

int CreateSurfaceFromFileDD(DDSURFACEDATA* lpSD, const char* szFile, int bColorKey, int nBpp,
                            int nDDMemory, int bPalMap, int nMirrorW, int nMirrorH) {
  cBmpFile file;
  if (file.Load(szFile) != BmpLoadResult::kOk) {
    TraceLogf("%s", szFile);
    return DDIMAGE_LOADIMAGE_ERR;
  }
  const cBmpRowReader& image = file.Rows();
  if (!DDCreateSurface(lpSD, image.Width(), image.Height(), bColorKey, nDDMemory, 0, 0, 0))
    return DDIMAGE_CREATESURFACE_ERR;
  if (!CopyImage(lpSD, file, szFile, nBpp, bPalMap, nMirrorW, nMirrorH))
    return DDIMAGE_LOADIMAGE_ERR;
  lpSD->nWidth = lpSD->nTextureWidth = image.Width();
  lpSD->nHeight = lpSD->nTextureHeight = image.Height();
  lpSD->nDDMemory = nDDMemory;  // the type asked for, even after a fall-back
  return DDIMAGE_OK;
}

bool CopyBitmap(DDSURFACEDATA* lpSD, const char* szFile, int nBpp, int bPalMap, int nMirrorW,
                int nMirrorH) {
  if (g_DDState.lpDTCon || !szFile || !szFile[0]) return true;
  if (!lpSD) return false;
  cBmpFile file;
  if (file.Load(szFile) != BmpLoadResult::kOk) return false;
  return CopyImage(lpSD, file, szFile, nBpp, bPalMap, nMirrorW, nMirrorH);
}

bool DDReloadSurface(DDSURFACEDATA* lpSD, int nBpp) {
  if (g_DDState.lpDTCon) return true;
  if (!lpSD || !lpSD->lpDDraw) return false;
  // The record's own name is copied first: CopyBitmap stores the name it is given.
  const std::string strFile = lpSD->szFileName;
  return CopyBitmap(lpSD, strFile.c_str(), nBpp, lpSD->lpDDraw->lpPalIndexMap != nullptr,
                    lpSD->nMirrorWidth, lpSD->nMirrorHeight);
}

int DDIsBitmapTooLarge(int* lpbTooLarge, const char* szFile, int nMaxWidth, int nMaxHeight) {
  if (g_DDState.lpDTCon) return 1;
  // The headers say it: the picture itself is not decoded.
  BMPINFO info;
  if (!szFile || ReadBmpInfo(szFile, info) != BmpLoadResult::kOk) {
    if (lpbTooLarge) *lpbTooLarge = 0;
    return 0;
  }
  if (lpbTooLarge) *lpbTooLarge = info.nWidth > nMaxWidth || info.nHeight > nMaxHeight;
  return 1;
}
