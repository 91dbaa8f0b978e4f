// A full 640x480 screen of cached glyphs (40 x 30 cells of 16 pixels) drawn
// with a font, beside one full-screen colour-keyed copy on the same back end
// and a memcpy of a 32-bit frame.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/alloc_count.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/font/font.h"

namespace {

// Owns the drawing device for one benchmark run: the constructor starts it at 640 x 480 and the
// destructor shuts it down, so each benchmark gets a fresh device.
struct Display {
  Display(int bD3D, int nBpp) {
    DDResetForTests();
    bOk = DDInit(bD3D, nullptr, 640, 480, nBpp, 0, 0, 1, 60, 0, nullptr, nullptr, 0);
    // Palette entry 241 is the index the fonts below are created with and the colour-keyed source
    // is filled with, so it is set to white before any drawing.
    g_DDState.Palette[241] = PALENTRY{255, 255, 255, 0};
  }
  ~Display() {
    DDRelease();
    // Resetting after release leaves no state behind for the next benchmark's DDInit.
    DDResetForTests();
  }
  bool bOk;
};

// 30 lines of 40 characters: kana and digits of the cache's fixed list, and
// half-width letters.
std::string ScreenText() {
  const std::string kana =
      "あいうえおかきくけこさしすせそたちつてとアイウエオカキクケコ０１２３４５６７８９";
  std::string text;
  for (int line = 0; line < 30; ++line) {
    for (int i = 0; i < 40; ++i) {
      // Every fourth cell on a diagonal gets a letter, so each line holds 10 letters and 30 kana.
      if ((line + i) % 4 == 0) {
        text += static_cast<char>('A' + (i + line) % 26);
      } else {
        const size_t k = static_cast<size_t>((line * 7 + i) % 40) * 2;
        text.append(kana, k, 2);
      }
    }
    // No newline follows the last line, so the text is exactly 30 lines of 40 characters.
    if (line < 29) text += '\n';
  }
  return text;
}

void BM_FontScreen(benchmark::State& state) {
  Display display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!display.bOk) {
    state.SkipWithError("DDInit failed");
    return;
  }
  {
    Font font;
    font.Create("ＭＳ ゴシック", 0, 16, 16, 16, 241, -1, 0, 0, -1, 1);
    const std::string text = ScreenText();
    font.Draw(DDBackBufferSD(), 0, 0, text.c_str(), 0);  // every glyph is cached from here on
    // The count is taken after the warm-up draw, so allocations made while filling the cache are
    // left out.
    const long long nAllocs = g_nBenchAllocs.load();
    for (auto _ : state) font.Draw(DDBackBufferSD(), 0, 0, text.c_str(), 0);
    ReportAllocs(state, nAllocs);
    // 1,200 is 40 x 30 characters; newlines are not counted.
    state.SetItemsProcessed(state.iterations() * 1200);
  }
}
BENCHMARK(BM_FontScreen)
    ->ArgNames({"d3d", "bpp"})
    ->Args({1, 32})
    ->Args({0, 8})
    ->Args({0, 32})
    ->Unit(benchmark::kMicrosecond);

// The same screen with glyph caches off: every glyph is rasterised.
void BM_FontScreenUncached(benchmark::State& state) {
  Display display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!display.bOk) {
    state.SkipWithError("DDInit failed");
    return;
  }
  {
    Font font;
    // The last argument is 0 here where the cached run passes 1. There is no warm-up draw, because
    // every draw rasterises.
    font.Create("ＭＳ ゴシック", 0, 16, 16, 16, 241, -1, 0, 0, -1, 0);
    const std::string text = ScreenText();
    for (auto _ : state) font.Draw(DDBackBufferSD(), 0, 0, text.c_str(), 0);
    state.SetItemsProcessed(state.iterations() * 1200);
  }
}
BENCHMARK(BM_FontScreenUncached)
    ->ArgNames({"d3d", "bpp"})
    ->Args({1, 32})
    ->Args({0, 8})
    ->Unit(benchmark::kMicrosecond);

void BM_ScreenColorKeyBlit(benchmark::State& state) {
  Display display(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!display.bOk) {
    state.SkipWithError("DDInit failed");
    return;
  }
  DDSURFACEDATA source;
  DDCreateSurface(&source, 640, 480, 1, 1, DTMEMORYTYPE_SYSTEM, 0, 0);
  DDPalFillSurface(&source, 241);
  DDPalFillRect(&source, 0, 0, 640, 240, 0);  // half of it transparent
  const long long nAllocs = g_nBenchAllocs.load();
  for (auto _ : state) {
    // On the D3D back end each timed blit is wrapped in its own batch begin and end.
    if (state.range(0)) DDBeginBatch(0);
    DDBlt(DDBackBufferSD(), 0, 0, 640, 480, &source, 0, 0, DDBLT_TRANSPARENT);
    if (state.range(0)) DDEndBatch();
  }
  ReportAllocs(state, nAllocs);
  // The source surface is released before Display's destructor releases the device.
  DDReleaseSurface(&source);
}
BENCHMARK(BM_ScreenColorKeyBlit)
    ->ArgNames({"d3d", "bpp"})
    ->Args({1, 32})
    ->Args({0, 8})
    ->Args({0, 32})
    ->Unit(benchmark::kMicrosecond);

void BM_FrameMemcpy(benchmark::State& state) {
  // 640 x 480 pixels at 4 bytes is 1,228,800 bytes copied per iteration.
  std::vector<uint32_t> from(640 * 480, 0x123456), to(640 * 480);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameMemcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
