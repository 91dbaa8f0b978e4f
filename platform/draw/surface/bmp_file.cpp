/*
 * Reads BMP files. ParseLayout checks the headers from a file's first bytes and turns them into a
 * BMPLAYOUT. cBmpRowReader uses that layout to turn a stored row into one palette index per pixel
 * or into 0x00RRGGBB values. cBmpImage decodes a whole picture either from memory or from a
 * cBmpFile, which keeps its file open after Load and streams the pixel rows in blocks through
 * ReadRows. OpenBmp is the common first step for ReadBmpInfo (headers only) and cBmpFile::Load.
 */
#include "platform/draw/surface/bmp_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/base/file_system.h"
#include "app/base/report_log.h"

namespace {

// A 12-byte header is the core form and 40 or more bytes the info form; the header's first 32-bit
// field tells them apart.
constexpr size_t kFileHeaderSize = 14;
constexpr size_t kCoreHeaderSize = 12;
constexpr size_t kInfoHeaderSize = 40;
// Compression values accepted: none, or per-channel bit masks.
constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;

// Fields are little-endian.
uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A channel mask must be one run of set bits.
bool IsValidMask(uint32_t nMask) {
  if (nMask == 0) return false;
  // Shifting out the trailing zeros must leave 2^n − 1. 0x03E0 becomes 0x1F, and 0x1F & 0x20 is 0,
  // so the mask is valid; 0x05 becomes 5, and 5 & 6 is 4, so it is rejected.
  const uint32_t nMax = nMask >> std::countr_zero(nMask);
  return (nMax & (nMax + 1)) == 0;
}

// The bytes of a file's start that hold every field ParseLayout reads: the
// file header, the fields of an info header and the bit-field masks after it.
constexpr size_t kLayoutBytes = kFileHeaderSize + kInfoHeaderSize + 12;

// Reads the headers of a file of nSize bytes whose first min(nSize,
// kLayoutBytes) bytes are lpData. kBad or kTooLarge with the reason when the
// file cannot be decoded; with kTooLarge the layout has the size asked for.
BmpLoadResult ParseLayout(const uint8_t* lpData, uint64_t nSize, BMPLAYOUT& layout,
                          std::string& strError) {
  auto Fail = [&](const char* pszReason) {
    strError = pszReason;
    return BmpLoadResult::kBad;
  };
  // The file header and the 32-bit header-size field must both be present.
  if (nSize < kFileHeaderSize + 4) return Fail("file too short for a bitmap header");
  if (lpData[0] != 'B' || lpData[1] != 'M') return Fail("not a bitmap file (no BM signature)");
  const uint32_t nOffBits = Read32(lpData + 10);
  const uint32_t nHeaderSize = Read32(lpData + kFileHeaderSize);
  const uint8_t* lpHeader = lpData + kFileHeaderSize;
  if (nHeaderSize != kCoreHeaderSize && nHeaderSize < kInfoHeaderSize)
    return Fail("unknown bitmap header size");
  // The header-size check cannot underflow because nSize is at least 18 here.
  if (nHeaderSize > nSize - kFileHeaderSize) return Fail("bitmap header truncated");

  int64_t nWidth = 0, nHeight = 0;
  uint32_t nBitCount = 0, nCompression = kBiRgb, nClrUsed = 0;
  size_t nEntrySize = 4;
  // Core headers have unsigned 16-bit sizes, 3-byte colour entries and no compression field.
  if (nHeaderSize == kCoreHeaderSize) {
    nWidth = Read16(lpHeader + 4);
    nHeight = Read16(lpHeader + 6);
    nBitCount = Read16(lpHeader + 10);
    nEntrySize = 3;
  } else {
    // Info headers have signed sizes; a negative height marks rows stored from the top down.
    nWidth = static_cast<int32_t>(Read32(lpHeader + 4));
    nHeight = static_cast<int32_t>(Read32(lpHeader + 8));
    nBitCount = Read16(lpHeader + 14);
    nCompression = Read32(lpHeader + 16);
    nClrUsed = Read32(lpHeader + 32);
  }
  // The plane count sits at offset 8 in the core form and at offset 12 in the info form.
  if (Read16(lpHeader + (nHeaderSize == kCoreHeaderSize ? 8 : 12)) != 1)
    return Fail("bitmap plane count is not 1");

  const bool bTopDown = nHeight < 0;
  if (bTopDown) nHeight = -nHeight;
  if (nWidth <= 0 || nHeight <= 0) return Fail("bitmap width or height is not positive");
  // kTooLarge still reports the size and depth, so callers can name them.
  if (nWidth > kMaxSurfaceSide || nHeight > kMaxSurfaceSide ||
      nWidth * nHeight > kMaxSurfacePixels) {
    layout = BMPLAYOUT{.nWidth = nWidth, .nHeight = nHeight, .nBitCount = nBitCount};
    strError = "bitmap dimensions too large";
    return BmpLoadResult::kTooLarge;
  }

  switch (nBitCount) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return Fail("unsupported bits per pixel");
  }
  if (nCompression == kBiBitfields) {
    if (nBitCount != 16 && nBitCount != 32)
      return Fail("bit-field masks need 16 or 32 bits per pixel");
  } else if (nCompression != kBiRgb) {
    return Fail("compressed bitmaps are not supported");
  }

  // Bit-field masks follow a 40-byte header and lie inside the larger ones.
  size_t nTablePos = kFileHeaderSize + nHeaderSize;
  // These defaults apply when the file gives no masks. They always pass IsValidMask, so only masks
  // read from the file can fail the check below.
  uint32_t anMask[3] = {0x7C00, 0x03E0, 0x001F};  // 16-bit default: 5-5-5
  if (nBitCount == 32) anMask[0] = 0xFF0000, anMask[1] = 0xFF00, anMask[2] = 0xFF;
  if (nCompression == kBiBitfields) {
    const size_t nMaskPos = kFileHeaderSize + kInfoHeaderSize;
    if (nMaskPos + 12 > nSize) return Fail("bit-field masks truncated");
    for (int i = 0; i < 3; ++i) anMask[i] = Read32(lpData + nMaskPos + 4 * i);
    // With a plain 40-byte header the masks follow it, so the table position moves past them;
    // larger headers already contain them.
    if (nHeaderSize == kInfoHeaderSize) nTablePos += 12;
  }
  if (!IsValidMask(anMask[0]) || !IsValidMask(anMask[1]) || !IsValidMask(anMask[2]))
    return Fail("bad bit-field masks");

  // The colour table of an indexed picture.
  uint32_t nColours = 0;
  if (nBitCount <= 8) {
    // For an 8-bit picture, nClrUsed values of 0 and 300 both give 256 colours, and 16 gives 16.
    const uint32_t nMaxColours = 1u << nBitCount;
    nColours = (nClrUsed == 0 || nClrUsed > nMaxColours) ? nMaxColours : nClrUsed;
    if (nTablePos > nSize || nColours * nEntrySize > nSize - nTablePos)
      return Fail("colour table truncated");
  }

  // Pixel rows: each row is padded to 4 bytes; all of them must be present.
  const uint64_t nStride = ((static_cast<uint64_t>(nWidth) * nBitCount + 31) / 32) * 4;
  if (nOffBits < kFileHeaderSize + nHeaderSize || nOffBits > nSize)
    return Fail("bad pixel data offset");
  // Each row is padded to 4 bytes. For example, 13 pixels at 4 bits are 52 bits; (52 + 31) / 32 =
  // 2 words, so the stride is 8 bytes. The subtraction cannot underflow because nOffBits ≤ nSize
  // was just checked.
  if (nStride * static_cast<uint64_t>(nHeight) > nSize - nOffBits)
    return Fail("pixel data truncated");

  layout = BMPLAYOUT{.nWidth = nWidth,
                     .nHeight = nHeight,
                     .bTopDown = bTopDown,
                     .nBitCount = nBitCount,
                     .nOffBits = nOffBits,
                     .nTablePos = nTablePos,
                     .nEntrySize = nEntrySize,
                     .nColours = nColours,
                     .nStride = nStride,
                     .anMask = {anMask[0], anMask[1], anMask[2]}};
  return BmpLoadResult::kOk;
}

}  // namespace

// ---- the rows --------------------------------------------------------------

namespace {

// The indices of the eight pixels a byte of a 1-bit row holds, in their
// order.
using EIGHTINDICES = std::array<uint8_t, 8>;
// Bit 7 is the first pixel, so 0xA0 expands to 1,0,1,0,0,0,0,0.
constexpr std::array<EIGHTINDICES, 256> MakeOneBitExpansion() {
  std::array<EIGHTINDICES, 256> table{};
  for (uint32_t b = 0; b < 256; ++b)
    for (uint32_t k = 0; k < 8; ++k) table[b][k] = static_cast<uint8_t>(b >> (7 - k) & 1);
  return table;
}
constexpr std::array<EIGHTINDICES, 256> kOneBitExpansion = MakeOneBitExpansion();

}  // namespace

// The value under the mask, from 0 to nMax, is scaled to 0–255 with rounding, using the table when
// one was built. For a 5-bit channel, 16 gives (16·255 + 15) / 31 = 132.
uint32_t cBmpRowReader::CHANNEL::Extract(uint32_t pixel) const {
  const uint32_t v = (pixel & nMask) >> nShift;
  if (!table.empty()) return table[v];
  return static_cast<uint32_t>((uint64_t{v} * 255 + nMax / 2) / nMax);
}

// Colour entries are copied in their file byte order; 3-byte core entries get 0 as the fourth
// byte.
cBmpRowReader::cBmpRowReader(const BMPLAYOUT& layout, const uint8_t* lpTable) : m_Layout(layout) {
  for (uint32_t i = 0; i < layout.nColours; ++i) {
    const uint8_t* p = lpTable + i * layout.nEntrySize;
    m_Colours[i] = BMPCOLOR{p[0], p[1], p[2], layout.nEntrySize == 4 ? p[3] : uint8_t{0}};
  }
  // Indexed and 24-bit rows never use the channels.
  if (IsIndexed() || layout.nBitCount == 24) return;
  for (size_t c = 0; c < m_Channels.size(); ++c) {
    CHANNEL& channel = m_Channels[c];
    channel.nMask = layout.anMask[c];
    channel.nShift = std::countr_zero(channel.nMask);
    channel.nMax = channel.nMask >> channel.nShift;
    // Channels wider than 16 bits get no table, and Extract then computes each value in 64-bit
    // arithmetic. With nMax ≤ 0xFFFF, v·255 fits in 32 bits.
    if (channel.nMax > 0xFFFF) continue;
    channel.table.resize(channel.nMax + 1);
    for (uint32_t v = 0; v <= channel.nMax; ++v)
      channel.table[v] = static_cast<uint8_t>((v * 255 + channel.nMax / 2) / channel.nMax);
  }
}

void cBmpRowReader::IndexRow(const uint8_t* src, uint8_t* lpOut) const {
  const int nWidth = Width();
  switch (m_Layout.nBitCount) {
    case 1: {
      // Whole bytes go through the expansion table; the pixels of a last partial byte are taken
      // bit by bit. For a width of 13, byte 0 gives pixels 0–7 and pixels 8–12 come from byte 1.
      const int nWhole = nWidth / 8;
      for (int i = 0; i < nWhole; ++i)
        std::memcpy(lpOut + 8 * i, kOneBitExpansion[src[i]].data(), 8);
      for (int x = 8 * nWhole; x < nWidth; ++x)
        lpOut[x] = static_cast<uint8_t>(src[x / 8] >> (7 - x % 8) & 1);
      break;
    }
    case 4: {
      const int nWhole = nWidth / 2;
      for (int i = 0; i < nWhole; ++i) {
        lpOut[2 * i] = static_cast<uint8_t>(src[i] >> 4);
        lpOut[2 * i + 1] = static_cast<uint8_t>(src[i] & 15);
      }
      // With an odd width, the last pixel is the high nibble of the next byte.
      if (nWidth % 2 != 0) lpOut[nWidth - 1] = static_cast<uint8_t>(src[nWhole] >> 4);
      break;
    }
    case 8:
      std::memcpy(lpOut, src, static_cast<size_t>(nWidth));
      break;
  }
}

void cBmpRowReader::RgbRow(const uint8_t* src, uint32_t* lpOut) const {
  const int nWidth = Width();
  const CHANNEL &red = m_Channels[0], &green = m_Channels[1], &blue = m_Channels[2];
  switch (m_Layout.nBitCount) {
    // 24-bit pixels are stored blue, green, red.
    case 24:
      for (int x = 0; x < nWidth; ++x, src += 3)
        lpOut[x] =
            static_cast<uint32_t>(src[2]) << 16 | static_cast<uint32_t>(src[1]) << 8 | src[0];
      break;
    case 16:
      for (int x = 0; x < nWidth; ++x, src += 2) {
        const uint32_t pixel = Read16(src);
        lpOut[x] = red.Extract(pixel) << 16 | green.Extract(pixel) << 8 | blue.Extract(pixel);
      }
      break;
    case 32:
      for (int x = 0; x < nWidth; ++x, src += 4) {
        const uint32_t pixel = Read32(src);
        lpOut[x] = red.Extract(pixel) << 16 | green.Extract(pixel) << 8 | blue.Extract(pixel);
      }
      break;
  }
}

// ---- the decoded picture ----------------------------------------------------

uint32_t cBmpImage::PixelRgb(int x, int y) const {
  // Indexed pixels are looked up in the picture's copy of the colour table.
  if (!IsIndexed()) return RgbRow(y)[x];
  const BMPCOLOR& c = m_Colours[IndexRow(y)[x]];
  return static_cast<uint32_t>(c.rgbRed) << 16 | static_cast<uint32_t>(c.rgbGreen) << 8 | c.rgbBlue;
}

// nSize is the whole buffer, so ParseLayout has already checked that the table and every row lie
// inside it. File row r is written to image row rows.RowFromTop(r).
bool cBmpImage::Decode(const uint8_t* lpData, size_t nSize, std::string& strError) {
  *this = cBmpImage();
  BMPLAYOUT layout;
  if (ParseLayout(lpData, nSize, layout, strError) != BmpLoadResult::kOk) return false;
  const cBmpRowReader rows(layout, lpData + layout.nTablePos);
  Start(rows);
  for (int r = 0; r < m_nHeight; ++r)
    DecodeRow(rows, rows.RowFromTop(r), lpData + layout.nOffBits + layout.nStride * r);
  return true;
}

bool cBmpImage::Decode(cBmpFile& file) {
  *this = cBmpImage();
  const cBmpRowReader& rows = file.Rows();
  Start(rows);
  // If a read fails, the image is reset, so no partly filled picture is left behind.
  if (file.ReadRows([&](int y, const uint8_t* lpRow) { DecodeRow(rows, y, lpRow); })) return true;
  *this = cBmpImage();
  return false;
}

// Storage is one byte per pixel for indexed pictures and one 32-bit value per pixel otherwise;
// only one of the two is filled.
void cBmpImage::Start(const cBmpRowReader& rows) {
  m_nWidth = rows.Width();
  m_nHeight = rows.Height();
  m_nBitCount = rows.BitCount();
  m_nColours = rows.ColourCount();
  m_Colours = rows.Colours();
  const size_t nPixels = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight);
  if (IsIndexed())
    m_Indices.resize(nPixels);
  else
    m_Rgb.resize(nPixels);
}

void cBmpImage::DecodeRow(const cBmpRowReader& rows, int y, const uint8_t* lpFileRow) {
  const size_t nRow = static_cast<size_t>(y) * static_cast<size_t>(m_nWidth);
  if (IsIndexed())
    rows.IndexRow(lpFileRow, m_Indices.data() + nRow);
  else
    rows.RgbRow(lpFileRow, m_Rgb.data() + nRow);
}

namespace {

// Opens a bitmap file (stored path) and reads its headers: kOk with the
// file open and its layout, or why not (the file closed; kBad and kTooLarge
// with strError).
BmpLoadResult OpenBmp(std::string_view storedPath, std::FILE*& pFile, BMPLAYOUT& layout,
                      std::string& strError) {
  // Start-up reads the headers of every sheet a table names: the path is
  // mapped and opened once, and the size taken from the open file.
  pFile = OpenFile(storedPath, "rb");
  // A path that cannot be opened, a failed fstat, a directory or a short header read all give
  // kMissing.
  if (pFile == nullptr) return BmpLoadResult::kMissing;
  BmpLoadResult result = BmpLoadResult::kMissing;
  struct stat st;
  if (::fstat(::fileno(pFile), &st) == 0 && !S_ISDIR(st.st_mode)) {
    const auto nSize = static_cast<uint64_t>(st.st_size);
    // For a file shorter than kLayoutBytes, only nSize bytes are read and the rest stay zero;
    // ParseLayout checks every field against nSize, not against the buffer's length.
    uint8_t abHead[kLayoutBytes] = {};
    const size_t nWant = static_cast<size_t>(std::min<uint64_t>(nSize, kLayoutBytes));
    if (nSize > kMaxBitmapFileBytes) {
      strError = "file too large";
      result = BmpLoadResult::kBad;
    } else if (std::fread(abHead, 1, nWant, pFile) == nWant) {
      result = ParseLayout(abHead, nSize, layout, strError);
    }
  }
  // The file stays open only on kOk.
  if (result != BmpLoadResult::kOk) {
    std::fclose(pFile);
    pFile = nullptr;
  }
  return result;
}

}  // namespace

// The file is closed at once. Width, height and depth are filled for kOk and kTooLarge and left
// zero otherwise.
BmpLoadResult ReadBmpInfo(std::string_view storedPath, BMPINFO& info) {
  info = BMPINFO();
  std::FILE* pFile = nullptr;
  BMPLAYOUT layout;
  std::string strError;
  const BmpLoadResult result = OpenBmp(storedPath, pFile, layout, strError);
  if (pFile != nullptr) std::fclose(pFile);
  if (result == BmpLoadResult::kOk || result == BmpLoadResult::kTooLarge) {
    info.nWidth = layout.nWidth;
    info.nHeight = layout.nHeight;
    info.nBitCount = static_cast<int>(layout.nBitCount);
  }
  return result;
}

cBmpFile::~cBmpFile() {
  if (m_pFile != nullptr) std::fclose(m_pFile);
}

// Any earlier file is closed and the reader reset first. After kOk the file stays open for
// ReadRows.
BmpLoadResult cBmpFile::Load(std::string_view storedPath) {
  if (m_pFile != nullptr) std::fclose(m_pFile);
  m_pFile = nullptr;
  m_Rows = cBmpRowReader();
  m_strName = storedPath;
  BMPLAYOUT layout;
  std::string strError;
  BmpLoadResult result = OpenBmp(storedPath, m_pFile, layout, strError);
  if (result == BmpLoadResult::kOk) {
    // The colour table lies between the headers and the pixels (ParseLayout
    // checked that it is in the file).
    std::array<uint8_t, 256 * 4> abTable{};
    // nTable is at most 256 · 4 bytes, because nColours ≤ 256 and an entry is 3 or 4 bytes, so the
    // table always fits abTable.
    const size_t nTable = layout.nColours * layout.nEntrySize;
    if (std::fseek(m_pFile, static_cast<long>(layout.nTablePos), SEEK_SET) != 0 ||
        std::fread(abTable.data(), 1, nTable, m_pFile) != nTable) {
      std::fclose(m_pFile);
      m_pFile = nullptr;
      // A table that cannot be read gives kMissing and closes the file.
      return BmpLoadResult::kMissing;
    }
    m_Rows = cBmpRowReader(layout, abTable.data());
  }
  // Only kBad and kTooLarge are logged; a missing file is not.
  if (result == BmpLoadResult::kBad || result == BmpLoadResult::kTooLarge)
    ReportLog("Bitmap Err %s : %s", m_strName.c_str(), strError.c_str());
  return result;
}

bool cBmpFile::ReadRows(const std::function<void(int y, const uint8_t* lpFileRow)>& fn) {
  if (m_pFile == nullptr) return false;  // not loaded
  const BMPLAYOUT& layout = m_Rows.Layout();
  const auto nStride = static_cast<size_t>(layout.nStride);
  const int nHeight = m_Rows.Height();
  // Blocks of about 256 KB, read into the same buffer.
  const int nBlockRows = static_cast<int>(std::max<size_t>(1, (size_t{256} << 10) / nStride));
  // One block buffer is reused for every read. For a 640-pixel 32-bit row (stride 2560), a block
  // is 262144 / 2560 = 102 rows.
  std::vector<uint8_t> block(nStride * static_cast<size_t>(std::min(nBlockRows, nHeight)));
  bool bRead = std::fseek(m_pFile, static_cast<long>(layout.nOffBits), SEEK_SET) == 0;
  // Reading stops at the first short read. Rows from earlier blocks have already been passed to fn
  // by then.
  for (int r = 0; bRead && r < nHeight; r += nBlockRows) {
    const int nRows = std::min(nBlockRows, nHeight - r);
    const size_t nBytes = nStride * static_cast<size_t>(nRows);
    bRead = std::fread(block.data(), 1, nBytes, m_pFile) == nBytes;
    for (int k = 0; bRead && k < nRows; ++k)
      fn(m_Rows.RowFromTop(r + k), block.data() + nStride * static_cast<size_t>(k));
  }
  if (!bRead) ReportLog("Bitmap Err %s : pixel data could not be read", m_strName.c_str());
  return bRead;
}

BmpLoadResult LoadBmpFile(std::string_view storedPath, cBmpImage& image) {
  image = cBmpImage();
  cBmpFile file;
  BmpLoadResult result = file.Load(storedPath);
  // A failed pixel read is reported as kBad.
  if (result == BmpLoadResult::kOk && !image.Decode(file)) result = BmpLoadResult::kBad;
  return result;
}
