#pragma once
// The program's single transparent colour, and the key the picture loaders
// make transparent.
//
// What each back end treats as transparent:
//  1. Surface back end: the display pixel dwTransmitPixel, which surfaces
//     take as their colour key and the locked draws compare with. 8 and 16
//     bits: the top-left pixel of the first picture as it loaded; 32 bits:
//     that pixel too, its colour in DDCON's rgbTransmit, except with
//     full-colour pictures, where start-up gives the project's colour
//     instead (DDSetTransmit(r, g, b)): the pixel of that colour.
//  2. Textured back end: a keyed picture holds texel 0 (alpha clear) where it
//     had the key colour, which is rgbTransmit at 32 bits (dwTransmitPixel
//     0) and rgbTransmitKey at 16 bits. rgbTransmit is the colour of the
//     first picture's top-left pixel, or with full-colour pictures the
//     project's colour, which start-up gives through DDSetTransmit(r, g, b).
//     At 16 bits dwTransmitPixel is the top-left texel of the first picture
//     as it loaded, for the draws that compare locked texels with it.
//
// The 16-bit key (rgbTransmitKey of DTCON and DDCON), kept here and agreed
// with start-up:
//  3. It is what both loaders key at 16 bits: the textured one turns pixels
//     of that colour into texel 0 (DDTextureKeyRgb); the surface one turns a
//     full-colour picture's pixels of that colour into dwTransmitPixel and
//     moves an opaque pixel that would convert to dwTransmitPixel by one
//     (DDSurfacePixel16). Palette pictures on the surface back end are
//     converted plainly; their transparent pixel is that of rule 1.
//  4. It is black when the device starts. DDSetTransmit(file) reads the first
//     picture under the key of that moment: on the textured back end a black
//     top-left pixel loads as texel 0, which becomes the transparent pixel,
//     and a palette picture's colour 0 then becomes the key.
//  5. With full-colour pictures at 16 bits start-up calls DDSetTransmit(file)
//     first and then sets the project's colour as the key (DDSetTransmitKey
//     does so on whichever back end runs), before any keyed picture loads:
//     the other order would key the first picture by the project's colour,
//     or let its colour 0 replace the project's.
//  6. A picture keeps the key it loaded with; the key changes only at
//     start-up.

#include <cstdint>

#include "platform/draw/dd_device.h"
#include "platform/draw/surface/dd_surface.h"

// Sets the transparent colour from the top-left pixel of a picture (rules 1,
// 2 and 4); 0, with a trace line, when the picture cannot be loaded or locked.
int DDSetTransmit(const char* szFile);
// The same from the first entry of the surface table.
int DDSetTransmit(const DDSURFACEINFO* lpSurfaceInfo);
// Sets the transparent colour from three values: colour bytes, except on the
// textured back end at 16 bits, where they are the texture's channel values.
void DDSetTransmit(uint8_t cbRed, uint8_t cbGreen, uint8_t cbBlue);
// Sets the 16-bit key on whichever back end runs (rule 5).
void DDSetTransmitKey(uint8_t cbRed, uint8_t cbGreen, uint8_t cbBlue);

// For the loaders: the colour (0x00RRGGBB) the textured back end keys at the
// given depth (rule 2).
uint32_t DDTextureKeyRgb(int nBpp);
// For the loaders: the 16-bit display pixel of a full-colour picture's pixel
// (0x00RRGGBB) on the surface back end, the key applied (rule 3).
uint32_t DDSurfacePixel16(uint32_t rgb);
