/*
 * Sets the program's transparent colour and converts colours through it for both back ends.
 * DDSetTransmit(file) loads the picture into a temporary surface, locks it and passes the lock to
 * TakeTransmit. TakeTransmit reads the top-left pixel on the surface back end, or reads the file
 * again on the textured back end at 16 or 32 bits. The textured paths end in DDSetTransmit(r, g,
 * b), which writes DTCON's or DDCON's fields and g_DDState.dwTransmitPixel. All state lives in
 * g_DDState, and a set lpDTCon is checked before lpDDCon everywhere.
 */
#include "platform/draw/surface/dd_transmit.h"

#include <algorithm>

#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/bmp_file.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/surface/image_internal.h"

namespace {

// Textured back end at 16 bits: the top-left texel as the first picture
// loaded (rule 2), a palette picture's colour 0 as the key (rule 4), and the
// texel's own channel values as the transparent colour.
void TakeTransmitTexel16(const cSurfaceLock& lock, const cBmpImage& image) {
  // Row 0, column 0 is the top-left texel as it loaded, before any other use of the picture.
  const uint32_t texel = *lock.Row<uint16_t>(0);
  g_DDState.dwTransmitPixel = texel;
  if (image.IsIndexed()) {
    const BMPCOLOR& c = image.Colours()[0];
    // Colours are stored blue, green, red, the order every DDRGBTRIPLE in this file takes.
    g_DDState.lpDTCon->rgbTransmitKey = DDRGBTRIPLE{c.rgbBlue, c.rgbGreen, c.rgbRed};
  }
  const CHANNELFORMAT& f = g_DDState.PixelFormat;
  auto channel = [&](int nShift, int nMax) {
    // Each channel is shifted down and masked, so channel values are passed rather than colour
    // bytes, as DDSetTransmit(r, g, b) expects at 16 bits. For example, red at shift 11 with max
    // 31 turns texel 0xF800 into red 31.
    return static_cast<uint8_t>(texel >> nShift & static_cast<uint32_t>(nMax));
  };
  DDSetTransmit(channel(f.nRedShift, f.nRedMax), channel(f.nGreenShift, f.nGreenMax),
                channel(f.nBlueShift, f.nBlueMax));
  TraceLogf("SetTrans(filename) lpDTCon->wTransmit_16 = (%x)", g_DDState.lpDTCon->wTransmit_16);
}

// Textured back end at 32 bits: the colour of the picture itself, since the
// loaded texel reads transparent black once that colour is already the
// transparent one (a second call).
void TakeTransmitColour32(const cBmpImage& image) {
  // Red comes from bits 16 to 23, green from bits 8 to 15 and blue from the low byte.
  const uint32_t rgb = image.PixelRgb(0, 0);
  DDSetTransmit(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                static_cast<uint8_t>(rgb));
}

// Surface back end: the top-left pixel as it loaded (rule 1).
void TakeTransmitPixel(const cSurfaceLock& lock) {
  switch (g_DDState.nBpp) {
    case 8:
      g_DDState.dwTransmitPixel = *lock.Row<uint8_t>(0);
      break;
    case 16:
      g_DDState.dwTransmitPixel = *lock.Row<uint16_t>(0);
      break;
    case 32: {
      const uint32_t pixel = *lock.Row<uint32_t>(0);
      g_DDState.dwTransmitPixel = pixel;
      // The low byte of a 32-bit pixel is blue, so bytes 0, 1 and 2 fill the triple in its blue,
      // green, red order.
      g_DDState.lpDDCon->rgbTransmit =
          DDRGBTRIPLE{static_cast<uint8_t>(pixel), static_cast<uint8_t>(pixel >> 8),
                      static_cast<uint8_t>(pixel >> 16)};
      break;
    }
    // At any other depth dwTransmitPixel keeps its previous value.
    default:
      break;
  }
}

// The transparent colour from the locked picture; false when the textured
// back end cannot read the file again.
bool TakeTransmit(const cSurfaceLock& lock, const char* szFile) {
  // With no textured context the surface back end runs, and its pixel as loaded is the transparent
  // one.
  if (!g_DDState.lpDTCon) {
    TakeTransmitPixel(lock);
    return true;
  }
  // On the textured back end, depths other than 16 and 32 change nothing and still count as
  // success.
  if (g_DDState.nBpp != 16 && g_DDState.nBpp != 32) return true;
  cBmpImage image;
  if (LoadBmpFile(szFile, image) != BmpLoadResult::kOk) return false;
  if (g_DDState.nBpp == 16) {
    TakeTransmitTexel16(lock, image);
  } else {
    TakeTransmitColour32(image);
  }
  return true;
}

}  // namespace

int DDSetTransmit(const char* szFile) {
  if (!szFile) return 0;
  DDSURFACEDATA temp;
  // The picture loads at the current depth without a colour key, as a system-memory dynamic
  // texture, with no variant, palette map, mirroring or recreate.
  const int nResult = DDCreateSurfaceFromFile(&temp, szFile, 0, g_DDState.nBpp, 1,
                                              DTMEMORYTYPE_SYSTEM, 0, 0, 0, 0, 0);
  if (!DDCheckResult(nResult)) {
    TraceLogf("%s 作成失敗！", szFile);
    // The record's destructor frees nothing, so a failed load is released here as well.
    DDReleaseSurface(&temp);
    return 0;
  }
  int nReturn = 1;
  {
    // The lock lives in its own scope so that it is undone before the surface is released.
    cSurfaceLock lock(&temp);
    if (!lock.IsLocked()) {
      TraceLogf("Lock 失敗！");
      nReturn = 0;
    } else if (!TakeTransmit(lock, szFile)) {
      nReturn = 0;
    }
  }
  DDReleaseSurface(&temp);
  return nReturn;
}

int DDSetTransmit(const DDSURFACEINFO* lpSurfaceInfo) {
  // Only the first entry is read, and a null table gives 0.
  return lpSurfaceInfo ? DDSetTransmit(lpSurfaceInfo[0].szFileName) : 0;
}

void DDSetTransmit(uint8_t cbRed, uint8_t cbGreen, uint8_t cbBlue) {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  const CHANNELFORMAT& f = g_DDState.PixelFormat;
  if (lpDTCon) {
    lpDTCon->rgbTransmit = DDRGBTRIPLE{cbBlue, cbGreen, cbRed};
    TraceLogf(
        "SetTrans lpDTCon->rgbTransmit.rgbtRed = %d,lpDTCon->rgbTransmit.rgbtGreen = %d,"
        "lpDTCon->rgbTransmit.rgbtBlue = %d",
        cbRed, cbGreen, cbBlue);
    if (g_DDState.nBpp == 32 || g_DDState.nBpp == 16) {
      // At 16 and 32 bits the colour is kept with full alpha, and the texel and 16-bit fields are
      // cleared before the 16-bit case fills its opaque form.
      lpDTCon->dwTransmitTexel = 0;
      lpDTCon->dwTransmitColor = 0xFF000000u | ImageRgb(cbRed, cbGreen, cbBlue);
      lpDTCon->wTransmit_16 = 0;
      lpDTCon->wTransmitOpaque_16 = 0;
    }
    if (g_DDState.nBpp == 32) {
      // At 32 bits keyed texels become 0, so the compared pixel is 0.
      g_DDState.dwTransmitPixel = 0;
    } else if (g_DDState.nBpp == 16) {
      // The values are the texture's channel values: each is only limited.
      auto limit = [](uint32_t v, int nMax) { return std::min(v, static_cast<uint32_t>(nMax)); };
      // Each value is capped at its channel's max, not scaled: red 40 with max 31 gives 31. The
      // alpha bit keeps this opaque form distinct from texel 0.
      lpDTCon->wTransmitOpaque_16 = static_cast<uint16_t>(
          limit(cbBlue, f.nBlueMax) << f.nBlueShift | limit(cbGreen, f.nGreenMax) << f.nGreenShift |
          limit(cbRed, f.nRedMax) << f.nRedShift | 1u << f.nAlphaShift);
    }
    return;
  }
  // With neither context set, nothing changes.
  if (!g_DDState.lpDDCon) return;
  if (g_DDState.nBpp == 16) {
    // On the surface back end the values are colour bytes, scaled into each channel's range.
    const uint32_t r = ScaleToChannel(cbRed, f.nRedMax), g = ScaleToChannel(cbGreen, f.nGreenMax),
                   b = ScaleToChannel(cbBlue, f.nBlueMax);
    g_DDState.dwTransmitPixel = b << f.nBlueShift | g << f.nGreenShift | r << f.nRedShift;
    TraceLogf("※16bit色で　DDSetTransmit(BYTE cbRed,BYTE cbGreen,BYTE cbBlue)　は未対応！");
    DebugBoxf("Tr %d RGB32(%d,%d,%d) -> RGB16(%d,%d,%d)",
              static_cast<int>(g_DDState.dwTransmitPixel), cbRed, cbGreen, cbBlue,
              static_cast<int>(r * 255 / static_cast<uint32_t>(f.nRedMax)),
              static_cast<int>(g * 255 / static_cast<uint32_t>(f.nGreenMax)),
              static_cast<int>(b * 255 / static_cast<uint32_t>(f.nBlueMax)));
  } else if (g_DDState.nBpp == 32) {
    g_DDState.dwTransmitPixel = ImageRgb(cbRed, cbGreen, cbBlue);
    g_DDState.lpDDCon->rgbTransmit = DDRGBTRIPLE{cbBlue, cbGreen, cbRed};
  }
}

void DDSetTransmitKey(uint8_t cbRed, uint8_t cbGreen, uint8_t cbBlue) {
  const DDRGBTRIPLE key{cbBlue, cbGreen, cbRed};
  if (g_DDState.lpDTCon) g_DDState.lpDTCon->rgbTransmitKey = key;
  if (g_DDState.lpDDCon) g_DDState.lpDDCon->rgbTransmitKey = key;
}

uint32_t DDTextureKeyRgb(int nBpp) {
  // Needs the textured back end, since lpDTCon is read unchecked. The key is used at 16 bits, and
  // rgbTransmit at any other depth.
  return ImageRgb(nBpp == 16 ? g_DDState.lpDTCon->rgbTransmitKey : g_DDState.lpDTCon->rgbTransmit);
}

uint32_t DDSurfacePixel16(uint32_t rgb) {
  // Needs lpDDCon. A pixel of exactly the key colour becomes the transparent pixel.
  if (rgb == ImageRgb(g_DDState.lpDDCon->rgbTransmitKey)) return g_DDState.dwTransmitPixel;
  const CHANNELFORMAT& f = g_DDState.PixelFormat;
  uint32_t v = ScaleToChannel(rgb & 0xFF, f.nBlueMax) << f.nBlueShift |
               ScaleToChannel(rgb >> 8 & 0xFF, f.nGreenMax) << f.nGreenShift |
               ScaleToChannel(rgb >> 16 & 0xFF, f.nRedMax) << f.nRedShift;
  // No opaque pixel may take the transparent one: it is moved by one, down
  // where blue is full.
  if (v == g_DDState.dwTransmitPixel) {
    const bool bBlueFull = (v >> f.nBlueShift & static_cast<uint32_t>(f.nBlueMax)) ==
                           static_cast<uint32_t>(f.nBlueMax);
    // With blue in the low bits at max 31, a clash at 0x001F becomes 0x001E instead of carrying
    // into green.
    v = bBlueFull ? v - 1 : v + 1;
  }
  return v;
}
