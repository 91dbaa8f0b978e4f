/*
 * Picks the surfaces and the source cell that a sprite is drawn from, by graphic kind: map blocks,
 * character sheets, items, wide graphics and dedicated bitmaps. Most kinds keep two copies of each
 * sheet in the surface table. For character sheets and items the copies are kSecondSet entries
 * apart, while blocks keep theirs in the next entry. Which copy is shown follows the back end and
 * the video-stretch setting (UsesFirstSet). Select stores both copies for the current facing and
 * for the other facing, so a caller can flip without selecting again. DrawObjectIcon uses the same
 * cell arithmetic to shrink one cell into a 16 x 16 icon.
 */
#include "objects/draw_source.h"

#include <algorithm>

#include "app/core/surface_tables.h"
#include "app/core/system_ini.h"
#include "objects/game_object.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "records/database.h"

namespace {

constexpr int kBlockSheet = 2;
constexpr int kCharaSheet = 4;
constexpr int kSecondSet = 18;  // entries from a sheet to its second copy
constexpr int kItemSheet = 40;
constexpr int kSmallItemSheet = 42;
constexpr int kWideSheet = 63;

// The first copy set is drawn under the surface back end with video stretch.
bool UsesFirstSet() { return !DDUseD3D() && g_SystemIni.DD_VideoStretch; }

// An index outside the table counts as not loaded instead of being read.
bool IsLoaded(int nIndex) {
  return nIndex >= 0 && nIndex < kSurfaceCount && g_SurfaceTable[nIndex].DDSurface() != nullptr;
}

DDSURFACEDATA* Table(int nIndex) { return &g_SurfaceTable[nIndex]; }

// The cell size of a dedicated bitmap, in 32-pixel cells (1..16); 0 when it
// has 32-pixel cells. Larger sizes than a 16-cell row cannot hold count as
// 16.
int OwnCellSize(int nBitmap) {
  const cBmpCharaExcDef& row = g_Database.m_BmpCharaExc.At(nBitmap);
  // A size below 1 falls back to 32-pixel cells even with the own-size switch set; a size of 20
  // gives 16.
  if (!row.m_bOwnSize || row.m_nSize < 1) return 0;
  return std::min(row.m_nSize, 16);
}

}  // namespace

// The mark and work sheets follow the copy choice, but the second work sheet follows only the back
// end: 70 under D3D, otherwise 68 whatever the stretch setting.
CHARASHEETS SelectCharaSheets() {
  CHARASHEETS sheets;
  if (UsesFirstSet()) {
    sheets.nMark = 43;
    sheets.nWork = 67;
  } else {
    sheets.nMark = 44;
    sheets.nWork = 68;
  }
  sheets.nWork2 = DDUseD3D() ? 70 : 68;
  return sheets;
}

// Under D3D, or when the second copy would lie past the table, the index comes back unchanged.
// Flag 0 prefers the first copy and falls back to the second when the first is not loaded, so
// index 4 with entry 4 unloaded gives 22. Flag 1 prefers the second copy when it is loaded. Any
// other flag gives the first copy.
int SelectSurfaceVariant(int nIndex, int bFlag) {
  if (DDUseD3D() || nIndex + kSecondSet >= kSurfaceCount) return nIndex;
  if (bFlag == 0) return IsLoaded(nIndex) ? nIndex : nIndex + kSecondSet;
  if (bFlag == 1 && IsLoaded(nIndex + kSecondSet)) return nIndex + kSecondSet;
  return nIndex;
}

void DRAWSOURCE::Select(int nMode, int nKind, int nGraphic, int nCell, const cGameObject* lpObj,
                        int nFrame) {
  // Reset first, so that only a dedicated bitmap with its own cell size leaves large cells set.
  bLargeCells = 0;
  cCellScale = 1;
  // Facing right counts only in mode 1 with an object; other modes mirror only through the cell
  // number.
  const bool bRight = nMode == 1 && lpObj != nullptr && lpObj->m_nFacing == 1;
  // Sets the four surfaces from the first-set entries of the current and
  // the other facing.
  auto set = [&](int nCurrent, int nOther) {
    lpSrc = Table(nCurrent);
    lpSrc2 = Table(nCurrent + kSecondSet);
    lpOther = Table(nOther);
    lpOther2 = Table(nOther + kSecondSet);
  };
  switch (nKind) {
    case GRAPHIC_BLOCK:
      set(kBlockSheet, kBlockSheet);
      // Blocks keep their second copy in the very next entry, and both facings share it.
      lpSrc2 = lpOther2 = Table(kBlockSheet + 1);
      // Graphic numbers run down a column of 15 cells and then on to the next column: graphic 17
      // is at (32, 64).
      nSrcX = (nGraphic / 15) * 32;
      nSrcY = (nGraphic % 15) * 32;
      break;
    case GRAPHIC_CHARA: {
      // Each sheet has 15 rows, and a plain and a mirrored surface sit side by side: graphic 40 is
      // sheet index 2, row 10, surfaces 8 and 9.
      const int nSheet = nGraphic / 15;  // 0..7: sheets 1..8
      bool bMirrored = bRight;
      int nColumn = nMode == 1 ? nCell + nFrame : nCell;
      // Outside mode 1, cells from 20 up are the mirrored cells counted from 0: cell 23 draws
      // column 3 of the mirrored sheet.
      if (nMode != 1 && nCell >= 20) {
        bMirrored = true;
        nColumn = nCell - 20;
      }
      nSrcX = nColumn * 32;
      nSrcY = (nGraphic % 15) * 32;
      int nPlain = kCharaSheet + 2 * nSheet;
      if (nGraphic >= 0 && nSheet < 8) {
        set(bMirrored ? nPlain + 1 : nPlain, bMirrored ? nPlain : nPlain + 1);
        // The bounds are checked against the copy that will actually be drawn.
        const DDSURFACEDATA* lpShown = UsesFirstSet() ? lpSrc : lpSrc2;
        if (nSrcX >= 0 && nSrcY >= 0 && nSrcX < lpShown->nWidth && nSrcY < lpShown->nHeight) break;
      }
      // Outside its sheet (or no sheet of that number): cell (0, 0) of
      // character sheet 1.
      nPlain = kCharaSheet;
      set(bMirrored ? nPlain + 1 : nPlain, bMirrored ? nPlain : nPlain + 1);
      nSrcX = nSrcY = 0;
      break;
    }
    case GRAPHIC_ITEM:
      set(kItemSheet, kItemSheet);
      lpSrc2 = lpOther2 = Table(kItemSheet + 1);
      // Item columns are 64 pixels wide, holding two 32-pixel frames, and mode 2 picks the frame.
      nSrcX = (nGraphic / 15) * 64 + (nMode == 2 ? nFrame * 32 : 0);
      nSrcY = (nGraphic % 15) * 32;
      break;
    case GRAPHIC_WIDE: {
      const int nCurrent = bRight ? kWideSheet + 1 : kWideSheet;
      // Outside mode 1 the other facing is the plain sheet, so only mode 1 keeps a mirrored
      // alternative.
      const int nOther = nMode == 1 ? (bRight ? kWideSheet : kWideSheet + 1) : kWideSheet;
      lpSrc = lpSrc2 = Table(nCurrent);
      lpOther = lpOther2 = Table(nOther);
      // Wide graphics have 30 rows per 64-pixel column: graphic 31 is at (64, 32).
      nSrcX = (nGraphic / 30) * 64;
      nSrcY = (nGraphic % 30) * 32;
      break;
    }
    case GRAPHIC_OWNBITMAP: {
      // Each dedicated bitmap, counted from 1, owns four entries: first copy plain and mirrored,
      // then second copy plain and mirrored. Facing right swaps within each pair.
      const int nBase = 4 * (nGraphic - 1);
      const int k = bRight ? 1 : 0;
      lpSrc = &g_CharaExcSD.At(nBase + k);
      lpSrc2 = &g_CharaExcSD.At(nBase + 2 + k);
      lpOther = &g_CharaExcSD.At(nBase + 1 - k);
      lpOther2 = &g_CharaExcSD.At(nBase + 3 - k);
      const int c = nMode == 1 ? nCell + nFrame : nCell;
      if (const int s = OwnCellSize(nGraphic)) {
        bLargeCells = 1;
        cCellScale = static_cast<int8_t>(s);
        // A row holds 16 / s cells of s x 32 pixels: with s = 3 there are five per row, and cell 7
        // is at (192, 96).
        const int nPerRow = 16 / s;
        nSrcX = (c % nPerRow) * 32 * s;
        nSrcY = (c / nPerRow) * 32 * s;
      } else {
        nSrcX = (c % 16) * 32;
        nSrcY = (c / 16) * 32;
      }
      break;
    }
    default:
      // An unknown kind leaves every surface null and the origin at (0, 0).
      lpSrc = lpSrc2 = lpOther = lpOther2 = nullptr;
      nSrcX = nSrcY = 0;
      break;
  }
  // lpUse and lpUseOther are the copies actually drawn, chosen by the same test as in
  // SelectCharaSheets.
  lpUse = UsesFirstSet() ? lpSrc : lpSrc2;
  lpUseOther = UsesFirstSet() ? lpOther : lpOther2;
}

// Every kind except items shrinks one 32-pixel cell of a second-copy or plain sheet to 16 x 16.
// Items are copied unscaled from the small-item sheet, whose rows are 16 pixels high. Facing is
// never taken into account.
void DrawObjectIcon(DDSURFACEDATA* lpDst, int x, int y, int nKind, int nGraphic, int nCell) {
  switch (nKind) {
    case GRAPHIC_BLOCK:
      DDStretchBlt(lpDst, x, y, 16, 16, Table(kBlockSheet + 1), (nGraphic / 15) * 32,
                   (nGraphic % 15) * 32, 32, 32, 1);
      break;
    case GRAPHIC_CHARA: {
      const int nSheet = nGraphic / 15;
      // A character graphic with no sheet draws nothing here, where Select falls back to cell (0,
      // 0).
      if (nGraphic < 0 || nSheet >= 8) break;
      DDStretchBlt(lpDst, x, y, 16, 16, Table(kCharaSheet + 2 * nSheet + kSecondSet), nCell * 32,
                   (nGraphic % 15) * 32, 32, 32, 1);
      break;
    }
    case GRAPHIC_ITEM:
      DDBlt(lpDst, x, y, 16, 16, Table(kSmallItemSheet), (nGraphic / 15) * 32, (nGraphic % 15) * 16,
            1);
      break;
    case GRAPHIC_WIDE:
      DDStretchBlt(lpDst, x, y, 16, 16, Table(kWideSheet), (nGraphic / 30) * 64,
                   (nGraphic % 30) * 32, 32, 32, 1);
      break;
    case GRAPHIC_OWNBITMAP: {
      DRAWSOURCE source;
      // Going through Select applies the bitmap's own cell size, so the whole enlarged cell is
      // shrunk to 16 x 16.
      source.Select(0, GRAPHIC_OWNBITMAP, nGraphic, nCell, nullptr, 0);
      const int nSize = 32 * source.cCellScale;
      DDStretchBlt(lpDst, x, y, 16, 16, source.lpSrc2, source.nSrcX, source.nSrcY, nSize, nSize, 1);
      break;
    }
    default:
      break;
  }
}
