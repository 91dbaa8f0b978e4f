/*
 * Creates, shares, releases and locks the records of image surfaces under two back ends: textures
 * when g_DDState.bUseD3D is set, and plain offscreen surfaces otherwise. A record owns either a
 * DTDATA or a DDRAWSURFACEDATA, allocated by DDPrepareSurfaceData and freed by ReleaseSurfaceData,
 * which also drops the record from g_SurfaceList. Moving a record hands over what it owns and
 * carries its registration and the context's render-target pointer to the new address, so records
 * can live in growing vectors. DDMakeSurfaceGroup rebuilds table entries from
 * g_DDState.lpSurfaceInfo as work surfaces, as shares of an earlier entry or as loads from file.
 * cSurfaceLock locks a record's pixels and unlocks them when it is destroyed.
 */
#include "platform/draw/surface/dd_surface.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/base/close_request.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/picture_hold.h"

// Holds the addresses of records given a texture by a first, non-recreating CreateSurfaceGpu call.
// TakeFields and ReleaseSurfaceData keep it in step as records move or are freed.
std::list<DDSURFACEDATA*> g_SurfaceList;

// ---- the record -------------------------------------------------------------------

namespace {

// Hands from's back-end blocks and held byte count to to, and copies the plain fields and names.
// The palette-index map travels inside lpDT or lpDDraw. to's own blocks are overwritten without
// being freed, so it must hold nothing: the move constructor starts empty, and move assignment
// releases first. from is left owning nothing, so releasing it later frees nothing.
void TakeFields(DDSURFACEDATA& to, DDSURFACEDATA& from) {
  // Null under the surface back end, where no render target has to follow the record.
  DTCON* lpDTCon = g_DDState.lpDTCon;
  to.lpDT = from.lpDT;
  to.lpDDraw = from.lpDDraw;
  std::memcpy(to.szSurfaceType, from.szSurfaceType, sizeof(to.szSurfaceType));
  to.nWidth = from.nWidth;
  to.nHeight = from.nHeight;
  to.nTextureWidth = from.nTextureWidth;
  to.nTextureHeight = from.nTextureHeight;
  std::memcpy(to.szFileName, from.szFileName, sizeof(to.szFileName));
  to.nDDMemory = from.nDDMemory;
  to.nMirrorWidth = from.nMirrorWidth;
  to.nMirrorHeight = from.nMirrorHeight;
  to.lpParentSD = from.lpParentSD;
  to.bLost = from.bLost;
  to.nHeldBytes = from.nHeldBytes;
  // Clearing these keeps the texture and surface from being freed twice, once through each record.
  from.lpDT = nullptr;
  from.lpDDraw = nullptr;
  from.nHeldBytes = 0;
  // The registration follows the record to its new address.
  std::replace(g_SurfaceList.begin(), g_SurfaceList.end(), &from, &to);
  // The context's current render target is the other stored address of a record. Without this
  // update, a later DDSetRenderTarget that restores the target would use the moved-from record.
  if (lpDTCon && lpDTCon->lpTargetSD == &from) lpDTCon->lpTargetSD = &to;
}

}  // namespace

// Default member values leave this record empty before it takes over other's contents.
DDSURFACEDATA::DDSURFACEDATA(DDSURFACEDATA&& other) noexcept { TakeFields(*this, other); }

DDSURFACEDATA& DDSURFACEDATA::operator=(DDSURFACEDATA&& other) noexcept {
  // A self-move is skipped, because releasing first would destroy the very data that is to be
  // taken.
  if (this != &other) {
    // Whatever this record held would otherwise be lost with a live
    // registration pointing at different contents.
    ReleaseSurfaceData(this);
    TakeFields(*this, other);
  }
  return *this;
}

// Allocates only the block of the active back end, and only when it is missing. A nothrow
// allocation leaves the pointer null on failure, and each caller here checks for that.
void DDSURFACEDATA::DDPrepareSurfaceData() {
  if (g_DDState.bUseD3D) {
    if (!lpDT) lpDT = new (std::nothrow) DTDATA();
  } else {
    if (!lpDDraw) lpDDraw = new (std::nothrow) DDRAWSURFACEDATA();
  }
}

// Checked access. An index out of range is reported with the tag 'V' and answered with the first
// record. When the vector is empty, a static dummy is returned instead; assigning it a fresh
// record releases whatever was written through it before.
DDSURFACEDATA& cSurfaceVector::At(int nIndex) {
  if (nIndex >= 0 && static_cast<size_t>(nIndex) < m_records.size()) [[likely]]
    return m_records[static_cast<size_t>(nIndex)];
  ReportBadIndex('V', nIndex, m_records.size(), ReportedElementSize<DDSURFACEDATA>::value);
  if (!m_records.empty()) return m_records.front();
  static DDSURFACEDATA dummy;
  dummy = DDSURFACEDATA();
  return dummy;
}

// ---- creation -----------------------------------------------------------------------

namespace {

// Used when a system-memory texture or its companion surface cannot be made: the context's advice,
// if it has any, is shown, and the application is asked to close.
void TextureCreationFailed() {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  if (lpDTCon && !lpDTCon->strAdvice.empty()) ErrorBox(lpDTCon->strAdvice);
  RequestClose();
}

// With bRecreate, the record keeps its number, vertex buffer and system surface, and only a
// render-target texture is created again. With bVariant, only the size and memory kind are
// recorded, because the pixels come from a parent.
bool CreateSurfaceGpu(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int bColorKey, int nDDMemory,
                      int nDTMemory, int bVariant, int bRecreate) {
  if (!g_DDState.lpDevice || !g_DDState.lpDTCon) return false;
  // A fresh creation first frees any texture or vertex buffer the record still holds.
  if (!bRecreate && lpSD->lpDT && (lpSD->lpDT->lpTexture || lpSD->lpDT->lpVB))
    ReleaseSurfaceData(lpSD);
  lpSD->DDPrepareSurfaceData();
  if (!lpSD->lpDT) return false;
  DTDATA& dt = *lpSD->lpDT;
  if (!bRecreate) {
    std::strcpy(lpSD->szSurfaceType, "OffScreen");
    // "E" is the same file name that DDIsWorkEntry looks for to mark a surface made without a
    // file.
    std::strcpy(lpSD->szFileName, "E");
    dt.nMemoryType = nDTMemory;
    dt.lpSurface = nullptr;
    dt.lpSystemSurface = nullptr;
    dt.lpSpare = nullptr;
    dt.lpTexture = nullptr;
    dt.bColorKey = bColorKey == 1;
    if (!bVariant) {
      // Each non-variant surface takes the next number from the context. ReleaseSurfaceData uses
      // this number to find the registrations to drop.
      dt.nNumber = g_DDState.lpDTCon->nSurfaceNumber++;
      GPURESULT hr = g_DDState.lpDevice->CreateVertexBuffer(
          4 * sizeof(GPUVERTEX), GPUUSAGE_WRITEONLY, GPUFVF_SCREENQUAD, GPUPOOL_MANAGED, &dt.lpVB);
      if (GpuFailed(hr)) {
        ReportLog("CreateVertexBuffer Err");
        return false;
      }
    }
  }
  // A variant has no texture of its own, so its texture size is simply its picture size.
  if (bVariant) {
    lpSD->nWidth = lpSD->nTextureWidth = nWidth;
    lpSD->nHeight = lpSD->nTextureHeight = nHeight;
    lpSD->nDDMemory = nDDMemory;
    return true;
  }
  // DDAdjustTextureSize may change the requested size. The size actually used is read back from
  // level 0 below.
  int nTexW = nWidth, nTexH = nHeight;
  DDAdjustTextureSize(&nTexW, &nTexH);
  // A size that the device check refuses is only logged, and creation goes on.
  if (!DDCheckTextureSize(nTexW, nTexH))
    ReportLog("上記の理由でテクスチャの描画が失敗する可能性があります。(空)");
  // Video memory without a render target is promoted, so every video-memory texture here is a
  // render target.
  if (dt.nMemoryType == DTMEMORYTYPE_VIDEO_NORT) dt.nMemoryType = DTMEMORYTYPE_VIDEO_RT;
  if (dt.nMemoryType == DTMEMORYTYPE_VIDEO_RT) {
    dt.bRenderTarget = 1;
    GPURESULT hr = g_DDState.lpDevice->CreateTexture(nTexW, nTexH, 1, GPUUSAGE_RENDERTARGET,
                                                     g_DDState.lpDTCon->fmtTexture, GPUPOOL_DEFAULT,
                                                     &dt.lpTexture);
    // Running out of video memory falls through to the system-memory creation below. Any other
    // failure ends creation.
    if (hr == GPUERR_OUTOFVIDEOMEMORY) {
      ReportLog("VRAM不足のためシステムメモリにテクスチャを作成します。(空)");
      dt.nMemoryType = DTMEMORYTYPE_SYSTEM;
    } else if (GpuFailed(hr)) {
      return false;
    }
  }
  if (dt.nMemoryType == DTMEMORYTYPE_SYSTEM && !bRecreate) {
    dt.bRenderTarget = 0;
    GPURESULT hr = g_DDState.lpDevice->CreateTexture(nTexW, nTexH, 1, GPUUSAGE_DYNAMIC,
                                                     g_DDState.lpDTCon->fmtTexture,
                                                     GPUPOOL_SYSTEMMEM, &dt.lpTexture);
    if (GpuFailed(hr)) {
      ReportLog("D3DXCreateTexture Err hr = %x", static_cast<unsigned>(hr));
      TextureCreationFailed();
      return false;
    }
  }
  // Level 0 gives the real width, height and format, which can differ from what was asked for.
  dt.lpSurface = dt.lpTexture ? dt.lpTexture->GetSurfaceLevel(0) : nullptr;
  if (!dt.lpSurface) {
    ReportLog("GetSurfaceLevel Err hr = %x", static_cast<unsigned>(GPUERR_INVALIDCALL));
    return false;
  }
  dt.nLevelWidth = dt.lpSurface->Width();
  dt.nLevelHeight = dt.lpSurface->Height();
  dt.levelFormat = dt.lpSurface->Format();
  // A render target gets a system-memory surface of the same size and format. cSurfaceLock copies
  // the texture's pixels through this surface.
  if (dt.nMemoryType == DTMEMORYTYPE_VIDEO_RT && !bRecreate) {
    GPURESULT hr = g_DDState.lpDevice->CreateOffscreenPlainSurface(
        dt.nLevelWidth, dt.nLevelHeight, dt.levelFormat, GPUPOOL_SYSTEMMEM, &dt.lpSystemSurface);
    if (GpuFailed(hr)) {
      ReportLog("CreateOffscreenPlainSurface Err hr = %x", static_cast<unsigned>(hr));
      TextureCreationFailed();
      return false;
    }
  }
  lpSD->nWidth = nWidth;
  lpSD->nHeight = nHeight;
  lpSD->nTextureWidth = dt.nLevelWidth;
  lpSD->nTextureHeight = dt.nLevelHeight;
  // A new render target is cleared to the transparent colour by making it the target for a moment;
  // then the context's own target, if it has one, is restored.
  if (dt.bRenderTarget && DDSetRenderTarget(0, lpSD)) {
    g_DDState.lpDevice->Clear(0, nullptr, 1, g_DDState.lpDTCon->dwTransmitColor, 1.0f, 0);
    if (g_DDState.lpDTCon->lpTargetSD) DDSetRenderTarget(0, g_DDState.lpDTCon->lpTargetSD);
  }
  // Only a first creation registers the record, so a recreation does not list it twice.
  if (!bRecreate) g_SurfaceList.push_back(lpSD);
  return true;
}

// Makes an offscreen plain surface. When nDDMemory is 1, the surface is made only in system
// memory; otherwise video memory is tried first, with system memory as the fallback.
bool CreateSurfaceDDraw(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int bColorKey,
                        int nDDMemory) {
  if (!g_DDState.lpDD) return false;
  if (lpSD->DDSurface()) ReleaseSurfaceData(lpSD);
  lpSD->DDPrepareSurfaceData();
  if (!lpSD->lpDDraw) return false;
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.nWidth = nWidth;
  desc.nHeight = nHeight;
  desc.dwCaps = DDSCAPS_OFFSCREENPLAIN | (nDDMemory == 1 ? DDSCAPS_SYSTEMMEMORY : 0);
  // Records the kind of memory actually used: 1 when the fallback to system memory was needed.
  int nUsed = nDDMemory;
  cDDrawSurface* pSurface = nullptr;
  if (g_DDState.lpDD->CreateSurface(&desc, &pSurface, nullptr) != DD_OK) {
    if (nDDMemory == 1) {
      ReportLog("CreateSurface System Err");
      return false;
    }
    desc.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    nUsed = 1;
    if (g_DDState.lpDD->CreateSurface(&desc, &pSurface, nullptr) != DD_OK) {
      ReportLog("CreateSurface Video -> System Err");
      return false;
    }
  }
  lpSD->lpDDraw->lpSurface = pSurface;
  if (bColorKey == 1) {
    // The transparent pixel is both ends of the source key's range. A failure to set it is only
    // logged, and the surface is still used.
    DDCOLORKEY key{g_DDState.dwTransmitPixel, g_DDState.dwTransmitPixel};
    if (pSurface->SetColorKey(DDCKEY_SRCBLT, &key) != DD_OK) ReportLog("SetColorKey Err");
  }
  lpSD->nWidth = lpSD->nTextureWidth = nWidth;
  lpSD->nHeight = lpSD->nTextureHeight = nHeight;
  lpSD->nDDMemory = nUsed;
  // A new surface is filled with value 0 over its whole area, so it starts from known contents.
  DDPalFillRect(lpSD, 0, 0, nWidth, nHeight, 0);
  return true;
}

}  // namespace

// A null record or a size of zero or less fails before either back end is touched.
bool DDCreateSurface(DDSURFACEDATA* lpSD, int nWidth, int nHeight, int bColorKey, int nDDMemory,
                     int nDTMemory, int bVariant, int bRecreate) {
  if (!lpSD || nWidth <= 0 || nHeight <= 0) return false;
  if (g_DDState.bUseD3D)
    return CreateSurfaceGpu(lpSD, nWidth, nHeight, bColorKey, nDDMemory, nDTMemory, bVariant,
                            bRecreate);
  return CreateSurfaceDDraw(lpSD, nWidth, nHeight, bColorKey, nDDMemory);
}

// Makes lpSD show lpSource's pixels without reading the file again. lpSD's previous contents are
// released first, so any failure leaves it empty.
bool DDShareSurface(DDSURFACEDATA* lpSD, DDSURFACEDATA* lpSource, int nDDMemory, int nMirrorW,
                    int nMirrorH) {
  if (!lpSD || !lpSource || lpSD == lpSource) return false;
  ReleaseSurfaceData(lpSD);
  // Under the textured back end, the share records a parent and a DTDATA of its own but no
  // texture.
  if (g_DDState.lpDTCon) {
    // A variant of the texture itself: variants are resolved one step.
    DDSURFACEDATA* lpRoot = lpSource->lpParentSD ? lpSource->lpParentSD : lpSource;
    // The root must own a texture; sharing with a record that failed to load fails too.
    if (!lpRoot->lpDT || !lpRoot->lpDT->lpTexture) return false;
    lpSD->lpParentSD = lpRoot;
    lpSD->DDPrepareSurfaceData();
    if (!lpSD->lpDT) return false;
    DTDATA& dt = *lpSD->lpDT;
    dt.nMemoryType = lpRoot->lpDT->nMemoryType;
    dt.bColorKey = lpRoot->lpDT->bColorKey;
    // A variant's size is its picture's, as one made from the file has it.
    lpSD->nTextureWidth = lpRoot->nWidth;
    lpSD->nTextureHeight = lpRoot->nHeight;
    lpSD->nMirrorWidth = nMirrorW;
    lpSD->nMirrorHeight = nMirrorH;
  } else {
    // Under the surface back end, both records refer to one surface, and each gets its own copy of
    // the palette-index map.
    cDDrawSurface* pSurface = lpSource->DDSurface();
    if (!pSurface) return false;
    lpSD->DDPrepareSurfaceData();
    if (!lpSD->lpDDraw) return false;
    // Balances the Release that ReleaseSurfaceData makes for each record, so the surface lives
    // until both records are freed.
    pSurface->AddRef();
    lpSD->lpDDraw->lpSurface = pSurface;
    if (const uint8_t* lpMap = lpSource->lpDDraw->lpPalIndexMap) {
      // Copies nWidth x nHeight bytes of the source's map. A failed allocation leaves the share
      // without a map.
      const size_t nMap = static_cast<size_t>(lpSource->nWidth) * lpSource->nHeight;
      lpSD->lpDDraw->lpPalIndexMap = new (std::nothrow) uint8_t[nMap];
      if (lpSD->lpDDraw->lpPalIndexMap) std::memcpy(lpSD->lpDDraw->lpPalIndexMap, lpMap, nMap);
    }
    lpSD->nTextureWidth = lpSource->nTextureWidth;
    lpSD->nTextureHeight = lpSource->nTextureHeight;
    lpSD->nMirrorWidth = lpSource->nMirrorWidth;
    lpSD->nMirrorHeight = lpSource->nMirrorHeight;
  }
  std::memcpy(lpSD->szSurfaceType, lpSource->szSurfaceType, sizeof(lpSD->szSurfaceType));
  std::memcpy(lpSD->szFileName, lpSource->szFileName, sizeof(lpSD->szFileName));
  lpSD->nWidth = lpSource->nWidth;
  lpSD->nHeight = lpSource->nHeight;
  // The memory kind is the caller's, not the source's.
  lpSD->nDDMemory = nDDMemory;
  return true;
}

namespace {
// A table entry for a surface made without a file: only the creation flags are set, and every
// other field keeps DDSURFACEINFO's defaults.
DDSURFACEINFO MakeEmptyInfo(int bColorKey, int nDDMemory, int nDTMemory, int bVariant) {
  DDSURFACEINFO info;
  info.bColorKey = bColorKey;
  info.nDDMemory = nDDMemory;
  info.nDTMemory = nDTMemory;
  info.bVariant = bVariant;
  return info;
}
}  // namespace

// Appends a record and its info entry together, so their positions stay paired even when creation
// fails.
bool DDCreateSurfaceInVector(cSurfaceVector& vSD, cCheckedVector<DDSURFACEINFO>& vInfo, int nWidth,
                             int nHeight, int bColorKey, int nDDMemory, int nDTMemory,
                             int bVariant) {
  // Growing the vector can move earlier records; their move constructor carries their
  // registrations with them.
  vSD.emplace_back();
  vInfo.push_back(MakeEmptyInfo(bColorKey, nDDMemory, nDTMemory, bVariant));
  return DDCreateSurface(&vSD.back(), nWidth, nHeight, bColorKey, nDDMemory, nDTMemory, bVariant,
                         0);
}

bool DDCreateSurfaceInList(cCheckedList<DDSURFACEDATA>& lSD, cCheckedList<DDSURFACEINFO>& lInfo,
                           int nWidth, int nHeight, int bColorKey, int nDDMemory, int nDTMemory,
                           int bVariant) {
  // List nodes never move, so the address handed to DDCreateSurface stays valid.
  lSD.emplace_back();
  lInfo.push_back(MakeEmptyInfo(bColorKey, nDDMemory, nDTMemory, bVariant));
  return DDCreateSurface(&lSD.back(), nWidth, nHeight, bColorKey, nDDMemory, nDTMemory, bVariant,
                         0);
}

// Walks both lists in step, so the info entry erased is the one at the record's position. Returns
// 0 when lpSD is not in lSD.
int DDReleaseSurfaceInList(cCheckedList<DDSURFACEDATA>& lSD, cCheckedList<DDSURFACEINFO>& lInfo,
                           DDSURFACEDATA* lpSD) {
  auto itInfo = lInfo.begin();
  for (auto it = lSD.begin(); it != lSD.end(); ++it) {
    if (&*it == lpSD) {
      ReleaseSurfaceData(lpSD);
      lSD.erase(it);
      // A shorter info list is tolerated: the record is still erased.
      if (itInfo != lInfo.end()) lInfo.erase(itInfo);
      return 1;
    }
    if (itInfo != lInfo.end()) ++itInfo;
  }
  return 0;
}

// Only codes 4 (DDIMAGE_CREATESURFACE_ERR), 8 (DDIMAGE_LOADIMAGE_ERR) and 9 are traced and fail.
// Every other code passes, including DDIMAGE_MIRROR_ERR.
bool DDCheckResult(int nCode) {
  switch (nCode) {
    case 4:
      TraceLogf("CREATESURFACE_ERR");
      return false;
    case 8:
      TraceLogf("LOADIMAGE_ERR");
      return false;
    case 9:
      TraceLogf("SETCOLORKEY_ERR");
      return false;
    default:
      return true;
  }
}

bool DDIsWorkEntry(const DDSURFACEINFO& info) { return std::strcmp(info.szFileName, "E") == 0; }

// lpnSource, when it is given, holds for position k a position in lpIndices (not a table index),
// or a negative value for none. For example, lpIndices {3, 7} with lpnSource {-1, 0} loads record
// 3 and shares it into record 7.
bool DDMakeSurfaceGroup(DDSURFACEDATA* lpSDTable, const int* lpIndices, int nCount,
                        const int* lpnSource) {
  for (int k = 0; k < nCount; ++k) {
    const int i = lpIndices[k];
    DDSURFACEDATA* lpSD = &lpSDTable[i];
    const DDSURFACEINFO& info = g_DDState.lpSurfaceInfo[i];
    // Each record is emptied first, so an entry whose rebuild fails is left released.
    DDReleaseSurface(lpSD);
    // Work entries are blank surfaces of their stated size; an optional one that cannot be made
    // stays empty.
    if (DDIsWorkEntry(info)) {
      if (!DDCreateSurface(lpSD, info.nWorkWidth, info.nWorkHeight, info.bColorKey, info.nDDMemory,
                           info.nDTMemory, info.bVariant, 0) &&
          !info.bOptional) {
        NoMemoryError();
        return false;
      }
      continue;
    }
    // A surface shared where the first entry of its form has one; an entry
    // whose file could not be read tries again and fails as it did.
    const int nSource = lpnSource != nullptr ? lpnSource[k] : -1;
    // When sharing fails, the entry's own file is read; a source that never loaded makes this
    // entry fail in the same way.
    if (nSource >= 0 && DDShareSurface(lpSD, &lpSDTable[lpIndices[nSource]], info.nDDMemory, 0, 0))
      continue;
    int nResult = DDCreateSurfaceFromFile(lpSD, info.szFileName, info.bColorKey, g_DDState.nBpp,
                                          info.nDDMemory, info.nDTMemory, info.bVariant,
                                          info.bPalMap, info.nMirrorWidth, info.nMirrorHeight, 0);
    if (!DDCheckResult(nResult) && !info.bOptional) {
      ErrorBoxf("%s の読み込みに失敗！", info.szFileName);
      return false;
    }
    // Each entry taken from file reaches DDHoldSurface, even an optional one whose load failed;
    // work surfaces and shares do not.
    DDHoldSurface(lpSD);
  }
  return true;
}

// Fills every field of a table entry and returns it, so that calls can be chained.
DDSURFACEINFO& SetSurfaceInfo(DDSURFACEINFO& info, const char* szFileName, int bColorKey,
                              int nDDMemory, int nDTMemory, int bVariant, int bPalMap,
                              int bOptional, int nMirrorWidth, int nMirrorHeight, int nWorkWidth,
                              int nWorkHeight) {
  // The name is cut to fit szFileName and always terminated; a null name becomes empty.
  std::snprintf(info.szFileName, sizeof(info.szFileName), "%s", szFileName ? szFileName : "");
  info.bColorKey = bColorKey;
  info.nDDMemory = nDDMemory;
  info.nDTMemory = nDTMemory;
  info.bVariant = bVariant;
  info.bPalMap = bPalMap;
  info.bOptional = bOptional;
  info.nMirrorWidth = nMirrorWidth;
  info.nMirrorHeight = nMirrorHeight;
  info.nWorkWidth = nWorkWidth;
  info.nWorkHeight = nWorkHeight;
  return info;
}

// ---- release ----------------------------------------------------------------------

void DDReleaseSurface(DDSURFACEDATA* lpSD) { ReleaseSurfaceData(lpSD); }

// Frees whatever the record holds and leaves lpDT and lpDDraw null, so a second call frees nothing
// more.
void ReleaseSurfaceData(DDSURFACEDATA* lpSD) {
  if (!lpSD) return;
  // The hold is undone before the blocks are freed.
  DDUnholdSurface(lpSD);
  if (DTDATA* dt = lpSD->lpDT) {
    // A variant frees only its own DTDATA: the texture, buffers and palette-index map belong to
    // its root.
    if (!lpSD->lpParentSD) {
      if (dt->lpTexture) dt->lpTexture->Release();
      if (dt->lpVB) dt->lpVB->Release();
      if (dt->lpSystemSurface) cGpuDevice::ReleaseSurface(dt->lpSystemSurface);
      dt->lpTexture = nullptr;
      dt->lpVB = nullptr;
      dt->lpSystemSurface = nullptr;
      dt->lpSurface = nullptr;
      // Registration number 0 is the back buffer, which is never listed.
      if (dt->nNumber != 0 || lpSD != &g_DDState.BackBufferSD) {
        const int nNumber = dt->nNumber;
        // Drops this record and every registration whose data carries the same nonzero number.
        g_SurfaceList.remove_if([&](DDSURFACEDATA* p) {
          return p == lpSD || (nNumber != 0 && p->lpDT && p->lpDT->nNumber == nNumber);
        });
      }
      delete[] dt->lpPalIndexMap;
    }
    delete dt;
    lpSD->lpDT = nullptr;
  }
  // Checked apart from lpDT, so a record holding both blocks loses both.
  if (DDRAWSURFACEDATA* dd = lpSD->lpDDraw) {
    if (dd->lpSurface) dd->lpSurface->Release();
    delete[] dd->lpPalIndexMap;
    delete dd;
    lpSD->lpDDraw = nullptr;
  }
}

// Each index goes through At and its bounds check.
void DDReleaseSurfaceVector(cSurfaceVector& vSD) {
  for (int i = 0; static_cast<size_t>(i) < vSD.size(); ++i) ReleaseSurfaceData(&vSD.At(i));
}

void DDReleaseSurfaceList(cCheckedList<DDSURFACEDATA>& lSD) {
  for (DDSURFACEDATA& sd : lSD) ReleaseSurfaceData(&sd);
}

// ---- pixel access -------------------------------------------------------------------

bool DDLock(DDSURFACEDATA* lpSD, DDSURFACEDESC2* lpDesc, void** lplpBits, int nBpp) {
  // Under the textured back end nothing is locked, yet true is returned and *lplpBits is left
  // untouched; cSurfaceLock calls this only under the surface back end.
  if (g_DDState.lpDTCon) {
    TraceLogf("D3DではDDLockは未対応");
    return true;
  }
  cDDrawSurface* pSurface = lpSD ? lpSD->DDSurface() : nullptr;
  if (!pSurface) return false;
  *lpDesc = DDSURFACEDESC2();
  // lpDesc is zeroed first, so desc.lpSurface stays null when the lock fails; cSurfaceLock relies
  // on that to decide whether to unlock.
  if (pSurface->Lock(nullptr, lpDesc, DDLOCK_WAIT, nullptr) != DD_OK) return false;
  // Depths other than 8, 16, 24 and 32 leave *lplpBits unchanged while the surface stays locked.
  if (nBpp == 8 || nBpp == 16 || nBpp == 24 || nBpp == 32) *lplpBits = lpDesc->lpSurface;
  return true;
}

// Locks the pixels the record draws from. A variant's parent and the back-buffer redirect are
// resolved first, so m_lpSD can differ from the argument. m_lpSD is set only once everything has
// succeeded, so a failed lock leaves it null and Unlock does nothing.
cSurfaceLock::cSurfaceLock(DDSURFACEDATA* lpSD) {
  if (!lpSD) return;
  DDResolveParentSD(&lpSD);
  DDRedirectBackBuffer(&lpSD);
  m_nBpp = g_DDState.nBpp;
  m_nBytesPerPixel = g_DDState.nBytesPerPixel;
  if (g_DDState.lpDTCon) {
    DTDATA* dt = lpSD->lpDT;
    if (!dt || !dt->lpSurface || !g_DDState.lpDevice) return;
    uint8_t* pBits = nullptr;
    int nPitch = 0;
    // The texture of a render target cannot be locked directly. Its contents are first copied into
    // the system surface, which is then locked, and Unlock uploads that surface again.
    if (dt->bRenderTarget && lpSD != &g_DDState.BackBufferSD && dt->lpSystemSurface) {
      if (GpuFailed(g_DDState.lpDevice->GetRenderTargetData(dt->lpSurface, dt->lpSystemSurface))) {
        TraceLogf(
            "FAILED( "
            "lpDevice->GetRenderTargetData(lpSD->lpDT->lpSurface,lpSD->lpDT->lpSystemSurface) )");
        return;
      }
      if (GpuFailed(dt->lpSystemSurface->LockRect(&pBits, &nPitch))) {
        TraceLogf("FAILED( lpSD->lpDT->lpSystemSurface->LockRect(&lock, NULL, 0) )");
        return;
      }
      m_bSystemCopy = true;
    } else if (GpuFailed(dt->lpSurface->LockRect(&pBits, &nPitch))) {
      DebugBoxf("FAILED( lpSD->lpDT->lpSurface->LockRect(&(lock), NULL, 0) )");
      return;
    }
    // Size limits come from the surface actually locked, which for a render target is the system
    // copy.
    const cGpuSurface* pLocked = m_bSystemCopy ? dt->lpSystemSurface : dt->lpSurface;
    // Bytes per pixel come from the texture's format, not the display's, so m_nBpp can differ from
    // g_DDState.nBpp.
    m_nBytesPerPixel = GpuFormatBytes(dt->lpSurface->Format());
    m_nBpp = m_nBytesPerPixel * 8;
    m_lpBits = pBits;
    // The pitch is counted in pixels: for example, 2048 bytes at 4 bytes per pixel gives 512.
    m_nPitch = nPitch / m_nBytesPerPixel;
    // The width is clamped to the picture, the locked surface and the pitch, so that reading a row
    // never runs past it.
    m_nWidth = std::min({lpSD->nWidth, pLocked->Width(), m_nPitch});
    m_nHeight = std::min(lpSD->nHeight, pLocked->Height());
    m_bGpu = true;
  } else {
    DDSURFACEDESC2 desc;
    void* pBits = nullptr;
    if (!DDLock(lpSD, &desc, &pBits, g_DDState.nBpp) || !pBits) {
      // A lock that succeeded but gave no bits (a depth outside 8-32) is undone here.
      if (lpSD->DDSurface() && desc.lpSurface) lpSD->DDSurface()->Unlock(nullptr);
      return;
    }
    m_nBytesPerPixel = lpSD->DDSurface()->BytesPerPixel();
    m_nBpp = m_nBytesPerPixel * 8;
    m_lpBits = static_cast<uint8_t*>(pBits);
    m_nPitch = desc.lPitch / m_nBytesPerPixel;
    m_nWidth = std::min({lpSD->nWidth, desc.nWidth, m_nPitch});
    m_nHeight = std::min(lpSD->nHeight, desc.nHeight);
  }
  m_lpSD = lpSD;
}

cSurfaceLock::~cSurfaceLock() { Unlock(); }

// Clears m_lpSD first, so the destructor's call after an explicit Unlock does nothing.
void cSurfaceLock::Unlock() {
  if (!m_lpSD) return;
  DDSURFACEDATA* lpSD = m_lpSD;
  m_lpSD = nullptr;
  m_lpBits = nullptr;
  if (m_bGpu) {
    DTDATA* dt = lpSD->lpDT;
    if (!dt) return;
    // The back buffer, under the textured back end, is unlocked directly even when it is a render
    // target.
    if (lpSD == &g_DDState.BackBufferSD) {
      if (dt->lpSurface && GpuFailed(dt->lpSurface->UnlockRect()))
        TraceLogf("Back :: D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();");
    } else if (m_bSystemCopy) {
      // The system copy is unlocked and then uploaded into the texture, which is how writes made
      // through the lock reach a render target.
      if (GpuFailed(dt->lpSystemSurface->UnlockRect()))
        TraceLogf("D3D_OK != m_lpSD->lpDT->lpSystemSurface->UnlockRect();");
      if (!g_DDState.lpDevice || GpuFailed(g_DDState.lpDevice->UpdateSurface(
                                     dt->lpSystemSurface, nullptr, dt->lpSurface, nullptr)))
        DebugBoxf(
            "FAILED( lpDevice->UpdateSurface(m_lpSD->lpDT->lpSystemSurface, NULL, "
            "m_lpSD->lpDT->lpSurface, NULL)");
    } else if (dt->lpSurface && GpuFailed(dt->lpSurface->UnlockRect())) {
      TraceLogf("D3D_OK != m_lpSD->lpDT->lpSurface->UnlockRect();");
    }
  } else if (cDDrawSurface* pSurface = lpSD->DDSurface()) {
    pSurface->Unlock(nullptr);
  }
}
