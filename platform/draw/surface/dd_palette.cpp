#include "platform/draw/surface/dd_palette.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <unordered_map>
#include <vector>

#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "platform/draw/dd_fade.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/bmp_file.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/surface/image_internal.h"

namespace {

// ---- palettes from pictures -------------------------------------------------

// The textured back end's palette from a palette picture's colour table.
void PaletteFromTable(PALENTRY* lpPal, const cBmpImage& image) {
  for (int i = 0; i < 256; ++i) {
    const BMPCOLOR& c = image.Colours()[static_cast<size_t>(i)];
    lpPal[i] = PALENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, 255};
  }
}

// The 8-bit display's palette from the colour table: the 20 system entries
// (0-9, 246-255) explicit, the rest reserved for palette animation.
void DisplayPaletteFromTable(PALENTRY* lpPal, const cBmpImage& image) {
  for (int i = 0; i < 256; ++i) {
    const BMPCOLOR& c = image.Colours()[static_cast<size_t>(i)];
    const uint8_t flag = (i >= 10 && i <= 245) ? PC_RESERVED : PC_EXPLICIT;
    lpPal[i] = PALENTRY{c.rgbRed, c.rgbGreen, c.rgbBlue, flag};
  }
}

void SetDisplayPalette(const PALENTRY* lpPal) {
  if (!g_DDState.lpDDPalette) return;
  DDPALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i)
    entries[i] = {lpPal[i].peRed, lpPal[i].peGreen, lpPal[i].peBlue, lpPal[i].peFlags};
  g_DDState.lpDDPalette->SetEntries(0, 0, 256, entries);
}

// Displays without a palette: the entries the palette image's pixels hold, as
// this display shows them (entries it does not hold keep their values).
void PaletteFromPixels(PALENTRY* lpPal, const char* szFile) {
  DDSURFACEDATA temp;
  const int nResult = DDCreateSurfaceFromFile(&temp, szFile, 0, g_DDState.nBpp, 1,
                                              DTMEMORYTYPE_SYSTEM, 0, 0, 0, 0, 0);
  if (nResult == DDIMAGE_OK) DDSetPalette_UnPal(lpPal, &temp);
  DDReleaseSurface(&temp);
}

// ---- the palette-index map --------------------------------------------------

// The map being built over the locked pixels: rows of the lock's pitch, of
// which the first nWidth pixels of the first nRows rows are read.
struct MAPAREA {
  uint8_t* lpMap;
  int nPitch;
  int nWidth;
  int nRows;
  uint8_t& At(int x, int y) const { return lpMap[static_cast<size_t>(y) * nPitch + x]; }
};

// A texel's colour as 0x00RRGGBB, channels widened to 0-255 (integer
// division).
uint32_t ScaledTexelRgb(uint32_t texel) {
  const CHANNELFORMAT& f = g_DDState.PixelFormat;
  auto channel = [&](int nShift, int nMax) {
    return (texel >> nShift & static_cast<uint32_t>(nMax)) * 255 / static_cast<uint32_t>(nMax);
  };
  return channel(f.nRedShift, f.nRedMax) << 16 | channel(f.nGreenShift, f.nGreenMax) << 8 |
         channel(f.nBlueShift, f.nBlueMax);
}

// Textured back end at 16 bits: each texel, its channels widened to 0-255,
// compared with the entries; a keyed surface's transparent texel 0 is entry
// 0. Each texel value is looked up once.
void MapTexels16(const MAPAREA& area, const cSurfaceLock& lock) {
  const bool bKeyed = lock.m_lpSD->lpDT && lock.m_lpSD->lpDT->bColorKey;
  std::vector<int16_t> table(65536, -1);  // texel -> index, -1 not yet looked up
  for (int y = 0; y < area.nRows; ++y) {
    const uint16_t* lpRow = lock.Row<uint16_t>(y);
    for (int x = 0; x < area.nWidth; ++x) {
      const uint16_t texel = lpRow[x];
      int16_t& nIndex = table[texel];
      if (nIndex < 0) {
        nIndex = 0;
        if (!(bKeyed && texel == 0)) {
          const uint32_t rgb = ScaledTexelRgb(texel);
          for (int i = 0; i < 256; ++i) {
            if (ImageRgb(g_DDState.Palette[i]) == rgb) {
              nIndex = static_cast<int16_t>(i);
              break;
            }
          }
        }
      }
      area.At(x, y) = static_cast<uint8_t>(nIndex);
    }
  }
}

// Surface back end at 16 bits: pixels compared with the entries' pixels.
void MapPixels16(const MAPAREA& area, const cSurfaceLock& lock) {
  // Pixel -> index, filled from the last entry so that the first match wins.
  std::vector<int16_t> table(65536, -1);
  for (int i = 255; i >= 0; --i)
    table[DDPalToRGB16(g_DDState.Palette[i]) & 0xFFFF] = static_cast<int16_t>(i);
  for (int y = 0; y < area.nRows; ++y) {
    const uint16_t* lpRow = lock.Row<uint16_t>(y);
    for (int x = 0; x < area.nWidth; ++x)
      area.At(x, y) = static_cast<uint8_t>(std::max<int16_t>(table[lpRow[x]], 0));
  }
}

// 24 and 32 bits, both back ends: the pixel's colour bytes compared with the
// entries. Runs of one colour are looked up once.
void MapPixelsRgb(const MAPAREA& area, const cSurfaceLock& lock) {
  // Colour -> index, filled from the last entry so that the first match wins.
  std::unordered_map<uint32_t, uint8_t> index;
  for (int i = 255; i >= 0; --i) index[ImageRgb(g_DDState.Palette[i])] = static_cast<uint8_t>(i);
  const int nBytes = lock.m_nBytesPerPixel;
  for (int y = 0; y < area.nRows; ++y) {
    const uint8_t* lpRow = lock.Row<uint8_t>(y);
    uint32_t lastRgb = 0xFFFFFFFF;
    uint8_t lastIndex = 0;
    for (int x = 0; x < area.nWidth; ++x) {
      const uint32_t rgb = ReadImagePixel(lpRow, x, nBytes) & 0xFFFFFF;
      if (rgb != lastRgb) {
        const auto it = index.find(rgb);
        lastIndex = it == index.end() ? 0 : it->second;
        lastRgb = rgb;
      }
      area.At(x, y) = lastIndex;
    }
  }
}

}  // namespace

bool DDLoadPaletteFromFile(PALENTRY* lpPal, const char* szFile) {
  if (!lpPal || !szFile) return false;
  cBmpImage image;
  if (LoadBmpFile(szFile, image) != BmpLoadResult::kOk) return false;
  const bool b8BitPicture = image.BitCount() == 8;
  const bool bDisplayPalette = !g_DDState.lpDTCon && g_DDState.nBpp == 8;
  if (g_DDState.lpDTCon && b8BitPicture) PaletteFromTable(lpPal, image);
  if (bDisplayPalette) {
    if (b8BitPicture) DisplayPaletteFromTable(lpPal, image);
    SetDisplayPalette(lpPal);
  } else if (g_DDState.nBpp == 16 || g_DDState.nBpp == 24 || g_DDState.nBpp == 32) {
    PaletteFromPixels(lpPal, szFile);
  }
  return true;
}

bool DDLoadPaletteFromFile(PALENTRY* lpPal, const DDSURFACEINFO* lpSurfaceInfo, int /*bWindowed*/) {
  if (!lpSurfaceInfo) return false;
  if (DDLoadPaletteFromFile(lpPal, lpSurfaceInfo[0].szFileName)) return true;
  // The table's first picture, which start-up reads first, says when it is
  // too large for a surface.
  DDTooLargeBitmapBox(lpSurfaceInfo[0].szFileName);
  return false;
}

int DDMakePalIndexMap(uint8_t** lplpMap, DDSURFACEDATA* lpSD) {
  if (!lplpMap || !lpSD) return 0;
  cSurfaceLock lock(lpSD);
  if (!lock.IsLocked()) {
    NoMemoryError();
    return 0;
  }
  delete[] * lplpMap;
  *lplpMap = nullptr;
  // Rows of the lock's pitch for every row of the record, one spare byte so
  // that an empty surface still gets a map; never-read bytes are 0.
  const int nPitch = lock.m_nPitch;
  const int nHeight = std::max(lpSD->nHeight, 0);
  const size_t nBytes = static_cast<size_t>(nHeight) * static_cast<size_t>(std::max(nPitch, 0)) + 1;
  uint8_t* lpMap = new (std::nothrow) uint8_t[nBytes];
  if (!lpMap) {
    NoMemoryError();
    return 0;
  }
  std::memset(lpMap, 0, nBytes);
  *lplpMap = lpMap;

  // Only pixels that exist in the locked surface are read.
  const MAPAREA area{lpMap, nPitch, std::min({lpSD->nWidth, nPitch, lock.m_lpSD->nTextureWidth}),
                     std::min(nHeight, lock.m_lpSD->nTextureHeight)};
  if (lock.m_nBpp == 16 && g_DDState.lpDTCon) {
    MapTexels16(area, lock);
  } else if (lock.m_nBpp == 16) {
    MapPixels16(area, lock);
  } else if (lock.m_nBpp == 24 || lock.m_nBpp == 32) {
    MapPixelsRgb(area, lock);
  }
  return 1;
}

uint32_t DDPalToRGB16(const PALENTRY& entry) {
  if (g_DDState.lpDTCon) {
    TraceLogf("DDPalToRGB16はDirect3Dでは未対応");
    return 0;
  }
  const CHANNELFORMAT& f = g_DDState.PixelFormat;
  return (entry.peRed & static_cast<uint32_t>(f.nRedMax)) << f.nRedShift |
         (entry.peGreen & static_cast<uint32_t>(f.nGreenMax)) << f.nGreenShift |
         (entry.peBlue & static_cast<uint32_t>(f.nBlueMax)) << f.nBlueShift;
}

// ---- the map's holder --------------------------------------------------------

uint8_t*& PalIndexMapOf(DDSURFACEDATA* lpSD) {
  static uint8_t* lpNone = nullptr;
  if (lpSD->lpDT) return lpSD->lpDT->lpPalIndexMap;
  if (lpSD->lpDDraw) return lpSD->lpDDraw->lpPalIndexMap;
  lpNone = nullptr;
  return lpNone;
}

void FreePalIndexMap(DDSURFACEDATA* lpSD) {
  uint8_t*& lpMap = PalIndexMapOf(lpSD);
  delete[] lpMap;
  lpMap = nullptr;
}
