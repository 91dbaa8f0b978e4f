// Pictures into textures of the textured back end: the texture made (or kept,
// on a re-creation), filled with the picture keyed by the transparent colour,
// and mirrored by cells into a copy of its own.

#include <algorithm>

#include "app/base/close_request.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/bmp_file.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/surface/image_internal.h"
#include "platform/draw/surface/image_rows.h"

namespace {

// Size of a surface's four-vertex quad buffer.
constexpr size_t kQuadBytes = 4 * sizeof(GPUVERTEX);

// The file's picture into level 0 of a texture, at its top left, as its
// rows are read; pixels of the key colour become transparent black, the
// rest of the texture stays transparent black (cPicturePixels). False when
// the rows cannot be read.
bool FillTexture(cGpuTexture* lpTexture, cBmpFile& file, uint32_t dwKeyRgb) {
  cGpuSurface* lpLevel = lpTexture->GetSurfaceLevel(0);
  uint8_t* lpBits = nullptr;
  int nPitch = 0;
  if (!lpLevel || GpuFailed(lpLevel->LockRect(&lpBits, &nPitch))) return true;
  const cBmpRowReader& rows = file.Rows();
  cPicturePixels texels =
      cPicturePixels::ForTexture(rows, GpuFormatBytes(lpLevel->Format()), dwKeyRgb);
  const int nWidth = std::min(rows.Width(), lpLevel->Width());
  const int nHeight = std::min(rows.Height(), lpLevel->Height());
  const bool bRead = file.ReadRows([&](int y, const uint8_t* lpFileRow) {
    if (y < nHeight)
      texels.Row(lpFileRow, nWidth, lpBits + static_cast<size_t>(y) * static_cast<size_t>(nPitch));
  });
  lpLevel->UnlockRect();
  return bRead;
}

// The record as a picture's (skipped on a re-creation): its type, file and
// memory type, no interfaces yet, and (unless it is a variant, which borrows
// its parent's) a number and a quad buffer. GPU_OK or the buffer's failure.
GPURESULT PrepareRecord(DDSURFACEDATA* lpSD, const char* szFile, int bColorKey, int nDTMemory,
                        int bVariant) {
  DTDATA* lpDT = lpSD->lpDT;
  CopyImageName(lpSD->szSurfaceType, "OffScreenFromFile");
  CopyImageName(lpSD->szFileName, szFile);
  lpDT->nMemoryType = nDTMemory;
  lpDT->lpSurface = nullptr;
  lpDT->lpSystemSurface = nullptr;
  lpDT->lpSpare = nullptr;
  lpDT->lpTexture = nullptr;
  lpDT->bColorKey = bColorKey == 1;
  if (bVariant) return GPU_OK;
  lpDT->nNumber = g_DDState.lpDTCon->nSurfaceNumber++;
  const GPURESULT hr = g_DDState.lpDevice->CreateVertexBuffer(
      kQuadBytes, GPUUSAGE_WRITEONLY, GPUFVF_SCREENQUAD, GPUPOOL_MANAGED, &lpDT->lpVB);
  if (GpuFailed(hr)) ReportLog("CreateVertexBuffer Err %x", static_cast<unsigned>(hr));
  return hr;
}

// The record's texture, in the memory its type names: video memory (managed)
// first, falling back once to system memory when video memory is out; a
// re-creation keeps a system-memory texture as it is. *lpbCreated tells
// whether a texture was made now (and so must be filled). GPU_OK or the
// failure code.
GPURESULT MakeTexture(DTDATA* lpDT, const char* szFile, int nTexWidth, int nTexHeight,
                      int bRecreate, bool* lpbCreated) {
  int nMemory = lpDT->nMemoryType;
  if (nMemory == DTMEMORYTYPE_VIDEO_NORT) {
    TraceLogf(
        "DDCreateSurfaceFromFile Err DTMEMORYTYPE_VIDEO_NORTの指定は未対応です。"
        "DTMEMORYTYPE_VIDEO_RTでテクスチャを作成します。");
    nMemory = DTMEMORYTYPE_VIDEO_RT;
  }
  if (nMemory == DTMEMORYTYPE_VIDEO_RT) {
    lpDT->bRenderTarget = 0;
    cGpuTexture* lpTexture = nullptr;
    const GPURESULT hr = g_DDState.lpDevice->CreateTexture(
        nTexWidth, nTexHeight, 1, 0, g_DDState.lpDTCon->fmtTexture, GPUPOOL_MANAGED, &lpTexture);
    if (hr == GPUERR_OUTOFVIDEOMEMORY) {
      ReportLog("VRAM不足のためシステムメモリにテクスチャを作成します。(%s)", szFile);
      nMemory = DTMEMORYTYPE_SYSTEM;
    } else if (GpuFailed(hr)) {
      ReportLog("テクスチャの作成に失敗。(%s)", szFile);
      return hr;
    } else {
      lpDT->lpTexture = lpTexture;
      *lpbCreated = true;
    }
  }
  lpDT->nMemoryType = nMemory;
  if (nMemory == DTMEMORYTYPE_SYSTEM && !bRecreate) {
    lpDT->bRenderTarget = 0;
    cGpuTexture* lpTexture = nullptr;
    const GPURESULT hr = g_DDState.lpDevice->CreateTexture(
        nTexWidth, nTexHeight, 1, GPUUSAGE_DYNAMIC, g_DDState.lpDTCon->fmtTexture,
        GPUPOOL_SYSTEMMEM, &lpTexture);
    if (GpuFailed(hr)) {
      ReportLogEnd("D3DXCreateTextureFromFileEx Err %x %s", static_cast<unsigned>(hr), szFile);
      if (!g_DDState.lpDTCon->strAdvice.empty()) ErrorBox(g_DDState.lpDTCon->strAdvice);
      RequestClose();
      return hr;
    }
    lpDT->lpTexture = lpTexture;
    *lpbCreated = true;
  }
  return GPU_OK;
}

// Mirror cells: the plain picture loaded into a scratch record and drawn
// cell by cell, flipped, into the record's texture. DDIMAGE_OK or
// DDIMAGE_MIRROR_ERR.
int MirrorCells(DDSURFACEDATA* lpSD, const char* szFile, int bColorKey, int nBpp, int nDDMemory,
                int nDTMemory, int nMirrorW, int nMirrorH) {
  DDSURFACEDATA temp;
  const int nTempResult =
      DDCreateSurfaceFromFile(&temp, szFile, bColorKey, nBpp, nDDMemory, nDTMemory, 0, 0, 0, 0, 0);
  int nResult = DDIMAGE_OK;
  if (nTempResult != DDIMAGE_OK || !CreateMirror(lpSD, &temp, nMirrorW, nMirrorH)) {
    ReportLog("CreateMirror Err");
    nResult = DDIMAGE_MIRROR_ERR;
  }
  DDReleaseSurface(&temp);
  return nResult;
}

// A picture of its own (not a variant): its texture made and filled,
// mirrored when cells are given, and the record added to the surface list.
// DDIMAGE_OK, DDIMAGE_MIRROR_ERR (the picture is there, unmirrored),
// DDIMAGE_LOADIMAGE_ERR (its rows could not be read) or a texture's failure
// code (negative).
int LoadTexture(DDSURFACEDATA* lpSD, cBmpFile& file, const char* szFile, int bColorKey, int nBpp,
                int nDDMemory, int nDTMemory, int nMirrorW, int nMirrorH, int bRecreate) {
  DTDATA* lpDT = lpSD->lpDT;
  const cBmpRowReader& image = file.Rows();
  int nTexWidth = image.Width(), nTexHeight = image.Height();
  DDAdjustTextureSize(&nTexWidth, &nTexHeight);
  if (!DDCheckTextureSize(nTexWidth, nTexHeight))
    ReportLog("上記の理由でテクスチャの描画が失敗する可能性があります。(%s)", szFile);

  bool bCreated = false;
  const GPURESULT hr = MakeTexture(lpDT, szFile, nTexWidth, nTexHeight, bRecreate, &bCreated);
  if (GpuFailed(hr)) return hr;
  bool bFilled = true;
  if (lpDT->lpTexture) {
    if (bCreated) bFilled = FillTexture(lpDT->lpTexture, file, DDTextureKeyRgb(nBpp));
    lpDT->lpSurface = lpDT->lpTexture->GetSurfaceLevel(0);
    lpDT->nLevelWidth = lpDT->lpSurface->Width();
    lpDT->nLevelHeight = lpDT->lpSurface->Height();
    lpDT->levelFormat = lpDT->lpSurface->Format();
  }
  lpSD->nWidth = image.Width();
  lpSD->nHeight = image.Height();
  lpSD->nTextureWidth = lpDT->nLevelWidth;
  lpSD->nTextureHeight = lpDT->nLevelHeight;

  int nResult = bFilled ? DDIMAGE_OK : DDIMAGE_LOADIMAGE_ERR;
  if ((nMirrorW || nMirrorH) && bCreated && bFilled)
    nResult = MirrorCells(lpSD, szFile, bColorKey, nBpp, nDDMemory, nDTMemory, nMirrorW, nMirrorH);
  if (!bRecreate) g_SurfaceList.push_back(lpSD);
  return nResult;
}

}  // namespace

int CreateSurfaceFromFileDT(DDSURFACEDATA* lpSD, const char* szFile, int bColorKey, int nBpp,
                            int nDDMemory, int nDTMemory, int bVariant, int bPalMap, int nMirrorW,
                            int nMirrorH, int bRecreate) {
  lpSD->DDPrepareSurfaceData();
  DTDATA* lpDT = lpSD->lpDT;
  if (!lpDT) {
    NoMemoryError();
    return DDIMAGE_CREATESURFACE_ERR;
  }
  if (!bRecreate) {
    const GPURESULT hr = PrepareRecord(lpSD, szFile, bColorKey, nDTMemory, bVariant);
    if (GpuFailed(hr)) return hr;
  }

  cBmpFile file;
  if (file.Load(szFile) != BmpLoadResult::kOk) {
    if (szFile[0]) ReportLog("LoadImage Err %s", szFile);
    return DDIMAGE_LOADIMAGE_ERR;
  }
  const cBmpRowReader& image = file.Rows();

  int nResult = DDIMAGE_OK;
  if (bVariant) {
    // A variant draws its parent's texture: only the size is its own.
    lpSD->nWidth = lpSD->nTextureWidth = image.Width();
    lpSD->nHeight = lpSD->nTextureHeight = image.Height();
  } else {
    nResult = LoadTexture(lpSD, file, szFile, bColorKey, nBpp, nDDMemory, nDTMemory, nMirrorW,
                          nMirrorH, bRecreate);
    if (GpuFailed(nResult)) return nResult;
  }

  lpSD->nMirrorWidth = nMirrorW;
  lpSD->nMirrorHeight = nMirrorH;
  lpSD->nDDMemory = nDDMemory;
  // A variant has no pixels of its own until it is linked to its parent.
  if (bPalMap && g_DDState.nBpp != 8 && (!bVariant || lpSD->lpParentSD)) {
    if (!DDMakePalIndexMap(&lpDT->lpPalIndexMap, lpSD)) return DDIMAGE_LOADIMAGE_ERR;
  } else {
    FreePalIndexMap(lpSD);
  }
  return nResult;
}

bool CreateMirror(DDSURFACEDATA* lpDstSD, DDSURFACEDATA* lpSrcSD, int nMirrorW, int nMirrorH) {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  if (!lpDTCon || nMirrorW <= 0 || nMirrorH != 0) return true;
  if (!lpDstSD || !lpSrcSD || !lpDstSD->lpDT) return false;
  if (lpDstSD->lpDT->bRenderTarget && lpDstSD->lpDT->lpSurface) {
    if (DDBeginScene() && DDSetRenderTarget(0, lpDstSD)) {
      g_DDState.lpDevice->Clear(0, nullptr, 1, lpDTCon->dwTransmitTexel, 1.0f, 0);
      DDSetRenderTarget(0, lpDTCon->lpTargetSD);
    }
  }
  for (int i = 0; (i + 1) * nMirrorW <= lpSrcSD->nWidth; ++i)
    DDStretchBlt(lpDstSD, i * nMirrorW, 0, nMirrorW, lpSrcSD->nHeight, lpSrcSD, (i + 1) * nMirrorW,
                 0, -nMirrorW, lpSrcSD->nHeight, 0);
  return true;
}
