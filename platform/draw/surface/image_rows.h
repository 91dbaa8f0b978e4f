#pragma once
// A picture's rows as the pixels of the surface or texture it is copied
// into: what both loaders fill their pictures with (image_ddraw.cpp,
// image_gpu.cpp), a row at a time as the file's rows are read.
//
// How a colour becomes a pixel is stated once, per pixel (SurfacePixelOf,
// TexelOf); a picture's conversion (cPicturePixels) is worked out from those
// rules when it starts: a colour-table entry's pixel once for the table, a
// full colour through tables of the channels, so that a row costs a look-up
// or a few operations a pixel. Tests hold the rows to the rules.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/draw/surface/bmp_file.h"

// The surface back end's pixel of a colour (0x00RRGGBB) at a display depth
// of 16 to 32 bits: at 16 bits each channel cut down to the display's (as a
// colour conversion that keeps the high bits does) or, for a full-colour
// picture (bKeyed16), through the transparent colour's key
// (DDSurfacePixel16); at 24 and 32 bits the colour itself.
uint32_t SurfacePixelOf(uint32_t rgb, int nBpp, bool bKeyed16);
// The textured back end's texel of a colour in a texture of nBytes (2 or 4)
// a texel: transparent black for the key colour, else opaque.
uint32_t TexelOf(uint32_t rgb, int nBytes, uint32_t dwKeyRgb);

class cPicturePixels {
 public:
  // For a picture copied into a surface of the surface back end at a display
  // depth of 8 to 32 bits: palette indices as they are at 8 bits (where a
  // full-colour picture has no pixels to give), else SurfacePixelOf, keyed at
  // 16 bits for pictures of 24 and 32 bits.
  static cPicturePixels ForSurface(const cBmpRowReader& rows, int nBpp);
  // For a picture copied into a texture of nBytes (2 or 4) a texel: TexelOf.
  static cPicturePixels ForTexture(const cBmpRowReader& rows, int nBytes, uint32_t dwKeyRgb);

  int Bytes() const { return m_nBytes; }
  // The first nCount pixels (at most the picture's width) of a pixel row of
  // the file (cBmpFile::ReadRows), at Bytes() each, into lpOut.
  void Row(const uint8_t* lpFileRow, int nCount, uint8_t* lpOut);

 private:
  enum class eKind {
    kIndices,    // an indexed picture on an 8-bit display: its indices
    kTable,      // an indexed picture: the pixel of each colour-table entry
    kColour,     // full colour at 24 and 32 bits: the colour itself
    kChannels,   // full colour: the channels' parts or'ed
    kKeyed16,    // full colour at 16 bits through the key
    kTexel32,    // full colour into a texture of 4 bytes a texel
    kChannels16  // full colour into a texture of 2 bytes, keyed
  };
  cPicturePixels(const cBmpRowReader& rows, int nBytes) : m_lpRows(&rows), m_nBytes(nBytes) {}
  void SetChannels(bool bTexture, bool bKeyed);
  // The full colours lpRgb[x] of a row converted.
  template <class Values>
  void Colours(const Values& lpRgb, int nCount, uint8_t* lpOut) const;

  const cBmpRowReader* m_lpRows;
  int m_nBytes;
  eKind m_eKind = eKind::kIndices;
  // kTable: the pixel of each index; the channels: the part of each channel
  // value (red, green, blue), whose or is the pixel.
  std::array<uint32_t, 256> m_anTable{};
  std::array<std::array<uint32_t, 256>, 3> m_anChannel{};
  uint32_t m_dwKeyRgb = 0;         // the colour made transparent
  uint32_t m_dwKeyPixel = 0;       // what it becomes
  uint32_t m_dwOpaque = 0;         // or'ed into every other pixel (a texel's alpha)
  uint32_t m_dwBlueMask = 0;       // kKeyed16: the blue channel, where a pixel is moved by one
  std::vector<uint8_t> m_Indices;  // a decoded row
  std::vector<uint32_t> m_Rgb;
};
