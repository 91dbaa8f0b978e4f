/*
 * Simulates a graphics adapter and device in software, driven by the shared GPUADAPTERSETUP knobs
 * so that tests can make caps queries, device creation and video-memory allocation fail. CreateGpu
 * hands out the adapter, and its CreateDevice builds a cGpuDevice whose back buffer is sized from
 * the present parameters or the client area. Textures, plain surfaces and vertex and index buffers
 * then come from the device. Draw calls gather four vertices and pass them to DrawQuad on the
 * current render target, and Present converts the back buffer to 32-bit pixels for a cPresenter.
 * Device loss moves through m_lostState: InjectDeviceLost, then MakeResettable, then Reset.
 */
#include "platform/draw/devices/gpu_device.h"

#include <algorithm>
#include <cstring>

#include "platform/draw/present/presenter.h"

namespace {
// One setup shared by every adapter and device: CreateGpu, GetDeviceCaps and CreateDevice all read
// it at call time, so changes take effect on the next call.
GPUADAPTERSETUP g_adapterSetup;
}  // namespace

GPUADAPTERSETUP& GpuAdapterSetup() { return g_adapterSetup; }
// Restores every knob to its default by assigning a freshly constructed setup.
void ResetGpuAdapterSetup() { g_adapterSetup = GPUADAPTERSETUP(); }

// ---- surfaces, textures, buffers ----------------------------------------------

cGpuSurface::cGpuSurface(int nWidth, int nHeight, GPUFORMAT fmt, GPUPOOL pool, bool bRenderTarget)
    : m_nWidth(nWidth),
      m_nHeight(nHeight),
      m_fmt(fmt),
      m_pool(pool),
      m_bRenderTarget(bRenderTarget) {
  // Each row is rounded up to a multiple of 4 bytes. For example, width 3 at 2 bytes per texel
  // gives 6, and (6+3)&~3 = 8.
  m_nPitch = ((nWidth * GpuFormatBytes(fmt)) + 3) & ~3;
  m_pixels = cPixelStore(static_cast<size_t>(m_nPitch) * nHeight);
}

// Allows one lock at a time and refuses a poisoned surface. The pointer handed out stays valid
// only as long as the surface's pixel store.
GPURESULT cGpuSurface::LockRect(uint8_t** ppBits, int* pnPitch) {
  if (m_bPoisoned || m_bLocked) return GPUERR_INVALIDCALL;
  m_bLocked = true;
  *ppBits = m_pixels.data();
  *pnPitch = m_nPitch;
  return GPU_OK;
}

// Unlocking a surface that is not locked fails, so every LockRect must be paired with exactly one
// UnlockRect.
GPURESULT cGpuSurface::UnlockRect() {
  if (!m_bLocked) return GPUERR_INVALIDCALL;
  m_bLocked = false;
  return GPU_OK;
}

// Converts the texel at (x, y) from the surface format to ARGB. No bounds check is done, so x and
// y must lie inside the surface.
uint32_t cGpuSurface::ReadArgb(int x, int y) const {
  return GpuReadTexel(Row(y) + x * GpuFormatBytes(m_fmt), m_fmt);
}

// The inverse of ReadArgb: encodes an ARGB value into the surface format at (x, y). No bounds
// check is done.
void cGpuSurface::WriteArgb(int x, int y, uint32_t argb) {
  GpuWriteTexel(Row(y) + x * GpuFormatBytes(m_fmt), m_fmt, argb);
}

// Marks the surface unusable: LockRect, SetRenderTarget, Clear, GetRenderTargetData and
// UpdateSurface then refuse it.
void cGpuSurface::Poison() {
  m_bPoisoned = true;
  // Scramble what is left so that a missed re-creation shows.
  for (size_t i = 0; i < m_pixels.size(); ++i) m_pixels[i] = static_cast<uint8_t>(0xA5 ^ i);
}

// The texture owns a single level, which is a render target exactly when GPUUSAGE_RENDERTARGET is
// set in dwUsage.
cGpuTexture::cGpuTexture(cGpuDevice* pDevice, int w, int h, uint32_t dwUsage, GPUFORMAT fmt,
                         GPUPOOL pool)
    : m_pDevice(pDevice),
      m_dwUsage(dwUsage),
      m_level(w, h, fmt, pool, (dwUsage & GPUUSAGE_RENDERTARGET) != 0) {}

// Reports the release first, so the device can unbind the texture and refund its video memory
// before the object is deleted. m_pDevice is null once the device itself is gone.
void cGpuTexture::Release() {
  if (m_pDevice) m_pDevice->OnTextureReleased(this);
  delete this;
}

// Locking is only a bounds check against the buffer's byte size; nothing records that the buffer
// is locked.
GPURESULT cGpuVertexBuffer::Lock(size_t nOffset, size_t nSize, void** ppData) {
  if (nOffset + nSize > m_bytes.size()) return GPUERR_INVALIDCALL;
  *ppData = m_bytes.data() + nOffset;
  return GPU_OK;
}

GPURESULT cGpuIndexBuffer::Lock(size_t nOffset, size_t nSize, void** ppData) {
  // Indices are 16-bit, so the byte size is the index count times 2.
  if (nOffset + nSize > m_indices.size() * 2) return GPUERR_INVALIDCALL;
  *ppData = reinterpret_cast<uint8_t*>(m_indices.data()) + nOffset;
  return GPU_OK;
}

// ---- adapter --------------------------------------------------------------------

cGpu* CreateGpu() { return g_adapterSetup.bAvailable ? new cGpu : nullptr; }

// The adapter and device-type arguments are ignored, and every caller gets the same configured
// caps unless bCapsFail is set.
GPURESULT cGpu::GetDeviceCaps(int, int, GPUCAPS* pCaps) const {
  if (g_adapterSetup.bCapsFail) return GPUERR_INVALIDCALL;
  *pCaps = g_adapterSetup.caps;
  return GPU_OK;
}

GPURESULT cGpu::CreateDevice(int, int, void*, uint32_t dwFlags, GPUPRESENTPARAMS* pp,
                             cGpuDevice** ppDevice) {
  *ppDevice = nullptr;
  // Any requested creation flag that appears in dwRefusedCreateFlags makes creation fail, which is
  // how tests reach the not-available path.
  if (dwFlags & g_adapterSetup.dwRefusedCreateFlags) return GPUERR_NOTAVAILABLE;
  // A back-buffer format with no byte size (0) is rejected here, before any device exists.
  if (GpuFormatBytes(pp->BackBufferFormat) == 0) return GPUERR_INVALIDCALL;
  *ppDevice = new cGpuDevice(
      *pp, g_adapterSetup.nClientWidth, g_adapterSetup.nClientHeight,
      g_adapterSetup.nVideoMemoryBytes,
      std::max(g_adapterSetup.caps.MaxTextureWidth, g_adapterSetup.caps.MaxTextureHeight));
  return GPU_OK;
}

// ---- device -----------------------------------------------------------------------

cGpuDevice::cGpuDevice(const GPUPRESENTPARAMS& pp, int nClientWidth, int nClientHeight,
                       size_t nVideoMemory, int nMaxSide)
    : m_pp(pp),
      m_nClientWidth(nClientWidth),
      m_nClientHeight(nClientHeight),
      m_nVideoMemory(nVideoMemory),
      m_nMaxSide(nMaxSide) {
  // The back buffer must exist before ResetStates runs, because the render target starts out as
  // the back buffer.
  CreateBackBuffer();
  ResetStates();
}

// The destructor detaches the default-pool textures the device still tracks, so a later Release on
// them skips OnTextureReleased.
cGpuDevice::~cGpuDevice() {
  // Textures still alive no longer have a device to report to.
  for (cGpuTexture* p : m_defaultTextures) p->m_pDevice = nullptr;
}

void cGpuDevice::CreateBackBuffer() {
  // A zero width or height in the present parameters means the client area's size is used instead.
  int w = m_pp.BackBufferWidth ? m_pp.BackBufferWidth : m_nClientWidth;
  int h = m_pp.BackBufferHeight ? m_pp.BackBufferHeight : m_nClientHeight;
  // The back buffer is a default-pool render target; m_pRenderTarget points into it until
  // SetRenderTarget or a texture release changes it.
  m_backBuffer = std::make_unique<cGpuSurface>(w, h, m_pp.BackBufferFormat, GPUPOOL_DEFAULT, true);
  m_pRenderTarget = m_backBuffer.get();
}

// Restores the defaults also used after Reset: blending that replaces the destination (ONE, ZERO),
// an all-ones texture factor, colour that modulates the texture with the current value, and alpha
// taken from the texture.
void cGpuDevice::ResetStates() {
  std::fill(std::begin(m_renderStates), std::end(m_renderStates), 0u);
  m_renderStates[GPURS_SRCBLEND] = GPUBLEND_ONE;
  m_renderStates[GPURS_DESTBLEND] = GPUBLEND_ZERO;
  m_renderStates[GPURS_TEXTUREFACTOR] = 0xFFFFFFFF;
  for (auto& stage : m_stageStates) {
    stage[GPUTSS_COLOROP] = GPUTOP_MODULATE;
    stage[GPUTSS_COLORARG1] = GPUTA_TEXTURE;
    stage[GPUTSS_COLORARG2] = GPUTA_CURRENT;
    stage[GPUTSS_ALPHAOP] = GPUTOP_SELECTARG1;
    stage[GPUTSS_ALPHAARG1] = GPUTA_TEXTURE;
    stage[GPUTSS_ALPHAARG2] = GPUTA_CURRENT;
  }
  // Clears every binding and the scene flag, so nothing bound before a Reset survives it.
  m_bShadingValid = false;
  m_pTexture = nullptr;
  m_pStream = nullptr;
  m_pIndices = nullptr;
  m_bInScene = false;
}

// Unbinds the texture from stage 0, and if its level was the render target, drawing returns to the
// back buffer.
void cGpuDevice::OnTextureReleased(cGpuTexture* pTexture) {
  if (m_pTexture == pTexture) m_pTexture = nullptr;
  if (m_pRenderTarget == &pTexture->m_level) m_pRenderTarget = m_backBuffer.get();
  // Only default-pool textures are in m_defaultTextures, so only they refund video memory. The
  // refund equals the pitch times height charged by CreateTexture.
  if (m_defaultTextures.erase(pTexture)) {
    const cGpuSurface& s = pTexture->m_level;
    m_nVideoMemoryUsed -= static_cast<size_t>(s.Pitch()) * s.Height();
  }
}

// The area is multiplied in long long so that large sides cannot overflow int. For example,
// 4096×4096 gives 16,777,216 pixels, which is then compared with kMaxSurfacePixels.
bool cGpuDevice::SizeAccepted(int w, int h) const {
  return w > 0 && h > 0 && w <= m_nMaxSide && h <= m_nMaxSide &&
         static_cast<long long>(w) * h <= kMaxSurfacePixels;
}

GPURESULT cGpuDevice::CreateTexture(int w, int h, int nLevels, uint32_t dwUsage, GPUFORMAT fmt,
                                    GPUPOOL pool, cGpuTexture** ppTexture) {
  *ppTexture = nullptr;
  // Accepts a single mip level in a 2- or 4-byte format only.
  if (!SizeAccepted(w, h) || nLevels != 1 || (GpuFormatBytes(fmt) != 4 && GpuFormatBytes(fmt) != 2))
    return GPUERR_INVALIDCALL;
  if ((dwUsage & GPUUSAGE_RENDERTARGET) && pool != GPUPOOL_DEFAULT) return GPUERR_INVALIDCALL;
  // Uses the same rounded pitch as cGpuSurface. For example, 100×50 at 2 bytes gives a 200-byte
  // pitch and 10,000 bytes in total.
  size_t nBytes = static_cast<size_t>(((w * GpuFormatBytes(fmt)) + 3) & ~3) * h;
  if (pool == GPUPOOL_DEFAULT) {
    // Default-pool textures are charged against the configured video-memory budget, and allocation
    // fails once the budget would be exceeded. Other pools are not counted.
    if (m_nVideoMemoryUsed + nBytes > m_nVideoMemory) return GPUERR_OUTOFVIDEOMEMORY;
    m_nVideoMemoryUsed += nBytes;
  }
  auto* p = new cGpuTexture(this, w, h, dwUsage, fmt, pool);
  if (pool == GPUPOOL_DEFAULT) m_defaultTextures.insert(p);
  *ppTexture = p;
  return GPU_OK;
}

GPURESULT cGpuDevice::CreateOffscreenPlainSurface(int w, int h, GPUFORMAT fmt, GPUPOOL pool,
                                                  cGpuSurface** ppSurface) {
  *ppSurface = nullptr;
  // Plain surfaces are neither counted against video memory nor tracked, and the caller owns the
  // returned object.
  if (!SizeAccepted(w, h) || GpuFormatBytes(fmt) == 0) return GPUERR_INVALIDCALL;
  *ppSurface = new cGpuSurface(w, h, fmt, pool, false);
  return GPU_OK;
}

GPURESULT cGpuDevice::CreateVertexBuffer(size_t nBytes, uint32_t, uint32_t, GPUPOOL,
                                         cGpuVertexBuffer** ppVB) {
  *ppVB = nBytes ? new cGpuVertexBuffer(nBytes) : nullptr;
  return *ppVB ? GPU_OK : GPUERR_INVALIDCALL;
}

GPURESULT cGpuDevice::CreateIndexBuffer(size_t nBytes, uint32_t, GPUFORMAT, GPUPOOL,
                                        cGpuIndexBuffer** ppIB) {
  *ppIB = nBytes ? new cGpuIndexBuffer(nBytes) : nullptr;
  return *ppIB ? GPU_OK : GPUERR_INVALIDCALL;
}

// Always returns the device-owned back buffer, whatever the index arguments. Reset replaces that
// object, so the pointer must be fetched again after a Reset.
GPURESULT cGpuDevice::GetBackBuffer(int, int, int, cGpuSurface** ppSurface) {
  *ppSurface = m_backBuffer.get();
  return GPU_OK;
}

GPURESULT cGpuDevice::SetRenderTarget(int nIndex, cGpuSurface* pSurface) {
  // Only index 0 and a live render-target surface are accepted.
  if (nIndex != 0 || !pSurface || !pSurface->IsRenderTarget() || pSurface->IsPoisoned())
    return GPUERR_INVALIDCALL;
  m_pRenderTarget = pSurface;
  return GPU_OK;
}

GPURESULT cGpuDevice::GetRenderTargetData(cGpuSurface* pRT, cGpuSurface* pSys) {
  if (!pRT || !pSys || pRT->IsPoisoned() || pSys->Pool() != GPUPOOL_SYSTEMMEM ||
      pRT->Width() != pSys->Width() || pRT->Height() != pSys->Height() ||
      pRT->Format() != pSys->Format())
    return GPUERR_INVALIDCALL;
  // Copies pitch bytes per row. Equal width and format guarantee that both surfaces have the same
  // pitch.
  for (int y = 0; y < pRT->Height(); ++y) std::memcpy(pSys->Row(y), pRT->Row(y), pSys->Pitch());
  return GPU_OK;
}

GPURESULT cGpuDevice::UpdateSurface(cGpuSurface* pSrc, const GPURECT*, cGpuSurface* pDst,
                                    const void*) {
  // The mirror of GetRenderTargetData: the source must be in system memory and the destination
  // must not be poisoned. The rectangle and point arguments are ignored, so the whole surface is
  // always copied.
  if (!pSrc || !pDst || pDst->IsPoisoned() || pSrc->Pool() != GPUPOOL_SYSTEMMEM ||
      pSrc->Width() != pDst->Width() || pSrc->Height() != pDst->Height() ||
      pSrc->Format() != pDst->Format())
    return GPUERR_INVALIDCALL;
  for (int y = 0; y < pSrc->Height(); ++y) std::memcpy(pDst->Row(y), pSrc->Row(y), pDst->Pitch());
  return GPU_OK;
}

// Scenes cannot nest. Present does not check the flag, but Reset clears it.
GPURESULT cGpuDevice::BeginScene() {
  if (m_bInScene) return GPUERR_INVALIDCALL;
  m_bInScene = true;
  return GPU_OK;
}

GPURESULT cGpuDevice::EndScene() {
  if (!m_bInScene) return GPUERR_INVALIDCALL;
  m_bInScene = false;
  return GPU_OK;
}

// Only the colour is used; the flags, depth and stencil arguments are ignored.
GPURESULT cGpuDevice::Clear(int nCount, const GPURECT* pRects, uint32_t, uint32_t dwColor, float,
                            uint32_t) {
  cGpuSurface* rt = m_pRenderTarget;
  if (!rt || rt->IsPoisoned()) return GPUERR_INVALIDCALL;
  GPURECT whole{0, 0, rt->Width(), rt->Height()};
  // A count of 0 means the whole render target is cleared.
  if (nCount == 0) {
    pRects = &whole;
    nCount = 1;
  }
  const int nBytes = GpuFormatBytes(rt->Format());
  uint8_t texel[4];
  // The colour is converted once to the target's texel format and then copied across each row.
  GpuWriteTexel(texel, rt->Format(), dwColor);
  for (int i = 0; i < nCount; ++i) {
    // Each rectangle is clipped to the target, and rectangles left empty are skipped.
    int x1 = std::max(pRects[i].x1, 0), y1 = std::max(pRects[i].y1, 0);
    int x2 = std::min(pRects[i].x2, rt->Width()), y2 = std::min(pRects[i].y2, rt->Height());
    if (x1 >= x2 || y1 >= y2) continue;
    for (int y = y1; y < y2; ++y) {
      uint8_t* p = rt->Row(y) + x1 * nBytes;
      if (nBytes == 4) {
        uint32_t v;
        std::memcpy(&v, texel, 4);
        std::fill_n(reinterpret_cast<uint32_t*>(p), x2 - x1, v);
      } else {
        uint16_t v;
        std::memcpy(&v, texel, 2);
        std::fill_n(reinterpret_cast<uint16_t*>(p), x2 - x1, v);
      }
    }
  }
  return GPU_OK;
}

GPURESULT cGpuDevice::SetRenderState(GPURENDERSTATE state, uint32_t dwValue) {
  if (state < 0 || state >= GPURS_COUNT) return GPUERR_INVALIDCALL;
  // Only a real change to the texture factor marks shading invalid.
  if (state == GPURS_TEXTUREFACTOR && m_renderStates[state] != dwValue) m_bShadingValid = false;
  m_renderStates[state] = dwValue;
  return GPU_OK;
}

GPURESULT cGpuDevice::SetTextureStageState(int nStage, GPUSTAGESTATE state, uint32_t dwValue) {
  if (nStage < 0 || nStage > 1 || state < 0 || state >= GPUTSS_COUNT) return GPUERR_INVALIDCALL;
  // Only a real change on stage 0 marks shading invalid. Stage 1 values are stored but do not
  // trigger this.
  if (nStage == 0 && m_stageStates[0][state] != dwValue) m_bShadingValid = false;
  m_stageStates[nStage][state] = dwValue;
  return GPU_OK;
}

GPURESULT cGpuDevice::SetSamplerState(int nSampler, GPUSAMPSTATE state, uint32_t dwValue) {
  if (nSampler < 0 || nSampler > 1 || state < 0 || state >= GPUSAMP_COUNT)
    return GPUERR_INVALIDCALL;
  m_samplerStates[nSampler][state] = dwValue;
  return GPU_OK;
}

GPURESULT cGpuDevice::SetTexture(int nStage, cGpuTexture* pTexture) {
  // Only stage 0 is kept; a texture for any other stage is dropped while the call still reports
  // success.
  if (nStage == 0) m_pTexture = pTexture;
  return GPU_OK;
}

GPURESULT cGpuDevice::SetStreamSource(int, cGpuVertexBuffer* pVB, int nOffset, int nStride) {
  m_pStream = pVB;
  m_nStreamOffset = nOffset;
  m_nStride = nStride;
  return GPU_OK;
}

GPURESULT cGpuDevice::SetIndices(cGpuIndexBuffer* pIB) {
  m_pIndices = pIB;
  return GPU_OK;
}

GPURESULT cGpuDevice::SetFVF(uint32_t) { return GPU_OK; }

GPURESULT cGpuDevice::DrawPrimitive(int, int nStartVertex, int nPrimitiveCount) {
  // Only a quad drawn as two primitives from GPUVERTEX-sized vertices is supported. The primitive
  // type argument is ignored.
  if (!m_pStream || nPrimitiveCount != 2 || m_nStride != sizeof(GPUVERTEX))
    return GPUERR_INVALIDCALL;
  size_t off = m_nStreamOffset + static_cast<size_t>(nStartVertex) * m_nStride;
  // Four consecutive vertices must fit in the buffer. For example, with start vertex 2 the read
  // begins at offset + 2×stride and needs offset + 6×stride bytes.
  if (off + 4 * sizeof(GPUVERTEX) > m_pStream->Size()) return GPUERR_INVALIDCALL;
  GPUVERTEX v[4];
  std::memcpy(v, m_pStream->Data() + off, sizeof(v));
  DrawQuad(v);
  return GPU_OK;
}

GPURESULT cGpuDevice::DrawIndexedPrimitive(int, int nBaseVertex, int, int, int nStartIndex,
                                           int nPrimitiveCount) {
  if (!m_pStream || !m_pIndices || nPrimitiveCount != 2 || m_nStride != sizeof(GPUVERTEX))
    return GPUERR_INVALIDCALL;
  // Four 16-bit indices are read from nStartIndex onward.
  if (static_cast<size_t>(nStartIndex) + 4 > m_pIndices->Count()) return GPUERR_INVALIDCALL;
  GPUVERTEX v[4];
  for (int i = 0; i < 4; ++i) {
    size_t off =
        m_nStreamOffset +
        (static_cast<size_t>(m_pIndices->Data()[nStartIndex + i]) + nBaseVertex) * m_nStride;
    // Each index plus nBaseVertex is bounds-checked on its own, so any vertex order within the
    // buffer is allowed.
    if (off + sizeof(GPUVERTEX) > m_pStream->Size()) return GPUERR_INVALIDCALL;
    std::memcpy(&v[i], m_pStream->Data() + off, sizeof(GPUVERTEX));
  }
  DrawQuad(v);
  return GPU_OK;
}

// ---- present and loss --------------------------------------------------------------

GPURESULT cGpuDevice::Present(const void*, const void*, void*, const void*) {
  // Both the lost state and the resettable state refuse to present.
  if (m_lostState) return GPUERR_DEVICELOST;
  // Uses the presenter set on the device, otherwise falls back to GetPresenter().
  cPresenter* pPresenter = m_pPresenter ? m_pPresenter : GetPresenter();
  const cGpuSurface& bb = *m_backBuffer;
  PRESENTFRAME frame;
  frame.nWidth = bb.Width();
  frame.nHeight = bb.Height();
  // A 4-byte back buffer is handed over in place, with its pitch converted from bytes to pixels.
  if (GpuFormatBytes(bb.Format()) == 4) {
    frame.pPixels = reinterpret_cast<const uint32_t*>(bb.Bits());
    frame.nPitch = bb.Pitch() / 4;
  } else {
    // A 16-bit back buffer is expanded into m_frame, which stays valid until the next Present. Any
    // format other than R5G6B5 is read as 1555 with alpha forced opaque.
    m_frame.resize(static_cast<size_t>(bb.Width()) * bb.Height());
    for (int y = 0; y < bb.Height(); ++y) {
      const uint16_t* s = reinterpret_cast<const uint16_t*>(bb.Row(y));
      uint32_t* d = m_frame.data() + static_cast<size_t>(y) * bb.Width();
      if (bb.Format() == GPUFMT_R5G6B5)
        for (int x = 0; x < bb.Width(); ++x) d[x] = Rgb565ToArgb(s[x]);
      else
        for (int x = 0; x < bb.Width(); ++x) d[x] = Argb1555ToArgb(s[x]) | 0xFF000000u;
    }
    frame.pPixels = m_frame.data();
    frame.nPitch = bb.Width();
  }
  // Waits for the display unless the presentation interval is immediate.
  pPresenter->Present(frame, m_pp.PresentationInterval != GPUPRESENT_INTERVAL_IMMEDIATE);
  return GPU_OK;
}

GPURESULT cGpuDevice::TestCooperativeLevel() const {
  // 0 means usable, 1 means lost and not yet resettable, and any other value means Reset may now
  // be called.
  switch (m_lostState) {
    case 0:
      return GPU_OK;
    case 1:
      return GPUERR_DEVICELOST;
    default:
      return GPUERR_DEVICENOTRESET;
  }
}

GPURESULT cGpuDevice::Reset(const GPUPRESENTPARAMS& pp) {
  // Reset is refused until MakeResettable has moved the state on from 1; it also runs from state
  // 0.
  if (m_lostState == 1) return GPUERR_DEVICELOST;
  if (GpuFormatBytes(pp.BackBufferFormat) == 0) return GPUERR_INVALIDCALL;
  // Whatever still lives in the default pool has lost its memory.
  for (cGpuTexture* p : m_defaultTextures) p->m_level.Poison();
  m_pp = pp;
  // The old back buffer is poisoned and then replaced, and the states and bindings are restored.
  m_backBuffer->Poison();
  CreateBackBuffer();
  ResetStates();
  m_lostState = 0;
  return GPU_OK;
}

void cGpuDevice::InjectDeviceLost() {
  // Only a working device becomes lost; a device already lost or resettable keeps its state.
  if (m_lostState == 0) m_lostState = 1;
}

void cGpuDevice::MakeResettable() {
  // Has an effect only on a lost device, moving it to the state that TestCooperativeLevel reports
  // as not reset.
  if (m_lostState) m_lostState = 2;
}
