// Image surfaces, the transparent colour, palettes from pictures and the
// palette-index map, on each back end and depth.

#include "platform/draw/surface/dd_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/base/close_request.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/bmp_file.h"
#include "platform/draw/surface/image_internal.h"
#include "platform/draw/surface/image_rows.h"
#include "platform/draw/tests/bmp_builder.h"
#include "platform/draw/tests/media_fixture.h"
#include "testing/test_random.h"

namespace {

// In 0x00RRGGBB order: full red and blue, no green. Every picture here that needs a transparent
// colour passes this to SetTransparent, and IndexedPicture puts it at index 0 of its table.
constexpr uint32_t kMagenta = 0xFF00FF;

// A 24-bit picture whose top-left pixel is magenta (the transparent colour).
BmpDesc FullColourPicture(std::vector<uint32_t> row) {
  BmpDesc desc;
  desc.nWidth = static_cast<int>(row.size());
  desc.nHeight = 2;
  desc.nBitCount = 24;
  // The lambda captures the row by value, so the description stays valid after the argument is
  // gone. Every row repeats the same colours because y is ignored, and x must stay below
  // row.size().
  desc.pixel = [row](int x, int) { return row[static_cast<size_t>(x)]; };
  return desc;
}

// An 8-bit picture: colour i of the table is (i, 255 - i, 2i), index 0 magenta.
BmpDesc IndexedPicture(int nWidth, int nHeight, std::function<uint32_t(int, int)> pixel) {
  BmpDesc desc;
  desc.nWidth = nWidth;
  desc.nHeight = nHeight;
  desc.nBitCount = 8;
  for (uint32_t i = 0; i < 256; ++i)
    desc.colours.push_back(i << 16 | (255 - i) << 8 | ((2 * i) & 0xFF));
  // Overwriting entry 0 makes every pixel of index 0 carry the key colour. TableColour repeats
  // this special case and must stay in step with it.
  desc.colours[0] = kMagenta;
  desc.pixel = std::move(pixel);
  return desc;
}

// Rebuilds IndexedPicture's table entry without reading the file. If the two ever differ,
// PalettePictureKeepsIndicesOrColours compares against the wrong colours.
uint32_t TableColour(uint32_t i) {
  return i == 0 ? kMagenta : i << 16 | (255 - i) << 8 | ((2 * i) & 0xFF);
}

class ImageTest : public cMediaTest {
 protected:
  // Sets the transparent colour as start-up does: from the first picture, and
  // with full-colour pictures at 16 bits the explicit colour as the key.
  void SetTransparent(const char* szFile, uint32_t rgbExplicit) {
    // Given a file name, DDSetTransmit takes the key from the picture. It must run before a
    // picture is loaded so that conversion already knows the key.
    ASSERT_EQ(DDSetTransmit(szFile), 1);
    // Only at 16 bits is the explicit key also set. Its bytes are split from 0x00RRGGBB in red,
    // green, blue order.
    if (Bpp() == 16)
      DDSetTransmitKey(static_cast<uint8_t>(rgbExplicit >> 16),
                       static_cast<uint8_t>(rgbExplicit >> 8), static_cast<uint8_t>(rgbExplicit));
  }
};

// The pixel each back end stores for an opaque full-colour pixel.
uint32_t ExpectedOpaque(const BackEnd& be, uint32_t rgb) {
  const uint32_t r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  // Textured 32 bits: the colour is kept whole under an opaque alpha of 0xFF.
  if (be.bD3D && be.nBpp == 32) return 0xFF000000u | rgb;
  // Textured 16 bits: the top bit is set, with five bits per channel taken by shifting. For
  // example, 0x123456 gives 0x8000 | 2 << 10 | 6 << 5 | 10 = 0x88CA.
  if (be.bD3D) return 0x8000u | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
  // Surface 16 bits: 5-6-5 channels, scaled and rounded down. For example, 0x123456 gives red 18 *
  // 31 / 255 = 2, green 52 * 63 / 255 = 12 and blue 86 * 31 / 255 = 10, so 0x118A.
  if (be.nBpp == 16) return (r * 31 / 255) << 11 | (g * 63 / 255) << 5 | b * 31 / 255;
  // Surface 32 bits keeps the colour as it is, with a zero top byte.
  return rgb;
}

TEST_P(ImageTest, FullColourPictureKeysTheTransparentColour) {
  // Column 0 is the key colour. The rest cover white, black and colours with mixed channels.
  const std::vector<uint32_t> row = {kMagenta, 0x123456, 0xFFFFFF, 0x000000, 0x80FF01};
  m_folder.WriteFile("bmp\\絵.bmp", MakeBmp(FullColourPicture(row)));
  // At 8 bits a 24-bit picture cannot be shown. Loading still returns 0, but the pixels stay 0 and
  // the report log names the file.
  if (Bpp() == 8) {
    // No palette indices to show: the surface stays transparent, with a report.
    DDSURFACEDATA sd;
    ASSERT_EQ(DDCreateSurfaceFromFile(&sd, "bmp\\絵.bmp", 1, 8, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(PixelAt(&sd, 1, 1), 0u);
    EXPECT_NE(m_folder.ReportLogText().find(
                  "CopyBitmap Err bmp\\絵.bmp 24bit picture on an 8-bit display"),
              std::string::npos);
    DDReleaseSurface(&sd);
    return;
  }
  SetTransparent("bmp\\絵.bmp", kMagenta);

  DDSURFACEDATA sd;
  ASSERT_EQ(DDCreateSurfaceFromFile(&sd, "bmp\\絵.bmp", 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(sd.nWidth, 5);
  EXPECT_EQ(sd.nHeight, 2);
  EXPECT_STREQ(sd.szFileName, "bmp\\絵.bmp");
  // The textured back end stores the key as a zero texel. The surface back end stores the
  // transparent pixel from g_DDState.
  const uint32_t key = IsD3D() ? 0u : g_DDState.dwTransmitPixel;
  for (int y = 0; y < 2; ++y) {
    EXPECT_EQ(PixelAt(&sd, 0, y), key);
    for (int x = 1; x < 5; ++x)
      EXPECT_EQ(PixelAt(&sd, x, y), ExpectedOpaque(GetParam(), row[x])) << x;
  }
  if (IsD3D()) {
    // Only the textured back end checks the surface type. It also adds the record's own address to
    // g_SurfaceList, so the record must not move until it is released.
    EXPECT_STREQ(sd.szSurfaceType, "OffScreenFromFile");
    EXPECT_EQ(g_SurfaceList.back(), &sd);
  }
  DDReleaseSurface(&sd);
  // None of these loads may raise a close request.
  EXPECT_EQ(GetCloseRequestCount(), 0);
}

TEST_P(ImageTest, PalettePictureKeepsIndicesOrColours) {
  m_folder.WriteFile("bmp\\pal.bmp",
                     MakeBmp(IndexedPicture(6, 3, [](int x, int y) { return x * 40 + y; })));
  SetTransparent("bmp\\pal.bmp", kMagenta);
  DDSURFACEDATA sd;
  ASSERT_EQ(DDCreateSurfaceFromFile(&sd, "bmp\\pal.bmp", 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 6; ++x) {
      const uint32_t index = static_cast<uint32_t>(x * 40 + y);
      uint32_t expected;
      if (Bpp() == 8) {
        expected = index;
      } else if (IsD3D() && TableColour(index) == kMagenta) {
        expected = 0;  // the key colour loads as transparent black
      } else if (!IsD3D() && Bpp() == 16) {
        const uint32_t c = TableColour(index);
        // From an indexed picture, the surface 16-bit back end keeps the top bits of each channel
        // instead of scaling. For example, index 40 (40, 215, 80) gives 5 << 11 | 53 << 5 | 10.
        // The key index is not treated specially here.
        expected = (c >> 19 & 31) << 11 | (c >> 10 & 63) << 5 | (c >> 3 & 31);
      } else {
        expected = ExpectedOpaque(GetParam(), TableColour(index));
      }
      EXPECT_EQ(PixelAt(&sd, x, y), expected) << x << "," << y;
    }
  }
  DDReleaseSurface(&sd);
}

TEST_P(ImageTest, MissingAndBrokenFilesFailWithAReport) {
  m_folder.WriteFile("bmp\\broken.bmp",
                     MakeBmp(IndexedPicture(8, 8, [](int, int) { return 1u; })).substr(0, 100));
  for (const char* szFile : {"bmp\\none.bmp", "bmp\\broken.bmp"}) {
    DDSURFACEDATA sd;
    // A missing file and a broken file both return 8, and DDCheckResult rejects 8.
    EXPECT_EQ(DDCreateSurfaceFromFile(&sd, szFile, 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 8) << szFile;
    EXPECT_FALSE(DDCheckResult(8));
    // Release must accept a record whose load failed.
    DDReleaseSurface(&sd);
  }
  const std::string strLog = m_folder.ReportLogText();
  EXPECT_NE(strLog.find("Bitmap Err bmp\\broken.bmp : colour table truncated"), std::string::npos)
      << strLog;
  // A missing file is reported differently by each back end: in the report log on the textured
  // one, in the trace on the surface one.
  if (IsD3D()) {
    EXPECT_NE(strLog.find("LoadImage Err bmp\\none.bmp"), std::string::npos) << strLog;
  } else {
    EXPECT_NE(TraceText().find("bmp\\none.bmp"), std::string::npos);
  }
  EXPECT_EQ(GetCloseRequestCount(), 0);
}

TEST_P(ImageTest, MirrorCellsFlipEachWholeCellInPlace) {
  // Columns carry their own number; 100 columns hold three whole 32-pixel cells.
  BmpDesc desc = IndexedPicture(100, 2, [](int x, int) { return static_cast<uint32_t>(x + 1); });
  m_folder.WriteFile("bmp\\cells.bmp", MakeBmp(desc));
  SetTransparent("bmp\\cells.bmp", kMagenta);

  DDSURFACEDATA plain, mirrored;
  ASSERT_EQ(DDCreateSurfaceFromFile(&plain, "bmp\\cells.bmp", 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
  // The ninth argument, 32, is the mirror cell width. The record keeps it as nMirrorWidth.
  ASSERT_EQ(DDCreateSurfaceFromFile(&mirrored, "bmp\\cells.bmp", 1, Bpp(), 0, 0, 0, 0, 32, 0, 0),
            0);
  EXPECT_EQ(mirrored.nMirrorWidth, 32);
  for (int x = 0; x < 96; ++x) {
    // Position x of cell x / 32 is read from the other end of the same cell. For example, x = 0
    // reads 31, x = 31 reads 0 and x = 32 reads 63.
    const int nFrom = 32 * (x / 32 + 1) - x % 32 - 1;
    EXPECT_EQ(PixelAt(&mirrored, x, 1), PixelAt(&plain, nFrom, 1)) << x;
  }
  // The part cell at the end is not copied under the surface back end; the
  // textured back end keeps it as loaded.
  for (int x = 96; x < 100; ++x) {
    // On the surface back end, the 4 columns after the third cell hold the pixel for palette entry
    // 0.
    const uint32_t expected = IsD3D() ? PixelAt(&plain, x, 0) : PalNumToRGB(0);
    EXPECT_EQ(PixelAt(&mirrored, x, 0), expected) << x;
  }

  // A cell height: rows are flipped by the surface back end; the textured
  // back end leaves such a picture unmirrored.
  DDSURFACEDATA tall;
  BmpDesc rows = IndexedPicture(3, 5, [](int, int y) { return static_cast<uint32_t>(y + 1); });
  m_folder.WriteFile("bmp\\rows.bmp", MakeBmp(rows));
  DDSURFACEDATA rowsPlain;
  ASSERT_EQ(DDCreateSurfaceFromFile(&rowsPlain, "bmp\\rows.bmp", 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
  // The tenth argument, 2, is the cell height. Each pair of rows swaps, and the fifth row is a
  // part cell and is not checked.
  ASSERT_EQ(DDCreateSurfaceFromFile(&tall, "bmp\\rows.bmp", 1, Bpp(), 0, 0, 0, 0, 3, 2, 0), 0);
  for (int y = 0; y < 4; ++y) {
    // For example, y = 0 reads 1, y = 1 reads 0, y = 2 reads 3 and y = 3 reads 2. On the textured
    // back end the rows stay in place.
    const int nFrom = IsD3D() ? y : 2 * (y / 2 + 1) - y % 2 - 1;
    EXPECT_EQ(PixelAt(&tall, 1, y), PixelAt(&rowsPlain, 1, nFrom)) << y;
  }
  // Bad stored cell sizes neither hang nor write outside the surface.
  DDSURFACEDATA odd[4];
  // The cases are a negative width, a negative height, cells larger than the picture in both
  // directions, and a large width alone. Each load must still return 0.
  const int anCells[4][2] = {{-32, 0}, {0, -2}, {1000, 1000}, {1000, 0}};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(DDCreateSurfaceFromFile(&odd[i], "bmp\\cells.bmp", 1, Bpp(), 0, 0, 0, 0,
                                      anCells[i][0], anCells[i][1], 0),
              0);
  // A negative cell width leaves the pixels as loaded.
  EXPECT_EQ(PixelAt(&odd[0], 7, 1), PixelAt(&plain, 7, 1));
  for (DDSURFACEDATA& sd : odd) DDReleaseSurface(&sd);
  for (DDSURFACEDATA* lpSD : {&plain, &mirrored, &tall, &rowsPlain}) DDReleaseSurface(lpSD);
  EXPECT_EQ(GetCloseRequestCount(), 0);
}

TEST_P(ImageTest, DetectsPicturesTooLargeOnlyOnTheSurfaceBackEnd) {
  m_folder.WriteFile("bmp\\big.bmp", MakeBmp(IndexedPicture(40, 20, [](int, int) { return 0u; })));
  struct Case {
    const char* szFile;
    int nMaxWidth, nMaxHeight;
    int nResult, bFlag;
  };
  // The picture is 40 by 20. Limits equal to its size are not exceeded (flag 0), and one less in
  // either direction sets the flag. A missing file returns 0 and clears the flag.
  const Case cases[] = {{"bmp\\big.bmp", 40, 20, 1, 0},
                        {"bmp\\big.bmp", 39, 20, 1, 1},
                        {"bmp\\big.bmp", 40, 19, 1, 1},
                        {"bmp\\none.bmp", 40, 20, 0, 0}};
  for (const Case& c : cases) {
    // 7 shows whether the call wrote the flag at all.
    int bFlag = 7;
    const int nResult = DDIsBitmapTooLarge(&bFlag, c.szFile, c.nMaxWidth, c.nMaxHeight);
    // The textured back end returns 1 for every case and never writes the flag.
    if (IsD3D()) {
      EXPECT_EQ(nResult, 1);
      EXPECT_EQ(bFlag, 7);
    } else {
      EXPECT_EQ(nResult, c.nResult) << c.nMaxWidth << "x" << c.nMaxHeight;
      EXPECT_EQ(bFlag, c.bFlag) << c.nMaxWidth << "x" << c.nMaxHeight;
    }
  }
}

TEST_P(ImageTest, TransparentColourFromThreeBytes) {
  DDSetTransmit(uint8_t{250}, uint8_t{40}, uint8_t{7});
  const BackEnd& be = GetParam();
  if (be.bD3D) {
    EXPECT_EQ(g_DDState.lpDTCon->rgbTransmit.rgbtRed, 250);
    // Opaque alpha 0xFF over 0xFA2807.
    EXPECT_EQ(g_DDState.lpDTCon->dwTransmitColor, 0xFFFA2807u);
    EXPECT_EQ(g_DDState.lpDTCon->dwTransmitTexel, 0u);
    EXPECT_EQ(g_DDState.lpDTCon->wTransmit_16, 0u);
    // At 16 bits the bytes are channel values, limited to each channel.
    EXPECT_EQ(g_DDState.lpDTCon->wTransmitOpaque_16,
              be.nBpp == 16 ? 0x8000u | 31u << 10 | 31u << 5 | 7u : 0u);
    if (be.nBpp == 32) {
      EXPECT_EQ(g_DDState.dwTransmitPixel, 0u);
    }
  } else if (be.nBpp == 16) {
    // Scaled and rounded down: 250 → 30, 40 → 9, 7 → 0, giving 0xF120.
    EXPECT_EQ(g_DDState.dwTransmitPixel,
              (250u * 31 / 255) << 11 | (40u * 63 / 255) << 5 | 7u * 31 / 255);
  } else if (be.nBpp == 32) {
    EXPECT_EQ(g_DDState.dwTransmitPixel, 0xFA2807u);
    EXPECT_EQ(g_DDState.lpDDCon->rgbTransmit.rgbtBlue, 7);
  } else {
    // At 8 bits the transparent pixel is 0.
    EXPECT_EQ(g_DDState.dwTransmitPixel, 0u);
  }
}

TEST_P(ImageTest, TransparentColourFromThePicture) {
  // Only the top-left pixel uses index 0. Its table colour is changed from magenta to 0x204060, so
  // that becomes the key.
  BmpDesc desc = IndexedPicture(4, 4, [](int x, int y) { return x == 0 && y == 0 ? 0u : 9u; });
  desc.colours[0] = 0x204060;
  m_folder.WriteFile("bmp\\first.bmp", MakeBmp(desc));
  DDSURFACEINFO info[1];
  // With a DDSURFACEINFO array, the key comes from the first entry's file.
  std::strcpy(info[0].szFileName, "bmp\\first.bmp");
  ASSERT_EQ(DDSetTransmit(info), 1);
  const BackEnd& be = GetParam();
  if (be.bD3D && be.nBpp == 16) {
    // 0x20 >> 3 = 4, 0x40 >> 3 = 8, 0x60 >> 3 = 12, under the top bit: 0x910C.
    const uint32_t texel = 0x8000u | (0x20 >> 3) << 10 | (0x40 >> 3) << 5 | (0x60 >> 3);
    EXPECT_EQ(g_DDState.dwTransmitPixel, texel);
    EXPECT_EQ(g_DDState.lpDTCon->rgbTransmitKey.rgbtRed, 0x20);
    EXPECT_EQ(g_DDState.lpDTCon->rgbTransmitKey.rgbtBlue, 0x60);
    EXPECT_EQ(g_DDState.lpDTCon->wTransmitOpaque_16, texel);
  } else if (be.bD3D) {
    EXPECT_EQ(g_DDState.lpDTCon->dwTransmitColor, 0xFF204060u);
  } else if (be.nBpp == 8) {
    EXPECT_EQ(g_DDState.dwTransmitPixel, 0u);
  } else if (be.nBpp == 16) {
    // The surface 16-bit back end shifts instead of scaling: 4 << 11 | 16 << 5 | 12 = 0x220C.
    EXPECT_EQ(g_DDState.dwTransmitPixel, (0x20u >> 3) << 11 | (0x40u >> 2) << 5 | (0x60u >> 3));
  } else {
    EXPECT_EQ(g_DDState.dwTransmitPixel, 0x204060u);
    EXPECT_EQ(g_DDState.lpDDCon->rgbTransmit.rgbtGreen, 0x40);
  }
  // Asking again gives the same colour, although the picture now loads with
  // its top-left pixel transparent; except on the textured back end at 16
  // bits, which takes the top-left texel as loaded: now the transparent one.
  const bool bAsLoaded = be.bD3D && be.nBpp == 16;
  const uint32_t dwPixel = g_DDState.dwTransmitPixel;
  const uint32_t dwColour = be.bD3D ? g_DDState.lpDTCon->dwTransmitColor : 0;
  ASSERT_EQ(DDSetTransmit(info), 1);
  // The textured 16-bit back end reads the zero texel it now loads. The others keep the key found
  // on the first call.
  EXPECT_EQ(g_DDState.dwTransmitPixel, bAsLoaded ? 0u : dwPixel);
  if (be.bD3D && !bAsLoaded) {
    EXPECT_EQ(g_DDState.lpDTCon->dwTransmitColor, dwColour);
  }
  // A missing file returns 0 and is traced.
  EXPECT_EQ(DDSetTransmit("bmp\\none.bmp"), 0);
  EXPECT_NE(TraceText().find("bmp\\none.bmp 作成失敗！"), std::string::npos);
}

// A palette image: 16 x 16 one-pixel cells from (0, 8); cell k has colour
// (k, 255 - k, 3k) and index k of an 8-bit table whose colours are different.
BmpDesc PaletteImage(int nBitCount, int nWidth = 16, int nHeight = 24) {
  BmpDesc desc;
  desc.nWidth = nWidth;
  desc.nHeight = nHeight;
  desc.nBitCount = nBitCount;
  // Rows 0 to 7 hold cell 0. From row 8, cell k = (y - 8) * 16 + x, so a 16 by 24 picture holds
  // all 256 cells once.
  auto cell = [](int x, int y) { return y >= 8 ? static_cast<uint32_t>((y - 8) * 16 + x) : 0u; };
  if (nBitCount == 8) {
    for (uint32_t k = 0; k < 256; ++k)
      desc.colours.push_back(k << 16 | (255 - k) << 8 | ((3 * k) & 0xFF));
    // At 8 bits the pixel is the cell's index into the table.
    desc.pixel = cell;
  } else {
    // At other depths the pixel carries the cell's colour itself.
    desc.pixel = [cell](int x, int y) {
      const uint32_t k = cell(x, y);
      return k << 16 | (255 - k) << 8 | ((3 * k) & 0xFF);
    };
  }
  return desc;
}

TEST_P(ImageTest, PaletteFromThePicture) {
  m_folder.WriteFile("bmp\\palette.bmp", MakeBmp(PaletteImage(8)));
  PALENTRY pal[256];
  ASSERT_TRUE(DDLoadPaletteFromFile(pal, "bmp\\palette.bmp"));
  const BackEnd& be = GetParam();
  for (int k = 0; k < 256; ++k) {
    const uint8_t r = static_cast<uint8_t>(k), g = static_cast<uint8_t>(255 - k),
                  b = static_cast<uint8_t>(3 * k);
    // By default an entry is the cell's colour with flags 255, which is what the textured 32-bit
    // back end gives.
    PALENTRY expected{r, g, b, 255};
    if (!be.bD3D && be.nBpp == 8) {
      // The 8-bit surface back end marks entries 10 to 245 as PC_RESERVED and the rest as
      // PC_EXPLICIT.
      expected.peFlags = (k >= 10 && k <= 245) ? PC_RESERVED : PC_EXPLICIT;
    } else if (!be.bD3D && be.nBpp == 16) {
      // The display's own channel values; flags as they were.
      expected = PALENTRY{static_cast<uint8_t>(r >> 3), static_cast<uint8_t>(g >> 2),
                          static_cast<uint8_t>(b >> 3), pal[k].peFlags};
    } else if (be.bD3D && be.nBpp == 16) {
      // Read back from the 5-bit texels (the table's colours were replaced).
      expected = PALENTRY{static_cast<uint8_t>((r >> 3) * 255 / 31),
                          static_cast<uint8_t>((g >> 3) * 255 / 31),
                          static_cast<uint8_t>((b >> 3) * 255 / 31), 255};
    } else if (!be.bD3D && be.nBpp == 32) {
      // The 32-bit surface back end clears the flags.
      expected.peFlags = 0;
    }
    EXPECT_EQ(pal[k].peRed, expected.peRed) << k;
    EXPECT_EQ(pal[k].peGreen, expected.peGreen) << k;
    EXPECT_EQ(pal[k].peBlue, expected.peBlue) << k;
    EXPECT_EQ(pal[k].peFlags, expected.peFlags) << k;
  }
  if (!be.bD3D && be.nBpp == 8) {
    // The display palette holds the same colours, for example green 255 - 200 = 55 for entry 200.
    EXPECT_EQ(g_DDState.lpDDPalette->Entries()[200].peGreen, 55);
    EXPECT_EQ(g_DDState.lpDDPalette->Entries()[3].peFlags, PC_EXPLICIT);
  }
  // A missing file gives false.
  EXPECT_FALSE(DDLoadPaletteFromFile(pal, "bmp\\none.bmp"));
}

TEST_P(ImageTest, SmallPaletteImageGivesOnlyTheEntriesItHolds) {
  if (Bpp() == 8) GTEST_SKIP() << "the 8-bit display reads the colour table";
  // A 10 by 10 picture holds only cells 0 to 9 and 16 to 25, on rows 8 and 9.
  m_folder.WriteFile("bmp\\small.bmp", MakeBmp(PaletteImage(24, 10, 10)));
  PALENTRY pal[256];
  for (PALENTRY& e : pal) e = PALENTRY{1, 2, 3, 4};
  ASSERT_TRUE(DDLoadPaletteFromFile(pal, "bmp\\small.bmp"));
  for (int k = 0; k < 256; ++k) {
    // These 20 entries are filled. All others keep the filler green of 2, and the shortfall is
    // traced.
    const bool bInside = k % 16 < 10 && k / 16 < 2;
    EXPECT_EQ(pal[k].peGreen != 2, bInside) << k;
  }
  EXPECT_NE(TraceText().find("DDSetPalette_UnPal Err"), std::string::npos);
}

TEST_P(ImageTest, PaletteIndexMapNamesTheFirstMatchingEntry) {
  if (Bpp() == 8) GTEST_SKIP() << "no map at 8 bits";
  const std::vector<uint32_t> row = {kMagenta, 0xFF0000, 0x00FF00, 0x0000FF};
  m_folder.WriteFile("bmp\\map.bmp", MakeBmp(FullColourPicture(row)));
  SetTransparent("bmp\\map.bmp", kMagenta);
  // Palette entries hold colours as the display keeps them.
  auto Entry = [&](uint32_t rgb) {
    uint8_t r = static_cast<uint8_t>(rgb >> 16), g = static_cast<uint8_t>(rgb >> 8),
            b = static_cast<uint8_t>(rgb);
    // The 16-bit surface display keeps channels shifted down to its own widths.
    if (!IsD3D() && Bpp() == 16) r >>= 3, g >>= 2, b >>= 3;
    return PALENTRY{r, g, b, 0};
  };
  for (PALENTRY& e : g_DDState.Palette) e = PALENTRY{9, 9, 9, 0};
  g_DDState.Palette[5] = Entry(0xFF0000);
  // The map searches from entry 0, so entry 5 wins.
  g_DDState.Palette[9] = Entry(0xFF0000);  // a later duplicate does not win
  g_DDState.Palette[7] = Entry(0x00FF00);

  DDSURFACEDATA sd;
  // The eighth argument, 1, asks for a palette-index map. It is kept on the back end record.
  ASSERT_EQ(DDCreateSurfaceFromFile(&sd, "bmp\\map.bmp", 1, Bpp(), 0, 0, 0, 1, 0, 0, 0), 0);
  const uint8_t* lpMap = IsD3D() ? sd.lpDT->lpPalIndexMap : sd.lpDDraw->lpPalIndexMap;
  ASSERT_NE(lpMap, nullptr);
  // The map has the surface's pitch. The lock is only held to read it, and is released before the
  // map is used.
  int nPitch;
  {
    cSurfaceLock lock(&sd);
    nPitch = lock.m_nPitch;
  }
  for (int y = 0; y < 2; ++y) {
    const uint8_t* lpRow = lpMap + static_cast<size_t>(y) * nPitch;
    // Index 0 stands for both the key and "no match", as the last column shows.
    EXPECT_EQ(lpRow[0], 0);  // the transparent colour
    EXPECT_EQ(lpRow[1], 5);
    EXPECT_EQ(lpRow[2], 7);
    EXPECT_EQ(lpRow[3], 0);  // no entry has this colour
  }
  // Rebuilding after the palette changed.
  g_DDState.Palette[2] = Entry(0x0000FF);
  // A reference to the record's own pointer, so the rebuilt map replaces the owned one.
  uint8_t*& lpOwned = IsD3D() ? sd.lpDT->lpPalIndexMap : sd.lpDDraw->lpPalIndexMap;
  ASSERT_EQ(DDMakePalIndexMap(&lpOwned, &sd), 1);
  // Blue now matches entry 2.
  EXPECT_EQ(lpOwned[3], 2);
  DDReleaseSurface(&sd);
}

TEST_P(ImageTest, ReloadRefillsTheSurfaceAndRefusesAChangedSize) {
  m_folder.WriteFile("bmp\\re.bmp",
                     MakeBmp(IndexedPicture(8, 4, [](int x, int) { return x + 1u; })));
  SetTransparent("bmp\\re.bmp", kMagenta);
  if (IsD3D()) {
    DDSURFACEDATA sd;
    // On the textured back end both calls return true, even for an unloaded record and a missing
    // file.
    EXPECT_TRUE(DDReloadSurface(&sd, Bpp()));
    EXPECT_TRUE(CopyBitmap(&sd, "bmp\\none.bmp", Bpp(), 0, 0, 0));
    // A device reset re-creates the texture from the record's own file name.
    ASSERT_EQ(DDCreateSurfaceFromFile(&sd, "bmp\\re.bmp", 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
    const uint32_t original = PixelAt(&sd, 3, 2);
    const size_t nListed = g_SurfaceList.size();
    // Dropping the texture and surface pointers stands for a lost device. Then the last argument 1
    // re-creates the texture from the record's own file name.
    sd.lpDT->lpTexture->Release();
    sd.lpDT->lpTexture = nullptr;
    sd.lpDT->lpSurface = nullptr;
    ASSERT_EQ(DDCreateSurfaceFromFile(&sd, sd.szFileName, 1, Bpp(), 0, 0, 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(PixelAt(&sd, 3, 2), original);
    EXPECT_STREQ(sd.szFileName, "bmp\\re.bmp");
    // Re-creation reuses the listed record and does not add another.
    EXPECT_EQ(g_SurfaceList.size(), nListed);
    DDReleaseSurface(&sd);
    // A system-memory texture survives a reset: its pixels are kept as drawn.
    DDSURFACEDATA sys;
    ASSERT_EQ(DDCreateSurfaceFromFile(&sys, "bmp\\re.bmp", 1, Bpp(), 0, DTMEMORYTYPE_SYSTEM, 0, 0,
                                      0, 0, 0),
              0);
    // With the last argument 1, a system-memory texture is not reloaded, so a drawn pixel
    // survives.
    SetPixelAt(&sys, 3, 2, 0x1234);
    ASSERT_EQ(DDCreateSurfaceFromFile(&sys, sys.szFileName, 1, Bpp(), 0, DTMEMORYTYPE_SYSTEM, 0, 0,
                                      0, 0, 1),
              0);
    EXPECT_EQ(PixelAt(&sys, 3, 2), 0x1234u);
    DDReleaseSurface(&sys);
    return;
  }
  DDSURFACEDATA sd;
  ASSERT_EQ(DDCreateSurfaceFromFile(&sd, "bmp\\re.bmp", 1, Bpp(), 0, 0, 0, 0, 0, 0, 0), 0);
  const uint32_t original = PixelAt(&sd, 3, 2);
  SetPixelAt(&sd, 3, 2, 0);
  // The surface back end reloads the file into the existing surface and restores the overwritten
  // pixel.
  ASSERT_TRUE(DDReloadSurface(&sd, Bpp()));
  EXPECT_EQ(PixelAt(&sd, 3, 2), original);

  // The file grew meanwhile: nothing is written into the smaller surface and
  // the record keeps the surface's size.
  m_folder.WriteFile("bmp\\re.bmp", MakeBmp(IndexedPicture(64, 64, [](int, int) { return 7u; })));
  SetPixelAt(&sd, 3, 2, 0);
  // A larger file is refused: the pixel stays as drawn, the size is kept and the trace names both
  // sizes.
  EXPECT_FALSE(DDReloadSurface(&sd, Bpp()));
  EXPECT_EQ(PixelAt(&sd, 3, 2), 0u);
  EXPECT_EQ(sd.nWidth, 8);
  EXPECT_EQ(sd.nHeight, 4);
  EXPECT_NE(TraceText().find("CopyBitmap Err bmp\\re.bmp Surface(8,4) Bmp(64,64)"),
            std::string::npos);
  DDReleaseSurface(&sd);
  EXPECT_EQ(GetCloseRequestCount(), 0);
}

TEST_P(ImageTest, OpaquePixelThatWouldTakeTheKeyIsMovedByOne) {
  if (IsD3D() || Bpp() != 16) GTEST_SKIP() << "16-bit surface display only";
  struct Case {
    uint32_t keyRgb, rgb, expected;
  };
  // (255, 3, 255) converts to the key pixel of magenta and has full blue: minus
  // one; (3, 3, 3) converts to the key pixel of black: plus one.
  const Case cases[] = {{kMagenta, 0xFF03FF, 0xF81Eu}, {0x000000, 0x030303, 0x0001u}};
  for (const Case& c : cases) {
    m_folder.WriteFile("bmp\\k.bmp", MakeBmp(FullColourPicture({c.keyRgb, c.rgb})));
    DDSetTransmit(static_cast<uint8_t>(c.keyRgb >> 16), static_cast<uint8_t>(c.keyRgb >> 8),
                  static_cast<uint8_t>(c.keyRgb));
    // DDRGBTRIPLE takes blue, green, red here, matching the key set by DDSetTransmit.
    g_DDState.lpDDCon->rgbTransmitKey =
        DDRGBTRIPLE{static_cast<uint8_t>(c.keyRgb), static_cast<uint8_t>(c.keyRgb >> 8),
                    static_cast<uint8_t>(c.keyRgb >> 16)};
    DDSURFACEDATA sd;
    ASSERT_EQ(DDCreateSurfaceFromFile(&sd, "bmp\\k.bmp", 1, 16, 0, 0, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(PixelAt(&sd, 0, 0), g_DDState.dwTransmitPixel);
    EXPECT_EQ(PixelAt(&sd, 1, 0), c.expected) << std::hex << c.rgb;
    DDReleaseSurface(&sd);
  }
}

TEST_P(ImageTest, TexturesForVideoWithoutRenderTargetAreManaged) {
  if (!IsD3D()) GTEST_SKIP() << "textured back end only";
  m_folder.WriteFile("bmp\\t.bmp", MakeBmp(IndexedPicture(20, 10, [](int, int) { return 3u; })));
  DDSURFACEDATA sd;
  ASSERT_EQ(DDCreateSurfaceFromFile(&sd, "bmp\\t.bmp", 1, Bpp(), 0, DTMEMORYTYPE_VIDEO_NORT, 0, 0,
                                    0, 0, 0),
            0);
  // The unsupported memory type is traced and replaced.
  EXPECT_NE(TraceText().find("DTMEMORYTYPE_VIDEO_NORTの指定は未対応です。"), std::string::npos);
  ASSERT_NE(sd.lpDT->lpTexture, nullptr);
  EXPECT_EQ(sd.lpDT->lpTexture->Pool(), GPUPOOL_MANAGED);
  // The type becomes DTMEMORYTYPE_VIDEO_RT in a managed pool, but without a render target.
  EXPECT_EQ(sd.lpDT->nMemoryType, DTMEMORYTYPE_VIDEO_RT);
  EXPECT_EQ(sd.lpDT->bRenderTarget, 0);
  EXPECT_EQ(sd.nTextureWidth, sd.lpDT->nLevelWidth);

  // A variant takes its size from the picture and gets no texture.
  DDSURFACEDATA variant;
  // The seventh argument, 1, makes a variant. It takes its width of 20 from the picture but has no
  // texture and no number.
  ASSERT_EQ(DDCreateSurfaceFromFile(&variant, "bmp\\t.bmp", 1, Bpp(), 0, 0, 1, 0, 32, 0, 0), 0);
  EXPECT_EQ(variant.lpDT->lpTexture, nullptr);
  EXPECT_EQ(variant.lpDT->nNumber, 0);
  EXPECT_EQ(variant.nWidth, 20);
  EXPECT_EQ(variant.nMirrorWidth, 32);
  DDReleaseSurface(&variant);
  DDReleaseSurface(&sd);
}

// The colour (0x00RRGGBB) whose keyed 16-bit pixel on the surface back end
// would be the transparent pixel before it is moved by one: each channel the
// least value that scales to the transparent pixel's.
uint32_t ColourOfTransparentPixel16() {
  const CHANNELFORMAT& f = g_DDState.PixelFormat;
  auto channel = [&](int nShift, int nMax) {
    // The transparent pixel's value in one channel.
    const uint32_t v = g_DDState.dwTransmitPixel >> nShift & static_cast<uint32_t>(nMax);
    // Rounds up to the least byte that scales back to v. For example, v = 30 of 31: (7650 + 30) /
    // 31 = 247, and 247 * 31 / 255 = 30, while 246 gives 29.
    return (v * 255 + static_cast<uint32_t>(nMax) - 1) / static_cast<uint32_t>(nMax);
  };
  return channel(f.nRedShift, f.nRedMax) << 16 | channel(f.nGreenShift, f.nGreenMax) << 8 |
         channel(f.nBlueShift, f.nBlueMax);
}

// The rows the loaders copy into surfaces and textures hold to the rules of
// a pixel (SurfacePixelOf, TexelOf; indices as they are on an 8-bit
// display): random pictures of every depth and row order whose colours
// include the key colour and one that would convert to the transparent
// pixel, each row converted whole or in part as the file is read, nothing
// written past its end.
TEST_P(ImageTest, PictureRowsHoldToTheRulesOfAPixel) {
  m_folder.WriteFile("bmp\\pal.bmp",
                     MakeBmp(IndexedPicture(4, 4, [](int x, int y) { return x * 40 + y; })));
  // 0x204060 is the explicit key at 16 bits. At other depths the key comes from the picture.
  SetTransparent("bmp\\pal.bmp", 0x204060);
  const int nBytes = Bpp() / 8;
  // The surface back end at 8 or 32 bits has no key here. The generator below masks 0xFFFFFFFF to
  // white.
  const uint32_t dwKeyRgb = IsD3D()       ? DDTextureKeyRgb(Bpp())
                            : Bpp() == 16 ? ImageRgb(g_DDState.lpDDCon->rgbTransmitKey)
                                          : 0xFFFFFFFFu;
  const uint32_t dwNearKey = !IsD3D() && Bpp() == 16 ? ColourOfTransparentPixel16() : 0x010203u;
  cTestRandom random;
  auto colour = [&] {
    // One colour in four is the key, one in four the near-key colour, and half are random.
    switch (random.Below(4)) {
      case 0:
        return dwKeyRgb & 0xFFFFFF;
      case 1:
        return dwNearKey;
      default:
        return static_cast<uint32_t>(random.Next()) << 9 ^ static_cast<uint32_t>(random.Next());
    }
  };
  constexpr int kDepths[] = {1, 4, 8, 16, 24, 32};
  for (int i = 0; i < 120; ++i) {
    BmpDesc desc;
    desc.nWidth = random.Between(1, 70);
    desc.nHeight = random.Between(1, 3);
    desc.nBitCount = kDepths[random.Below(6)];
    desc.bTopDown = random.Below(2) == 0;
    if (desc.nBitCount <= 8)
      for (int c = 0; c < (1 << desc.nBitCount); ++c) desc.colours.push_back(colour() & 0xFFFFFF);
    std::vector<uint32_t> values;
    for (int n = 0; n < desc.nWidth * desc.nHeight; ++n) {
      if (desc.nBitCount <= 8)
        values.push_back(static_cast<uint32_t>(random.Below(1 << desc.nBitCount)));
      else if (desc.nBitCount == 16)
        values.push_back(random.Next() & 0x7FFF);
      else
        values.push_back(colour() & 0xFFFFFF);
    }
    // The lambda captures by reference, so desc and values must outlive MakeBmp within this
    // iteration.
    desc.pixel = [&](int x, int y) { return values[static_cast<size_t>(y * desc.nWidth + x)]; };
    const bool bIndexed = desc.nBitCount <= 8;
    // The 8-bit surface display cannot show full-colour pictures, so those are skipped.
    if (!IsD3D() && Bpp() == 8 && !bIndexed) continue;
    SCOPED_TRACE(testing::Message() << "picture " << i << ", " << desc.nBitCount << " bits");
    m_folder.WriteFile("bmp\\row.bmp", MakeBmp(desc));
    // The picture is read twice: as a whole image for the expected colours and indices, and
    // through the row reader under test.
    cBmpImage image;
    ASSERT_EQ(LoadBmpFile("bmp\\row.bmp", image), BmpLoadResult::kOk);
    cBmpFile file;
    ASSERT_EQ(file.Load("bmp\\row.bmp"), BmpLoadResult::kOk);
    cPicturePixels pixels = IsD3D() ? cPicturePixels::ForTexture(file.Rows(), nBytes, dwKeyRgb)
                                    : cPicturePixels::ForSurface(file.Rows(), Bpp());
    ASSERT_EQ(pixels.Bytes(), nBytes);
    // Only 24- and 32-bit pictures are keyed at 16 bits.
    const bool bKeyed16 = desc.nBitCount >= 24;
    int nRows = 0;
    ASSERT_TRUE(file.ReadRows([&](int y, const uint8_t* lpFileRow) {
      ++nRows;
      // One row in three converts only a random count from 0 to the full width.
      const int nCount = random.Below(3) == 0 ? random.Between(0, desc.nWidth) : desc.nWidth;
      // The buffer is one pixel longer than a row and filled with 0xA5, so any write past the
      // count shows.
      std::vector<uint8_t> row(static_cast<size_t>(desc.nWidth + 1) * nBytes, 0xA5);
      pixels.Row(lpFileRow, nCount, row.data());
      for (int x = 0; x < nCount; ++x) {
        const uint32_t rgb = image.PixelRgb(x, y);
        uint32_t expected;
        if (IsD3D())
          expected = TexelOf(rgb, nBytes, dwKeyRgb);
        else if (Bpp() == 8)
          expected = image.IndexRow(y)[x];
        else
          expected = SurfacePixelOf(rgb, Bpp(), bKeyed16);
        ASSERT_EQ(ReadPixelBytes(row.data() + static_cast<size_t>(x) * nBytes, nBytes), expected)
            << "pixel " << x << "," << y << " of " << std::hex << rgb;
      }
      for (size_t b = static_cast<size_t>(nCount) * nBytes; b < row.size(); ++b)
        ASSERT_EQ(row[b], 0xA5) << "byte " << b << " past " << nCount << " pixels";
    }));
    // Each row reaches the callback exactly once.
    EXPECT_EQ(nRows, desc.nHeight);
  }
}

// Each test runs on both textured depths and all three surface depths.
INSTANTIATE_TEST_SUITE_P(BackEnds, ImageTest, testing::Values(kD3D16, kD3D32, kDD8, kDD16, kDD32),
                         BackEndName);

}  // namespace
