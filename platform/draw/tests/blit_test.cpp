// Fills and blits on every back end, checked pixel by pixel against pictures
// computed from the blit rules.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw/dd_state.h"
#include "platform/draw/tests/draw_fixture.h"
#include "testing/test_random.h"

namespace {

// An 8x8 source: colours 1-6 with a transparent block and a transparent corner.
const char* const kSource[] = {
    "11112222", "1..12332", "1..12332", "11112222", "44445555", "46645..5", "46645..5", "4444555.",
};

// Builds the expected picture as nH lines of nW characters, each line ended by a newline, top row
// first. The tests compare it with lib.Picture, so a failure prints both grids. For example, nW 2,
// nH 1 and a pixel returning '7' give "77\n".
std::string Expected(int nW, int nH, const std::function<char(int, int)>& pixel) {
  std::string s;
  for (int y = 0; y < nH; ++y) {
    for (int x = 0; x < nW; ++x) s += pixel(x, y);
    s += '\n';
  }
  return s;
}

// The source picture as it shows once drawn opaquely: transparent pixels show
// the transparent colour (palette index 0).
char Shown(int x, int y) {
  // kSource is indexed row first, so y picks the string and x the character.
  char c = kSource[y][x];
  return c == '.' ? '0' : c;
}

// Every test in this suite runs once for each back end in kAllBackends, as set up by the
// instantiation further down. GetParam() passes the back end to cDrawLibrary.
class BlitTest : public ::testing::TestWithParam<eBackend> {
 protected:
  // Read back by the palette test, which looks in this folder for the trace log line.
  cTestGameFolder m_folder;
};

// Fills the whole surface with colour 4 first, so any pixel outside the clipped rectangles must
// still read '4'.
TEST_P(BlitTest, FillClipsToTheSurface) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDPalFillSurface(DDBackBufferSD(), 4);
  // Spans x -3 to 2 and y 10 to 14. Clipped to the 16x12 surface it covers columns 0-2 of rows
  // 10-11, the '2' region of the expected picture.
  DDPalFillRect(DDBackBufferSD(), -3, 10, 6, 5, 2);
  // Spans x 14 to 22 and y -2 to 0, so only columns 14-15 of row 0 remain, the '3' region.
  DDPalFillRect(DDBackBufferSD(), 14, -2, 9, 3, 3);
  DDPalFillRect(DDBackBufferSD(), 20, 20, 4, 4, 1);  // wholly outside
  // At the ends of the int range: right and bottom edges past them.
  DDPalFillRect(DDBackBufferSD(), INT_MAX - 2, INT_MAX - 2, 9, 9, 1);
  // Negative width and height at the lowest coordinates must draw nothing. The expected picture
  // has no '1' anywhere, so a pixel written by this call or the two above fails the test.
  DDPalFillRect(DDBackBufferSD(), INT_MIN, INT_MIN, -1, -1, 1);
  EXPECT_EQ(lib.Picture(DDBackBufferSD()), Expected(16, 12, [](int x, int y) {
              if (x < 3 && y >= 10) return '2';
              if (x >= 14 && y < 1) return '3';
              return '4';
            }));
}

TEST_P(BlitTest, OpaqueAndKeyedBlitsAgreeOnTheBackBuffer) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA src;
  ASSERT_TRUE(DDCreateSurface(&src, 8, 8, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  PaintRows(&src, kSource, 8);

  // Each case blits the whole 8x8 source at an offset. With dwFlags 0 every source pixel is copied
  // and transparent ones show as '0'; with dwFlags 1 transparent pixels leave the 7 showing. At
  // (10, -5) only source columns 0-5 of rows 5-7 land, on back buffer columns 10-15 of rows 0-2.
  // At (-2, 3) source columns 0-1 fall off the left edge.
  struct Case {
    int x, y;
    uint32_t dwFlags;
  } cases[] = {{-2, 3, 0}, {-2, 3, 1}, {10, -5, 1}, {3, 2, 0}};
  for (const Case& c : cases) {
    // Labels any failure with its case, since all four cases share one expectation lambda.
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << " flags " << c.dwFlags);
    // Refilled every round so pixels from the previous case cannot pass as backdrop.
    DDPalFillSurface(DDBackBufferSD(), 7);
    DDBlt(DDBackBufferSD(), c.x, c.y, 8, 8, &src, 0, 0, c.dwFlags);
    EXPECT_EQ(lib.Picture(DDBackBufferSD()), Expected(16, 12, [&](int x, int y) {
                // Maps the back buffer pixel back to the source pixel it would show; anything
                // outside the 8x8 source keeps the backdrop.
                int sx = x - c.x, sy = y - c.y;
                if (sx < 0 || sy < 0 || sx >= 8 || sy >= 8) return '7';
                if (c.dwFlags == 1 && kSource[sy][sx] == '.') return '7';
                return Shown(sx, sy);
              }));
  }
  DDReleaseSurface(&src);
}

// With destination (3, 2), size 6x5 and last arguments 2 and 6, the expected picture has the
// source's top-left 6x5 copied opaquely at columns 3-8 of rows 2-6. Around it is a frame of colour
// 6, two pixels wide, covering columns 1-10 of rows 0-8; the rest stays 7.
TEST_P(BlitTest, FramedBlitDrawsTheFrameAroundTheCopy) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA src;
  ASSERT_TRUE(DDCreateSurface(&src, 8, 8, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  PaintRows(&src, kSource, 8);
  DDPalFillSurface(DDBackBufferSD(), 7);
  DDBltFramed(DDBackBufferSD(), 3, 2, 6, 5, &src, 2, 6);
  EXPECT_EQ(lib.Picture(DDBackBufferSD()), Expected(16, 12, [](int x, int y) {
              const int sx = x - 3, sy = y - 2;
              if (sx >= 0 && sy >= 0 && sx < 6 && sy < 5) return Shown(sx, sy);
              if (sx >= -2 && sy >= -2 && sx < 8 && sy < 7) return '6';
              return '7';
            }));
  DDReleaseSurface(&src);
}

TEST_P(BlitTest, SourceRectangleReachingPastTheSourceIsCut) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA src;
  ASSERT_TRUE(DDCreateSurface(&src, 8, 8, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  PaintRows(&src, kSource, 8);
  DDPalFillSurface(DDBackBufferSD(), 7);
  // 6x6 from (4, 5): only 4x3 lie inside the source.
  DDBlt(DDBackBufferSD(), 1, 1, 6, 6, &src, 4, 5, 0);
  // The 4x3 part lands unscaled at columns 1-4 of rows 1-3 and shows source columns 4-7 of rows
  // 5-7. The rest of the requested 6x6 stays 7, so the destination is cut along with the source
  // rather than stretched.
  EXPECT_EQ(lib.Picture(DDBackBufferSD()), Expected(16, 12, [](int x, int y) {
              if (x >= 1 && x < 5 && y >= 1 && y < 4) return Shown(x - 1 + 4, y - 1 + 5);
              return '7';
            }));
  DDReleaseSurface(&src);
}

TEST_P(BlitTest, StretchDoublesEachPixel) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA src;
  ASSERT_TRUE(DDCreateSurface(&src, 8, 8, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  PaintRows(&src, kSource, 8);
  DDPalFillSurface(DDBackBufferSD(), 7);
  // Copies the 8x4 source block from row 2 into 16x8 at (0, 2), so each source pixel covers 2x2
  // back buffer pixels. dwFlags 1 leaves transparent pixels showing the 7.
  DDStretchBlt(DDBackBufferSD(), 0, 2, 16, 8, &src, 0, 2, 8, 4, 1);
  EXPECT_EQ(lib.Picture(DDBackBufferSD()), Expected(16, 12, [](int x, int y) {
              if (y < 2 || y >= 10) return '7';
              // Worked: back buffer (5, 3) reads kSource[2 + 0][2], which is '.', so the backdrop
              // 7 is expected there.
              char c = kSource[2 + (y - 2) / 2][x / 2];
              return c == '.' ? '7' : c;
            }));
  DDReleaseSurface(&src);
}

TEST_P(BlitTest, PaletteNumberAbove255IsReportedAndFillsWithZero) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  // Tracing is switched on only around the call, so the line must come from PalNumToRGB handling
  // the out-of-range index 300.
  SetTraceLog(true, kTraceLogName);
  EXPECT_EQ(PalNumToRGB(300), 0u);
  SetTraceLog(false, kTraceLogName);
  // Read after tracing is switched off; the line may sit anywhere in the log.
  EXPECT_NE(m_folder.ReadFile(kTraceLogName).find("PalNumToRGB(DWORD dwPalNum) Err dwPalNum = 300"),
            std::string::npos);
}

TEST_P(BlitTest, RandomRectanglesStayInsideTheSurfaces) {
  // Every entry point may get rectangles partly or wholly outside both
  // surfaces, mirrored or empty; the sanitizers watch for stray accesses.
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA keyed, system;
  ASSERT_TRUE(DDCreateSurface(&keyed, 8, 8, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  ASSERT_TRUE(DDCreateSurface(&system, 8, 8, 1, 1, DTMEMORYTYPE_SYSTEM, 0, 0));
  PaintRows(&keyed, kSource, 8);
  PaintRows(&system, kSource, 8);
  cTestRandom random;
  auto next = [&random](int lo, int hi) { return random.Between(lo, hi); };
  // No picture is checked: the loop only needs every call to return without touching memory
  // outside the surfaces.
  for (int i = 0; i < 2000; ++i) {
    // The source is either the video render target or the system memory surface. The destination
    // is the back buffer unless next(0, 3) returns 0, in which case it is the keyed surface.
    DDSURFACEDATA* src = next(0, 1) ? &keyed : &system;
    DDSURFACEDATA* dst = next(0, 3) ? DDBackBufferSD() : &keyed;
    // Keyed onto itself is skipped, so source and destination never alias.
    if (src == dst) continue;
    // Sizes reach down to -4 and positions reach far enough out that rectangles can be empty,
    // mirrored, or wholly off the 8x8 and 16x12 surfaces.
    const int x = next(-20, 20), y = next(-20, 20), w = next(-4, 30), h = next(-4, 30);
    const int sx = next(-10, 12), sy = next(-10, 12), sw = next(-12, 12), sh = next(-12, 12);
    switch (next(0, 2)) {
      case 0:
        DDBlt(dst, x, y, w, h, src, sx, sy, next(0, 1));
        break;
      case 1:
        // Negative source widths, which textured back ends draw mirrored, go only to those back
        // ends; surface back ends get the absolute value. Source heights stay signed for both.
        DDStretchBlt(dst, x, y, w, h, src, sx, sy, IsGpu(GetParam()) ? sw : std::abs(sw), sh,
                     next(0, 1));
        break;
      default:
        DDPalFillRect(dst, x, y, w, h, static_cast<uint32_t>(next(0, 7)));
        break;
    }
  }
  DDReleaseSurface(&system);
  DDReleaseSurface(&keyed);
}

// Names each instance after its back end, so a failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(AllBackends, BlitTest, ::testing::ValuesIn(kAllBackends),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

// ---- textured back end only --------------------------------------------------------

class GpuBlitTest : public ::testing::TestWithParam<eBackend> {
 protected:
  cTestGameFolder m_folder;
};

TEST_P(GpuBlitTest, NegativeSourceWidthDrawsColumnsRightToLeft) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA src;
  ASSERT_TRUE(DDCreateSurface(&src, 8, 8, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  PaintRows(&src, kSource, 8);
  DDPalFillSurface(DDBackBufferSD(), 7);
  // Source x 8 with width -8 walks source columns 7 down to 0. Back buffer column 2 shows source
  // column 7 and column 9 shows column 0. The copy is opaque, so transparent pixels show as '0'.
  DDStretchBlt(DDBackBufferSD(), 2, 0, 8, 8, &src, 8, 0, -8, 8, 0);
  EXPECT_EQ(lib.Picture(DDBackBufferSD()), Expected(16, 12, [](int x, int y) {
              if (x < 2 || x >= 10 || y >= 8) return '7';
              return Shown(7 - (x - 2), y);
            }));
  DDReleaseSurface(&src);
}

// The mirrored surface is pointed at the sheet through lpParentSD with a cell width of 4, both set
// before any blit. Blitting from it must show each 4-pixel cell of the sheet flipped left to right
// in place, not the whole sheet flipped.
TEST_P(GpuBlitTest, MirroredVariantFlipsEachCellInPlace) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA sheet, mirrored;
  ASSERT_TRUE(DDCreateSurface(&sheet, 8, 8, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  PaintRows(&sheet, kSource, 8);
  ASSERT_TRUE(DDCreateSurface(&mirrored, 8, 8, 0, 0, DTMEMORYTYPE_VIDEO_RT, 1, 0));
  mirrored.lpParentSD = &sheet;
  mirrored.nMirrorWidth = 4;
  struct Case {
    int sx, sw;
  } cases[] = {{4, 4}, {0, 4}, {5, 2}};  // a whole cell, the other cell, part of a cell
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sx " << c.sx << " width " << c.sw);
    DDPalFillSurface(DDBackBufferSD(), 7);
    // Draws sw columns of the mirrored image, starting at column sx, at the origin. Case {5, 2}
    // therefore shows sheet columns 6 and 5.
    DDBlt(DDBackBufferSD(), 0, 0, c.sw, 8, &mirrored, c.sx, 0, 0);
    EXPECT_EQ(lib.Picture(DDBackBufferSD()), Expected(16, 12, [&](int x, int y) {
                if (x >= c.sw || y >= 8) return '7';
                int mx = c.sx + x;                       // column of the mirrored image
                // Worked: mx 5 lies in the cell 4-7 at offset 1, so ox = 4 * 2 - 1 - 1 = 6.
                // Likewise mx 0 gives 3 and mx 7 gives 4.
                int ox = 4 * (mx / 4 + 1) - mx % 4 - 1;  // column of the sheet it shows
                return Shown(ox, y);
              }));
  }
  DDReleaseSurface(&mirrored);
  DDReleaseSurface(&sheet);
}

TEST_P(GpuBlitTest, OpaqueCopyOfAKeyedTextureKeepsTransparency) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA src, work;
  ASSERT_TRUE(DDCreateSurface(&src, 8, 8, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  ASSERT_TRUE(DDCreateSurface(&work, 8, 8, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  PaintRows(&src, kSource, 8);
  DDPalFillSurface(&work, 6);
  // An opaque copy from one keyed texture into another writes the transparent texels too, instead
  // of leaving the 6 underneath.
  DDBlt(&work, 0, 0, 8, 8, &src, 0, 0, 0);
  // On a keyed surface lib.Picture shows transparent pixels as '.', so all of kSource, dots
  // included, is the expected picture.
  EXPECT_EQ(lib.Picture(&work), Expected(8, 8, [](int x, int y) { return kSource[y][x]; }));
  // Index 0 makes a keyed work surface transparent again.
  DDPalFillRect(&work, 0, 0, 4, 1, 0);
  // Checks the first row only: 9 characters are 8 pixels and the newline, and the four filled
  // pixels read '.'.
  EXPECT_EQ(lib.Picture(&work).substr(0, 9), "....2222\n");
  // On the back buffer value 0 is transparent black and leaves nothing.
  DDPalFillSurface(DDBackBufferSD(), 5);
  DDPalFillRect(DDBackBufferSD(), 0, 0, 16, 12, 0);
  EXPECT_EQ(lib.Picture(DDBackBufferSD()), Expected(16, 12, [](int, int) { return '5'; }));
  DDReleaseSurface(&work);
  DDReleaseSurface(&src);
}

TEST_P(GpuBlitTest, SystemMemorySourcesGoThroughLockedPixels) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA src;
  ASSERT_TRUE(DDCreateSurface(&src, 8, 8, 1, 1, DTMEMORYTYPE_SYSTEM, 0, 0));
  // The system memory surface reports no render target, yet the blit below must still deliver its
  // pixels.
  EXPECT_FALSE(src.lpDT->bRenderTarget);
  PaintRows(&src, kSource, 8);
  EXPECT_EQ(lib.Picture(&src), Expected(8, 8, [](int x, int y) { return kSource[y][x]; }));
  DDPalFillSurface(DDBackBufferSD(), 7);
  DDBlt(DDBackBufferSD(), 9, -1, 8, 8, &src, 0, 0, 1);
  // Copied texels keep their 5-bit channels; onto the full-screen 16-bit back
  // buffer the green channel is doubled into 6 bits (31 becomes 62, 0xFB).
  const bool bDoubledGreen = GetParam() == eBackend::Gpu16Full;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      // Keyed blit at (9, -1). Back buffer columns 9-15 show source columns 0-6, and rows 0-6 show
      // source rows 1-7. Source row 0 and column 7 fall off the surface.
      int sx = x - 9, sy = y + 1;
      char c = (sx < 0 || sy < 0 || sx >= 8 || sy >= 8 || kSource[sy][sx] == '.') ? '7'
                                                                                  : kSource[sy][sx];
      uint32_t rgb = kTestColours[c - '0'];
      // Only copied pixels with some green are adjusted. The 7 backdrop was filled on the back
      // buffer itself and keeps its colour.
      if (bDoubledGreen && c != '7' && (rgb & 0xFF00)) rgb = (rgb & 0xFF00FF) | 0xFB00;
      // ASSERT stops at the first wrong pixel, so a systematic error gives one message instead of
      // 192.
      ASSERT_EQ(lib.Rgb(DDBackBufferSD(), x, y), rgb) << "at " << x << "," << y;
    }
  }
  DDReleaseSurface(&src);
}

TEST_P(GpuBlitTest, DiffuseColourModulatesTheTexture) {
  cDrawLibrary lib(GetParam(), 16, 12);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA src;
  ASSERT_TRUE(DDCreateSurface(&src, 4, 4, 0, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  DDPalFillSurface(&src, 4);  // white
  DDPalFillSurface(DDBackBufferSD(), 7);
  // Under GPUTOP_MODULATE each texel channel is multiplied by the matching channel of the diffuse
  // colour. White times 0xFF00FF00 keeps only green, so interior pixel (1, 1) reads 0x00FF00.
  DDBLTSTATE state{0xFF00FF00, GPUTOP_MODULATE};  // white times green
  DDBltEx(DDBackBufferSD(), 0, 0, 4, 4, &src, 0, 0, 0, &state);
  EXPECT_EQ(lib.Rgb(DDBackBufferSD(), 1, 1), 0x00FF00u);
  // Opaque white again after DDBltEx, so later plain blits are not tinted green.
  EXPECT_EQ(g_DDState.lpDTCon->dwDiffuse, 0xFFFFFFFFu);  // state put back
  DDReleaseSurface(&src);
}

INSTANTIATE_TEST_SUITE_P(TexturedBackEnds, GpuBlitTest,
                         ::testing::Values(eBackend::Gpu32, eBackend::Gpu16Window,
                                           eBackend::Gpu16Full),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

// ---- full-frame blits (the block and streaming row loops) ----------------------------

class LargeBlitTest : public ::testing::TestWithParam<eBackend> {
 protected:
  cTestGameFolder m_folder;
};

// A 640x480 frame is blitted whole with dwFlags 0 and 1 and compared pixel by pixel with the
// source's own raw pixels.
TEST_P(LargeBlitTest, FullFrameCopiesMatchTheSourcePixelByPixel) {
  constexpr int kW = 640, kH = 480;
  cDrawLibrary lib(GetParam(), kW, kH);
  ASSERT_TRUE(lib.m_bStarted);
  DDSURFACEDATA src;
  ASSERT_TRUE(DDCreateSurface(&src, kW, kH, 1, 0, DTMEMORYTYPE_VIDEO_RT, 0, 0));
  // Stripes of colours 1-6 with transparent runs of varying length and phase.
  for (int y = 0; y < kH; y += 4) DDPalFillRect(&src, 0, y, kW, 4, 1 + (y / 4) % 6);
  for (int y = 0; y < kH; y += 3)
    for (int x = (y * 7) % 23; x < kW; x += 41) DDPalFillRect(&src, x, y, 1 + (x + y) % 19, 1, 0);
  std::vector<uint32_t> expected(kW * kH);
  {
    // The raw 32-bit pixels, transparent ones included, become the reference. The braces end the
    // lock before src is blitted.
    cSurfaceLock lock(&src);
    ASSERT_TRUE(lock.IsLocked());
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) expected[y * kW + x] = lock.Row<uint32_t>(y)[x];
  }
  // The value that marks a transparent source pixel. The surface back end uses its transmit pixel;
  // textured back ends use 0, plus the zero-alpha test below.
  const uint32_t transparent = IsGpu(GetParam()) ? 0u : g_DDState.dwTransmitPixel;
  for (uint32_t dwFlags : {0u, 1u}) {
    SCOPED_TRACE(testing::Message() << "flags " << dwFlags);
    DDPalFillSurface(DDBackBufferSD(), 4);
    DDBlt(DDBackBufferSD(), 0, 0, kW, kH, &src, 0, 0, dwFlags);
    cSurfaceLock lock(DDBackBufferSD());
    ASSERT_TRUE(lock.IsLocked());
    int nBad = 0;
    // Stops after five wrong pixels, so one broken row loop cannot flood the output with up to
    // 307200 messages.
    for (int y = 0; y < kH && nBad < 5; ++y) {
      for (int x = 0; x < kW && nBad < 5; ++x) {
        const uint32_t s = expected[y * kW + x];
        uint32_t want = s & 0xFFFFFF;
        // A transparent source pixel shows the 0xFFFFFF backdrop of colour 4 with dwFlags 1, and
        // kMagenta with dwFlags 0. The top byte is masked off on both sides, so only RGB is
        // compared.
        if (s == transparent || (IsGpu(GetParam()) && (s >> 24) == 0))
          want = dwFlags ? 0xFFFFFF : kMagenta;
        const uint32_t got = lock.Row<uint32_t>(y)[x] & 0xFFFFFF;
        if (got != want) {
          ADD_FAILURE() << "at " << x << "," << y << ": " << std::hex << got << " instead of "
                        << want;
          ++nBad;
        }
      }
    }
  }
  DDReleaseSurface(&src);
}

// Only 32-bit back ends, since the check reads every pixel as a uint32_t.
INSTANTIATE_TEST_SUITE_P(ThirtyTwoBits, LargeBlitTest,
                         ::testing::Values(eBackend::Gpu32, eBackend::DD32),
                         [](const auto& info) { return std::string(BackendName(info.param)); });

// ---- clipping rules ----------------------------------------------------------------------

TEST(ClipBltTest, RectanglesAreClippedPerBackEnd) {
  // Calls DDClipBlt directly on bare surfaces: a 200x150 destination and a 100x20 source. The
  // clipping rules are chosen only by whether g_DDState.lpDTCon is set.
  cTestGameFolder folder;
  // Each case lists the inputs, the expected return and the expected rectangles. Worked: the
  // scaled textured case asks for source columns 80-119 of a 100-wide source; 20 remain, so the
  // destination width halves from 40 to 20 at the same position. The scaled surface case at x -10
  // loses 10 of 40 destination columns, a quarter, so the 20-wide source loses 5 and starts at 5.
  struct Case {
    bool bGpu;
    int x, y, w, h, sx, sy, sw, sh;
    int nResult;
    int ex, ey, ew, eh, esx, esy, esw, esh;
  } cases[] = {
      // Unscaled: a negative x moves the source edge.
      {true, -10, 0, 100, 10, 0, 0, 100, 10, 1, 0, 0, 90, 10, 10, 0, 90, 10},
      {false, -10, 0, 100, 10, 0, 0, 100, 10, 1, 0, 0, 90, 10, 10, 0, 90, 10},
      // Coordinates at the ends of the int range overflow nothing.
      {false, 2147483647, 0, 2147483647, 10, 0, 0, 2147483647, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {true, -2147483647 - 1, 0, 2147483647, 10, -2147483647 - 1, 0, 2147483647, 10, 0, 0, 0, 0, 0,
       0, 0, 0, 0},
      {true, 3, 0, 2147483647, 10, -2147483647 + 2, 0, -2147483647, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      // Unscaled past the right and bottom of the destination (200x150).
      {false, 150, 140, 100, 20, 0, 0, 100, 20, 1, 150, 140, 50, 10, 0, 0, 50, 10},
      // Zero and negative sizes draw nothing.
      {true, 0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0, 0, 0, 10},
      {true, 0, 0, -5, 10, 0, 0, 4, 10, 0, 0, 0, -5, 10, 0, 0, 4, 10},
      // Scaled: the source reaching past the source surface shrinks the
      // destination in proportion; the position stays.
      {true, 5, 5, 40, 40, 80, 0, 40, 20, 1, 5, 5, 20, 40, 80, 0, 20, 20},
      // Mirrored (textured only): the span is clipped and the sign restored.
      {true, 0, 0, 40, 20, 110, 0, -20, 20, 1, 0, 0, 20, 20, 100, 0, -10, 20},
      // Scaled, surface back end: the destination is cut on the left and the
      // source in proportion.
      {false, -10, 0, 40, 20, 0, 0, 20, 10, 1, 0, 0, 30, 20, 5, 0, 15, 10},
      // Scaled wholly off the destination.
      {false, 300, 0, 40, 20, 0, 0, 20, 10, 0, 300, 0, 0, 20, 0, 0, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.bGpu ? "textured " : "surface ") << c.x << "," << c.y << " " << c.w << "x"
                 << c.h << " from " << c.sx << "," << c.sy << " " << c.sw << "x" << c.sh);
    DTCON con;
    // A non-null lpDTCon selects the textured clipping rules.
    g_DDState.lpDTCon = c.bGpu ? &con : nullptr;
    DDSURFACEDATA dst, src;
    dst.nWidth = 200;
    dst.nHeight = 150;
    src.nWidth = 100;
    src.nHeight = 20;
    int x = c.x, y = c.y, w = c.w, h = c.h, sx = c.sx, sy = c.sy, sw = c.sw, sh = c.sh;
    // Clips all eight values in place. Mirrored case: source 110 with width -20 covers columns
    // 90-109. Clipped to 90-99 it becomes start 100 and width -10, and the destination shrinks in
    // proportion to 20.
    int nResult = DDClipBlt(&dst, &x, &y, &w, &h, &src, &sx, &sy, &sw, &sh);
    // con lives only for this iteration, so the global is cleared right after the call rather than
    // left pointing at it.
    g_DDState.lpDTCon = nullptr;
    EXPECT_EQ(nResult, c.nResult);
    // A zero return means there is nothing to draw, and the output rectangles are not compared
    // then.
    if (nResult == 0) continue;
    EXPECT_EQ((std::vector<int>{x, y, w, h, sx, sy, sw, sh}),
              (std::vector<int>{c.ex, c.ey, c.ew, c.eh, c.esx, c.esy, c.esw, c.esh}));
  }
}

}  // namespace
