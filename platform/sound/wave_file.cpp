/*
 * Reads RIFF/WAVE sound files through one chunk walker, WalkWave, which is shared by an in-memory
 * image and an open file. The walker takes a reader callback and stops at the data chunk.
 * ParseWave feeds it copies from a string view, then copies the sample data into one malloc'd
 * block that FreeWaveFile releases. cWaveReader feeds it seeks and reads, then leaves the file at
 * the data so that Read hands it out in order.
 */
#include "platform/sound/wave_file.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "app/base/file_system.h"

namespace {

uint32_t Le32(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  // b[3] is cast first because, promoted to int, a byte of 0x80 or more shifted by 24 would
  // overflow.
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}
uint16_t Le16(const char* p) {
  const auto* b = reinterpret_cast<const uint8_t*>(p);
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

// Plain PCM layouts the mixer can play.
bool IsPlayablePcm(const WAVEFORMAT_PCM& f) {
  if (f.nChannels < 1 || f.nChannels > 2) return false;
  if (f.wBitsPerSample != 8 && f.wBitsPerSample != 16) return false;
  if (f.nSamplesPerSec < 1000 || f.nSamplesPerSec > 192000) return false;
  // The block must be exactly one frame, e.g. 2 channels of 16 bits give 4; this also keeps
  // nBlockAlign nonzero for the trim in the data case.
  return f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

// Where a file's sample data lies and what it holds.
struct WAVELAYOUT {
  WAVEFORMAT_PCM wfx;
  uint64_t nDataAt = 0;
  uint32_t dwSize = 0;  // whole frames only
};

// Walks the chunks of a file of nFileSize bytes up to its sample data.
// readAt(nOffset, lpOut, nBytes) reads bytes that lie within the file; false
// when they could not be read.
template <class ReadAt>
eWaveError WalkWave(uint64_t nFileSize, ReadAt readAt, WAVELAYOUT& out) {
  out = WAVELAYOUT{};
  char head[12];
  if (nFileSize < 12 || !readAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0)
    return eWaveError::kNotRiff;
  // The RIFF size may claim more than the file holds; the file decides.
  uint64_t nEnd = nFileSize;
  // The RIFF size counts only what follows its own 8-byte header: a size of 36 ends the walk at
  // 44.
  const uint64_t nRiffEnd = 8ull + Le32(head + 4);
  if (nRiffEnd < nEnd) nEnd = nRiffEnd;

  bool bHaveFormat = false;
  WAVEFORMAT_PCM wfx;
  uint64_t nPos = 12;
  while (nPos + 8 <= nEnd) {
    char chunk[8];
    if (!readAt(nPos, chunk, 8)) return eWaveError::kTruncated;
    const std::string_view id(chunk, 4);
    const uint32_t nSize = Le32(chunk + 4);
    const uint64_t nBody = nPos + 8;
    if (id == "fmt ") {
      // Fourteen bytes reach nBlockAlign; a shorter chunk leaves wBitsPerSample at 0, which
      // IsPlayablePcm refuses. The subtraction cannot wrap because the loop keeps nBody at or
      // below nEnd.
      if (nSize < 14 || nSize > nEnd - nBody) return eWaveError::kTruncated;
      char p[18] = {};
      // At most 18 bytes are read; the rest of a longer format chunk is skipped with it.
      if (!readAt(nBody, p, nSize < sizeof p ? nSize : sizeof p)) return eWaveError::kTruncated;
      wfx.wFormatTag = Le16(p);
      wfx.nChannels = Le16(p + 2);
      wfx.nSamplesPerSec = Le32(p + 4);
      wfx.nAvgBytesPerSec = Le32(p + 8);
      wfx.nBlockAlign = Le16(p + 12);
      if (nSize >= 16) wfx.wBitsPerSample = Le16(p + 14);
      if (nSize >= 18) wfx.cbSize = Le16(p + 16);
      if (wfx.wFormatTag != kWaveFormatPcm) return eWaveError::kNotPcm;
      if (!IsPlayablePcm(wfx)) return eWaveError::kBadFormat;
      bHaveFormat = true;
    } else if (id == "data") {
      // The sample data must come after the format.
      if (!bHaveFormat) return eWaveError::kNoFormat;
      if (nSize > nEnd - nBody) return eWaveError::kTruncated;
      out.wfx = wfx;
      out.nDataAt = nBody;
      // A partial last frame is dropped: 1001 bytes with a block of 4 give 1000.
      out.dwSize = nSize - nSize % wfx.nBlockAlign;
      return eWaveError::kOk;
    }
    // Chunks are padded to an even length.
    const uint64_t nNext = nBody + static_cast<uint64_t>(nSize) + (nSize & 1);
    // A chunk that runs past the end stops the walk, which then reports the missing format or
    // data.
    if (nNext > nEnd) break;
    nPos = nNext;
  }
  return bHaveFormat ? eWaveError::kNoData : eWaveError::kNoFormat;
}

}  // namespace

eWaveError ParseWave(std::string_view bytes, WAVEDATA& out) {
  out = WAVEDATA{};
  WAVELAYOUT layout;
  // The copy is unchecked: WalkWave asks only for ranges inside bytes.size().
  const auto readAt = [bytes](uint64_t nOffset, char* lpOut, size_t nBytes) {
    std::memcpy(lpOut, bytes.data() + nOffset, nBytes);
    return true;
  };
  const eWaveError result = WalkWave(bytes.size(), readAt, layout);
  if (result != eWaveError::kOk) return result;
  // At least one byte is asked for, so an empty data chunk still yields a non-null block.
  out.lpData = static_cast<uint8_t*>(std::malloc(layout.dwSize ? layout.dwSize : 1));
  if (out.lpData == nullptr) return eWaveError::kTruncated;
  out.wfx = layout.wfx;
  out.dwSize = layout.dwSize;
  std::memcpy(out.lpData, bytes.data() + layout.nDataAt, layout.dwSize);
  return eWaveError::kOk;
}

bool ReadWaveFile(std::string_view strFileName, WAVEDATA& out) {
  out = WAVEDATA{};
  cFileBytes fileBytes;
  if (!ReadWholeFile(strFileName, fileBytes)) return false;
  return ParseWave(fileBytes, out) == eWaveError::kOk;
}

void FreeWaveFile(WAVEDATA& data) {
  std::free(data.lpData);
  data.lpData = nullptr;
  data.dwSize = 0;
}

eWaveError cWaveReader::Open(std::string_view storedPath) {
  m_fp.reset(OpenFile(storedPath, "rb"));
  m_wfx = WAVEFORMAT_PCM{};
  m_dwSize = m_dwRead = 0;
  if (!m_fp) return eWaveError::kOpen;
  FILE* fp = m_fp.get();
  struct stat st;
  if (::fstat(::fileno(fp), &st) != 0 || st.st_size < 0) {
    m_fp.reset();
    return eWaveError::kOpen;
  }
  const auto readAt = [fp](uint64_t nOffset, char* lpOut, size_t nBytes) {
    return ::fseeko(fp, static_cast<off_t>(nOffset), SEEK_SET) == 0 &&
           std::fread(lpOut, 1, nBytes, fp) == nBytes;
  };
  WAVELAYOUT layout;
  eWaveError result = WalkWave(static_cast<uint64_t>(st.st_size), readAt, layout);
  // The walk leaves the file wherever its last read ended, so Read needs it set back to the first
  // data byte.
  if (result == eWaveError::kOk && ::fseeko(fp, static_cast<off_t>(layout.nDataAt), SEEK_SET) != 0)
    result = eWaveError::kTruncated;
  if (result != eWaveError::kOk) {
    m_fp.reset();
    return result;
  }
  m_wfx = layout.wfx;
  m_dwSize = layout.dwSize;
  return eWaveError::kOk;
}

size_t cWaveReader::Read(uint8_t* lpOut, size_t nBytes) {
  if (!m_fp) return 0;
  // Reads are bounded by the data chunk's size, so chunks after it never reach the caller.
  const size_t nLeft = m_dwSize - m_dwRead;
  const size_t nRead = std::fread(lpOut, 1, nBytes < nLeft ? nBytes : nLeft, m_fp.get());
  m_dwRead += static_cast<uint32_t>(nRead);
  return nRead;
}
