#pragma once
// What the picture files of the drawing library share: the two back ends'
// loaders (image_ddraw.cpp, image_gpu.cpp), the transparent colour
// (dd_transmit.cpp) and the palettes (dd_palette.cpp).

#include <cstdint>
#include <cstring>

#include "platform/draw/dd_state.h"
#include "platform/draw/pixels/pixel_format.h"
#include "platform/draw/surface/dd_surface.h"

// ---- the two loaders behind DDCreateSurfaceFromFile ------------------------

// Surface back end: a surface of the picture's size, filled from it.
int CreateSurfaceFromFileDD(DDSURFACEDATA* lpSD, const char* szFile, int bColorKey, int nBpp,
                            int nDDMemory, int bPalMap, int nMirrorW, int nMirrorH);
// Textured back end: a texture of the picture (or, for a variant, only its
// size), mirrored by cells and registered with the surface list.
int CreateSurfaceFromFileDT(DDSURFACEDATA* lpSD, const char* szFile, int bColorKey, int nBpp,
                            int nDDMemory, int nDTMemory, int bVariant, int bPalMap, int nMirrorW,
                            int nMirrorH, int bRecreate);

// ---- colours and pixels ----------------------------------------------------

// A colour as 0x00RRGGBB.
inline uint32_t ImageRgb(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | b;
}
inline uint32_t ImageRgb(const DDRGBTRIPLE& c) {
  return ImageRgb(c.rgbtRed, c.rgbtGreen, c.rgbtBlue);
}
inline uint32_t ImageRgb(const PALENTRY& e) { return ImageRgb(e.peRed, e.peGreen, e.peBlue); }

// An 8-bit colour value scaled to a channel of maximum m (integer division),
// as the transparent colour is converted.
inline uint32_t ScaleToChannel(uint32_t v, int m) { return v * static_cast<uint32_t>(m) / 255; }
// An 8-bit colour value cut down to a channel of maximum m, as a colour
// conversion that keeps the high bits does (pictures are converted so).
inline uint32_t TruncateToChannel(uint32_t v, int m) {
  return v * (static_cast<uint32_t>(m) + 1) / 256;
}

inline void WriteImagePixel(uint8_t* lpRow, int x, int nBytes, uint32_t v) {
  WritePixelBytes(lpRow + static_cast<size_t>(x) * nBytes, nBytes, v);
}
inline uint32_t ReadImagePixel(const uint8_t* lpRow, int x, int nBytes) {
  return ReadPixelBytes(lpRow + static_cast<size_t>(x) * nBytes, nBytes);
}

// ---- the record ------------------------------------------------------------

// Stores a file name in a record; a reload passes the record's own name.
inline void CopyImageName(char (&szDst)[260], const char* szSrc) {
  if (szDst == szSrc) return;
  std::strncpy(szDst, szSrc, sizeof(szDst) - 1);
  szDst[sizeof(szDst) - 1] = '\0';
}

// The palette-index map a surface's holder keeps (a scratch null for a record
// with no holder), and its release.
uint8_t*& PalIndexMapOf(DDSURFACEDATA* lpSD);
void FreePalIndexMap(DDSURFACEDATA* lpSD);
