/*
 * Chooses the back end that builds a surface from a bitmap file, and reports a bitmap too large
 * for any surface. DDCreateSurfaceFromFile passes the call to the textured loader when a texture
 * context exists, and to the surface loader otherwise. DDTooLargeBitmapBox reads only the file's
 * headers and speaks only when they ask for a picture beyond the limits.
 */
#include "platform/draw/surface/dd_image.h"

#include <string>

#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/bmp_file.h"
#include "platform/draw/surface/image_internal.h"

int DDCreateSurfaceFromFile(DDSURFACEDATA* lpSD, const char* szFile, int bColorKey, int nBpp,
                            int nDDMemory, int nDTMemory, int bVariant, int bPalMap, int nMirrorW,
                            int nMirrorH, int bRecreate) {
  if (!lpSD || !szFile) return DDIMAGE_LOADIMAGE_ERR;
  // Only the textured loader takes the texture memory type, the variant flag and the recreate
  // flag; the surface loader is called without them.
  if (g_DDState.lpDTCon)
    return CreateSurfaceFromFileDT(lpSD, szFile, bColorKey, nBpp, nDDMemory, nDTMemory, bVariant,
                                   bPalMap, nMirrorW, nMirrorH, bRecreate);
  return CreateSurfaceFromFileDD(lpSD, szFile, bColorKey, nBpp, nDDMemory, bPalMap, nMirrorW,
                                 nMirrorH);
}

bool DDTooLargeBitmapBox(std::string_view storedPath) {
  BMPINFO info;
  if (ReadBmpInfo(storedPath, info) != BmpLoadResult::kTooLarge) return false;
  const std::string strFile(storedPath);
  // The sizes and the pixel limit are widened to long long so that each one matches its %lld in
  // both format strings.
  const auto nWidth = static_cast<long long>(info.nWidth);
  const auto nHeight = static_cast<long long>(info.nHeight);
  const auto nMaxPixels = static_cast<long long>(kMaxSurfacePixels);
  ReportLog(
      "%s : a bitmap of %lld x %lld pixels, larger than a picture may be (%d pixels a side, "
      "%lld in all)",
      strFile.c_str(), nWidth, nHeight, kMaxSurfaceSide, nMaxPixels);
  ErrorBoxf(
      "画像 %s は大きすぎて、読み込めません！\n%lld × %lld ドット（上限：幅・高さ %d ドット、計 "
      "%lld "
      "ドット）",
      strFile.c_str(), nWidth, nHeight, kMaxSurfaceSide, nMaxPixels);
  return true;
}
