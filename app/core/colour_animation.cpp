/*
 * Runs the animated colours. On the Direct3D path, AnimateColours steps nine channel values up and
 * down between 0 and 255 by the System record's colour step and writes entries 0..8 of
 * g_AnimatedColours. Entry 8 changes hue each time its value turns back at the bottom. On the
 * 8-bit palette path it instead rotates palette entries 208..239 on every sixth call.
 * LoadHbtPalette loads a numbered blend table and the palette, then rearranges entries 16..207.
 * ResetColourAnimation clears the shared g_anim state and the colour table.
 */
#include "app/core/colour_animation.h"

#include <algorithm>
#include <string>

#include "app/base/format.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "app/core/surface_tables.h"
#include "platform/draw/dd_blend.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_fade.h"
#include "platform/draw/surface/dd_palette.h"
#include "records/system.h"

ANIMATEDCOLOUR g_AnimatedColours[kAnimatedColourCount];

namespace {

struct ANIMSTATE {
  int anValue[kAnimatedColourCount] = {};
  int anDirection[kAnimatedColourCount] = {};
  int nCycle = 0;        // entry 8: 0 red, 1 green, 2 blue, 3 yellow
  int nRotateCount = 0;  // 8-bit rotation: every sixth call
};
ANIMSTATE g_anim;

uint32_t Argb(int r, int g, int b) {
  return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

// Entries 0..7: the colour of channel value v, and the colour operation.
ANIMATEDCOLOUR FixedColour(int k, int v) {
  switch (k) {
    case 0:
      return {Argb(v, v, v), 7};
    case 1:
      return {Argb(v, v, v), 10};
    case 2:
      return {Argb(v, 0, 0), 7};
    case 3:
      return {Argb(0, v, 0), 7};
    case 4:
      return {Argb(0, 0, v), 7};
    case 5:
      return {Argb(v, v, 0), 7};
    case 6:
      return {Argb(v, 0, v / 4), 7};
    default:
      return {Argb(v / 4, 0, v), 7};
  }
}

uint32_t CycleColour(int nCycle, int v) {
  switch (nCycle) {
    case 0:
      return Argb(v, 0, 0);
    case 1:
      return Argb(0, v, 0);
    case 2:
      return Argb(0, 0, v);
    default:
      return Argb(v, v, 0);
  }
}

}  // namespace

// A step that would reach a bound is undone and the direction flips, so the value stays strictly
// inside the bounds after leaving its start. For example, 250 with step 10 and a bound of 255
// stays 250 and turns down. Returns 1 only on the turn at nMin.
int PingPong(int& nValue, int& nDirection, int nStep, int nMin, int nMax) {
  const int nOld = nValue;
  if (nDirection == 0) {
    nValue += nStep;
    if (nValue >= nMax) {
      nValue = nOld;
      nDirection = 1;
    }
    return 0;
  }
  nValue -= nStep;
  if (nValue <= nMin) {
    nValue = nOld;
    nDirection = 0;
    return 1;
  }
  return 0;
}

void AnimateColours() {
  if (DDIsD3D()) {
    const int nStep = g_System.m_nColourStep;
    for (int k = 0; k < 8; ++k) {
      // The colour is built from the value before this call's step, so the first frame after a
      // reset shows 0.
      const int v = g_anim.anValue[k];
      PingPong(g_anim.anValue[k], g_anim.anDirection[k], nStep, 0, 255);
      g_AnimatedColours[k] = FixedColour(k, v);
    }
    const uint32_t dwCycle = CycleColour(g_anim.nCycle, g_anim.anValue[8]);
    // The hue advances only when the value turns at 0: red, green, blue, yellow, then red again.
    if (PingPong(g_anim.anValue[8], g_anim.anDirection[8], nStep, 0, 255) != 0)
      g_anim.nCycle = (g_anim.nCycle + 1) % 4;
    g_AnimatedColours[8] = {dwCycle, 7};
    return;
  }
  if (!DDIsInitialized() || g_System.m_bColourCycle == 0 || DDBpp() != 8) return;
  // The counter restarts at 0 on every sixth call, and only that call rotates.
  if (++g_anim.nRotateCount < 6) return;
  g_anim.nRotateCount = 0;
  PALENTRY* lpBase = DDPaletteBase();
  // Eight groups of four entries, 208..211 through 236..239, each rotated by one within itself.
  for (int nFirst = 208; nFirst < 240; nFirst += 4)
    DDPalRotate(lpBase, nFirst, nFirst + 3, 1, 1, lpBase);
  DDShowPaletteEntries(lpBase, 208, 239);
}

int LoadHbtPalette(int n) {
  if (!DDIsInitialized() || DDIsD3D() || DDBpp() != 8) return 1;
  std::string strFile;
  FormatString(strFile, "bmp\\hbt\\hbt%02d.dat", n);
  if (!DDLoadBlendTable(g_BlendTable, strFile.c_str())) {
    ErrorBoxf("%s の読み込みに失敗！", strFile.c_str());
    return 0;
  }
  PALENTRY* lpPalette = DDPalette();
  if (!DDLoadPaletteFromFile(lpPalette, g_SurfaceInfoTable, DDWindowMode())) {
    TraceLogText("DDLoadPaletteFromFile失敗");
    return 0;
  }
  // Entries 16..207 are twelve blocks of sixteen colours.
  if (n < 12) {
    DDPalRotate(lpPalette, 16, 207, n * 16, 1, lpPalette);
  } else if (const int nSource = (n - 11) * 16; nSource + 16 <= 256) {
    for (int nBlock = 0; nBlock < 12; ++nBlock)
      for (int i = 0; i < 16; ++i) lpPalette[16 + nBlock * 16 + i] = lpPalette[nSource + i];
  } else {
    ReportLog("palette choice %d has no colours; the palette stays in file order", n);
  }
  PALENTRY* lpBase = DDPaletteBase();
  // The rearranged palette becomes the base, and entries 0..254 are shown from it.
  std::copy_n(lpPalette, kPaletteEntries, lpBase);
  DDShowPaletteEntries(lpBase, 0, 254);
  return 1;
}

void ResetColourAnimation() {
  g_anim = ANIMSTATE{};
  for (ANIMATEDCOLOUR& c : g_AnimatedColours) c = ANIMATEDCOLOUR{};
}
