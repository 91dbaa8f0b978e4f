/*
 * Loads a WAV file straight into the mixer's form at a given rate. It opens the file, sizes the
 * output for that rate and reserves those bytes in the hold account. It then streams the file's
 * frames through WidenPcm into ConvertFrames. The result carries a status, and after the size is
 * known also the byte count, plus the room left when the account refused.
 */
#include "platform/sound/effect_file.h"

#include <algorithm>

#include "platform/sound/resampler.h"
#include "platform/sound/wave_file.h"

EFFECTLOAD LoadEffectFile(std::string_view storedPath, int nRate, const std::atomic<bool>* pStop) {
  EFFECTLOAD load;
  cWaveReader reader;
  if (reader.Open(storedPath) != eWaveError::kOk) return load;
  const WAVEFORMAT_PCM& wfx = reader.Format();
  const int nFileRate = static_cast<int>(wfx.nSamplesPerSec);
  if (!IsPlayableRate(nFileRate) || !IsPlayableRate(nRate)) return load;
  const int nChannels = wfx.nChannels;
  const int nBits = wfx.wBitsPerSample;
  const size_t nBlockAlign = wfx.nBlockAlign;
  const size_t nFrames = reader.Frames();
  const size_t nSamples = ConvertedFrames(nFrames, nFileRate, nRate) * nChannels;
  // Set before the checks so the kTooLong and kNoRoom results still report the size.
  load.nBytes = static_cast<int64_t>(nSamples * sizeof(int16_t));
  if (nSamples > kMaxConvertedSamples) {
    load.result = eEffectLoad::kTooLong;
    return load;
  }
  auto data = std::make_shared<cSampleData>();
  // On refusal no samples are allocated; Room tells how much the account has left.
  if (!data->holding.TrySet(load.nBytes)) {
    load.nRoom = data->holding.Room();
    load.result = eEffectLoad::kNoRoom;
    return load;
  }
  data->nRate = nRate;
  data->nChannels = nChannels;
  data->nFileRate = nFileRate;
  data->nFileFrames = static_cast<uint32_t>(nFrames);
  data->vSamples.resize(nSamples);

  // The file's frames, widened to 16 bits a piece at a time on the way in.
  const cFrameSource source = [&](int16_t* lpOut, size_t nWanted) {
    uint8_t aBytes[8192];
    size_t nDone = 0;
    while (nDone < nWanted) {
      // Whole frames that fit in 8192 bytes: with a block align of 4 (16-bit stereo) that is 2048
      // frames.
      const size_t nTake = std::min(nWanted - nDone, sizeof aBytes / nBlockAlign);
      const size_t nGot = reader.Read(aBytes, nTake * nBlockAlign) / nBlockAlign;
      WidenPcm(aBytes, nGot * nChannels, nBits, lpOut + nDone * nChannels);
      nDone += nGot;
      // A short read means the file ended, and fewer frames than wanted are returned.
      if (nGot < nTake) break;
    }
    return nDone;
  };
  if (!ConvertFrames(source, nFrames, nChannels, nFileRate, nRate, data->vSamples, pStop)) {
    // The stop flag tells a cancelled load from a failed one.
    const bool bStopped = pStop != nullptr && pStop->load();
    load.result = bStopped ? eEffectLoad::kStopped : eEffectLoad::kUnreadable;
    return load;
  }
  load.data = std::move(data);
  load.result = eEffectLoad::kLoaded;
  return load;
}
