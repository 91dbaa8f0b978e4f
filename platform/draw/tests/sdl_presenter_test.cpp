#include "platform/draw/present/sdl_presenter.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/base/clock.h"

namespace {

struct cFrame {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(4 * 4, 0xFF102030u);
  PRESENTFRAME Frame() const { return PRESENTFRAME{pixels.data(), 4, 4, 4}; }
};

}  // namespace

TEST(SdlPresenter, AVerticalSyncPresentWaitsUntilTheMainThreadTookTheFrame) {
  // No window: the main thread's side takes frames without showing them.
  cSdlPresenter presenter(nullptr);
  std::atomic<int> nSignals{0};
  presenter.SetFrameSignal([&] { ++nSignals; });
  cFrame frame;
  std::atomic<bool> bReturned{false};
  std::thread drawing([&] {
    presenter.Present(frame.Frame(), true);
    bReturned = true;
  });
  while (nSignals.load() == 0) SleepMs(1);
  // Still waiting for the main thread (up to its safety limit of 250 ms).
  EXPECT_FALSE(bReturned.load());
  presenter.ShowPendingFrame();
  drawing.join();
  EXPECT_TRUE(bReturned.load());

  // Without vertical sync the drawing thread never waits.
  presenter.Present(frame.Frame(), false);
  EXPECT_EQ(nSignals.load(), 2);
}

TEST(SdlPresenter, ReleaseEndsEveryWaitForGood) {
  cSdlPresenter presenter(nullptr);
  cFrame frame;
  std::atomic<bool> bReturned{false};
  std::thread drawing([&] {
    presenter.Present(frame.Frame(), true);
    bReturned = true;
  });
  presenter.Release();
  drawing.join();
  const uint32_t dwStart = GetTimeMs();
  presenter.Present(frame.Frame(), true);  // nobody shows it: returns at once
  EXPECT_LT(GetTimeMs() - dwStart, 200u);
  EXPECT_TRUE(bReturned.load());
}

namespace {

// A hidden window of SDL's dummy driver, drawn by its software renderer.
class SdlPresenterWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    m_pWindow = SDL_CreateWindow("", 0, 0, 4, 4, SDL_WINDOW_HIDDEN);
    ASSERT_NE(m_pWindow, nullptr);
  }
  void TearDown() override {
    if (m_pWindow != nullptr) SDL_DestroyWindow(m_pWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The pixel the renderer holds at (1, 1).
  static uint32_t PixelAt(SDL_Renderer* pRenderer) {
    uint32_t dwPixel = 0;
    const SDL_Rect rc{1, 1, 1, 1};
    EXPECT_EQ(SDL_RenderReadPixels(pRenderer, &rc, SDL_PIXELFORMAT_ARGB8888, &dwPixel, 4), 0);
    return dwPixel;
  }
  SDL_Window* m_pWindow = nullptr;
};

}  // namespace

TEST_F(SdlPresenterWindow, APreparedRendererShowsTheFirstFrameAndNothingBefore) {
  cSdlPresenter presenter(m_pWindow);
  presenter.Prepare(8, 8, false);
  presenter.WarmUp();
  SDL_Renderer* pRenderer = presenter.Renderer();
  ASSERT_NE(pRenderer, nullptr);
  EXPECT_EQ(presenter.ShownFrames(), 0u);
  // A dialog drawn before the first frame finds no frame to draw under it.
  SDL_SetRenderDrawColor(pRenderer, 0x40, 0x50, 0x60, 0xFF);
  SDL_RenderClear(pRenderer);
  presenter.DrawLastFrame();
  EXPECT_EQ(PixelAt(pRenderer), 0xFF405060u);

  // The first frame, of another size than prepared, is shown by the same
  // renderer.
  cFrame frame;
  presenter.Present(frame.Frame(), false);
  EXPECT_TRUE(presenter.ShowPendingFrame());
  EXPECT_EQ(presenter.Renderer(), pRenderer);
  EXPECT_EQ(presenter.ShownFrames(), 1u);
  SDL_RenderClear(pRenderer);
  presenter.DrawLastFrame();
  EXPECT_EQ(PixelAt(pRenderer), 0xFF102030u);

  // A second preparation changes nothing.
  presenter.Prepare(8, 8, false);
  EXPECT_EQ(presenter.Renderer(), pRenderer);
}

// In full screen the 640 x 480 frame is scaled by the largest whole factor
// that fits the screen and centred on black, so that every pixel of the
// frame covers the same square of the screen; a window keeps filling its
// client area.
TEST_F(SdlPresenterWindow, FullScreenScalesByAWholeFactorCentredOnBlack) {
  constexpr int kW = 640, kH = 480;
  // Every pixel of the frame its own colour, none of them black.
  std::vector<uint32_t> pixels(static_cast<size_t>(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      pixels[static_cast<size_t>(y) * kW + x] = 0xFF000000u | static_cast<uint32_t>(y * kW + x + 1);
  const PRESENTFRAME frame{pixels.data(), kW, kH, kW};
  cSdlPresenter presenter(m_pWindow);
  // What the screen shows once the renderer's scaling is set aside.
  auto shown = [&](int& w, int& h) {
    SDL_Renderer* pRenderer = presenter.Renderer();
    SDL_RenderSetLogicalSize(pRenderer, 0, 0);
    EXPECT_EQ(SDL_GetRendererOutputSize(pRenderer, &w, &h), 0);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    EXPECT_EQ(SDL_RenderReadPixels(pRenderer, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(), 4 * w),
              0);
    return out;
  };

  // A 1080p screen: 2.25 times would fit, twice is used (SDL's dummy driver
  // keeps the window's size in full screen).
  SDL_SetWindowSize(m_pWindow, 1920, 1080);
  presenter.SetFullScreen(true, kW, kH, 60);
  presenter.Present(frame, false);
  ASSERT_TRUE(presenter.ShowPendingFrame());
  int w = 0, h = 0;
  std::vector<uint32_t> out = shown(w, h);
  ASSERT_EQ(w, 1920);
  ASSERT_EQ(h, 1080);
  const int nFactor = 2;
  const int x0 = (w - nFactor * kW) / 2, y0 = (h - nFactor * kH) / 2;
  int nWrong = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool bInside = x >= x0 && x < x0 + nFactor * kW && y >= y0 && y < y0 + nFactor * kH;
      const uint32_t dwExpected =
          bInside ? pixels[static_cast<size_t>((y - y0) / nFactor) * kW + (x - x0) / nFactor]
                  : 0xFF000000u;
      if (out[static_cast<size_t>(y) * w + x] != dwExpected) ++nWrong;
    }
  }
  EXPECT_EQ(nWrong, 0);

  // Back in a window of the same size: the frame fills it.
  presenter.SetFullScreen(false, kW, kH, 60);
  presenter.Present(frame, false);
  ASSERT_TRUE(presenter.ShowPendingFrame());
  out = shown(w, h);
  ASSERT_EQ(w, 1920);
  EXPECT_EQ(out[0], pixels[0]);
  EXPECT_EQ(out[static_cast<size_t>(h - 1) * w + (w - 1)], pixels.back());
}
