/*
 * Shared helpers for the pixel-level effects: redirecting both surfaces under the textured back
 * end, choosing a quad over locked pixels, channel layouts and clipped offset ranges, and
 * cEffectLock, which locks destination then source and works out depth, transparency key and
 * 16-bit conversion. All results read g_DDState and so follow the back end that is running.
 */
#include "platform/draw/dd_effect.h"

#include <algorithm>

#include "platform/draw/dd_internal.h"
#include "platform/draw/dd_state.h"

int DDIsFullScreenBackBuffer(const DDSURFACEDATA* lpSD) {
  return lpSD == &g_DDState.BackBufferSD && g_DDState.bWindowMode == 0 ? 1 : 0;
}

void DDPrepareEffect(DDSURFACEDATA** lplpDstSD, DDSURFACEDATA** lplpSrcSD) {
  if (!g_DDState.lpDTCon) return;
  // Parents first, so redirection tests the resolved surface.
  DDResolveParentSD(lplpDstSD);
  DDResolveParentSD(lplpSrcSD);
  DDRedirectBackBuffer(lplpDstSD);
  DDRedirectBackBuffer(lplpSrcSD);
}

bool DDEffectUsesQuad(const DDSURFACEDATA* lpDstSD, const DDSURFACEDATA* lpSrcSD) {
  return g_DDState.lpDTCon && lpDstSD && lpSrcSD && lpDstSD->lpDT && lpSrcSD->lpDT &&
         lpDstSD->lpDT->bRenderTarget && lpSrcSD->lpDT->nMemoryType != DTMEMORYTYPE_SYSTEM;
}

RGB565SHIFTS DDBackBufferShifts() {
  return RGB565SHIFTS{g_DDState.BackBufferFormat.nRedShift, g_DDState.BackBufferFormat.nGreenShift,
                      g_DDState.BackBufferFormat.nBlueShift};
}

void DDEffectChannels(const CHANNELFORMAT& f, EFFECTCHANNEL out[3], int nLargest) {
  out[0] = EFFECTCHANNEL{f.nRedShift, static_cast<uint32_t>(std::clamp(f.nRedMax, 1, nLargest))};
  out[1] =
      EFFECTCHANNEL{f.nGreenShift, static_cast<uint32_t>(std::clamp(f.nGreenMax, 1, nLargest))};
  out[2] = EFFECTCHANNEL{f.nBlueShift, static_cast<uint32_t>(std::clamp(f.nBlueMax, 1, nLargest))};
}

EFFECTRANGE DDEffectRange(int n, long long a, int nA, long long b, int nB) {
  // Positions are the callers' and may be anything: 64 bits hold every sum.
  const long long nFirst = std::max({0LL, -a, -b});
  const long long nEnd = std::min({static_cast<long long>(n), nA - a, nB - b});
  // Example: n 10, a -3, nA 5, b 2, nB 8 gives [3, 6), that is destinations 0..2 and sources 5..7;
  // an empty span becomes {0, 0}.
  if (nFirst >= nEnd) return EFFECTRANGE();
  return EFFECTRANGE{static_cast<int>(nFirst), static_cast<int>(nEnd)};
}

cEffectLock::cEffectLock(DDSURFACEDATA* lpDstSD, DDSURFACEDATA* lpSrcSD)
    : m_dst(lpDstSD), m_src(m_dst.IsLocked() ? lpSrcSD : nullptr) {
  m_bGpu = g_DDState.lpDTCon != nullptr;
  // Both surfaces of a device have its depth; anything else is not drawn.
  if (!IsLocked() || m_dst.m_nBytesPerPixel != m_src.m_nBytesPerPixel) return;
  // Left at 0 otherwise, which makes Draws() false.
  m_nBpp = m_dst.m_nBpp;
  if (m_bGpu && m_nBpp == 16) {
    m_bTo565 = DDIsFullScreenBackBuffer(m_dst.m_lpSD) != 0;
    // Example: alpha maximum 1 at shift 15 gives 0x8000.
    if (!m_bTo565)
      m_wAlphaBit = static_cast<uint16_t>((g_DDState.PixelFormat.nAlphaMax & 1)
                                          << g_DDState.PixelFormat.nAlphaShift);
  }
}

PIXELKEY cEffectLock::Key(bool bColorKey) const {
  if (!bColorKey) return PIXELKEY();
  if (!m_bGpu) return PIXELKEY{PIXELKEY::kValue, g_DDState.dwTransmitPixel};
  return PIXELKEY{m_nBpp == 16 ? PIXELKEY::kBits16 : PIXELKEY::kAlpha0, 0};
}
