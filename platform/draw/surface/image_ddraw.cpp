// Pictures into surfaces of the surface back end: made from a file, filled
// again on a reload, mirrored by cells while they are copied.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/report_log.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/bmp_file.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/surface/image_internal.h"

namespace {

// Column (or row) x of a mirrored image of cells of width w; a width of 0 or
// below (a bad stored value) mirrors nothing.
int MirrorPos(int x, int w) { return w > 0 ? w * (x / w + 1) - x % w - 1 : x; }
// Source columns (rows) copied: whole cells only when mirrored.
int MirrorLimit(int nSize, int w) { return w > 0 ? nSize / w * w : nSize; }

// The pixel of a colour as the display converts a picture (no key).
uint32_t ColourToDisplayPixel(uint32_t rgb, int nBpp) {
  if (nBpp == 16) {
    const CHANNELFORMAT& f = g_DDState.PixelFormat;
    return TruncateToChannel(rgb >> 16 & 0xFF, f.nRedMax) << f.nRedShift |
           TruncateToChannel(rgb >> 8 & 0xFF, f.nGreenMax) << f.nGreenShift |
           TruncateToChannel(rgb & 0xFF, f.nBlueMax) << f.nBlueShift;
  }
  return rgb & 0xFFFFFF;
}

// The picture's pixels into the locked surface, each whole cell mirrored in
// place: palette indices as they are at 8 bits, a full-colour picture at 16
// bits through the key (DDSurfacePixel16), anything else as converted.
void CopyPixels(const cSurfaceLock& lock, const cBmpImage& image, int nBpp, int nMirrorW,
                int nMirrorH) {
  const int nBytes = lock.m_nBytesPerPixel;
  const int nCols = MirrorLimit(image.Width(), nMirrorW);
  const int nRows = MirrorLimit(image.Height(), nMirrorH);
  const bool bKeyed16 = nBpp == 16 && (image.BitCount() == 24 || image.BitCount() == 32);
  // An indexed picture has at most 256 colours: each is converted once
  // and a pixel is a look-up (the play scene loads a dozen sheets).
  std::array<uint32_t, 256> table{};
  if (image.IsIndexed() && nBpp != 8) {
    for (size_t i = 0; i < table.size(); ++i) {
      const BMPCOLOR& c = image.Colours()[i];
      table[i] = ColourToDisplayPixel(ImageRgb(c.rgbRed, c.rgbGreen, c.rgbBlue), nBpp);
    }
  }
  // The column each source column goes to, worked out once for all rows.
  std::vector<int> columns(static_cast<size_t>(std::max(nCols, 0)));
  for (int x = 0; x < nCols; ++x) columns[static_cast<size_t>(x)] = MirrorPos(x, nMirrorW);
  for (int y = 0; y < nRows; ++y) {
    uint8_t* lpDst = lock.Row<uint8_t>(MirrorPos(y, nMirrorH));
    if (nBpp == 8) {
      const uint8_t* lpSrc = image.IndexRow(y);
      for (int x = 0; x < nCols; ++x) lpDst[columns[x]] = lpSrc[x];
    } else if (bKeyed16) {
      const uint32_t* lpSrc = image.RgbRow(y);
      for (int x = 0; x < nCols; ++x)
        WriteImagePixel(lpDst, columns[x], 2, DDSurfacePixel16(lpSrc[x]));
    } else if (image.IsIndexed() && nBytes == 4) {
      const uint8_t* lpSrc = image.IndexRow(y);
      for (int x = 0; x < nCols; ++x)
        std::memcpy(lpDst + static_cast<size_t>(columns[x]) * 4, &table[lpSrc[x]], 4);
    } else if (image.IsIndexed()) {
      const uint8_t* lpSrc = image.IndexRow(y);
      for (int x = 0; x < nCols; ++x) WriteImagePixel(lpDst, columns[x], nBytes, table[lpSrc[x]]);
    } else {
      const uint32_t* lpSrc = image.RgbRow(y);
      for (int x = 0; x < nCols; ++x)
        WriteImagePixel(lpDst, columns[x], nBytes, ColourToDisplayPixel(lpSrc[x], nBpp));
    }
  }
}

// The decoded picture into the record's surface, then the record's picture
// fields and its palette-index map.
bool CopyImage(DDSURFACEDATA* lpSD, const cBmpImage& image, const char* szFile, int nBpp,
               int bPalMap, int nMirrorW, int nMirrorH) {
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
    CopyPixels(lock, image, nBpp, nMirrorW, nMirrorH);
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
  cBmpImage image;
  if (LoadBmpFile(szFile, image) != BmpLoadResult::kOk) {
    TraceLogf("%s", szFile);
    return DDIMAGE_LOADIMAGE_ERR;
  }
  if (!DDCreateSurface(lpSD, image.Width(), image.Height(), bColorKey, nDDMemory, 0, 0, 0))
    return DDIMAGE_CREATESURFACE_ERR;
  if (!CopyImage(lpSD, image, szFile, nBpp, bPalMap, nMirrorW, nMirrorH))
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
  cBmpImage image;
  if (LoadBmpFile(szFile, image) != BmpLoadResult::kOk) return false;
  return CopyImage(lpSD, image, szFile, nBpp, bPalMap, nMirrorW, nMirrorH);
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
