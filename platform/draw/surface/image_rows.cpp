/*
 * Turns a bitmap's rows, one file row at a time, into the pixels of a surface or a texture.
 * ForSurface or ForTexture picks one conversion kind per picture and builds its tables once from
 * the current g_DDState pixel format. Row then decodes each file row and writes nCount pixels
 * through StoreRow. A cPicturePixels keeps a pointer to its cBmpRowReader, which must outlive it,
 * and reuses its row buffers from call to call.
 */
#include "platform/draw/surface/image_rows.h"

#include <cstring>

#include "platform/draw/dd_state.h"
#include "platform/draw/surface/dd_transmit.h"
#include "platform/draw/surface/image_internal.h"

namespace {

uint32_t RgbOf(const BMPCOLOR& c) { return ImageRgb(c.rgbRed, c.rgbGreen, c.rgbBlue); }

template <class T>
void Store(uint8_t* lpOut, int x, uint32_t v) {
  // memcpy writes T at any alignment of lpOut, which a store through a T pointer would not allow.
  const T t = static_cast<T>(v);
  std::memcpy(lpOut + static_cast<size_t>(x) * sizeof(T), &t, sizeof(T));
}

// The colours of a 24-bit row read straight from the file's bytes (blue,
// green, red), as RgbRow would give them.
struct RGB24ROW {
  const uint8_t* p;
  uint32_t operator[](int x) const {
    const uint8_t* q = p + 3 * static_cast<size_t>(x);
    // Example: bytes 0x10, 0x20, 0x30 give 0x302010, with red taken from the third byte.
    return static_cast<uint32_t>(q[2]) << 16 | static_cast<uint32_t>(q[1]) << 8 | q[0];
  }
};

// Stores the pixel each of n values (lpIn[x]) converts to, at nBytes a
// pixel: the hot widths as plain stores the compiler can unroll.
template <class Values, class Convert>
void StoreRow(const Values& lpIn, int n, int nBytes, uint8_t* lpOut, Convert convert) {
  switch (nBytes) {
    case 4:
      for (int x = 0; x < n; ++x) Store<uint32_t>(lpOut, x, convert(lpIn[x]));
      break;
    case 2:
      for (int x = 0; x < n; ++x) Store<uint16_t>(lpOut, x, convert(lpIn[x]));
      break;
    // Any other width goes through WriteImagePixel's byte-wise write.
    default:
      for (int x = 0; x < n; ++x) WriteImagePixel(lpOut, x, nBytes, convert(lpIn[x]));
      break;
  }
}

}  // namespace

uint32_t SurfacePixelOf(uint32_t rgb, int nBpp, bool bKeyed16) {
  // At 24 and 32 bits the pixel is the colour itself, and the mask drops any high byte.
  if (nBpp != 16) return rgb & 0xFFFFFF;
  if (bKeyed16) return DDSurfacePixel16(rgb);
  const CHANNELFORMAT& f = g_DDState.PixelFormat;
  // Each channel is cut down and shifted into place: red 200 into a channel of maximum 31 gives
  // 200*32/256 = 25.
  return TruncateToChannel(rgb >> 16 & 0xFF, f.nRedMax) << f.nRedShift |
         TruncateToChannel(rgb >> 8 & 0xFF, f.nGreenMax) << f.nGreenShift |
         TruncateToChannel(rgb & 0xFF, f.nBlueMax) << f.nBlueShift;
}

uint32_t TexelOf(uint32_t rgb, int nBytes, uint32_t dwKeyRgb) {
  // The key colour becomes 0, transparent black, in either texel size.
  if (rgb == dwKeyRgb) return 0;
  // A 4-byte texel is full alpha over the colour as it is.
  if (nBytes != 2) return 0xFF000000u | rgb;
  const CHANNELFORMAT& f = g_DDState.PixelFormat;
  return static_cast<uint32_t>(f.nAlphaMax) << f.nAlphaShift |
         TruncateToChannel(rgb >> 16 & 0xFF, f.nRedMax) << f.nRedShift |
         TruncateToChannel(rgb >> 8 & 0xFF, f.nGreenMax) << f.nGreenShift |
         TruncateToChannel(rgb & 0xFF, f.nBlueMax) << f.nBlueShift;
}

cPicturePixels cPicturePixels::ForSurface(const cBmpRowReader& rows, int nBpp) {
  cPicturePixels pixels(rows, nBpp / 8);
  if (rows.IsIndexed()) {
    // At 8 bits an indexed picture keeps its indices at 1 byte a pixel, under the default kind
    // kIndices.
    if (nBpp == 8) return pixels;
    pixels.m_eKind = eKind::kTable;
    // Each table entry is converted once and unkeyed, so a row costs one look-up a pixel.
    for (size_t i = 0; i < pixels.m_anTable.size(); ++i)
      pixels.m_anTable[i] = SurfacePixelOf(RgbOf(rows.Colours()[i]), nBpp, false);
  } else if (nBpp != 16) {
    pixels.m_eKind = eKind::kColour;
  } else {
    // Full colour at 16 bits: pictures of 24 and 32 bits go through the key, and others are only
    // cut down.
    pixels.SetChannels(false, rows.BitCount() == 24 || rows.BitCount() == 32);
  }
  return pixels;
}

cPicturePixels cPicturePixels::ForTexture(const cBmpRowReader& rows, int nBytes,
                                          uint32_t dwKeyRgb) {
  cPicturePixels pixels(rows, nBytes);
  pixels.m_dwKeyRgb = dwKeyRgb;
  if (rows.IsIndexed()) {
    pixels.m_eKind = eKind::kTable;
    for (size_t i = 0; i < pixels.m_anTable.size(); ++i)
      pixels.m_anTable[i] = TexelOf(RgbOf(rows.Colours()[i]), nBytes, dwKeyRgb);
  } else if (nBytes != 2) {
    pixels.m_eKind = eKind::kTexel32;
  } else {
    pixels.SetChannels(true, true);
  }
  return pixels;
}

// The tables of the channels for a 16-bit pixel: each channel's value cut
// down (or, keyed on the surface back end, scaled) to the format's channel,
// as SurfacePixelOf and TexelOf convert it.
void cPicturePixels::SetChannels(bool bTexture, bool bKeyed) {
  const CHANNELFORMAT& f = g_DDState.PixelFormat;
  // Only a keyed surface scales; textures always truncate. For 200 with maximum 31, scaling gives
  // 6200/255 = 24, while truncating gives 25.
  const bool bScaled = bKeyed && !bTexture;
  const int anShift[3] = {f.nRedShift, f.nGreenShift, f.nBlueShift};
  const int anMax[3] = {f.nRedMax, f.nGreenMax, f.nBlueMax};
  for (size_t c = 0; c < 3; ++c)
    for (uint32_t v = 0; v < 256; ++v)
      m_anChannel[c][v] = (bScaled ? ScaleToChannel(v, anMax[c]) : TruncateToChannel(v, anMax[c]))
                          << anShift[c];
  if (bTexture) {
    m_eKind = eKind::kChannels16;
    // Full alpha, or'ed into every texel that is not the key colour.
    m_dwOpaque = static_cast<uint32_t>(f.nAlphaMax) << f.nAlphaShift;
  } else if (bKeyed) {
    m_eKind = eKind::kKeyed16;
    // The key as the surface back end sees it, and the pixel it becomes.
    m_dwKeyRgb = ImageRgb(g_DDState.lpDDCon->rgbTransmitKey);
    m_dwKeyPixel = g_DDState.dwTransmitPixel;
    m_dwBlueMask = static_cast<uint32_t>(f.nBlueMax) << f.nBlueShift;
  } else {
    m_eKind = eKind::kChannels;
  }
}

void cPicturePixels::Row(const uint8_t* lpFileRow, int nCount, uint8_t* lpOut) {
  if (nCount <= 0) return;  // a picture narrower than one mirrored cell copies nothing
  const cBmpRowReader& rows = *m_lpRows;
  const auto nWidth = static_cast<size_t>(rows.Width());
  if (rows.IsIndexed()) {
    // IndexRow decodes the whole row, so the buffer takes the picture's full width even when
    // nCount is smaller.
    m_Indices.resize(nWidth);
    rows.IndexRow(lpFileRow, m_Indices.data());
    if (m_eKind == eKind::kIndices) {
      std::memcpy(lpOut, m_Indices.data(), static_cast<size_t>(nCount));
      return;
    }
    // m_anTable has 256 entries, so every uint8_t index is in range.
    StoreRow(m_Indices.data(), nCount, m_nBytes, lpOut, [&](uint8_t i) { return m_anTable[i]; });
    return;
  }
  if (rows.BitCount() == 24) {
    // The colours as they are read: no row of them in between.
    Colours(RGB24ROW{lpFileRow}, nCount, lpOut);
    return;
  }
  // Other full-colour depths are decoded into m_Rgb first, which is sized to the full width for
  // RgbRow.
  m_Rgb.resize(nWidth);
  rows.RgbRow(lpFileRow, m_Rgb.data());
  Colours(m_Rgb.data(), nCount, lpOut);
}

template <class Values>
void cPicturePixels::Colours(const Values& lpRgb, int nCount, uint8_t* lpOut) const {
  const auto& [red, green, blue] = m_anChannel;
  auto channels = [&](uint32_t rgb) {
    // rgb must be at most 0xFFFFFF, because red is indexed by rgb >> 16 with no mask.
    return red[rgb >> 16] | green[rgb >> 8 & 0xFF] | blue[rgb & 0xFF];
  };
  const uint32_t dwKey = m_dwKeyRgb;
  switch (m_eKind) {
    case eKind::kColour:
      StoreRow(lpRgb, nCount, m_nBytes, lpOut, [](uint32_t rgb) { return rgb; });
      break;
    case eKind::kChannels:
      StoreRow(lpRgb, nCount, m_nBytes, lpOut, channels);
      break;
    case eKind::kKeyed16:
      // No opaque pixel may take the transparent one: it is moved by one,
      // down where blue is full (DDSurfacePixel16).
      StoreRow(lpRgb, nCount, m_nBytes, lpOut, [&](uint32_t rgb) {
        if (rgb == dwKey) return m_dwKeyPixel;
        const uint32_t v = channels(rgb);
        if (v != m_dwKeyPixel) return v;
        // Example, with blue in the low five bits: if the key pixel is 0x001F and an opaque colour
        // converts to it, its blue is full, so it becomes 0x001E. Without full blue it becomes one
        // more.
        return (v & m_dwBlueMask) == m_dwBlueMask ? v - 1 : v + 1;
      });
      break;
    case eKind::kTexel32:
      StoreRow(lpRgb, nCount, m_nBytes, lpOut,
               [dwKey](uint32_t rgb) { return rgb == dwKey ? 0u : 0xFF000000u | rgb; });
      break;
    case eKind::kChannels16:
      StoreRow(lpRgb, nCount, m_nBytes, lpOut,
               [&](uint32_t rgb) { return rgb == dwKey ? 0u : m_dwOpaque | channels(rgb); });
      break;
    // kIndices and kTable never arrive here, because Row handles indexed pictures before calling
    // Colours.
    default:
      break;
  }
}
