// The shared row loops against plain per-pixel loops of their rules, at every
// width up to a few vector widths past the first, from every alignment of
// the rows, with transparent texels alone, in runs and at odd positions.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/draw/pixels/pixel_rows.h"

namespace {

// The widths include every count from 1 to 17 and values just below, at and above 24, 32 and 64,
// so each tail length after the wide steps is exercised.
constexpr int kWidths[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                           15, 16, 17, 23, 24, 31, 32, 33, 40, 47, 64, 65, 100};
// Three rows per case check that the pitch is applied between rows.
constexpr int kRows = 3;
constexpr uint32_t kKey = 0xFFFF00FFu;

// Which texels of a row are transparent (or the key), and whether the others
// take partial alpha.
enum ePattern { kOpaque, kTransparent, kOddPositions, kRuns, kOnePartial, kAnyAlpha, kPatterns };

// One mt19937 is shared by every call. With a fixed seed each case is reproducible, but the data
// depends on the order of the calls.
class cRows {
 public:
  explicit cRows(uint32_t nSeed) : m_gen(nSeed) {}

  // nRows rows of texels for a pattern: with bKeyed the transparent ones are
  // the colour key, otherwise they have alpha 0.
  std::vector<uint32_t> Texels(ePattern pattern, int nPitch, bool bKeyed) {
    std::vector<uint32_t> s(static_cast<size_t>(nPitch) * kRows);
    // nRun is drawn once per call and lies in 1..9. It sets the run length for kRuns and the
    // column of the partial texel for kOnePartial.
    const int nRun = 1 + static_cast<int>(m_gen() % 9);
    for (size_t i = 0; i < s.size(); ++i) {
      // k is the column within the row, and it counts the 8 spare columns after the width.
      const int k = static_cast<int>(i % nPitch);
      bool bClear = false;
      uint32_t a = 255;
      switch (pattern) {
        case kOpaque:
          break;
        case kTransparent:
          bClear = true;
          break;
        case kOddPositions:
          bClear = k % 2 == 1;
          break;
        case kRuns:
          bClear = (k / nRun) % 2 == 1;
          break;
        case kOnePartial:
          bClear = m_gen() % 2 == 0;
          // Only column nRun gets a partial alpha, from 1 to 254. For example, with nRun 3 and
          // width 2, that texel lies in the spare columns, which are never drawn.
          if (k == nRun) a = 1 + m_gen() % 254;
          break;
        default:
          // About a quarter of texels get alpha 0 and about a quarter of the rest get 255. The
          // others take any value from 0 to 255.
          a = m_gen() % 4 == 0 ? 0 : m_gen() % 4 == 0 ? 255 : m_gen() % 256;
          break;
      }
      const uint32_t rgb = m_gen() & 0xFFFFFF;
      // An opaque texel whose colour matches the key's low 24 bits is turned black, so only the
      // transparent texels equal kKey.
      if (bKeyed)
        s[i] = bClear ? kKey : 0xFF000000u | (rgb == (kKey & 0xFFFFFF) ? 0 : rgb);
      else
        s[i] = (bClear ? 0 : a) << 24 | rgb;
    }
    return s;
  }

  // Destination pixels are random in all 32 bits, alpha included.
  std::vector<uint32_t> Pixels(size_t n) {
    std::vector<uint32_t> d(n);
    for (uint32_t& p : d) p = m_gen();
    return d;
  }

 private:
  std::mt19937 m_gen;
};

std::string Case(int n, int nOffset, int pattern) {
  return "width " + std::to_string(n) + ", offset " + std::to_string(nOffset) + ", pattern " +
         std::to_string(pattern);
}

// The row loops with and without their AVX2 parts.
class RowLoopsTest : public ::testing::TestWithParam<bool> {
 protected:
  // Each parameter picks whether the AVX2 loops run. TearDown switches them back on so that later
  // tests see the default.
  void SetUp() override { UseAvx2RowLoops(GetParam()); }
  void TearDown() override { UseAvx2RowLoops(true); }
};

TEST_P(RowLoopsTest, SourceAlphaRowsMatchThePerPixelBlend) {
  cRows rows(20261211);
  for (int n : kWidths) {
    for (int nOffset = 0; nOffset < 4; ++nOffset) {
      for (int pattern = 0; pattern < kPatterns; ++pattern) {
        // The pitch has 8 spare texels, so a destination offset of up to 3 stays inside the rows.
        // The offset shifts the destination's alignment while the source stays at each row's
        // start.
        const int nPitch = n + 8;
        const std::vector<uint32_t> s = rows.Texels(static_cast<ePattern>(pattern), nPitch, false);
        const std::vector<uint32_t> start = rows.Pixels(s.size());
        for (uint32_t dwForce : {0u, 0xFF000000u}) {
          std::vector<uint32_t> want = start;
          for (int y = 0; y < kRows; ++y)
            for (int k = 0; k < n; ++k) {
              uint32_t& p = want[y * nPitch + nOffset + k];
              p = pixel_rows_detail::BlendSourceAlpha(s[y * nPitch + k], p, dwForce);
            }
          // The three variants start from the same pixels. Comparing whole vectors also checks
          // that pixels before the offset and past the width stay untouched.
          std::vector<uint32_t> rect = start, streamed = start, row = start;
          BlendRectSourceAlpha<false>(rect.data() + nOffset, nPitch, s.data(), nPitch, n, kRows,
                                      dwForce);
          BlendRectSourceAlpha<true>(streamed.data() + nOffset, nPitch, s.data(), nPitch, n, kRows,
                                     dwForce);
          // StreamFence is called after the streamed variant and before its result is compared.
          StreamFence();
          for (int y = 0; y < kRows; ++y)
            BlendRowSourceAlpha(row.data() + y * nPitch + nOffset, s.data() + y * nPitch, n,
                                dwForce);
          ASSERT_EQ(rect, want) << Case(n, nOffset, pattern);
          ASSERT_EQ(streamed, want) << Case(n, nOffset, pattern) << " (streamed)";
          ASSERT_EQ(row, want) << Case(n, nOffset, pattern) << " (row by row)";
        }
      }
    }
  }
}

TEST_P(RowLoopsTest, ColourKeyedRowsLeaveOutExactlyTheKey) {
  cRows rows(11);
  for (int n : kWidths) {
    for (int nOffset = 0; nOffset < 4; ++nOffset) {
      for (int pattern = 0; pattern < kPatterns; ++pattern) {
        // The keyed test compares one row only, the first n texels of s.
        const std::vector<uint32_t> s = rows.Texels(static_cast<ePattern>(pattern), n + 8, true);
        std::vector<uint32_t> want = rows.Pixels(s.size()), got = want;
        for (int k = 0; k < n; ++k)
          if (s[k] != kKey) want[nOffset + k] = s[k];
        // Only texels different from kKey should overwrite the destination. Every other
        // destination pixel must keep its random value.
        CopyRowColourKeyed(got.data() + nOffset, s.data(), n, kKey);
        ASSERT_EQ(got, want) << Case(n, nOffset, pattern);
      }
    }
  }
}

// The true parameter runs with AVX2 and is named WithAvx2. The false parameter runs without it and
// is named Sse2Only.
INSTANTIATE_TEST_SUITE_P(Avx2, RowLoopsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("WithAvx2") : std::string("Sse2Only");
                         });

}  // namespace
