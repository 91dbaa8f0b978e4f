// Start-up, release, present and the texture size rules of the drawing device.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/draw/dd_state.h"
#include "platform/draw/tests/draw_fixture.h"

namespace {

// Each test starts from a reset library state, with the null presenter installed and a frame pacer
// that returns true at once. TearDown resets again and removes the presenter, so no device,
// surface or presenter outlives the test.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DDResetForTests();
    SetPresenter(&m_presenter);
    // Returning true on the first call means a flip without vsync never waits.
    // FlipWithoutVSyncWaitsForTheFramePacer installs a counting pacer instead.
    SetFramePacer([](int, int, uint32_t) { return true; });
  }
  void TearDown() override {
    DDResetForTests();
    SetPresenter(nullptr);
  }
  // Starts at 640x480 with the chosen back end, depth and window mode. bVSync fills two argument
  // positions, and every other argument stays fixed.
  bool Init(int bUseD3D, int nBpp, int nWindowMode, int bVSync = 0) {
    return DDInit(bUseD3D, nullptr, 640, 480, nBpp, bVSync, nWindowMode, 1, 60, bVSync, nullptr,
                  nullptr, 0);
  }
  // ReportLogText and ReadFile on this folder give the log text that tests search for expected
  // messages.
  cTestGameFolder m_folder;
  cNullPresenter m_presenter;
};

// The textured back end refuses 24 bits but leaves lpDTCon set, and only DDRelease clears it. The
// retry on the surface back end then succeeds and sets lpDDCon alone.
TEST_F(DeviceTest, TexturedStartFailsAt24BitsAndTheSurfaceRetrySucceeds) {
  EXPECT_FALSE(Init(1, 24, 1));
  EXPECT_NE(g_DDState.lpDTCon, nullptr);  // left for the release
  DDRelease();
  EXPECT_EQ(g_DDState.lpDTCon, nullptr);
  // The surface back end needs the desktop depth to match, so the retry is given a 24-bit desktop
  // first.
  DDrawSetup().nDesktopBpp = 24;
  ASSERT_TRUE(Init(0, 24, 1));
  EXPECT_EQ(g_DDState.lpDTCon, nullptr);
  EXPECT_NE(g_DDState.lpDDCon, nullptr);
  EXPECT_EQ(g_DDState.bDDInitialized, 1);
}

TEST_F(DeviceTest, OldDriverRefusesTheTexturedBackEnd) {
  // With the driver version query returning 8, the start fails, and the logged message ends with
  // that number.
  SetDriverVersionQuery([] { return 8; });
  EXPECT_FALSE(Init(1, 32, 1));
  EXPECT_NE(
      m_folder.ReportLogText().find("ビデオカードのドライバがDirectX9をサポートしていません！ 8"),
      std::string::npos);
}

// Each case maps a depth and window mode to back-buffer and texture formats and two channel
// records, which are compared bytewise. For example, 16-bit full screen gets an R5G6B5 back buffer
// with green max 63, while textures stay A1R5G5B5. In the 32-bit case the back-buffer record must
// be all zero.
TEST_F(DeviceTest, TexturedFormatsFollowDepthAndMode) {
  struct Case {
    int nBpp, nWindowMode;
    GPUFORMAT fmtBack, fmtTexture;
    CHANNELFORMAT pixel, back;
  } cases[] = {
      {16,
       1,
       GPUFMT_A1R5G5B5,
       GPUFMT_A1R5G5B5,
       {10, 5, 0, 15, 31, 31, 31, 1},
       {10, 5, 0, 15, 31, 31, 31, 1}},
      {16,
       0,
       GPUFMT_R5G6B5,
       GPUFMT_A1R5G5B5,
       {10, 5, 0, 15, 31, 31, 31, 1},
       {11, 5, 0, 16, 31, 63, 31, 0}},
      {32, 1, GPUFMT_X8R8G8B8, GPUFMT_A8R8G8B8, {16, 8, 0, 24, 255, 255, 255, 255}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nBpp << " bits, window mode " << c.nWindowMode);
    // SetUp runs once per test, so each case resets the library itself before starting a fresh
    // device.
    DDResetForTests();
    ASSERT_TRUE(Init(1, c.nBpp, c.nWindowMode));
    EXPECT_EQ(g_DDState.lpDTCon->fmtBackBuffer, c.fmtBack);
    EXPECT_EQ(g_DDState.lpDTCon->fmtTexture, c.fmtTexture);
    EXPECT_EQ(0, std::memcmp(&g_DDState.PixelFormat, &c.pixel, sizeof(CHANNELFORMAT)));
    EXPECT_EQ(0, std::memcmp(&g_DDState.BackBufferFormat, &c.back, sizeof(CHANNELFORMAT)));
    // The standard surfaces: the back buffer unlisted, the other two listed.
    EXPECT_STREQ(DDBackBufferSD()->szSurfaceType, "BackBuffer");
    EXPECT_EQ(DDBackBufferSD()->lpDT->nNumber, 0);
    EXPECT_STREQ(g_DDState.VirBackBufferSD.szSurfaceType, "VirBackBuffer");
    EXPECT_STREQ(g_DDState.WorkSD.szSurfaceType, "WorkSD");
    EXPECT_EQ(g_SurfaceList,
              (std::list<DDSURFACEDATA*>{&g_DDState.VirBackBufferSD, &g_DDState.WorkSD}));
    // The count is 3 although g_SurfaceList holds two entries, because the unlisted back buffer is
    // counted too.
    EXPECT_EQ(g_DDState.lpDTCon->nSurfaceNumber, 3);
    EXPECT_EQ(g_DDState.lpDTCon->dwAlphaOp, static_cast<uint32_t>(GPUTOP_SELECTARG1));
  }
}

// If hardware vertex processing is refused, the start falls back to software, and the log names
// "Device HAL-SOFT" and the format. If both kinds are refused, the start fails.
TEST_F(DeviceTest, HardwareVertexProcessingFallsBackToSoftware) {
  GpuAdapterSetup().dwRefusedCreateFlags = GPUCREATE_HARDWARE_VERTEXPROCESSING;
  ASSERT_TRUE(Init(1, 32, 1));
  std::string log = m_folder.ReportLogText();
  EXPECT_NE(log.find("Device HAL-SOFT"), std::string::npos);
  EXPECT_NE(log.find("X8R8G8B8"), std::string::npos);
  DDResetForTests();
  GpuAdapterSetup().dwRefusedCreateFlags =
      GPUCREATE_HARDWARE_VERTEXPROCESSING | GPUCREATE_SOFTWARE_VERTEXPROCESSING;
  EXPECT_FALSE(Init(1, 32, 1));
}

// With vsync in a window, the desktop rate is applied only after the presenter's refresh test
// passes. Otherwise m_nAppliedRefreshRate stays 0.
TEST_F(DeviceTest, WindowVSyncSwitchesTheDesktopOnlyWhenTheTestSucceeds) {
  m_presenter.m_bRefreshTestSucceeds = false;
  ASSERT_TRUE(Init(1, 32, 1, 1));
  EXPECT_EQ(m_presenter.m_nAppliedRefreshRate, 0);
  DDResetForTests();
  // As in SetUp, the presenter is installed again after the reset, before the second start.
  SetPresenter(&m_presenter);
  m_presenter.m_bRefreshTestSucceeds = true;
  ASSERT_TRUE(Init(1, 32, 1, 1));
  EXPECT_EQ(m_presenter.m_nAppliedRefreshRate, 60);
}

// On the surface back end, a flip returns 1 but the present count does not change. On the textured
// back end, palette entry 3 {0x12,0x34,0x56} reaches the presenter as 0x123456. After an injected
// device loss, the flip returns 0, and because window mode is 0 the presenter is minimized.
TEST_F(DeviceTest, FlipPresentsOnlyUnderTheTexturedBackEnd) {
  DDrawSetup().nDesktopBpp = 32;
  ASSERT_TRUE(Init(0, 32, 1));
  const int nBefore = m_presenter.m_nPresents;
  EXPECT_EQ(DDFlip(60, 0, 0), 1);
  EXPECT_EQ(m_presenter.m_nPresents, nBefore);
  DDResetForTests();
  SetPresenter(&m_presenter);
  SetFramePacer([](int, int, uint32_t) { return true; });
  ASSERT_TRUE(Init(1, 32, 0));
  g_DDState.Palette[3] = PALENTRY{0x12, 0x34, 0x56, 0};
  DDPalFillSurface(DDBackBufferSD(), 3);
  EXPECT_EQ(DDFlip(60, 0, 0), 1);
  EXPECT_EQ(m_presenter.At(5, 5), 0x123456u);
  g_DDState.lpDevice->InjectDeviceLost();
  EXPECT_EQ(DDFlip(60, 0, 0), 0);
  EXPECT_TRUE(m_presenter.m_bMinimized);  // full screen
}

// The pacer returns true only on its third call, so the flip asks it three times, passing rate 60
// each time.
TEST_F(DeviceTest, FlipWithoutVSyncWaitsForTheFramePacer) {
  int nCalls = 0;
  SetFramePacer([&](int nRate, int, uint32_t) {
    EXPECT_EQ(nRate, 60);
    return ++nCalls == 3;
  });
  ASSERT_TRUE(Init(1, 32, 1, 0));
  EXPECT_EQ(DDFlip(60, 0, 0), 1);
  EXPECT_EQ(nCalls, 3);
}

// Once the virtual back buffer is on, a lock of DDBackBufferSD resolves to VirBackBufferSD. Blue
// drawn there (0x0000FF) reaches the presenter only at the flip, and the alpha op is SELECTARG1
// afterwards.
TEST_F(DeviceTest, VirtualBackBufferCollectsDrawingUntilThePresent) {
  ASSERT_TRUE(Init(1, 32, 1));
  g_DDState.Palette[2] = PALENTRY{0, 0xFF, 0, 0};
  g_DDState.Palette[3] = PALENTRY{0, 0, 0xFF, 0};
  DDPalFillSurface(DDBackBufferSD(), 2);
  DDSetVirBackBuffer(1);
  DDPalFillRect(DDBackBufferSD(), 0, 0, 10, 10, 3);  // lands in the virtual back buffer
  {
    cSurfaceLock lock(DDBackBufferSD());
    ASSERT_EQ(lock.m_lpSD, &g_DDState.VirBackBufferSD);
    EXPECT_EQ(lock.Row<uint32_t>(0)[0] & 0xFFFFFF, 0x0000FFu);
  }
  EXPECT_EQ(DDFlip(60, 0, 0), 1);
  EXPECT_EQ(m_presenter.At(0, 0), 0x0000FFu);
  EXPECT_EQ(g_DDState.lpDTCon->dwAlphaOp, static_cast<uint32_t>(GPUTOP_SELECTARG1));
}

// A second 16-bit full-screen start replaces the first device. Three live surfaces and no leak
// message in the report log show that the first device's surfaces were released.
TEST_F(DeviceTest, SecondFullScreenStartReleasesTheFirstDevice) {
  ASSERT_TRUE(Init(0, 16, 0));
  cDDrawObject* pFirst = g_DDState.lpDD;
  EXPECT_EQ(g_DDState.PixelFormat.nGreenMax, 63);
  ASSERT_TRUE(Init(0, 16, 0));
  EXPECT_NE(g_DDState.lpDDCon, nullptr);  // made for the new device, not deleted by its release
  EXPECT_NE(g_DDState.lpDD, nullptr);
  (void)pFirst;
  // Only the new device's surfaces are alive: primary, back buffer, fade.
  EXPECT_EQ(g_DDState.lpDD->LiveSurfaces(), 3);
  EXPECT_EQ(m_folder.ReportLogText().find("解放漏れ"), std::string::npos);
}

// The display refuses the refresh rate, yet the 8-bit full-screen start still succeeds. FadeSD is
// marked nDDMemory 1 and the cursor stays hidden.
TEST_F(DeviceTest, FullScreenRefreshRateFallsBackToTheDefault) {
  DDrawSetup().bRefuseRefreshRate = true;
  EXPECT_TRUE(DDInit(0, nullptr, 640, 480, 8, 0, 0, 1, 60, 1, nullptr, nullptr, 0));
  EXPECT_EQ(g_DDState.FadeSD.nDDMemory, 1);
  EXPECT_FALSE(m_presenter.m_bCursor);
}

// Codes 0, 8, 9 and 13 count as success. Codes 1, 7 and 12 fail and write their names to the trace
// log.
TEST_F(DeviceTest, InitResultCodesAreNamed) {
  SetTraceLog(true, kTraceLogName);
  struct Case {
    int nCode;
    bool bResult;
    const char* pszName;
  } cases[] = {{0, true, nullptr}, {1, false, "CREATEEX_ERR"}, {7, false, "SETPALETTE_ERR"},
               {8, true, nullptr}, {9, true, nullptr},         {12, false, "SETCLIPPER_ERR"},
               {13, true, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(DDCheckInitResult(c.nCode), c.bResult) << c.nCode;
    if (c.pszName) {
      EXPECT_NE(m_folder.ReadFile(kTraceLogName).find(c.pszName), std::string::npos) << c.nCode;
    }
  }
  SetTraceLog(false, kTraceLogName);
}

// If DirectDraw is unavailable, the start fails and logs "DirectDrawCreateEx Err". A 12-bit depth
// has no display mode, so that start fails and logs "SetDisplayMode Err".
TEST_F(DeviceTest, SurfaceDisplayStartFailuresReturnTheirCodes) {
  DDrawSetup().bAvailable = false;
  EXPECT_FALSE(Init(0, 32, 1));
  EXPECT_NE(m_folder.ReportLogText().find("DirectDrawCreateEx Err"), std::string::npos);
  DDResetForTests();
  EXPECT_FALSE(
      DDInit(0, nullptr, 640, 480, 12, 0, 0, 1, 60, 0, nullptr, nullptr, 0));  // no such mode
  EXPECT_NE(m_folder.ReportLogText().find("SetDisplayMode Err"), std::string::npos);
}

// lpDTCon points at a local DTCON and is cleared before that object goes out of scope. With bPow2,
// each side rounds up to a power of two, so 640x480 becomes 1024x512 and 0x3 becomes 0x4.
// bSquareOnly then widens to the larger side, giving 1024x1024, and without bPow2 it turns 32x100
// into 100x100.
TEST_F(DeviceTest, TextureSizeRules) {
  DTCON con;
  g_DDState.lpDTCon = &con;
  struct Case {
    int bPow2, bSquare, w, h, ew, eh;
  } cases[] = {
      {1, 0, 640, 480, 1024, 512}, {1, 1, 640, 480, 1024, 1024}, {1, 0, 256, 1, 256, 1},
      {1, 0, 0, 3, 0, 4},          {0, 1, 32, 100, 100, 100},    {0, 0, 640, 480, 640, 480},
  };
  for (const Case& c : cases) {
    con.bPow2 = c.bPow2;
    con.bSquareOnly = c.bSquare;
    int w = c.w, h = c.h;
    DDAdjustTextureSize(&w, &h);
    EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
  }
  con.caps.MaxTextureWidth = 1024;
  con.caps.MaxTextureHeight = 512;
  // A size passes only if it is within both limits. Height 1024 exceeds 512, and the logged
  // message names 512.
  EXPECT_EQ(DDCheckTextureSize(1024, 512), 1);
  EXPECT_EQ(DDCheckTextureSize(2048, 512), 0);
  EXPECT_EQ(DDCheckTextureSize(1024, 1024), 0);
  g_DDState.lpDTCon = nullptr;
  EXPECT_NE(m_folder.ReportLogText().find(
                "このビデオカードでは縦幅512を超える画像はサポートされていません！"),
            std::string::npos);
}

// A palette change shows on the next flip without redrawing. Two flips are done because one flip
// swaps buffers and the second brings back the filled picture.
TEST_F(DeviceTest, EightBitFramesShowThroughTheCurrentPalette) {
  DDrawSetup().nDesktopBpp = 8;
  DDrawSetup().nClientWidth = 8;
  DDrawSetup().nClientHeight = 8;
  ASSERT_TRUE(DDInit(0, nullptr, 8, 8, 8, 0, 0, 1, 60, 0, nullptr, nullptr, 0));
  DDPalFillSurface(DDBackBufferSD(), 7);
  DDPALETTEENTRY e{0x10, 0x20, 0x30, 0};
  g_DDState.lpDDPalette->SetEntries(0, 7, 1, &e);
  ASSERT_EQ(g_DDState.PrimarySD.DDSurface()->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(m_presenter.At(3, 3), 0x102030u);
  e = DDPALETTEENTRY{0x40, 0x50, 0x60, 0};
  g_DDState.lpDDPalette->SetEntries(0, 7, 1, &e);
  // The same picture flipped back and forth.
  g_DDState.PrimarySD.DDSurface()->Flip(nullptr, DDFLIP_WAIT);
  g_DDState.PrimarySD.DDSurface()->Flip(nullptr, DDFLIP_WAIT);
  EXPECT_EQ(m_presenter.At(3, 3), 0x405060u);
}

// The client rectangle is in screen coordinates, so its bottom is 50 + 12 = 62. Green 63 in native
// 16-bit values expands to 0xFF, and pixel (15,11) holds index 7, black.
TEST_F(DeviceTest, WindowPrimaryTakesTheClientRectangleInScreenCoordinates) {
  DDrawSetup().nDesktopBpp = 16;
  DDrawSetup().nClientX = 100;
  DDrawSetup().nClientY = 50;
  DDrawSetup().nClientWidth = 16;
  DDrawSetup().nClientHeight = 12;
  ASSERT_TRUE(DDInit(0, nullptr, 16, 12, 16, 0, 1, 1, 60, 0, nullptr, nullptr, 0));
  EXPECT_EQ(g_DDState.ClientRect.left, 100);
  EXPECT_EQ(g_DDState.ClientRect.bottom, 62);
  g_DDState.Palette[2] = PALENTRY{0, 63, 0, 0};  // native 16-bit channel values
  DDPalFillSurface(DDBackBufferSD(), 2);
  DDPalFillRect(DDBackBufferSD(), 15, 11, 1, 1, 7);
  ASSERT_EQ(g_DDState.PrimarySD.DDSurface()->Blt(
                &g_DDState.ClientRect, DDBackBufferSD()->DDSurface(), nullptr, DDBLT_WAIT, 0),
            DD_OK);
  ASSERT_EQ(m_presenter.m_nWidth, 16);
  EXPECT_EQ(m_presenter.At(0, 0), 0x00FF00u);
  EXPECT_EQ(m_presenter.At(15, 11), 0x000000u);
}

// In full screen, a blit onto the primary surface counts as a present right away, without any
// flip.
TEST_F(DeviceTest, FullScreenCopyToThePrimaryShowsAtOnce) {
  DDrawSetup().nClientWidth = 16;
  DDrawSetup().nClientHeight = 12;
  ASSERT_TRUE(DDInit(0, nullptr, 640, 480, 32, 0, 0, 1, 60, 0, nullptr, nullptr, 0));
  g_DDState.Palette[1] = PALENTRY{0xFF, 0, 0, 0};
  DDPalFillSurface(DDBackBufferSD(), 1);
  const int nBefore = m_presenter.m_nPresents;
  DDBlt(&g_DDState.PrimarySD, 0, 0, 640, 480, DDBackBufferSD(), 0, 0, 0);
  EXPECT_GT(m_presenter.m_nPresents, nBefore);
  EXPECT_EQ(m_presenter.At(320, 240), 0xFF0000u);
}

}  // namespace
