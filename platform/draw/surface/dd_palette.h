#pragma once
// Palettes read from pictures, and the palette-index map that lets palette
// effects work on displays without a palette.

#include <cstdint>

#include "platform/draw/dd_device.h"
#include "platform/draw/surface/dd_surface.h"

// Fills a 256-entry palette from a picture file (its colour table, or the
// palette image's pixels on displays without a palette); at 8 bits the
// display's palette is set too.
bool DDLoadPaletteFromFile(PALENTRY* lpPal, const char* szFile);
// The same from the first entry of the surface table; a picture too large
// for a surface shows the box that says so (DDTooLargeBitmapBox).
bool DDLoadPaletteFromFile(PALENTRY* lpPal, const DDSURFACEINFO* lpSurfaceInfo, int bWindowed);

// (Re)builds a surface's palette-index map: per pixel, the first entry of
// the loaded palette (DDPalette) with the pixel's colour (0 when none
// matches). 1 on success.
int DDMakePalIndexMap(uint8_t** lplpMap, DDSURFACEDATA* lpSD);

// Surface back end at 16 bits: the pixel of a palette entry whose channels
// hold display channel values. Not available under the textured back end (0).
uint32_t DDPalToRGB16(const PALENTRY& entry);
