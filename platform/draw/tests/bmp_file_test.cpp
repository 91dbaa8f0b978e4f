// The bitmap reader: every depth and row order, header variants, and files
// that are truncated or lie about their sizes.

#include "platform/draw/surface/bmp_file.h"

#include <gtest/gtest.h>

#include <string>

#include "app/base/close_request.h"
#include "platform/draw/tests/bmp_builder.h"
#include "testing/game_folder.h"
#include "testing/test_random.h"

namespace {

// Passes the string's bytes and length to cBmpImage::Decode, which fills strError with the reason
// when it returns false.
bool Decode(const std::string& file, cBmpImage& image, std::string& strError) {
  return image.Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), strError);
}

// Overwrites four bytes from nPos with v, least significant first, as BMP headers store numbers;
// nPos + 4 must lie within s. The callers use the standard header offsets: 2 file size, 10 pixel
// offset, 14 header size, 18 width, 22 height, 30 compression, 46 colours used.
void Poke32(std::string& s, size_t nPos, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[nPos + i] = static_cast<char>(v >> (8 * i));
}

// Returns n palette colours with red rising from 0 to 255, green falling and blue holding the
// index, so every entry differs; n must be at least 2. For n = 4, entry 1 is red 85, green 170,
// blue 1, giving 0x55AA01.
std::vector<uint32_t> GreyRamp(int n) {
  std::vector<uint32_t> colours;
  for (int i = 0; i < n; ++i) {
    const uint32_t g = static_cast<uint32_t>(i * 255 / (n - 1));
    colours.push_back(g << 16 | (255 - g) << 8 | static_cast<uint32_t>(i));
  }
  return colours;
}

TEST(BmpFile, DecodesEveryDepthInBothRowOrders) {
  struct Case {
    int nBitCount;
    int nColours;
  };
  for (const Case& c : {Case{1, 2}, Case{4, 16}, Case{8, 256}, Case{24, 0}, Case{32, 0}}) {
    for (bool bTopDown : {false, true}) {
      BmpDesc desc;
      desc.nWidth = 13;  // odd width: rows carry padding at every depth
      desc.nHeight = 5;
      desc.nBitCount = c.nBitCount;
      desc.bTopDown = bTopDown;
      if (c.nColours) desc.colours = GreyRamp(c.nColours);
      // Indexed depths take pixel values modulo the colour count. For direct depths nIndices is 1
      // and the indexed branch is not taken.
      const uint32_t nIndices = c.nColours ? static_cast<uint32_t>(c.nColours) : 1;
      desc.pixel = [&](int x, int y) {
        if (c.nColours) return static_cast<uint32_t>(x * 7 + y * 3) % nIndices;
        // Direct pixels: red x * 19, green y * 50, blue x + y. All stay below 256 for the 13x5
        // picture; the largest are 228, 200 and 16.
        return static_cast<uint32_t>(x * 19) << 16 | static_cast<uint32_t>(y * 50) << 8 |
               static_cast<uint32_t>(x + y);
      };
      cBmpImage image;
      std::string strError;
      ASSERT_TRUE(Decode(MakeBmp(desc), image, strError)) << c.nBitCount << " " << strError;
      EXPECT_EQ(image.Width(), 13);
      EXPECT_EQ(image.Height(), 5);
      EXPECT_EQ(image.BitCount(), c.nBitCount);
      EXPECT_EQ(image.ColourCount(), c.nColours);
      // Rows are read by the same y whether the file is stored bottom-up or top-down, so the
      // decoder must put row 0 at the top in both cases.
      for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 13; ++x) {
          const uint32_t v = desc.pixel(x, y);
          // Indexed depths are checked twice: the stored index, and the palette colour it selects.
          if (c.nColours) {
            EXPECT_EQ(image.IndexRow(y)[x], v) << c.nBitCount << " " << x << "," << y;
            EXPECT_EQ(image.PixelRgb(x, y), desc.colours[v]);
          } else {
            EXPECT_EQ(image.PixelRgb(x, y), v) << c.nBitCount << " " << x << "," << y;
          }
        }
      }
    }
  }
}

TEST(BmpFile, SixteenBitsAndBitFieldMasks) {
  // 16 bits without masks is 5-5-5.
  BmpDesc desc;
  desc.nWidth = 3;
  desc.nHeight = 1;
  desc.nBitCount = 16;
  // Three 5-5-5 pixels: red only, green only, and 1 in each channel, which reads back as 0x08 per
  // channel.
  desc.pixel = [](int x, int) { return std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x0421}[x]; };
  cBmpImage image;
  std::string strError;
  ASSERT_TRUE(Decode(MakeBmp(desc), image, strError)) << strError;
  EXPECT_EQ(image.PixelRgb(0, 0), 0xFF0000u);
  EXPECT_EQ(image.PixelRgb(1, 0), 0x00FF00u);
  EXPECT_EQ(image.PixelRgb(2, 0), 0x080808u);

  // 5-6-5 masks after the 40-byte header.
  std::string file = MakeBmp(desc);
  // Compression 3 makes the file carry three masks right after the 40-byte header. Inserting them
  // moves the pixels, so the data offset becomes 66 and the file size is rewritten.
  Poke32(file, 30, 3);
  std::string masks;
  for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) PutLe(masks, m, 4);
  file.insert(54, masks);
  Poke32(file, 10, 54 + 12);
  Poke32(file, 2, static_cast<uint32_t>(file.size()));
  // Pixels: pure red, pure green, then green's top bit only.
  file.replace(66, 6, std::string("\x00\xF8\xE0\x07\x00\x04", 6));
  ASSERT_TRUE(Decode(file, image, strError)) << strError;
  EXPECT_EQ(image.PixelRgb(0, 0), 0xFF0000u);
  EXPECT_EQ(image.PixelRgb(1, 0), 0x00FF00u);
  EXPECT_EQ(image.PixelRgb(2, 0), 0x008200u);

  // 0xF0F0 has a gap between its set bits, so it is refused.
  Poke32(file, 54, 0xF0F0);  // not one run of bits
  EXPECT_FALSE(Decode(file, image, strError));
  EXPECT_EQ(strError, "bad bit-field masks");

  // 32 bits with a red channel of 20 bits: full, half (rounded up) and none.
  desc.nBitCount = 32;
  // Red 0xFFFFF is full. 0x80000 is half of 0xFFFFF and reads back as 0x80. The third pixel has no
  // red but full 4-bit green and full 8-bit blue.
  desc.pixel = [](int x, int) {
    return std::array<uint32_t, 3>{0xFFFFF000, 0x80000000, 0x00000FFF}[x];
  };
  file = MakeBmp(desc);
  Poke32(file, 30, 3);
  masks.clear();
  for (uint32_t m : {0xFFFFF000u, 0x00000F00u, 0x000000FFu}) PutLe(masks, m, 4);
  file.insert(54, masks);
  Poke32(file, 10, 54 + 12);
  Poke32(file, 2, static_cast<uint32_t>(file.size()));
  ASSERT_TRUE(Decode(file, image, strError)) << strError;
  EXPECT_EQ(image.PixelRgb(0, 0), 0xFF0000u);
  EXPECT_EQ(image.PixelRgb(1, 0), 0x800000u);
  EXPECT_EQ(image.PixelRgb(2, 0), 0x00FFFFu);
}

TEST(BmpFile, CoreHeaderWithThreeByteColourTable) {
  // A 12-byte core header, with 16-bit width and height and colour entries of three bytes each.
  // The pixel offset 14 + 12 + 6 lies just past the two entries, and the file size field is
  // written as 0.
  std::string file = "BM";
  PutLe(file, 0, 4);
  PutLe(file, 0, 4);
  PutLe(file, 14 + 12 + 6, 4);
  PutLe(file, 12, 4);
  PutLe(file, 2, 2);  // width
  PutLe(file, 1, 2);  // height
  PutLe(file, 1, 2);
  PutLe(file, 1, 2);  // 1 bit
  file += std::string("\x10\x20\x30\x40\x50\x60", 6);
  file += std::string("\x40\x00\x00\x00", 4);  // pixels 0, 1
  cBmpImage image;
  std::string strError;
  ASSERT_TRUE(Decode(file, image, strError)) << strError;
  // Entry 0 holds bytes 10 20 30, read as blue, green, red, giving 0x302010. The pixel byte 0x40
  // holds the leftmost pixel in its top bit (0) and the next in bit 6 (1).
  EXPECT_EQ(image.PixelRgb(0, 0), 0x302010u);
  EXPECT_EQ(image.PixelRgb(1, 0), 0x605040u);
}

// Every prefix of a valid file, from empty to one byte short, must fail with a reason. Each failed
// decode must leave the image empty, even though the first decode filled it.
TEST(BmpFile, EveryTruncationIsRefused) {
  BmpDesc desc;
  desc.nWidth = 5;
  desc.nHeight = 3;
  desc.colours = GreyRamp(4);
  const std::string full = MakeBmp(desc);
  cBmpImage image;
  std::string strError;
  ASSERT_TRUE(Decode(full, image, strError));
  for (size_t n = 0; n < full.size(); ++n) {
    EXPECT_FALSE(Decode(full.substr(0, n), image, strError)) << n;
    EXPECT_FALSE(strError.empty());
    EXPECT_EQ(image.Width(), 0);
  }
}

TEST(BmpFile, HostileHeadersAreRefusedWithAReason) {
  BmpDesc desc;
  desc.nWidth = 4;
  desc.nHeight = 4;
  desc.colours = GreyRamp(2);
  const std::string good = MakeBmp(desc);
  struct Case {
    const char* reason;
    std::function<void(std::string&)> edit;
  };
  // Each edit breaks one field of a valid 4x4, 2-colour file and expects an exact reason, so the
  // order of the checks decides which reason appears. A height of 0x80000000 counts as too large
  // rather than as a top-down height, and 4000x4000 passes the size check only to meet the missing
  // pixels.
  const Case cases[] = {
      {"not a bitmap file (no BM signature)", [](std::string& s) { s[0] = 'X'; }},
      {"unknown bitmap header size", [](std::string& s) { Poke32(s, 14, 20); }},
      {"bitmap header truncated", [](std::string& s) { Poke32(s, 14, 0x7FFFFFF0); }},
      {"bitmap width or height is not positive", [](std::string& s) { Poke32(s, 18, 0); }},
      {"bitmap width or height is not positive", [](std::string& s) { Poke32(s, 18, 0xFFFFFFFC); }},
      {"bitmap dimensions too large", [](std::string& s) { Poke32(s, 18, 0x7FFFFFFF); }},
      {"bitmap dimensions too large", [](std::string& s) { Poke32(s, 22, 0x80000000); }},
      {"bitmap dimensions too large",
       [](std::string& s) { Poke32(s, 18, 30000), Poke32(s, 22, 30000); }},
      {"pixel data truncated", [](std::string& s) { Poke32(s, 18, 4000), Poke32(s, 22, 4000); }},
      {"unsupported bits per pixel", [](std::string& s) { s[28] = 7; }},
      {"compressed bitmaps are not supported", [](std::string& s) { Poke32(s, 30, 1); }},
      {"bit-field masks need 16 or 32 bits per pixel", [](std::string& s) { Poke32(s, 30, 3); }},
      {"bitmap plane count is not 1", [](std::string& s) { s[26] = 2; }},
      {"bad pixel data offset", [](std::string& s) { Poke32(s, 10, 0xFFFFFFFF); }},
      {"bad pixel data offset", [](std::string& s) { Poke32(s, 10, 20); }},
      {"colour table truncated", [](std::string& s) { s[28] = 8, Poke32(s, 46, 0); }},
  };
  for (const Case& c : cases) {
    std::string file = good;
    c.edit(file);
    cBmpImage image;
    std::string strError;
    EXPECT_FALSE(Decode(file, image, strError)) << c.reason;
    // In the last case, 8 bits with colours used 0 call for a 256-entry table, while the file
    // holds two entries; hence colour table truncated.
    EXPECT_EQ(strError, c.reason);
  }
}

// A file of every depth, both row orders among them.
std::vector<std::string> FilesOfEveryDepth(int nWidth, int nHeight) {
  std::vector<std::string> files;
  for (int nBitCount : {1, 4, 8, 16, 24, 32}) {
    BmpDesc desc;
    desc.nWidth = nWidth;
    desc.nHeight = nHeight;
    desc.nBitCount = nBitCount;
    // Only the 24-bit file is stored top-down, as 24 is the one depth here divisible by 3.
    desc.bTopDown = nBitCount % 3 == 0;
    // Indexed depths get a full palette of 2, 16 or 256 colours.
    if (nBitCount <= 8) desc.colours = GreyRamp(1 << nBitCount);
    desc.pixel = [nBitCount](int x, int y) {
      return static_cast<uint32_t>(x * 31 + y * 7) %
             (nBitCount <= 8 ? (1u << nBitCount) : 0xFFFFFFu);
    };
    files.push_back(MakeBmp(desc));
  }
  return files;
}

// One of the files with a few random bytes changed, mostly in the headers
// (where sizes and offsets live), and now and then cut short.
std::string CorruptedFile(const std::vector<std::string>& files, cTestRandom& random) {
  std::string file = files[random.Index(files.size())];
  for (int e = random.Between(1, 4); e > 0; --e)
    file[random.Index(random.Below(4) ? 70u : file.size())] = random.Byte();
  // When Below(8) returns 0, the file is also cut to a length below its full size.
  if (random.Below(8) == 0) file.resize(random.Index(file.size()));
  return file;
}

// A file that still decodes must stay within kMaxSurfacePixels. Every pixel is then read back, so
// any access past the decoded data happens inside the test.
TEST(BmpFile, RandomCorruptionIsRefusedOrStaysInBounds) {
  const std::vector<std::string> bases = FilesOfEveryDepth(11, 6);
  cTestRandom random;
  int nDecoded = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string file = CorruptedFile(bases, random);
    cBmpImage image;
    std::string strError;
    if (!Decode(file, image, strError)) continue;
    ++nDecoded;
    // Widened to 64 bits, so the product of two large sides cannot overflow before the comparison.
    ASSERT_LE(int64_t{image.Width()} * image.Height(), kMaxSurfacePixels);
    uint32_t nSum = 0;
    for (int y = 0; y < image.Height(); ++y)
      for (int x = 0; x < image.Width(); ++x) nSum += image.PixelRgb(x, y);
    EXPECT_GE(nSum, 0u);
  }
  EXPECT_GT(nDecoded, 100);  // the corruption also leaves many files readable
}

// Missing files, an empty path and a directory all give kMissing and write nothing to the report
// log. Only a file that exists but fails to decode is reported, with its path and the decoder's
// reason. None of these cases requests the program to close.
TEST(BmpFile, LoadReportsBadFilesAndLeavesMissingOnesToTheCaller) {
  cTestGameFolder folder;
  BmpDesc desc;
  desc.nBitCount = 24;
  desc.pixel = [](int x, int y) { return static_cast<uint32_t>(x << 8 | y); };
  // A non-ASCII file name must load like any other.
  folder.WriteFile("bmp\\絵.bmp", MakeBmp(desc));
  // 60 bytes keep the headers but cut the pixels, hence the pixel data truncated line below.
  folder.WriteFile("bmp\\broken.bmp", MakeBmp(desc).substr(0, 60));

  cBmpImage image;
  EXPECT_EQ(LoadBmpFile("bmp\\絵.bmp", image), BmpLoadResult::kOk);
  EXPECT_EQ(image.PixelRgb(3, 5), 0x000305u);
  EXPECT_EQ(LoadBmpFile("bmp\\none.bmp", image), BmpLoadResult::kMissing);
  EXPECT_EQ(LoadBmpFile("", image), BmpLoadResult::kMissing);
  EXPECT_EQ(LoadBmpFile("bmp", image), BmpLoadResult::kMissing);
  EXPECT_EQ(folder.ReportLogText(), "");
  EXPECT_EQ(LoadBmpFile("bmp\\broken.bmp", image), BmpLoadResult::kBad);
  // The failed load leaves the image empty, though the previous load filled it.
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(folder.ReportLogText(), "Bitmap Err bmp\\broken.bmp : pixel data truncated\n");
  EXPECT_EQ(GetCloseRequestCount(), 0);
}

// The headers alone say whether a file decodes and how large its picture is:
// every file of the random corruption above, and missing ones, as the whole
// load finds them (ReadBmpInfo itself writes no line).
TEST(BmpFile, HeadersAloneSayWhatTheLoadFinds) {
  cTestGameFolder folder;
  const std::vector<std::string> files = FilesOfEveryDepth(9, 5);
  cTestRandom random;
  int nOk = 0, nBad = 0, nTooLarge = 0;
  for (int i = 0; i < 600; ++i) {
    // The first six rounds use the intact files and the rest use corrupted ones.
    folder.WriteFile("bmp\\file.bmp", i < 6 ? files[i] : CorruptedFile(files, random));
    BMPINFO info;
    // Captured before ReadBmpInfo, so the next assertion can show that the call wrote nothing.
    const std::string strLog = folder.ReportLogText();
    const BmpLoadResult result = ReadBmpInfo("bmp\\file.bmp", info);
    ASSERT_EQ(folder.ReportLogText(), strLog);
    cBmpImage image;
    ASSERT_EQ(result, LoadBmpFile("bmp\\file.bmp", image)) << i;
    if (result == BmpLoadResult::kTooLarge) {
      // The size the headers ask for, which the load refuses.
      ASSERT_TRUE(info.nWidth > kMaxSurfaceSide || info.nHeight > kMaxSurfaceSide ||
                  info.nWidth * info.nHeight > kMaxSurfacePixels)
          << i;
      ++nTooLarge;
      continue;
    }
    // These checks cover kBad too. A failed load leaves the image emptied, so ReadBmpInfo must
    // report the same empty values there.
    ASSERT_EQ(info.nWidth, image.Width()) << i;
    ASSERT_EQ(info.nHeight, image.Height()) << i;
    ASSERT_EQ(info.nBitCount, image.BitCount()) << i;
    // Counts kOk and kBad results. The checks after the loop require the corruption to reach every
    // outcome often enough.
    ++(result == BmpLoadResult::kOk ? nOk : nBad);
  }
  EXPECT_GT(nOk, 50);
  EXPECT_GT(nBad, 50);
  EXPECT_GT(nTooLarge, 5);
  BMPINFO info;
  // Missing, empty and directory paths give kMissing here too.
  for (const char* pszPath : {"bmp\\none.bmp", "", "bmp"})
    EXPECT_EQ(ReadBmpInfo(pszPath, info), BmpLoadResult::kMissing) << pszPath;
  // Headers of a picture too large, without its pixels: its size is known.
  std::string file = files[2].substr(0, 54);
  Poke32(file, 18, 40000);
  Poke32(file, 22, static_cast<uint32_t>(-3));
  folder.WriteFile("bmp\\file.bmp", file);
  EXPECT_EQ(ReadBmpInfo("bmp\\file.bmp", info), BmpLoadResult::kTooLarge);
  EXPECT_EQ(info.nWidth, 40000);
  EXPECT_EQ(info.nHeight, 3);
  // Cleared so the expected log holds just the load's line.
  folder.ClearReportLog();
  cBmpImage image;
  EXPECT_EQ(LoadBmpFile("bmp\\file.bmp", image), BmpLoadResult::kTooLarge);
  EXPECT_EQ(folder.ReportLogText(), "Bitmap Err bmp\\file.bmp : bitmap dimensions too large\n");
}

}  // namespace
