#pragma once
// Band-limited sample-rate conversion (libsoxr) to the output's rate. Sound
// effects are converted once, when they are loaded, so that mixing them is a
// plain sum; music is converted block by block while it plays. Lowering the
// rate filters out what lies above the new Nyquist frequency instead of
// folding it back into the audible band, as interpolating between samples
// would.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/base/budgets.h"
#include "platform/sound/audio_mixer.h"

struct soxr;

// Source rates the converters accept (kMinSourceRate to kMaxSourceRate);
// outside these a file is refused, as is a sound whose conversion would
// hold more than kMaxConvertedSamples.
inline bool IsPlayableRate(int nRate) { return nRate >= kMinSourceRate && nRate <= kMaxSourceRate; }

// The frames a sound of nFrames frames at nInRate has at nOutRate, rounded
// up: the room its conversion is given (which may make a frame less).
size_t ConvertedFrames(size_t nFrames, int nInRate, int nOutRate);

// Where a conversion takes its frames from: writes up to nFrames frames of
// interleaved 16-bit samples to lpOut and returns how many it wrote, fewer
// only at the end of the sound or when it could not be read.
using cFrameSource = std::function<size_t(int16_t* lpOut, size_t nFrames)>;

// Converts a sound of nFrames frames from nInRate to nOutRate straight into
// out, whose size the caller gave it (ConvertedFrames x nChannels samples)
// and which is cut to what the conversion made. The frames are taken from
// the source a block at a time, so that nothing but out holds the sound;
// the result is the same, sample for sample, as converting it in one call.
// False when *pStop turned true between two blocks, the source gave fewer
// frames than nFrames, or the converter failed; out is then undefined.
bool ConvertFrames(const cFrameSource& source, size_t nFrames, int nChannels, int nInRate,
                   int nOutRate, std::vector<int16_t>& out,
                   const std::atomic<bool>* pStop = nullptr);

// Converts the samples of data to nRate into out, whose rate, channels and
// file they become; false when either rate is not playable, the result would
// be too large or the conversion failed.
bool ResampleInto(const cSampleData& data, int nRate, cSampleData& out);

// The data at nRate: the same data when it already is at that rate, null
// when either rate is not playable or the result would be too large.
std::shared_ptr<const cSampleData> ResampleSampleData(std::shared_ptr<const cSampleData> data,
                                                      int nRate);

// A converter for a stream of interleaved stereo float frames. Made outside
// the audio callback; Process neither allocates nor waits once running.
class cStreamResampler {
 public:
  // Null when the converter cannot be made.
  static std::unique_ptr<cStreamResampler> Create(int nInRate, int nOutRate);
  ~cStreamResampler();
  cStreamResampler(const cStreamResampler&) = delete;
  cStreamResampler& operator=(const cStreamResampler&) = delete;

  int InRate() const { return m_nInRate; }
  int OutRate() const { return m_nOutRate; }

  // Takes up to nIn frames of lpIn (nUsed says how many) and writes up to
  // nOut frames to lpOut (nMade). A null lpIn means the input has ended: the
  // frames still held come out, and nMade is 0 once they all have.
  void Process(const float* lpIn, size_t nIn, size_t& nUsed, float* lpOut, size_t nOut,
               size_t& nMade);

 private:
  cStreamResampler(soxr* lpSoxr, int nInRate, int nOutRate)
      : m_lpSoxr(lpSoxr), m_nInRate(nInRate), m_nOutRate(nOutRate) {}

  soxr* m_lpSoxr;
  int m_nInRate;
  int m_nOutRate;
};
