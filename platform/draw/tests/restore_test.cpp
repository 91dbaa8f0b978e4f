// Recovery after a lost device (textured) or lost surfaces (surface display).

#include <gtest/gtest.h>

#include <cstring>

#include "app/core/surface_tables.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/tests/bmp_builder.h"
#include "platform/draw/tests/draw_fixture.h"

namespace {

// Each test builds its own cDrawLibrary inside the test body, so the library is destroyed before
// the fixture's game folder.
class GpuRestoreTest : public ::testing::TestWithParam<eBackend> {
 protected:
  cTestGameFolder m_folder;
};

// The device goes lost, is restored while still lost, and then is restored once it can be reset.
// The test checks what is released at each stage, what comes back, and that drawing works again.
TEST_P(GpuRestoreTest, ResetWaitsUntilTheDeviceIsResettableThenRecreatesOnce) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA work, system;
  ASSERT_TRUE(DDCreateSurface(&work, 8, 8, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  ASSERT_TRUE(DDCreateSurface(&system, 8, 8, 1, 1, DTMEMORYTYPE_SYSTEM, 0, 0));
  DDPalFillSurface(&work, 2);
  DDPalFillSurface(&system, 3);
  // The system-memory texture pointer is kept so that the test can later check that the reset
  // keeps this texture object rather than re-creating it.
  cGpuTexture* pSystemTexture = system.lpDT->lpTexture;
  // The live default-pool count taken before the loss is the figure that the successful reset must
  // reach again.
  const int nDefaultTextures = g_DDState.lpDevice->LiveDefaultPoolTextures();
  EXPECT_EQ(nDefaultTextures, 3);  // virtual back buffer, work surface, ours

  // Presenting fails on a lost device, so DDFlip returns 0.
  g_DDState.lpDevice->InjectDeviceLost();
  EXPECT_EQ(DDFlip(60, 0, 0), 0);
  EXPECT_EQ(DDRestoreSurface(), 0);  // still lost: released, not reset
  EXPECT_EQ(work.lpDT->lpTexture, nullptr);
  EXPECT_EQ(g_DDState.lpDevice->LiveDefaultPoolTextures(), 0);
  EXPECT_EQ(DDRestoreSurface(), 0);  // a second attempt finds nothing to release
  // Draws while the device is lost do nothing and write nothing.
  DDPalFillSurface(&work, 4);
  // These draws target a surface whose texture was released. The report log is then searched for
  // the render-target error text, which shows that the draws never reached the device.
  DDBlt(DDBackBufferSD(), 0, 0, 8, 8, &work, 0, 0, 0);
  EXPECT_EQ(m_folder.ReportLogText().find("SetRenderTarget Err"), std::string::npos);

  // DDRestoreSurface returns 1 only once the device is resettable.
  g_DDState.lpDevice->MakeResettable();
  EXPECT_EQ(DDRestoreSurface(), 1);
  EXPECT_EQ(g_DDState.lpDevice->LiveDefaultPoolTextures(), nDefaultTextures);
  // The video-memory work surface comes back flagged as lost, so its owner knows to redraw it. The
  // system-memory surface keeps both its flag and its pixels.
  EXPECT_EQ(work.bLost, 1);
  EXPECT_EQ(system.bLost, 0);
  EXPECT_EQ(system.lpDT->lpTexture, pSystemTexture);  // kept, with its pixels
  EXPECT_EQ(lib.Rgb(&system, 4, 4), kTestColours[3]);
  // A re-created keyed work surface starts filled with the opaque transparent colour.
  EXPECT_EQ(lib.Rgb(&work, 4, 4), kMagenta);
  // Together with the texture count, this checks that the reset did not add surfaces to the list.
  EXPECT_EQ(g_SurfaceList.size(), 4u);

  // Drawing and presenting work again.
  DDPalFillSurface(DDBackBufferSD(), 5);
  // The 8 x 8 system surface covers the top-left of the 16 x 12 back buffer. Presenter pixel (2,
  // 2) therefore shows colour 3, and (12, 2), which lies outside the blit, shows the fill colour
  // 5.
  DDBlt(DDBackBufferSD(), 0, 0, 8, 8, &system, 0, 0, 0);
  EXPECT_EQ(DDFlip(60, 0, 0), 1);
  EXPECT_EQ(lib.m_presenter.At(2, 2), kTestColours[3]);
  EXPECT_EQ(lib.m_presenter.At(12, 2), kTestColours[5]);
  DDReleaseSurface(&work);
  DDReleaseSurface(&system);
}

// A restore on a healthy device still returns 1, and it leaves the lost flag and the pixels as
// they were.
TEST_P(GpuRestoreTest, ResetOfADeviceThatIsNotLostChangesNothing) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA work;
  ASSERT_TRUE(DDCreateSurface(&work, 8, 8, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  DDPalFillSurface(&work, 2);
  EXPECT_EQ(DDRestoreSurface(), 1);
  EXPECT_EQ(work.bLost, 0);
  EXPECT_EQ(lib.Rgb(&work, 1, 1), kTestColours[2]);
  DDReleaseSurface(&work);
}

// This suite uses g_DDState.lpDevice, so it runs only on the three textured back ends.
INSTANTIATE_TEST_SUITE_P(TexturedBackEnds, GpuRestoreTest,
                         ::testing::Values(eBackend::Gpu32, eBackend::Gpu16Window,
                                           eBackend::Gpu16Full),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

// The hook that runs on loss must fire before the hook that runs on restore, and each must fire
// once. The hooks are cleared at the end because they capture the local string.
TEST(RestoreTest, FontHooksRunAroundTheReset) {
  cTestGameFolder folder;
  cDrawLibrary lib(eBackend::Gpu32, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  std::string order;
  SetFontDeviceHooks([&] { order += "lost "; }, [&] { order += "restore "; });
  g_DDState.lpDevice->InjectDeviceLost();
  g_DDState.lpDevice->MakeResettable();
  EXPECT_EQ(DDRestoreSurface(), 1);
  EXPECT_EQ(order, "lost restore ");
  SetFontDeviceHooks(nullptr, nullptr);
}

// On the surface display back end, a surface loss must bring back the primary surface, the back
// buffer, the table's surfaces and the shown palette.
TEST(RestoreTest, SurfaceDisplayRestoresTheTableAndThePalette) {
  cTestGameFolder folder;
  cDrawLibrary lib(eBackend::DD8, 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA table[3];
  DDSURFACEINFO info[3];
  SetSurfaceInfo(info[0], "E", 0, 0, 0, 0, 0, 0, 0, 0, 8, 8);  // video work surface
  SetSurfaceInfo(info[1], "E", 0, 1, 0, 0, 0, 0, 0, 0, 8, 8);  // system work surface
  SetSurfaceInfo(info[2], "E", 0, 0, 0, 0, 0, 0, 0, 0, 8, 8);
  // The global state is pointed at these local arrays so that DDLoadSurfaceTable creates all three
  // entries and the restore walks them.
  g_DDState.lpSDTable = table;
  g_DDState.lpSurfaceInfo = info;
  g_DDState.nSurfaceCount = 3;
  const int all[] = {0, 1, 2};
  ASSERT_TRUE(DDLoadSurfaceTable(table, all, 3));
  // The file name is set after loading, so the restore reloads this entry from its file instead of
  // flagging it as lost.
  std::strcpy(table[2].szFileName, "bmp\\picture.bmp");  // as an image surface would hold
  DDPalFillSurface(&table[1], 6);

  // Nothing lost: nothing changes.
  EXPECT_TRUE(DDRestore());
  EXPECT_EQ(table[0].bLost, 0);

  // Palette entry 7 is changed only in PaletteShown after the loss. Reading it back from the
  // palette object after the restore shows that the restore writes the shown palette.
  g_DDState.lpDD->InjectSurfaceLoss();
  g_DDState.PaletteShown[7] = PALENTRY{1, 2, 3, 0};
  EXPECT_EQ(g_DDState.PrimarySD.DDSurface()->IsLost(), DDERR_SURFACELOST);
  EXPECT_TRUE(DDRestore());
  EXPECT_EQ(g_DDState.PrimarySD.DDSurface()->IsLost(), DD_OK);
  EXPECT_EQ(DDBackBufferSD()->DDSurface()->IsLost(), DD_OK);
  EXPECT_EQ(table[0].bLost, 1);  // its owner redraws it
  EXPECT_EQ(table[1].bLost, 0);  // system memory kept its pixels
  EXPECT_EQ(lib.Rgb(&table[1], 3, 3), kTestColours[6]);
  EXPECT_EQ(table[2].bLost, 0);  // reloaded from its file instead
  EXPECT_EQ(table[2].DDSurface()->IsLost(), DD_OK);
  DDPALETTEENTRY e;
  g_DDState.lpDDPalette->GetEntries(0, 7, 1, &e);
  EXPECT_EQ(e.peRed, 1);
  EXPECT_EQ(e.peBlue, 3);
}

// Each back end is called with the other back end's restore function. The call still reports
// success, and the trace log records that it is not supported.
TEST(RestoreTest, EachBackEndTracesTheOtherOnesRecovery) {
  cTestGameFolder folder;
  // Tracing is switched off before the log file is read.
  SetTraceLog(true, kTraceLogName);
  {
    cDrawLibrary lib(eBackend::DD32, 16, 12);
    EXPECT_EQ(DDRestoreSurface(), 1);
  }
  {
    cDrawLibrary lib(eBackend::Gpu32, 16, 12);
    EXPECT_TRUE(DDRestore());
  }
  SetTraceLog(false, kTraceLogName);
  std::string trace = folder.ReadFile(kTraceLogName);
  EXPECT_NE(trace.find("DDではDDRestoreSurfaceは未対応"), std::string::npos);
  EXPECT_NE(trace.find("D3DではDDRestoreは未対応"), std::string::npos);
}

// Image surfaces come back from their files after a loss.
TEST(RestoreTest, ImageSurfacesAreReloadedNotMarkedLost) {
  // Image surfaces are reloaded from their file after a loss, on one textured back end and one
  // surface display back end.
  cTestGameFolder folder;
  BmpDesc desc;
  desc.nBitCount = 24;
  // The bitmap is green in its left four columns and blue elsewhere, so sampling columns 1 and 6
  // tells the halves apart.
  desc.pixel = [](int x, int) { return x < 4 ? 0x00FF00u : 0x0000FFu; };
  folder.WriteFile("bmp\\pic.bmp", MakeBmp(desc));
  for (eBackend b : {eBackend::Gpu32, eBackend::DD32}) {
    SCOPED_TRACE(BackendName(b));
    cDrawLibrary lib(b, 16, 12);
    ASSERT_TRUE(lib.m_bStarted);
    DDSURFACEDATA table[1];
    DDSURFACEINFO info[1];
    SetSurfaceInfo(info[0], "bmp\\pic.bmp", 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0, 0, 0, 0, 0, 0);
    g_DDState.lpSDTable = table;
    g_DDState.lpSurfaceInfo = info;
    g_DDState.nSurfaceCount = 1;
    const int all[] = {0};
    ASSERT_TRUE(DDLoadSurfaceTable(table, all, 1));
    // The blue half is checked before the loss, which confirms that the file was loaded.
    ASSERT_EQ(lib.Rgb(&table[0], 6, 3), 0x0000FFu);
    // The textured back end loses its device and needs DDRestoreSurface. The surface display back
    // end loses its surfaces and needs DDRestore.
    if (IsGpu(b)) {
      g_DDState.lpDevice->InjectDeviceLost();
      g_DDState.lpDevice->MakeResettable();
      ASSERT_EQ(DDRestoreSurface(), 1);
    } else {
      g_DDState.lpDD->InjectSurfaceLoss();
      ASSERT_TRUE(DDRestore());
    }
    // After recovery the surface is not flagged as lost, and both halves read back correctly, so
    // the pixels came from the file.
    EXPECT_EQ(table[0].bLost, 0);
    EXPECT_EQ(lib.Rgb(&table[0], 1, 3), 0x00FF00u);
    EXPECT_EQ(lib.Rgb(&table[0], 6, 3), 0x0000FFu);
  }
}

}  // namespace
