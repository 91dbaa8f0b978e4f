/*
 * Writes the window mode and bit depth to the report log; video memory always reads as zero.
 */
#include "app/report_display.h"

#include "app/base/report_log.h"
#include "platform/draw/dd_device.h"

int ReportDisplayInfo(int) {
  if (ReportLogRaw(DDWindowMode() ? "Mode : Window\n" : "Mode : Fullscreen\n") == 0) return 0;
  return ReportLog("Bpp : %d", DDBpp());
}

void GetVideoMemoryMB(int* pnTotal, int* pnFree) {
  if (pnTotal != nullptr) *pnTotal = 0;
  if (pnFree != nullptr) *pnFree = 0;
}
