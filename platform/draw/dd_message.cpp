/*
 * Shows message boxes over the drawing device and draws text as fixed-size cells cut from a glyph
 * sheet. DDMesBox wraps the box in dialog mode, which ends an open textured scene and shows the
 * cursor. DDPrintDebugText formats into a 256-byte buffer and passes it to DDDrawDebugText, which
 * blits one transparent cell per byte.
 */
#include "platform/draw/dd_message.h"

#include <cstdarg>
#include <cstdio>

#include "app/base/report_log.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/present/presenter.h"

int DDSetDialogBoxMode(int bOn) {
  // Window mode or an uninitialised device needs no switch, and the call still reports success.
  if (g_DDState.bWindowMode || !g_DDState.bDDInitialized) return 1;
  if (bOn && g_DDState.lpDTCon != nullptr) DDEndScene();
  GetPresenter()->ShowCursor(bOn != 0);
  return 1;
}

int DDMesBox(const char* pszText, const char* pszCaption, MsgBoxType type) {
  if (!DDSetDialogBoxMode(1)) {
    TraceLogf("DDMesBox 失敗! %s, %s", pszText, pszCaption);
    return 0;
  }
  ShowMessageBox(pszText, pszCaption, type);
  DDSetDialogBoxMode(0);
  return 1;
}

int DDDrawDebugText(DDSURFACEDATA* lpDstSD, int x, int y, int nCellWidth, int nCellHeight,
                    DDSURFACEDATA* lpGlyphSD, const char* pszText) {
  // The cells make one batch of their own, or join the caller's batch (its
  // order and registered sources stay as they are).
  const bool bBatch = g_DDState.lpDTCon != nullptr && !DDIsBatching();
  if (bBatch) DDBeginBatch(0);
  int nColumn = 0;
  int nLine = y;
  for (const char* p = pszText; *p != '\0'; ++p) {
    const int b = static_cast<unsigned char>(*p);
    if (b == '\n') {
      nColumn = 0;
      nLine += nCellHeight;
      continue;
    }
    // The high nibble picks the sheet row and the low nibble the column; for example 0xB1 lands on
    // row 11 - 10 = 1, column 1, and 0xC5 on row 12 - 4 = 8.
    int nRow = b / 16;
    if (b >= 0xA6 && b <= 0xBF)
      nRow -= 10;
    else if (b >= 0xC0 && b <= 0xDD)
      nRow -= 4;
    DDBlt(lpDstSD, x + nColumn, nLine, nCellWidth, nCellHeight, lpGlyphSD, nCellWidth * (b % 16),
          nCellHeight * nRow, DDBLT_TRANSPARENT);
    nColumn += nCellWidth;
    // nColumn counts from x, so a line wraps after a screen width of cells, not at the screen's
    // right edge.
    if (nColumn >= g_DDState.ScreenSize.cx) {
      nColumn = 0;
      nLine += nCellHeight;
    }
  }
  // The batch's result comes back only when this call opened it; otherwise 0.
  return bBatch ? DDEndBatch() : 0;
}

int DDPrintDebugText(DDSURFACEDATA* lpDstSD, int x, int y, int nCellWidth, int nCellHeight,
                     DDSURFACEDATA* lpGlyphSD, const char* pszFormat, ...) {
  char szText[256];
  va_list args;
  va_start(args, pszFormat);
  // Longer output is cut to 255 characters plus the terminator.
  std::vsnprintf(szText, sizeof szText, pszFormat, args);
  va_end(args);
  return DDDrawDebugText(lpDstSD, x, y, nCellWidth, nCellHeight, lpGlyphSD, szText);
}
