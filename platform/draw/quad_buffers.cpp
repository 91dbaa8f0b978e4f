/*
 * Keeps one vertex buffer and one index buffer for drawing runs of quads, each grown on demand and
 * then reused by every later run that fits. The index buffer holds the identity sequence 0, 1, 2,
 * … (four entries per quad), so quad n uses vertices 4n to 4n+3. The vertex buffer is only created
 * here; callers fill it. ReleaseQuadRunBuffers gives both back and sets their room to zero, so the
 * next request creates them again.
 */
#include "platform/draw/quad_buffers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "app/base/report_log.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_state.h"

namespace {

// The GPU buffers are freed with their own Release, not delete, when a unique_ptr is reset or
// replaced.
struct BufferRelease {
  template <class T>
  void operator()(T* p) const {
    p->Release();
  }
};

std::unique_ptr<cGpuVertexBuffer, BufferRelease> g_pRunVB;
std::unique_ptr<cGpuIndexBuffer, BufferRelease> g_pRunIB;
// Room of each buffer in quads; zero while it does not exist.
int g_nRunVBQuads = 0;
int g_nRunIBQuads = 0;

// The room to make for nQuads: at least double the old room, so that a
// growing run length reallocates only a few times.
int GrownRoom(int nQuads, int nOld) {
  // For example, a first request for 10 quads gets 64, and a later one for 100 gets 128; the
  // result never exceeds kMaxQuadRun.
  return std::min(std::max({nQuads, 2 * nOld, 64}), kMaxQuadRun);
}

}  // namespace

cGpuVertexBuffer* QuadRunVertexBuffer(int nQuads) {
  // A run that fits the current room reuses the buffer untouched, including a null one when both
  // are zero.
  if (nQuads <= g_nRunVBQuads) return g_pRunVB.get();
  const int nRoom = GrownRoom(nQuads, g_nRunVBQuads);
  cGpuVertexBuffer* pVB = nullptr;
  if (nQuads > kMaxQuadRun || !g_DDState.lpDevice ||
      GpuFailed(g_DDState.lpDevice->CreateVertexBuffer(
          static_cast<size_t>(nRoom) * 4 * sizeof(GPUVERTEX), GPUUSAGE_WRITEONLY, GPUFVF_SCREENQUAD,
          GPUPOOL_MANAGED, &pVB)) ||
      !pVB) {
    // On failure the old buffer and its room are kept.
    ReportLog("CreateVertexBuffer Err");
    return nullptr;
  }
  g_pRunVB.reset(pVB);
  g_nRunVBQuads = nRoom;
  return pVB;
}

cGpuIndexBuffer* QuadRunIndexBuffer(int nQuads) {
  if (nQuads <= g_nRunIBQuads) return g_pRunIB.get();
  const int nRoom = GrownRoom(nQuads, g_nRunIBQuads);
  const size_t nBytes = static_cast<size_t>(nRoom) * 4 * sizeof(uint16_t);
  cGpuIndexBuffer* pIB = nullptr;
  void* pData = nullptr;
  if (nQuads > kMaxQuadRun || !g_DDState.lpDevice ||
      GpuFailed(g_DDState.lpDevice->CreateIndexBuffer(nBytes, GPUUSAGE_WRITEONLY, GPUFMT_INDEX16,
                                                      GPUPOOL_MANAGED, &pIB)) ||
      !pIB || GpuFailed(pIB->Lock(0, nBytes, &pData))) {
    if (pIB) pIB->Release();
    ReportLog("CreateIndexBuffer Err");
    return nullptr;
  }
  uint16_t* pIndex = static_cast<uint16_t*>(pData);
  // The indices are written once, when the buffer is made, and never change.
  for (int k = 0; k < 4 * nRoom; ++k) pIndex[k] = static_cast<uint16_t>(k);
  pIB->Unlock();
  g_pRunIB.reset(pIB);
  g_nRunIBQuads = nRoom;
  return pIB;
}

void ReleaseQuadRunBuffers() {
  g_pRunVB.reset();
  g_pRunIB.reset();
  g_nRunVBQuads = g_nRunIBQuads = 0;
}
