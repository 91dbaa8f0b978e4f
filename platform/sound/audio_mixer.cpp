/*
 * Holds sound-effect buffers and music sources behind one mutex and mixes them on demand into an
 * interleaved stereo float block at the output rate. CreateBuffer converts the data to that rate
 * before taking the lock, then AddBuffer inserts it under the lock and converts again if the rate
 * moved meanwhile. Play and Stop keep m_vPlaying in step with each buffer's bPlaying flag, and
 * MixVoices also drops one-shot voices that ran out. Render clears the block, sums the voices,
 * then each source; RenderS16 calls it in chunks and converts the result to 16-bit.
 */
#include "platform/sound/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/sound/resampler.h"

// One voice: a cursor, a gain and play flags over data that duplicates of it share.
class cSoundBuffer {
 public:
  std::shared_ptr<const cSampleData> mix;  // at the output rate, shared by duplicates
  // A frame index at the output rate; GetPosition scales it to the file's rate, and SetRate
  // rescales it.
  uint32_t nPos = 0;                       // in frames of mix
  int nVolume = 0;
  // Derived from nVolume by SetVolume, so the mixing loop never calls pow.
  float fGain = 1.0f;
  bool bPlaying = false;
  bool bLoop = false;
};

// 8-bit samples are unsigned around 128, so they are shifted and scaled by 256 (0 gives -32768,
// 255 gives 32512); 16-bit ones are built from two little-endian bytes. Any nBits other than 8 is
// read as 16.
void WidenPcm(const uint8_t* lpData, size_t nSamples, int nBits, int16_t* lpOut) {
  if (nBits == 8) {
    for (size_t i = 0; i < nSamples; ++i)
      lpOut[i] = static_cast<int16_t>((static_cast<int>(lpData[i]) - 128) * 256);
  } else {
    for (size_t i = 0; i < nSamples; ++i)
      lpOut[i] = static_cast<int16_t>(lpData[2 * i] | (lpData[2 * i + 1] << 8));
  }
}

std::shared_ptr<const cSampleData> MakeSampleData(const uint8_t* lpData, uint32_t nBytes, int nRate,
                                                  int nChannels, int nBits) {
  auto data = std::make_shared<cSampleData>();
  data->nRate = nRate;
  data->nChannels = nChannels;
  data->nFileRate = nRate;
  // For 16-bit data an odd trailing byte is dropped by the halving.
  data->vSamples.resize(nBits == 8 ? nBytes : nBytes / 2);
  WidenPcm(lpData, data->vSamples.size(), nBits, data->vSamples.data());
  // Whole frames only.
  data->vSamples.resize(data->vSamples.size() - data->vSamples.size() % nChannels);
  // The file's rate and length are those of these samples, so GetPosition gives frames of the
  // samples themselves.
  data->nFileFrames = data->Frames();
  return data;
}

// Hundredths of a decibel to amplitude, 10^(v/2000): -600 gives about 0.501 and -2000 gives 0.1.
// At or below -10000 the result is exactly 0 rather than 10^-5.
float VolumeToGain(int nVolume) {
  if (nVolume <= kVolumeMin) return 0.0f;
  if (nVolume >= kVolumeMax) return 1.0f;
  return static_cast<float>(std::pow(10.0, nVolume / 2000.0));
}

cAudioMixer::cAudioMixer(int nRate) : m_nRate(nRate) {}
cAudioMixer::~cAudioMixer() = default;

namespace {

// The data at nRate, converted from the form it is held in and counted as
// it was; null when it cannot be.
std::shared_ptr<const cSampleData> ConvertHeld(const cSampleData& held, int nRate) {
  auto data = std::make_shared<cSampleData>();
  if (!ResampleInto(held, nRate, *data)) return nullptr;
  // Only data that counted against the hold account has its copy counted, by the capacity actually
  // allocated.
  if (held.holding.Bytes() > 0)
    data->holding.Set(static_cast<int64_t>(data->vSamples.capacity() * sizeof(int16_t)));
  return data;
}

// No samples, as long as the file: what a buffer plays when its data could
// not be converted.
std::shared_ptr<const cSampleData> Silence(const cSampleData& held, int nRate) {
  auto data = std::make_shared<cSampleData>();
  data->nRate = nRate;
  data->nChannels = held.nChannels;
  data->nFileRate = held.FileRate();
  data->nFileFrames = held.FileFrames();
  return data;
}

}  // namespace

void cAudioMixer::SetRate(int nRate) {
  std::lock_guard lock(m_Lock);
  if (nRate == m_nRate) return;
  const int nOldRate = m_nRate;
  m_nRate = nRate;
  // Duplicates share their converted data as they shared the old one.
  std::map<const cSampleData*, std::shared_ptr<const cSampleData>> converted;
  for (auto& b : m_vBuffers) {
    // Keyed by the old data, so buffers sharing it get one conversion and keep sharing the result.
    auto& mix = converted[b->mix.get()];
    if (!mix) mix = ConvertHeld(*b->mix, nRate);
    // A failed conversion still leaves the buffer valid, silent but with the file's rate and
    // length for GetPosition.
    if (!mix) mix = Silence(*b->mix, nRate);
    // Example: frame 22050 at 44100 becomes 24000 at 48000, clamped to the new length.
    b->nPos = static_cast<uint32_t>(
        std::min<uint64_t>(static_cast<uint64_t>(b->nPos) * nRate / nOldRate, mix->Frames()));
    b->mix = mix;
  }
}

cSoundBuffer* cAudioMixer::AddBuffer(std::shared_ptr<const cSampleData> mix) {
  auto b = std::make_unique<cSoundBuffer>();
  b->mix = std::move(mix);
  std::lock_guard lock(m_Lock);
  // The rate changed while the data was converted: convert it again.
  if (b->mix->nRate != m_nRate) b->mix = ConvertHeld(*b->mix, m_nRate);
  if (!b->mix) return nullptr;
  m_vBuffers.push_back(std::move(b));
  return m_vBuffers.back().get();
}

cSoundBuffer* cAudioMixer::CreateBuffer(std::shared_ptr<const cSampleData> data) {
  if (!data || data->nChannels < 1 || data->nChannels > 2) return nullptr;
  // Converted before the lock is taken: the audio callback never waits for
  // it. Converted data is counted as the data it came from was.
  const int nRate = m_nRate;
  std::shared_ptr<const cSampleData> mix =
      data->nRate == nRate && IsPlayableRate(nRate) ? std::move(data) : ConvertHeld(*data, nRate);
  if (!mix) return nullptr;
  return AddBuffer(std::move(mix));
}

cSoundBuffer* cAudioMixer::DuplicateBuffer(const cSoundBuffer* lpSource) {
  if (lpSource == nullptr) return nullptr;
  std::shared_ptr<const cSampleData> mix;
  {
    std::lock_guard lock(m_Lock);
    // Copied under the lock because SetRate can replace the source's data.
    mix = lpSource->mix;
  }
  return AddBuffer(std::move(mix));
}

void cAudioMixer::DestroyBuffer(cSoundBuffer* lpBuffer) {
  if (lpBuffer == nullptr) return;
  std::lock_guard lock(m_Lock);
  // Taken off the playing list before it is freed, so a later Render cannot reach it.
  std::erase(m_vPlaying, lpBuffer);
  std::erase_if(m_vBuffers, [lpBuffer](const auto& p) { return p.get() == lpBuffer; });
}

int cAudioMixer::BufferCount() const {
  std::lock_guard lock(m_Lock);
  return static_cast<int>(m_vBuffers.size());
}

void cAudioMixer::Play(cSoundBuffer* lpBuffer, uint32_t dwFlags) {
  if (lpBuffer == nullptr) return;
  std::lock_guard lock(m_Lock);
  // Calling Play on a buffer that is already playing only rewinds it; it is not listed twice.
  lpBuffer->nPos = 0;
  lpBuffer->bLoop = (dwFlags & kPlayLooping) != 0;
  if (!lpBuffer->bPlaying) {
    lpBuffer->bPlaying = true;
    m_vPlaying.push_back(lpBuffer);
  }
}

void cAudioMixer::Stop(cSoundBuffer* lpBuffer) {
  if (lpBuffer == nullptr) return;
  std::lock_guard lock(m_Lock);
  if (lpBuffer->bPlaying) {
    lpBuffer->bPlaying = false;
    std::erase(m_vPlaying, lpBuffer);
  }
}

bool cAudioMixer::IsPlaying(const cSoundBuffer* lpBuffer) const {
  std::lock_guard lock(m_Lock);
  return lpBuffer != nullptr && lpBuffer->bPlaying;
}

uint32_t cAudioMixer::GetPosition(const cSoundBuffer* lpBuffer) const {
  std::lock_guard lock(m_Lock);
  if (lpBuffer == nullptr) return 0;
  const cSampleData& mix = *lpBuffer->mix;
  // Example: output frame 24000 at 48000 with a 22050 Hz file gives 11025.
  const uint64_t nPos = static_cast<uint64_t>(lpBuffer->nPos) * mix.FileRate() / mix.nRate;
  return static_cast<uint32_t>(std::min<uint64_t>(nPos, mix.FileFrames()));
}

void cAudioMixer::SetVolume(cSoundBuffer* lpBuffer, int nVolume) {
  if (lpBuffer == nullptr) return;
  nVolume = std::clamp(nVolume, kVolumeMin, kVolumeMax);
  // The gain is computed before the lock so pow stays outside the locked section.
  const float fGain = VolumeToGain(nVolume);
  std::lock_guard lock(m_Lock);
  lpBuffer->nVolume = nVolume;
  lpBuffer->fGain = fGain;
}

int cAudioMixer::GetVolume(const cSoundBuffer* lpBuffer) const {
  std::lock_guard lock(m_Lock);
  return lpBuffer ? lpBuffer->nVolume : 0;
}

int cAudioMixer::PlayingCount() const {
  std::lock_guard lock(m_Lock);
  return static_cast<int>(m_vPlaying.size());
}

void cAudioMixer::AddSource(cAudioSource* lpSource) {
  std::lock_guard lock(m_Lock);
  // A source added twice is listed once and so is mixed once per block.
  if (std::find(m_vSources.begin(), m_vSources.end(), lpSource) == m_vSources.end())
    m_vSources.push_back(lpSource);
}

void cAudioMixer::RemoveSource(cAudioSource* lpSource) {
  std::lock_guard lock(m_Lock);
  std::erase(m_vSources, lpSource);
}

namespace {

// Mixes one voice; returns false when a one-shot voice ran out.
template <int kChannels>
bool MixVoice(cSoundBuffer& v, float* lpOut, int nFrames) {
  const int16_t* s = v.mix->vSamples.data();
  const uint32_t nLength = v.mix->Frames();
  // The 1/32768 scale is folded into the gain, so each sample costs one multiply.
  const float g = v.fGain * (1.0f / 32768.0f);
  uint32_t nPos = v.nPos;
  for (int nDone = 0; nDone < nFrames;) {
    if (nPos >= nLength) {
      // A looping voice over empty data would never advance, so it ends as well.
      if (!v.bLoop || nLength == 0) {
        v.nPos = nPos;
        return false;
      }
      nPos = 0;
    }
    // Frames until the end of the data or the end of the block, whichever is sooner: with 100 left
    // and 256 wanted it mixes 100, then wraps or stops.
    const int n =
        static_cast<int>(std::min(nLength - nPos, static_cast<uint32_t>(nFrames - nDone)));
    const int16_t* in = s + kChannels * static_cast<size_t>(nPos);
    float* out = lpOut + 2 * nDone;
    for (int i = 0; i < n; ++i) {
      // Mono samples are added to both output channels.
      if constexpr (kChannels == 1) {
        const float x = in[i] * g;
        out[2 * i] += x;
        out[2 * i + 1] += x;
      } else {
        out[2 * i] += in[2 * i] * g;
        out[2 * i + 1] += in[2 * i + 1] * g;
      }
    }
    nPos += static_cast<uint32_t>(n);
    nDone += n;
  }
  v.nPos = nPos;
  return true;
}

}  // namespace

// Voices are erased in place, and the index advances only past a voice that goes on.
void cAudioMixer::MixVoices(float* lpStereo, int nFrames) {
  for (size_t i = 0; i < m_vPlaying.size();) {
    cSoundBuffer& v = *m_vPlaying[i];
    const bool bGoesOn = v.mix->nChannels == 1 ? MixVoice<1>(v, lpStereo, nFrames)
                                               : MixVoice<2>(v, lpStereo, nFrames);
    if (bGoesOn) {
      ++i;
    } else {
      v.bPlaying = false;
      m_vPlaying.erase(m_vPlaying.begin() + static_cast<ptrdiff_t>(i));
    }
  }
}

void cAudioMixer::Render(float* lpStereo, int nFrames) {
  // Cleared before locking; voices then sources add into zeros.
  std::fill(lpStereo, lpStereo + 2 * static_cast<size_t>(nFrames), 0.0f);
  std::lock_guard lock(m_Lock);
  MixVoices(lpStereo, nFrames);
  for (cAudioSource* lpSource : m_vSources) lpSource->MixInto(lpStereo, nFrames, m_nRate);
}

namespace {

// Mix samples to 16-bit ones: scaled, clamped, rounded to the nearest with
// halves to even (the default rounding mode, as lrintf). A NaN gives 0.
void ConvertToS16(const float* lpIn, int16_t* lpOut, int nSamples) {
  int i = 0;
#if defined(__SSE2__)
  const __m128 k = _mm_set1_ps(32768.0f), lo = _mm_set1_ps(-32768.0f), hi = _mm_set1_ps(32767.0f);
  const auto Convert4 = [&](const float* p) {
    const __m128 x = _mm_mul_ps(_mm_loadu_ps(p), k);
    const __m128 c = _mm_min_ps(_mm_max_ps(x, lo), hi);
    // The ordered-compare mask zeroes NaN lanes; the convert rounds in the current mode, and the
    // pack saturates to 16 bits.
    return _mm_cvtps_epi32(_mm_and_ps(c, _mm_cmpord_ps(x, x)));
  };
  // Eight samples per step; the scalar loop finishes the rest.
  for (; i + 8 <= nSamples; i += 8) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lpOut + i),
                     _mm_packs_epi32(Convert4(lpIn + i), Convert4(lpIn + i + 4)));
  }
#endif
  for (; i < nSamples; ++i) {
    const float x = lpIn[i] * 32768.0f;
    // x == x is false only for NaN.
    lpOut[i] = x == x ? static_cast<int16_t>(std::lrintf(std::clamp(x, -32768.0f, 32767.0f))) : 0;
  }
}

}  // namespace

void cAudioMixer::RenderS16(int16_t* lpStereo, int nFrames) {
  // 2048 stereo frames keep the float scratch at 16 KiB on the stack; each chunk takes the lock
  // separately.
  constexpr int kChunk = 2048;
  float aMix[2 * kChunk];
  for (int nDone = 0; nDone < nFrames;) {
    const int n = std::min(kChunk, nFrames - nDone);
    Render(aMix, n);
    ConvertToS16(aMix, lpStereo + 2 * static_cast<size_t>(nDone), 2 * n);
    nDone += n;
  }
}
