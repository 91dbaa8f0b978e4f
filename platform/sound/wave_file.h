#pragma once
// RIFF/WAVE files for the sound effects: PCM only, the "fmt " chunk before the
// "data" chunk, any other chunk skipped. Every length is checked against the
// file, so a truncated or hostile file is refused, never over-read.
//
// A sound effect is read through cWaveReader: the chunks are walked and the
// format read first, so that what the sound will take is known before any of
// it is made, and then the sample data is read a block at a time as it is
// converted, never held whole. ParseWave and ReadWaveFile give a file's
// sample data as one copy, for tests and tools.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

// The wave format record as the file stores it (little-endian on disk).
struct WAVEFORMAT_PCM {
  uint16_t wFormatTag = 0;
  uint16_t nChannels = 0;
  uint32_t nSamplesPerSec = 0;
  uint32_t nAvgBytesPerSec = 0;
  uint16_t nBlockAlign = 0;
  uint16_t wBitsPerSample = 0;
  uint16_t cbSize = 0;
};

inline constexpr uint16_t kWaveFormatPcm = 1;

struct WAVEDATA {
  WAVEFORMAT_PCM wfx;
  uint8_t* lpData = nullptr;  // allocated by ReadWaveFile, freed by FreeWaveFile
  uint32_t dwSize = 0;        // bytes of sample data
};

// Why a file was refused; kOk when it was read.
enum class eWaveError { kOk, kOpen, kNotRiff, kNoFormat, kNotPcm, kBadFormat, kNoData, kTruncated };

// Reads a stored path. On failure out stays empty.
bool ReadWaveFile(std::string_view strFileName, WAVEDATA& out);
// Parses a file image already in memory.
eWaveError ParseWave(std::string_view bytes, WAVEDATA& out);
void FreeWaveFile(WAVEDATA& data);

// A WAV file opened for its sample data, which is read in order, a block at
// a time. Refuses what ParseWave refuses, by the same checks.
class cWaveReader {
 public:
  cWaveReader() = default;
  cWaveReader(const cWaveReader&) = delete;
  cWaveReader& operator=(const cWaveReader&) = delete;

  // Walks the file's chunks up to its sample data, reading nothing of that.
  eWaveError Open(std::string_view storedPath);

  const WAVEFORMAT_PCM& Format() const { return m_wfx; }
  // Bytes of sample data, whole frames only.
  uint32_t DataBytes() const { return m_dwSize; }
  uint32_t Frames() const { return m_wfx.nBlockAlign ? m_dwSize / m_wfx.nBlockAlign : 0; }

  // Reads the next bytes of the sample data, at most nBytes: the count read,
  // fewer only at the data's end or when the file could not be read.
  size_t Read(uint8_t* lpOut, size_t nBytes);

 private:
  struct cCloser {
    void operator()(FILE* fp) const { std::fclose(fp); }
  };
  std::unique_ptr<FILE, cCloser> m_fp;
  WAVEFORMAT_PCM m_wfx;
  uint32_t m_dwSize = 0;
  uint32_t m_dwRead = 0;
};
