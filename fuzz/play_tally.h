#pragma once
// What the last input of the play target (fuzz/targets/play_fuzz.cpp)
// reached, counted while it played: the tests hold the seeds to what each
// was made to reach, and with the environment variable PLAYER_FUZZ_TALLY
// set the target prints it after every input (a finding replayed shows how
// far it got).

#include <cstdint>
#include <string>

struct PLAYTALLY {
  int nFrames = 0;      // frames presented, the nested loops' included
  int nMostCharas = 0;  // the most computer characters on the stage at once
  // Frames whose hero saw other than in the frame before (its sight's
  // shape or size changed).
  int nSightChanges = 0;
  // Bit k: a character was drawn with an effect of kind k running (kind 0,
  // no effect, is not counted); the same for the screen effect.
  uint32_t nCharaEffectKinds = 0;
  uint32_t nScreenEffectKinds = 0;
  uint32_t nStates = 0;      // bit s: the play scene ran the handler of state s
  int nLastPart = 0;         // the highest part of the stage played
  bool bRegistered = false;  // a clear was entered in the rankings
  int nLeftFor = -1;         // the scene play left for, -1 when it did not leave
  int64_t nWork = 0;         // the work counted against the input's budget
};

const PLAYTALLY& LastPlayTally();
// One line: the fields by name.
std::string FormatPlayTally(const PLAYTALLY& tally);
