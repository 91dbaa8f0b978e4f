// The play scene's pictures: the background slots and the sheets built
// from the database, the background layers (back and front, tiled, with
// parallax or their own scrolling) and the visible map cells.

#include <algorithm>
#include <array>
#include <cmath>

#include "app/base/report_log.h"
#include "app/core/surface_tables.h"
#include "app/core/thread.h"
#include "objects/draw_source.h"
#include "objects/world.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/surface/picture_hold.h"
#include "play/map_cells.h"
#include "play/play_scene.h"
#include "records/database.h"
#include "stagedata/stage_globals.h"

namespace {

constexpr int kBackgroundSlot = 55;
constexpr int kBackgroundLayers = 8;
constexpr int kShotSheet = 20;
constexpr int kShotWide = 63;
constexpr int kMarkSheet = 43;
constexpr uint32_t kBackColour = 16;
constexpr int kMaxTiles = 1000;

// A layer's picture: null when it is missing or has no size.
DDSURFACEDATA* LayerSurface(int i) {
  DDSURFACEDATA* lpSD = &g_SurfaceTable[kBackgroundSlot + i];
  const bool bLoaded = lpSD->lpDT != nullptr || lpSD->DDSurface() != nullptr;
  if (!bLoaded || lpSD->nWidth <= 0 || lpSD->nHeight <= 0) return nullptr;
  return lpSD;
}

// An offset kept inside [0, nSize).
void WrapOffset(double& d, int nSize) {
  if (d < 0.0)
    d += nSize;
  else if (d >= nSize)
    d -= nSize;
  if (d < 0.0 || d >= nSize) {
    // More than one picture's size in one step.
    d = std::fmod(d, nSize);
    if (d < 0.0) d += nSize;
    if (d >= nSize) d = 0.0;
  }
}

// v mod n made non-negative.
int Modulo(int v, int n) {
  const int r = v % n;
  return r < 0 ? r + n : r;
}

void ReleaseSheets(cSurfaceVector& sheets, cCheckedVector<DDSURFACEINFO>& infos) {
  DDReleaseSurfaceVector(sheets);
  sheets.clear();
  infos.clear();
}

// Makes a table's sheets as planned, each with its description (colour key
// on): a picture made of its file, or one shown by a sheet before. A file
// that cannot be read leaves the sheet empty, with the trace line. Once the
// program is asked to quit the rest of the sheets stay empty: a load of
// hundreds of pictures does not hold up the close.
void MakeSheets(const SHEETTABLEPLAN& plan, cSurfaceVector& sheets,
                cCheckedVector<DDSURFACEINFO>& infos, const char* pszTrace) {
  infos.reserve(plan.sheets.size());
  for (const SHEETPLAN& sheet : plan.sheets) {
    DDSURFACEDATA& sd = sheets.emplace_back();
    DDSURFACEINFO& info = infos.emplace_back();
    SetSurfaceInfo(info, sheet.pszFile, 1, sheet.nDDMemory, 0, sheet.bVariant, 0, sheet.bOptional,
                   sheet.nMirror, 0, 0, 0);
    if (IsQuitRequested()) continue;
    bool bMade = false;
    if (sheet.nSource >= 0) {
      bMade = DDShareSurface(&sd, &sheets.At(sheet.nSource), info.nDDMemory, info.nMirrorWidth, 0);
    } else {
      bMade =
          DDCheckResult(DDCreateSurfaceFromFile(&sd, info.szFileName, 1, DDBpp(), info.nDDMemory, 0,
                                                info.bVariant, 0, info.nMirrorWidth, 0, 0));
      DDHoldSurface(&sd);
    }
    if (!bMade) TraceLogf(pszTrace, info.szFileName);
  }
}

// One cell of the map: its block's picture and its overlay icon.
void DrawCellBlock(const cEdBlock& block, DDSURFACEDATA* lpTarget, int x, int y) {
  DRAWSOURCE src;
  src.Select(0, block.m_nGraphicKind, block.m_nGraphic, block.m_nGraphicRow, nullptr, 0);
  DDBlt(lpTarget, x, y, 32, 32, src.lpUse, src.nSrcX, src.nSrcY, 1);
  if (block.m_bMark == 1) {
    const int n = block.m_nMark;
    DDBlt(lpTarget, x, y, 32, 32, &g_SurfaceTable[kMarkSheet], (n / 15) * 32, (n % 15) * 32, 1);
  }
}

}  // namespace

void cPlayScene::FillBackgroundSlots() {
  for (int i = 0; i < kBackgroundLayers; ++i) {
    DDSURFACEINFO& info = g_SurfaceInfoTable[kBackgroundSlot + i];
    const bool bLayer = static_cast<size_t>(i) < g_Stage.m_vBgLayer.size() &&
                        !g_Stage.m_vBgLayer[static_cast<size_t>(i)].m_bFill;
    const char* pszFile =
        bLayer ? g_Stage.m_vBgLayer[static_cast<size_t>(i)].m_strBitmap.c_str() : "";
    std::snprintf(info.szFileName, sizeof(info.szFileName), "%s", pszFile);
    if (bLayer && !DDUseD3D()) {
      int bTooLarge = 0;
      DDIsBitmapTooLarge(&bTooLarge, info.szFileName, 640, 480);
      info.nDDMemory = bTooLarge ? 1 : 0;
    }
  }
}

void cPlayScene::PrepareShotSheets() {
  for (int k = 0; k < 2; ++k) {
    DDSURFACEDATA* lpWide = &g_SurfaceTable[kShotWide + k];
    DDSURFACEDATA* lpShot = &g_SurfaceTable[kShotSheet + k];
    DDPalFillSurface(lpWide, 0);
    for (int r = 0; r < 30; ++r) {
      for (int c = 0; c < 4; ++c) {
        DDBlt(lpWide, 64 * c + 8, 32 * r + 8, 16, 16, lpShot, 32 * c, 16 * r, 1);
        DDBlt(lpWide, 64 * c + 40, 32 * r + 8, 16, 16, lpShot, 32 * c + 16, 16 * r, 1);
      }
    }
  }
}

bool cPlayScene::LoadSheets() {
  ReleaseSheets(g_CharaExcSD, g_CharaExcSDInfo);
  ReleaseSheets(g_SwordSD, g_SwordSDInfo);
  ReleaseSheets(g_EffectSD, g_EffectSDInfo);
  const std::array<SHEETTABLEPLAN, kSheetTables> plans = PlanSheetTables();
  int64_t nBytes = 0;
  for (const SHEETTABLEPLAN& plan : plans) nBytes += plan.nBytes;
  // Taken as it is checked; the sheets made below hold it. Refused, a bitmap
  // too large or the table that passes the room has its box.
  const cPictureRoom room(nBytes, 0);
  if (!SheetsFit(plans, room.Taken() ? nBytes : std::min(room.Room(), nBytes - 1))) return false;
  MakeSheets(plans[0], g_CharaExcSD, g_CharaExcSDInfo, "専用bmp %s 読み込み失敗！");
  MakeSheets(plans[1], g_SwordSD, g_SwordSDInfo, "ソード %s 読み込み失敗！");
  MakeSheets(plans[2], g_EffectSD, g_EffectSDInfo, "エフェクト %s 読み込み失敗！");
  return true;
}

void cPlayScene::ScrollBackgrounds() {
  const size_t nLayers = std::min<size_t>(g_Stage.m_vBgLayer.size(), kBackgroundLayers);
  for (size_t i = 0; i < nLayers; ++i) {
    cEdBgLayer& layer = g_Stage.m_vBgLayer[i];
    // A layer without a picture has nothing to wrap by and does not scroll.
    const DDSURFACEDATA* lpSD = LayerSurface(static_cast<int>(i));
    if (lpSD == nullptr) continue;
    if (layer.m_bAutoScrollX) {
      layer.m_dOffsetX -= layer.m_dSpeedX;
      WrapOffset(layer.m_dOffsetX, lpSD->nWidth);
    }
    if (layer.m_bAutoScrollY) {
      layer.m_dOffsetY -= layer.m_dSpeedY;
      WrapOffset(layer.m_dOffsetY, lpSD->nHeight);
    }
  }
}

void cPlayScene::DrawBackgrounds(DDSURFACEDATA* lpTarget, int bFront) {
  int nDrawn = 0;
  const size_t nLayers = std::min<size_t>(g_Stage.m_vBgLayer.size(), kBackgroundLayers);
  for (size_t i = 0; i < nLayers; ++i) {
    const cEdBgLayer& layer = g_Stage.m_vBgLayer[i];
    if (!layer.m_bVisible || (layer.m_bFront != 0) != (bFront != 0)) continue;
    if (layer.m_bFill) {
      DDPalFillRect(lpTarget, 0, 0, 640, 480, static_cast<uint32_t>(layer.m_nFillColour & 255));
      ++nDrawn;
      continue;
    }
    DDSURFACEDATA* lpSD = LayerSurface(static_cast<int>(i));
    if (lpSD == nullptr) continue;
    const double sx = m_ScrollX.m_dPos;
    const double sy = m_ScrollY.m_dPos;
    const int ox = layer.m_bAutoScrollX ? TruncInt(sx + layer.m_dOffsetX - 320)
                                        : TruncInt((TruncInt(sx + 0.5) - 320) * layer.m_dSpeedX);
    const int oy = layer.m_bAutoScrollY ? TruncInt(sy + layer.m_dOffsetY - 320)
                                        : TruncInt((TruncInt(sy) - 320) * layer.m_dSpeedY);
    const int w = lpSD->nWidth;
    const int h = lpSD->nHeight;
    const int x0 = Modulo(ox, w);
    const int y0 = Modulo(oy, h);
    // The first layer of the back pass covers the screen; the others are
    // drawn with the transparent colour.
    const uint32_t dwFlags = (!bFront && nDrawn == 0) ? 0 : 1;
    DDBeginBatch(0);
    int y = 0;
    for (int nRow = 0; y < 480 && nRow < kMaxTiles; ++nRow) {
      const int syRow = nRow == 0 ? y0 : 0;
      const int th = h - syRow;
      int x = 0;
      for (int nColumn = 0; x <= 639 && nColumn < kMaxTiles; ++nColumn) {
        const int sxColumn = nColumn == 0 ? x0 : 0;
        const int tw = w - sxColumn;
        DDBlt(lpTarget, x, y, tw, th, lpSD, sxColumn, syRow, dwFlags);
        x += tw;
      }
      y += th;
    }
    DDEndBatch();
    ++nDrawn;
  }
  if (!bFront && nDrawn == 0) DDPalFillRect(lpTarget, 0, 0, 640, 480, kBackColour);
}

void cPlayScene::DrawMapCells(DDSURFACEDATA* lpTarget, int bFront) {
  const int cx = TruncInt(m_ScrollX.m_dPos);
  const int cy = TruncInt(m_ScrollY.m_dPos);
  const int nFirstColumn = cx >> 5;
  const int nFirstRow = cy >> 5;
  const int nColumns = g_Stage.m_nWidth + 2 * kMapBorderCells;
  const int nRows = g_Stage.m_nHeight + 2 * kMapBorderCells;
  const int nShift = m_ScrollX.m_nPitchShift;
  DDBeginBatch(1);
  DDRegisterBatchSource(&g_SurfaceTable[kMarkSheet]);
  for (int r = 0; r < 16; ++r) {
    const int nRow = nFirstRow + r;
    if (nRow < 0 || nRow >= nRows) continue;
    for (int c = 0; c < 21; ++c) {
      const int nColumn = nFirstColumn + c;
      if (nColumn < 0 || nColumn >= nColumns) continue;
      cMapCell& cell = g_MapCells.At(MapCellIndex(nColumn, nRow, nShift));
      const cEdBlock& block = cell.Block();
      if (block.m_nGraphic == 0 || (block.m_nLayer != 0) != (bFront != 0) || block.m_bTransparent)
        continue;
      if (cell.HasConditions() && !CheckBlockConditions(cell)) continue;
      DrawCellBlock(block, lpTarget, c * 32 - (cx & 31), r * 32 - (cy & 31));
    }
  }
  DDEndBatch();
}
