// Start-up's steps on a headless drawing library.

#include "app/startup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/core/surface_tables.h"
#include "platform/draw/dd_geometry.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/tests/bmp_builder.h"
#include "platform/draw/tests/draw_fixture.h"
#include "records/system.h"
#include "testing/game_folder.h"
#include "testing/message_box_log.h"
#include "testing/record_guard.h"

namespace {

// The first picture of the surface table: one pixel of each palette entry,
// entry k at (k % 16, k / 16), so entry 0 (black) is at the top left.
std::string PalettePicture() {
  BmpDesc desc;
  desc.nWidth = desc.nHeight = 16;
  for (uint32_t k = 0; k < 256; ++k) desc.colours.push_back(k == 0 ? 0 : kTestColours[k % 8]);
  desc.pixel = [](int x, int y) { return static_cast<uint32_t>(16 * y + x); };
  return MakeBmp(desc);
}

}  // namespace

// A full-colour project at 16 bits: pictures are keyed by the project's own
// transparent colour, here the one a project made before it could choose one
// has, (0, 177, 0); black stays opaque, also where a draw compares pixels
// with the transparent pixel value (the turned blit on locked pixels).
TEST(Startup, AFullColourProjectAt16BitsKeysItsOwnColourAndNotBlack) {
  struct CASE {
    eBackend backend;
    uint32_t dwBlack;  // how an opaque black pixel shows
  };
  // The surface back end moves an opaque pixel that would equal the
  // transparent one (black, from the black top left) by one step of blue.
  const CASE kCases[] = {{eBackend::Gpu16Window, 0x000000},
                         {eBackend::Gpu16Full, 0x000000},
                         {eBackend::DD16, 0x000008}};
  constexpr uint32_t kWhite = 4;  // palette entry
  for (const CASE& c : kCases) {
    SCOPED_TRACE(BackendName(c.backend));
    cTestGameFolder folder;
    cRecordGlobalsGuard records;
    InitSurfaceInfoTable();
    folder.WriteFile(g_SurfaceInfoTable[0].szFileName, PalettePicture());
    BmpDesc picture;
    picture.nWidth = 2;
    picture.nHeight = 1;
    picture.nBitCount = 24;
    picture.pixel = [](int x, int) { return x == 0 ? 0x00B100u : 0x000000u; };
    folder.WriteFile("bmp\\back\\full.bmp", MakeBmp(picture));
    g_System.m_nBitmapFormat = 1;
    g_System.m_cbTransGreen = 177;

    cDrawLibrary lib(c.backend);
    ASSERT_TRUE(lib.m_bStarted);
    ASSERT_TRUE(LoadPaletteAndTransparency());

    // The plain blit draws from a texture; the turned one (on the textured
    // back end) works on the locked pixels of a system-memory copy.
    DDSURFACEDATA plain, locked;
    ASSERT_EQ(DDCreateSurfaceFromFile(&plain, "bmp\\back\\full.bmp", 1, 16, 0, 0, 0, 0, 0, 0, 0),
              0);
    ASSERT_EQ(DDCreateSurfaceFromFile(&locked, "bmp\\back\\full.bmp", 1, 16, 1, DTMEMORYTYPE_SYSTEM,
                                      0, 0, 0, 0, 0),
              0);
    DDPalFillSurface(DDBackBufferSD(), kWhite);
    DDBlt(DDBackBufferSD(), 0, 0, 2, 1, &plain, 0, 0, 1);
    DDBltRotate(DDBackBufferSD(), 0, 2, 2, 1, 0, 0, 0, &locked, 0, 0, 1);
    for (int y : {0, 2}) {
      EXPECT_EQ(lib.Rgb(DDBackBufferSD(), 0, y), 0xFFFFFFu) << "the project's colour, row " << y;
      EXPECT_EQ(lib.Rgb(DDBackBufferSD(), 1, y), c.dwBlack) << "black, row " << y;
    }
    DDReleaseSurface(&plain);
    DDReleaseSurface(&locked);
  }
}

// The table's first picture, which start-up reads first for the palette,
// says when its headers ask for more than a surface may hold.
TEST(Startup, AFirstPictureTooLargeForASurfaceSaysSo) {
  cTestGameFolder folder;
  cRecordGlobalsGuard records;
  InitSurfaceInfoTable();
  std::string strHeaders = PalettePicture().substr(0, 54);
  for (int i = 0; i < 4; ++i) strHeaders[18 + i] = static_cast<char>(40000 >> (8 * i));
  folder.WriteFile(g_SurfaceInfoTable[0].szFileName, strHeaders);
  cDrawLibrary lib(eBackend::DD16);
  ASSERT_TRUE(lib.m_bStarted);
  const cMessageBoxLog boxes;
  EXPECT_FALSE(LoadPaletteAndTransparency());
  EXPECT_EQ(boxes.m_Texts,
            std::vector<std::string>{
                "画像 bmp\\plt\\Palette.bmp は大きすぎて、読み込めません！\n40000 × 16 "
                "ドット（上限：幅・高さ 32767 ドット、計 33554432 ドット）"});
}
