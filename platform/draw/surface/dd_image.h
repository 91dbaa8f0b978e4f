#pragma once
// Image surfaces made from bitmap files, under either back end: the surface
// back end copies a picture into a surface of its size (image_ddraw.cpp), the
// textured one fills a texture with it (image_gpu.cpp); both mirror sprite
// sheets by cells. Pictures are keyed by the transparent colour and palettes
// are read from them: the headers of both come with this one.

#include <cstdint>
#include <string_view>

#include "platform/draw/dd_device.h"
#include "platform/draw/surface/dd_palette.h"
#include "platform/draw/surface/dd_surface.h"
#include "platform/draw/surface/dd_transmit.h"

// Result codes of DDCreateSurfaceFromFile (a negative value is a texture
// creation failure code of the textured back end).
inline constexpr int DDIMAGE_OK = 0;
inline constexpr int DDIMAGE_MIRROR_ERR = 1;
inline constexpr int DDIMAGE_CREATESURFACE_ERR = 4;
inline constexpr int DDIMAGE_LOADIMAGE_ERR = 8;

// DDCreateSurfaceFromFile and DDReloadSurface are declared with the surfaces
// (dd_surface.h).

// Surface back end: copies the file's pixels into the existing surface of the
// same size (mirrored by cells when asked). True and nothing done under the
// textured back end or with an empty name.
bool CopyBitmap(DDSURFACEDATA* lpSD, const char* szFile, int nBpp, int bPalMap, int nMirrorW,
                int nMirrorH);

// Textured back end: fills lpDstSD with the cells of lpSrcSD, each flipped
// horizontally in place. Does nothing (true) under the surface back end, for a
// cell width of 0 or with a cell height.
bool CreateMirror(DDSURFACEDATA* lpDstSD, DDSURFACEDATA* lpSrcSD, int nMirrorW, int nMirrorH);

// A bitmap whose headers ask for a picture larger than a surface may hold
// (kMaxSurfaceSide, kMaxSurfacePixels of app/base/budgets.h): true after one
// report-log line and the box that say it is too large, with its size and
// the limits ("画像 <file> は大きすぎて、読み込めません！"); false, and
// nothing said, for any other file.
bool DDTooLargeBitmapBox(std::string_view storedPath);

// Surface back end: 1 when the file could be read, with *lpbTooLarge set when
// it exceeds the limits; 0 (flag 0) when not. Textured back end: 1, flag kept.
int DDIsBitmapTooLarge(int* lpbTooLarge, const char* szFile, int nMaxWidth, int nMaxHeight);
