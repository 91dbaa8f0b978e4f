#pragma once
// A sound-effect file made into the form the mixer plays.
//
// The file's header is read first and what its samples will take at the
// output's rate worked out from it; that is taken from the hold account
// (eHold::kSounds, app/base/hold_account.h) before anything is made, and a
// sound with no room there is left out. Only then is its sample data read, a
// block at a time, and converted straight into the room it was given, so
// that nothing else holds the sound on the way: no copy of the file, no
// samples at the file's rate.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/sound/audio_mixer.h"

enum class eEffectLoad {
  kLoaded,
  kUnreadable,  // no WAV file the mixer can play (wave_file.h), or read short
  kTooLong,     // more than kMaxConvertedSamples at the output's rate (resampler.h)
  kNoRoom,      // more than the sounds' budget, or the whole's, still has room for
  kStopped,     // the load was asked to stop
};

struct EFFECTLOAD {
  eEffectLoad result = eEffectLoad::kUnreadable;
  // Loaded: the sound at the output's rate, its samples held in the account
  // until the data goes.
  std::shared_ptr<const cSampleData> data;
  int64_t nBytes = 0;  // what the sound takes, or would take, at that rate
  int64_t nRoom = 0;   // no room: what the account had left for it
};

// Loads the file at nRate. A stop asked through *pStop (by another thread)
// is seen between two blocks of the conversion, a few milliseconds apart,
// and gives back what was made.
EFFECTLOAD LoadEffectFile(std::string_view storedPath, int nRate,
                          const std::atomic<bool>* pStop = nullptr);
