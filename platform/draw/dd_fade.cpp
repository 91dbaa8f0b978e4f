/*
 * Runs palette and screen fades and edits palettes. A fade is one DDFadeOut or DDFadeIn call per
 * frame; each draws one step at an angle kept in g_FadeAngles, one per direction and back end,
 * whose sine gives the brightness, and the call that finds the angle at its end returns true and
 * rewinds it. The textured back end lays a black veil over the back buffer. The surface back end
 * tints the shown palette at 8 bits, or redraws the back buffer from a FadeSD copy taken on the
 * first step at higher depths.
 */
#include "platform/draw/dd_fade.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "app/base/report_log.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/pixels/pixel_format.h"

// Shared by every fade call; an abandoned fade leaves its angle where it stopped until
// DDResetFadeAngles.
FADEANGLES g_FadeAngles;

void DDResetFadeAngles() { g_FadeAngles = FADEANGLES(); }

namespace {

constexpr int kTriangleStrip = 5;

// Palette ranges are kept inside the 256 entries.
bool ClampRange(int& nFirst, int& nLast) {
  // Example: -5..300 becomes 0..255; 300..400 stays empty and returns false.
  nFirst = std::max(nFirst, 0);
  nLast = std::min(nLast, 255);
  return nFirst <= nLast;
}

// Degrees to brightness: 0 gives 0, 30 gives 0.5, 90 gives 1.
double Brightness(double dAngle) { return std::sin(dAngle * std::numbers::pi / 180.0); }

// Moves the angle one step; true when the fade was already at its end, which
// also puts the angle back to its start for the next fade.
bool AdvanceOut(double& dAngle, double dStep) {
  // With step 30 from 90 the calls see 90, 60, 30 and 0; only the fourth returns true, after the
  // caller has drawn its black frame.
  if (dAngle > 0) {
    dAngle = std::max(dAngle - dStep, 0.0);
    return false;
  }
  dAngle = 90;
  return true;
}

bool AdvanceIn(double& dAngle, double dStep) {
  if (dAngle < 90) {
    dAngle = std::min(dAngle + dStep, 90.0);
    return false;
  }
  dAngle = 0;
  return true;
}

// Textured back end: a black veil of opacity (255 - level) / 255 over the
// back buffer. False when the scene or the render target could not be set.
bool DrawVeil(int nLevel) {
  cGpuDevice* lpDevice = g_DDState.lpDevice;
  DDSURFACEDATA* lpTarget = &g_DDState.BackBufferSD;
  DDRedirectBackBuffer(&lpTarget);
  // Stage 0 takes colour and alpha from the vertex diffuse only, so the quad is black with alpha
  // 255 - level whatever texture is bound.
  lpDevice->SetTextureStageState(0, GPUTSS_COLOROP, GPUTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, GPUTSS_COLORARG2, GPUTA_DIFFUSE);
  lpDevice->SetTextureStageState(0, GPUTSS_ALPHAOP, GPUTOP_SELECTARG2);
  lpDevice->SetTextureStageState(0, GPUTSS_ALPHAARG2, GPUTA_DIFFUSE);

  cGpuVertexBuffer* lpVB = lpTarget->lpDT ? lpTarget->lpDT->lpVB : nullptr;
  void* lpData = nullptr;
  // Without a vertex buffer or on a failed lock nothing is drawn, yet the step counts as drawn.
  if (!lpVB || GpuFailed(lpVB->Lock(0, 4 * sizeof(GPUVERTEX), &lpData))) return true;
  const float w = static_cast<float>(lpTarget->nWidth), h = static_cast<float>(lpTarget->nHeight);
  // The used share of a larger texture: 640 of 1024 texels gives 0.625; a zero texture size gives
  // 1.
  const float u = lpTarget->nTextureWidth ? w / static_cast<float>(lpTarget->nTextureWidth) : 1.0f;
  const float v =
      lpTarget->nTextureHeight ? h / static_cast<float>(lpTarget->nTextureHeight) : 1.0f;
  // Level 255 gives alpha 0 (no veil), level 0 gives alpha 255 (full black).
  const uint32_t dwColour = static_cast<uint32_t>(255 - nLevel) << 24;
  const GPUVERTEX quad[4] = {
      {-0.5f, -0.5f, 0, 1, dwColour, 0, 0},
      {-0.5f, h - 0.5f, 0, 1, dwColour, 0, v},
      {w - 0.5f, -0.5f, 0, 1, dwColour, u, 0},
      {w - 0.5f, h - 0.5f, 0, 1, dwColour, u, v},
  };
  std::memcpy(lpData, quad, sizeof(quad));
  lpVB->Unlock();

  if (!DDBeginScene()) return false;
  if (!DDSetRenderTarget(0, lpTarget)) return false;
  lpDevice->SetStreamSource(0, lpVB, 0, sizeof(GPUVERTEX));
  lpDevice->SetFVF(GPUFVF_SCREENQUAD);
  lpDevice->DrawPrimitive(kTriangleStrip, 0, 2);
  // Puts back the target recorded in lpDTCon->lpTargetSD; its success is the step's result.
  return DDSetRenderTarget(0, g_DDState.lpDTCon->lpTargetSD) != 0;
}

// One fade step of either direction; bOut selects the fade.
bool FadeStep(bool bOut, PALENTRY* lpPal, int nFirst, int nLast, int bRed, int bGreen, int bBlue,
              double dStep, const PALENTRY* lpSrcPal, uint8_t bFinish) {
  if (g_DDState.lpDTCon) {
    double& dAngle = bOut ? g_FadeAngles.dOutD3D : g_FadeAngles.dInD3D;
    // Jumping to the end angle makes this call draw the final frame and return true.
    if (bFinish) dAngle = bOut ? 0 : 90;
    const int nLevel = static_cast<int>(255 * Brightness(dAngle));
    // The angle is not moved, so the same step is tried again on the next call.
    if (!DrawVeil(nLevel)) return false;
    return bOut ? AdvanceOut(dAngle, dStep) : AdvanceIn(dAngle, dStep);
  }

  double& dAngle = bOut ? g_FadeAngles.dOutDD : g_FadeAngles.dInDD;
  // The frame the fade starts from is kept; every step redraws from it.
  if (dAngle == (bOut ? 90.0 : 0.0) && g_DDState.nBpp != 8)
    DDBlt(&g_DDState.FadeSD, 0, 0, g_DDState.FadeSD.nWidth, g_DDState.FadeSD.nHeight,
          &g_DDState.BackBufferSD, 0, 0, 0);
  // The snapshot above is taken before bFinish moves the angle, so a fade finished on its first
  // call still has a source frame.
  if (bFinish) dAngle = bOut ? 0 : 90;
  // 256 rather than 255 because the blends shift by 8: at 90 degrees level 256 reproduces the
  // source exactly, at 0 the colour alone.
  const int nLevel = static_cast<int>(256 * Brightness(dAngle));
  switch (g_DDState.nBpp) {
    case 8:
      if (lpPal && lpSrcPal && ClampRange(nFirst, nLast)) {
        DDPalTint(lpPal, nFirst, nLast, nLevel, bRed, bGreen, bBlue, lpSrcPal);
        DDShowPaletteEntries(lpPal, nFirst, nLast);
      }
      break;
    case 16:
    case 24:
    case 32:
      // Redraws from the saved frame, so the steps never compound.
      DDFade_UnPal(&g_DDState.BackBufferSD, nLevel, bRed, bGreen, bBlue, &g_DDState.FadeSD);
      break;
    default:
      break;
  }
  return bOut ? AdvanceOut(dAngle, dStep) : AdvanceIn(dAngle, dStep);
}

}  // namespace

bool DDFadeOut(PALENTRY* lpPal, int nFirst, int nLast, int bRed, int bGreen, int bBlue,
               double dStep, const PALENTRY* lpSrcPal, uint8_t bFinish) {
  return FadeStep(true, lpPal, nFirst, nLast, bRed, bGreen, bBlue, dStep, lpSrcPal, bFinish);
}

bool DDFadeIn(PALENTRY* lpPal, int nFirst, int nLast, int bRed, int bGreen, int bBlue, double dStep,
              const PALENTRY* lpSrcPal, uint8_t bFinish) {
  return FadeStep(false, lpPal, nFirst, nLast, bRed, bGreen, bBlue, dStep, lpSrcPal, bFinish);
}

int DDFade_UnPal(DDSURFACEDATA* lpDstSD, int nLevel, int bRed, int bGreen, int bBlue,
                 DDSURFACEDATA* lpSrcSD) {
  if (g_DDState.lpDTCon) {
    TraceLogf("D3DではDDFade_UnPalは未対応");
    return 1;
  }
  // Returns 0 for a missing surface or a failed lock and 1 otherwise; depths other than 16 and 32
  // are left untouched.
  if (!lpDstSD || !lpSrcSD) return 0;
  cSurfaceLock dst(lpDstSD);
  if (!dst.IsLocked()) return 0;
  cSurfaceLock src(lpSrcSD);
  if (!src.IsLocked()) return 0;
  if (dst.m_nBpp != 16 && dst.m_nBpp != 32) return 1;

  // Only where both surfaces have pixels.
  const int nWidth = std::min(dst.m_nWidth, src.m_nWidth);
  const int nHeight = std::min(dst.m_nHeight, src.m_nHeight);
  const uint32_t nLvl = static_cast<uint32_t>(std::clamp(nLevel, 0, 256));
  const uint32_t anColour[3] = {static_cast<uint32_t>(bRed) & 0xFF,
                                static_cast<uint32_t>(bGreen) & 0xFF,
                                static_cast<uint32_t>(bBlue) & 0xFF};
  // Level 256 keeps v, level 0 gives the colour, and level 128 over black turns 200 into 100.
  auto Blend = [&](int c, uint32_t v) { return (anColour[c] * (256 - nLvl) + nLvl * v) >> 8; };

  if (dst.m_nBpp == 16) {
    // Every 16-bit value maps through one table built from the three channels.
    const CHANNELFORMAT& f = g_DDState.PixelFormat;
    const int anShift[3] = {f.nRedShift, f.nGreenShift, f.nBlueShift};
    const int anMax[3] = {f.nRedMax, f.nGreenMax, f.nBlueMax};
    std::array<std::array<uint16_t, 256>, 3> channel{};
    uint32_t anMask[3];
    for (int c = 0; c < 3; ++c) {
      // Clamped to 1..255 so raw values index the 256-entry channel tables; it also masks the raw
      // field below.
      const uint32_t m = static_cast<uint32_t>(std::clamp(anMax[c], 1, 255));
      anMask[c] = m;
      for (uint32_t raw = 0; raw <= m; ++raw)
        channel[c][raw] = static_cast<uint16_t>(
            ScaleChannelFrom8(Blend(c, ScaleChannelTo8(raw, m)), m) << anShift[c]);
    }
    // Kept per thread and rebuilt on every call; bits outside the three colour channels, such as
    // an alpha bit, come out clear.
    static thread_local std::vector<uint16_t> table(65536);
    for (uint32_t p = 0; p < 65536; ++p)
      table[p] = static_cast<uint16_t>(channel[0][p >> anShift[0] & anMask[0]] |
                                       channel[1][p >> anShift[1] & anMask[1]] |
                                       channel[2][p >> anShift[2] & anMask[2]]);
    for (int y = 0; y < nHeight; ++y) {
      uint16_t* lpDst = dst.Row<uint16_t>(y);
      const uint16_t* lpSrc = src.Row<uint16_t>(y);
      for (int x = 0; x < nWidth; ++x) lpDst[x] = table[lpSrc[x]];
    }
  } else {
    // Per byte: (colour * (256 - level) + level * value) >> 8; byte 3 kept.
    const uint32_t nInv = 256 - nLvl;
    // The colour term is fixed for the whole image. Example: level 128 over black turns 0x00C86432
    // into red 100, green 50 and blue 25.
    const uint32_t kr = anColour[0] * nInv, kg = anColour[1] * nInv, kb = anColour[2] * nInv;
    for (int y = 0; y < nHeight; ++y) {
      uint32_t* lpDst = dst.Row<uint32_t>(y);
      const uint32_t* lpSrc = src.Row<uint32_t>(y);
      for (int x = 0; x < nWidth; ++x) {
        const uint32_t p = lpSrc[x];
        const uint32_t r = (kr + nLvl * (p >> 16 & 0xFF)) >> 8;
        const uint32_t g = (kg + nLvl * (p >> 8 & 0xFF)) >> 8;
        const uint32_t b = (kb + nLvl * (p & 0xFF)) >> 8;
        lpDst[x] = (lpDst[x] & 0xFF000000u) | r << 16 | g << 8 | b;
      }
    }
  }
  return 1;
}

void DDShowPaletteEntries(const PALENTRY* lpPal, int nFirst, int nLast) {
  if (!g_DDState.lpDDPalette || !lpPal || !ClampRange(nFirst, nLast)) return;
  // Staged at their own indices, so entries + nFirst passes exactly the nLast - nFirst + 1 entries
  // of the range.
  DDPALETTEENTRY entries[256];
  for (int i = nFirst; i <= nLast; ++i)
    entries[i] = {lpPal[i].peRed, lpPal[i].peGreen, lpPal[i].peBlue, lpPal[i].peFlags};
  g_DDState.lpDDPalette->SetEntries(0, nFirst, nLast - nFirst + 1, entries + nFirst);
}

void DDPalTint(PALENTRY* lpDstPal, int nFirst, int nLast, int nLevel, int bRed, int bGreen,
               int bBlue, const PALENTRY* lpSrcPal) {
  if (!lpDstPal || !lpSrcPal || !ClampRange(nFirst, nLast)) return;
  const uint32_t nLvl = static_cast<uint32_t>(std::clamp(nLevel, 0, 256));
  // Level 64 with source 200 and colour 0 gives 50; every written entry gets flag 1.
  auto Mix = [nLvl](uint8_t src, int colour) {
    return static_cast<uint8_t>(
        (src * nLvl + (static_cast<uint32_t>(colour) & 0xFF) * (256 - nLvl)) >> 8);
  };
  for (int i = nFirst; i <= nLast; ++i) {
    const PALENTRY s = lpSrcPal[i];
    lpDstPal[i] = PALENTRY{Mix(s.peRed, bRed), Mix(s.peGreen, bGreen), Mix(s.peBlue, bBlue), 1};
  }
}

void DDPalRotate(PALENTRY* lpDstPal, int nFirst, int nLast, int nStep, int nDirection,
                 const PALENTRY* lpSrcPal) {
  if (!lpDstPal || !lpSrcPal) return;
  if (g_DDState.nBpp != 8 && g_DDState.nBpp != 16 && g_DDState.nBpp != 32) return;
  PALENTRY old[256];
  // All 256 source entries are copied first, so source and destination may be one table, and
  // entries outside the range come out as the source's.
  std::memcpy(old, lpSrcPal, sizeof(old));
  std::memcpy(lpDstPal, old, sizeof(old));
  if (!ClampRange(nFirst, nLast)) return;
  const int nLength = nLast - nFirst + 1;
  if (nStep < 0 || nStep > nLength) {
    TraceLogf("DDPalRotate Err nStep = %d (%d..%d)", nStep, nFirst, nLast);
    return;
  }
  if (nDirection == 0) {
    // Direction 0 moves entries towards nLast and wraps the last nStep entries to the front: A B C
    // D with step 1 becomes D A B C.
    for (int k = 0; k < nStep; ++k) lpDstPal[nFirst + k] = old[nLast - nStep + 1 + k];
    for (int i = nFirst; i + nStep <= nLast; ++i) lpDstPal[i + nStep] = old[i];
  } else if (nDirection == 1) {
    // Direction 1: A B C D becomes B C D A; any other direction leaves the plain copy.
    for (int i = nFirst; i + nStep <= nLast; ++i) lpDstPal[i] = old[i + nStep];
    for (int k = 0; k < nStep; ++k) lpDstPal[nLast - nStep + 1 + k] = old[nFirst + k];
  }
}

int DDSetPalette_UnPal(PALENTRY* lpPal, DDSURFACEDATA* lpSD) {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  if (!lpPal || !lpSD) return 1;
  if (g_DDState.nBpp != 16 && g_DDState.nBpp != 32) return 1;
  cSurfaceLock lock(lpSD);
  if (!lock.IsLocked()) {
    if (lpDTCon) TraceLogf("DDSetPalette_UnPal Lock Err");
    return 1;
  }
  const int nWidth = lock.m_nWidth, nHeight = lock.m_nHeight;
  // A palette image smaller than 16 x 24 gives only the entries it holds.
  if (nWidth < 16 || nHeight < 24) TraceLogf("DDSetPalette_UnPal Err Size(%d,%d)", nWidth, nHeight);
  const CHANNELFORMAT& f = g_DDState.PixelFormat;
  for (int k = 0; k < 256; ++k) {
    // Entry k sits in column k % 16 of row 8 + k / 16, so the entries fill rows 8..23; entry 17 is
    // at (1, 9), and pixels outside the image leave their entries unchanged.
    const int x = k % 16, y = 8 + k / 16;
    if (x >= nWidth || y >= nHeight) continue;
    PALENTRY& e = lpPal[k];
    if (g_DDState.nBpp == 16) {
      const uint32_t p = lock.Row<uint16_t>(y)[x];
      auto raw = [p](int nShift, int nMax) { return p >> nShift & static_cast<uint32_t>(nMax); };
      if (lpDTCon) {
        // A texel with alpha 0 leaves its entry unchanged; the others are widened to 0..255 per
        // channel, and the flag byte is kept.
        if (raw(f.nAlphaShift, f.nAlphaMax) == 0) continue;
        auto wide = [&](int nShift, int nMax) {
          return static_cast<uint8_t>(
              ScaleChannelTo8(raw(nShift, nMax), static_cast<uint32_t>(std::max(nMax, 1))));
        };
        e.peRed = wide(f.nRedShift, f.nRedMax);
        e.peGreen = wide(f.nGreenShift, f.nGreenMax);
        e.peBlue = wide(f.nBlueShift, f.nBlueMax);
      } else {
        // The surface back end stores raw channel values in their own ranges, such as 0..31,
        // without widening.
        e.peRed = static_cast<uint8_t>(p >> f.nRedShift) & static_cast<uint8_t>(f.nRedMax);
        e.peGreen = static_cast<uint8_t>(p >> f.nGreenShift) & static_cast<uint8_t>(f.nGreenMax);
        e.peBlue = static_cast<uint8_t>(p >> f.nBlueShift) & static_cast<uint8_t>(f.nBlueMax);
      }
    } else {
      // Bytes are read as blue, green, red, alpha; the flag takes the alpha byte, and the textured
      // back end skips alpha-0 texels.
      const uint8_t* p = lock.Row<uint8_t>(y) + static_cast<size_t>(x) * 4;
      if (lpDTCon && p[3] == 0) continue;
      e = PALENTRY{p[2], p[1], p[0], p[3]};
    }
  }
  return 1;
}
