#include "platform/sound/resampler.h"

#include <soxr.h>

#include <algorithm>
#include <cmath>

namespace {

// 20-bit precision, linear phase: the pass band reaches 91% of the lower
// Nyquist frequency, and what lies above it is held more than 100 dB down.
soxr_quality_spec_t Quality() { return soxr_quality_spec(SOXR_HQ, 0); }

}  // namespace

size_t ConvertedFrames(size_t nFrames, int nInRate, int nOutRate) {
  return static_cast<size_t>(
      std::ceil(static_cast<double>(nFrames) * nOutRate / static_cast<double>(nInRate)));
}

bool ConvertFrames(const cFrameSource& source, size_t nFrames, int nChannels, int nInRate,
                   int nOutRate, std::vector<int16_t>& out, const std::atomic<bool>* pStop) {
  // Each block is a few milliseconds of work: a stop is seen that soon.
  constexpr size_t kBlockFrames = 4096;
  const auto Stopped = [pStop] {
    return pStop != nullptr && pStop->load(std::memory_order_relaxed);
  };
  const size_t nCh = static_cast<size_t>(nChannels);
  const size_t nRoom = out.size() / nCh;
  if (nInRate == nOutRate) {
    // Nothing to convert: the frames go straight where they are held.
    const size_t nTake = std::min(nFrames, nRoom);
    for (size_t nDone = 0; nDone < nTake;) {
      if (Stopped()) return false;
      const size_t n = std::min(kBlockFrames, nTake - nDone);
      if (source(out.data() + nDone * nCh, n) != n) return false;
      nDone += n;
    }
    out.resize(nTake * nCh);
    return true;
  }
  // No dither: the same sound converts to the same samples every time.
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  io.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = Quality();
  soxr_error_t error = nullptr;
  const std::unique_ptr<soxr, decltype(&soxr_delete)> converter(
      soxr_create(nInRate, nOutRate, static_cast<unsigned>(nChannels), &error, &io, &quality,
                  nullptr),
      &soxr_delete);
  if (!converter || error != nullptr) return false;
  int16_t aBlock[kBlockFrames * 2];
  size_t nMade = 0;
  for (size_t nDone = 0; nDone < nFrames;) {
    if (Stopped()) return false;
    const size_t n = std::min(kBlockFrames, nFrames - nDone);
    if (source(aBlock, n) != n) return false;
    nDone += n;
    for (size_t nFed = 0; nFed < n;) {
      size_t nUsed = 0, nOut = 0;
      if (soxr_process(converter.get(), aBlock + nFed * nCh, n - nFed, &nUsed,
                       out.data() + nMade * nCh, nRoom - nMade, &nOut) != nullptr)
        return false;
      nFed += nUsed;
      nMade += nOut;
      // Only with out full: what is left would be cut off anyway.
      if (nUsed == 0 && nOut == 0) break;
    }
  }
  // The end of the input: the frames the converter still holds come out.
  for (;;) {
    size_t nOut = 0;
    if (soxr_process(converter.get(), nullptr, 0, nullptr, out.data() + nMade * nCh, nRoom - nMade,
                     &nOut) != nullptr)
      return false;
    if (nOut == 0) break;
    nMade += nOut;
  }
  out.resize(nMade * nCh);
  return true;
}

bool ResampleInto(const cSampleData& data, int nRate, cSampleData& out) {
  if (!IsPlayableRate(data.nRate) || !IsPlayableRate(nRate)) return false;
  const size_t nChannels = static_cast<size_t>(data.nChannels);
  const size_t nIn = data.Frames();
  const size_t nOut = ConvertedFrames(nIn, data.nRate, nRate);
  if (nOut * nChannels > kMaxConvertedSamples) return false;
  out.nRate = nRate;
  out.nChannels = data.nChannels;
  out.nFileRate = data.FileRate();
  out.nFileFrames = data.FileFrames();
  out.vSamples.resize(nOut * nChannels);
  const int16_t* lpIn = data.vSamples.data();
  const cFrameSource source = [&lpIn, nChannels](int16_t* lpOut, size_t nFrames) {
    std::copy_n(lpIn, nFrames * nChannels, lpOut);
    lpIn += nFrames * nChannels;
    return nFrames;
  };
  return ConvertFrames(source, nIn, data.nChannels, data.nRate, nRate, out.vSamples);
}

std::shared_ptr<const cSampleData> ResampleSampleData(std::shared_ptr<const cSampleData> data,
                                                      int nRate) {
  if (!data) return nullptr;
  if (data->nRate == nRate && IsPlayableRate(nRate)) return data;
  auto out = std::make_shared<cSampleData>();
  if (!ResampleInto(*data, nRate, *out)) return nullptr;
  return out;
}

std::unique_ptr<cStreamResampler> cStreamResampler::Create(int nInRate, int nOutRate) {
  if (!IsPlayableRate(nInRate) || !IsPlayableRate(nOutRate)) return nullptr;
  soxr_error_t error = nullptr;
  const soxr_quality_spec_t quality = Quality();
  soxr_t lpSoxr = soxr_create(nInRate, nOutRate, 2, &error, nullptr, &quality, nullptr);
  if (lpSoxr == nullptr || error != nullptr) {
    soxr_delete(lpSoxr);
    return nullptr;
  }
  return std::unique_ptr<cStreamResampler>(new cStreamResampler(lpSoxr, nInRate, nOutRate));
}

cStreamResampler::~cStreamResampler() { soxr_delete(m_lpSoxr); }

void cStreamResampler::Process(const float* lpIn, size_t nIn, size_t& nUsed, float* lpOut,
                               size_t nOut, size_t& nMade) {
  nUsed = 0;
  nMade = 0;
  if (soxr_process(m_lpSoxr, lpIn, lpIn ? nIn : 0, &nUsed, lpOut, nOut, &nMade) != nullptr) {
    nUsed = lpIn ? nIn : 0;  // a converter in error passes the input by silently
    nMade = 0;
  }
}
