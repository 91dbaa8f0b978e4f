#pragma once
// Reader of uncompressed Windows bitmap files (1, 4, 8, 16, 24 and 32 bits
// per pixel; bottom-up or top-down rows; BITMAPCOREHEADER and the info
// headers from 40 bytes up, with bit-field masks at 16 and 32 bits).
//
// Every size and offset in the file is checked against the file's length
// before use, and the picture's dimensions against fixed limits, so a
// truncated or hostile file is refused with a reason instead of being read
// past its end or causing a giant allocation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/budgets.h"

// A colour-table entry in the layout of the file (blue, green, red, reserved).
struct BMPCOLOR {
  uint8_t rgbBlue = 0;
  uint8_t rgbGreen = 0;
  uint8_t rgbRed = 0;
  uint8_t rgbReserved = 0;
  bool operator==(const BMPCOLOR&) const = default;
};

// What the headers of a bitmap file say of its picture and where its
// pixels lie, once they are checked against the file's length: a file whose
// headers pass decodes.
struct BMPLAYOUT {
  int64_t nWidth = 0, nHeight = 0;
  bool bTopDown = false;
  uint32_t nBitCount = 0;
  uint32_t nOffBits = 0;
  size_t nTablePos = 0;  // the colour table of an indexed picture
  size_t nEntrySize = 4;
  uint32_t nColours = 0;
  uint64_t nStride = 0;  // bytes of a pixel row
  uint32_t anMask[3] = {};
};

// How the pixel rows of a bitmap whose layout was checked are decoded, one
// at a time: what the decoded picture below and the picture loaders (which
// copy a row at a time into a surface as the file is read) share.
class cBmpRowReader {
 public:
  cBmpRowReader() = default;
  // lpTable: the file's bytes from layout.nTablePos on, its colour table
  // (read only for an indexed picture).
  cBmpRowReader(const BMPLAYOUT& layout, const uint8_t* lpTable);

  const BMPLAYOUT& Layout() const { return m_Layout; }
  int Width() const { return static_cast<int>(m_Layout.nWidth); }
  int Height() const { return static_cast<int>(m_Layout.nHeight); }
  int BitCount() const { return static_cast<int>(m_Layout.nBitCount); }
  bool IsIndexed() const { return m_Layout.nBitCount <= 8; }
  // The colour table (indexed pictures; entries past the file's count are 0).
  const std::array<BMPCOLOR, 256>& Colours() const { return m_Colours; }
  int ColourCount() const { return static_cast<int>(m_Layout.nColours); }

  // The row, counted from the top, that the file's nth pixel row holds.
  int RowFromTop(int nFileRow) const {
    return m_Layout.bTopDown ? nFileRow : Height() - 1 - nFileRow;
  }
  // A pixel row of the file (Layout().nStride bytes) as Width() palette
  // indices (indexed pictures) or 0x00RRGGBB values (the others).
  void IndexRow(const uint8_t* lpFileRow, uint8_t* lpOut) const;
  void RgbRow(const uint8_t* lpFileRow, uint32_t* lpOut) const;

 private:
  // A channel of 16- and 32-bit pixels, described by its bit mask: its value
  // widened to 0-255 from a table for the masks of up to 16 bits.
  struct CHANNEL {
    uint32_t nMask = 0;
    int nShift = 0;
    uint32_t nMax = 0;
    std::vector<uint8_t> table;  // per value, when the mask has 16 bits or fewer
    uint32_t Extract(uint32_t pixel) const;
  };

  BMPLAYOUT m_Layout;
  std::array<BMPCOLOR, 256> m_Colours{};
  std::array<CHANNEL, 3> m_Channels{};
};

class cBmpFile;

// A decoded bitmap. Pictures of 8 bits or fewer keep one palette index per
// pixel and their colour table; deeper pictures keep 0x00RRGGBB per pixel.
// Rows are counted from the top of the picture whatever the file's order.
class cBmpImage {
 public:
  int Width() const { return m_nWidth; }
  int Height() const { return m_nHeight; }
  int BitCount() const { return m_nBitCount; }  // as stored in the file
  bool IsIndexed() const { return m_nBitCount <= 8; }

  // Indexed pictures: the indices of row y.
  const uint8_t* IndexRow(int y) const {
    return m_Indices.data() + static_cast<size_t>(y) * m_nWidth;
  }
  // Direct-colour pictures: the 0x00RRGGBB values of row y.
  const uint32_t* RgbRow(int y) const { return m_Rgb.data() + static_cast<size_t>(y) * m_nWidth; }
  // Colour of a pixel as 0x00RRGGBB, through the colour table when indexed
  // (an index beyond the table gives black).
  uint32_t PixelRgb(int x, int y) const;

  // The colour table (indexed pictures; entries past the file's count are 0).
  const std::array<BMPCOLOR, 256>& Colours() const { return m_Colours; }
  int ColourCount() const { return m_nColours; }

  // Decodes a whole file image. On failure the image is left empty and
  // strError says why.
  bool Decode(const uint8_t* lpData, size_t nSize, std::string& strError);
  // Decodes every row of an open file; false when they cannot be read.
  bool Decode(cBmpFile& file);

 private:
  void Start(const cBmpRowReader& rows);
  void DecodeRow(const cBmpRowReader& rows, int y, const uint8_t* lpFileRow);

  int m_nWidth = 0;
  int m_nHeight = 0;
  int m_nBitCount = 0;
  int m_nColours = 0;
  std::array<BMPCOLOR, 256> m_Colours{};
  std::vector<uint8_t> m_Indices;
  std::vector<uint32_t> m_Rgb;
};

// kTooLarge: the headers ask for a picture beyond kMaxSurfaceSide or
// kMaxSurfacePixels (a file that is not a bitmap at all, or damaged before its
// size, is kBad).
enum class BmpLoadResult { kOk, kMissing, kBad, kTooLarge };

// What a bitmap file's headers say of its picture.
struct BMPINFO {
  int64_t nWidth = 0;  // as the headers ask for it, even when too large
  int64_t nHeight = 0;
  int nBitCount = 0;  // as stored in the file
};

// Reads only the headers of a bitmap file (stored path) and checks them, as
// LoadBmpFile does, against the file's length: kOk exactly when LoadBmpFile
// would decode the file, whose picture's size info then gives (kTooLarge
// gives the size the headers ask for); the other results as LoadBmpFile
// gives them, but without a report-log line (the load that follows says
// what is wrong). A few bytes are read, whatever the file's size.
BmpLoadResult ReadBmpInfo(std::string_view storedPath, BMPINFO& info);

// Reads a bitmap file (stored path). A file that cannot be opened gives
// kMissing and is left to the caller to report; a file that is not a bitmap
// this reader understands gives kBad or kTooLarge after the report-log line
// "Bitmap Err %s : %s" (file, reason).
BmpLoadResult LoadBmpFile(std::string_view storedPath, cBmpImage& image);

// A bitmap file open for its rows, its headers and colour table read and
// checked: what the picture loaders copy into surfaces a row at a time as
// the rows are read, with no copy of the whole file or of every pixel.
class cBmpFile {
 public:
  cBmpFile() = default;
  ~cBmpFile();
  cBmpFile(const cBmpFile&) = delete;
  cBmpFile& operator=(const cBmpFile&) = delete;

  // Opens the file and reads what comes before its pixels, with the results
  // and report-log lines of LoadBmpFile.
  BmpLoadResult Load(std::string_view storedPath);
  const cBmpRowReader& Rows() const { return m_Rows; }
  // Reads the pixel rows in the file's order, a block at a time, handing
  // each to fn with its row counted from the top. False, after the
  // report-log line "Bitmap Err %s : pixel data could not be read", when
  // the file ends before them (it changed since it was opened).
  bool ReadRows(const std::function<void(int y, const uint8_t* lpFileRow)>& fn);

 private:
  std::FILE* m_pFile = nullptr;
  std::string m_strName;
  cBmpRowReader m_Rows;
};
