// Loading the sound effects: each sound held once, in the form the mixer
// plays, shared by the entries that name its file, within the sounds' share
// of the hold account; and a load in the background that never holds up a
// sound played meanwhile and ends where it stands when asked.

#include <gtest/gtest.h>
#include <soxr.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/hold_account.h"
#include "app/base/report_log.h"
#include "platform/sound/audio_mixer.h"
#include "platform/sound/effect_file.h"
#include "platform/sound/sound_effects.h"
#include "platform/sound/tests/sound_test_support.h"
#include "testing/game_folder.h"
#include "testing/heap_peak.h"
#include "testing/hold_guard.h"
#include "testing/test_random.h"
#include "testing/wait.h"

using namespace soundtest;

namespace {

constexpr int kOut = kRequestedOutputRate;
// 8-bit value 160 is +0.25 of full scale.
constexpr uint8_t kQuarter = 160;

// The bytes a sound of nFrames frames at nRate takes at the output's rate.
int64_t HeldBytes(int64_t nFrames, int nRate, int nChannels, int nOutRate = kOut) {
  const double dFrames = std::ceil(static_cast<double>(nFrames) * nOutRate / nRate);
  return static_cast<int64_t>(dFrames) * nChannels * 2;
}

// What the mixer plays of a file's PCM bytes, worked out as one conversion
// of the whole file widened to 16 bits (how sounds were always converted).
std::vector<int16_t> OneShotConversion(const std::string& bytes, int nRate, int nChannels,
                                       int nBits) {
  std::vector<int16_t> in;
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  if (nBits == 8)
    for (size_t i = 0; i < bytes.size(); ++i)
      in.push_back(static_cast<int16_t>((p[i] - 128) * 256));
  else
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      in.push_back(static_cast<int16_t>(p[i] | (p[i + 1] << 8)));
  if (nRate == kOut) return in;
  const size_t nIn = in.size() / nChannels;
  const size_t nOut = static_cast<size_t>(std::ceil(static_cast<double>(nIn) * kOut / nRate));
  std::vector<int16_t> out(nOut * nChannels);
  soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
  io.flags |= SOXR_NO_DITHER;
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  size_t nMade = 0;
  EXPECT_EQ(soxr_oneshot(nRate, kOut, static_cast<unsigned>(nChannels), in.data(), nIn, nullptr,
                         out.data(), nOut, &nMade, &io, &quality, nullptr),
            nullptr);
  out.resize(nMade * nChannels);
  return out;
}

std::string RandomBytes(size_t n, uint32_t nSeed) {
  cTestRandom random(nSeed);
  std::string s(n, '\0');
  for (char& c : s) c = random.Byte();
  return s;
}

SOUNDINFO Info(const char* pszFile) {
  SOUNDINFO info;
  std::strcpy(info.szFileName, pszFile);
  info.nBuffers = 1;
  return info;
}

class SoundLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(DS_Init(nullptr, 22050, 8, 1));
    nHeldBefore = Held(eHold::kSounds);
  }
  void TearDown() override {
    DS_Release();
    EXPECT_EQ(Held(eHold::kSounds), nHeldBefore) << "every sound gave its share back";
  }
  int64_t HeldNow() const { return Held(eHold::kSounds) - nHeldBefore; }
  // A table to load; the sound layer keeps it until DS_Release.
  void SetTable(std::vector<SOUNDINFO> newInfos) {
    for (SOUNDDATA& sd : sounds) DS_ReleaseSound(sd);
    infos = std::move(newInfos);
    sounds.assign(infos.size(), SOUNDDATA{});
  }

  cTestGameFolder folder;
  cPulledOutput output;
  int64_t nHeldBefore = 0;
  std::vector<SOUNDINFO> infos;
  std::vector<SOUNDDATA> sounds;
};

// Only the samples at the output's rate are held, and while a sound loads
// nothing else of it is: not the file, not its samples at the file's rate.
// They are what converting the whole file at once gives, sample for sample.
TEST_F(SoundLoad, HoldsEachSoundOnceInTheFormTheMixerPlays) {
  const struct Case {
    const char* pszFile;
    int nRate, nChannels, nBits, nFrames;
  } cases[] = {
      {"se\\mono8.wav", 22050, 1, 8, 11025},     // the effects' usual form, 0.5 s
      {"se\\stereo16.wav", 44100, 2, 16, 9000},  // lowered
      {"se\\rate48000.wav", 48000, 2, 8, 5000},  // at the output's rate: only widened
      {"se\\mono16.wav", 11025, 1, 16, 6000},    // raised more than four times
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszFile);
    const std::string pcm = RandomBytes(static_cast<size_t>(c.nFrames) * c.nChannels * c.nBits / 8,
                                        static_cast<uint32_t>(c.nRate));
    folder.WriteFile(c.pszFile, PcmWav(c.nRate, c.nChannels, c.nBits, pcm));
    const int64_t nHeld = HeldBytes(c.nFrames, c.nRate, c.nChannels);
    SOUNDDATA sd;
    {
      cHeapPeak peak;
      ASSERT_TRUE(DS_CreateSound(sd, c.pszFile, 2, 0));
      EXPECT_EQ(HeldNow(), nHeld);
      // Besides the samples: the buffers and their lists.
      EXPECT_LT(static_cast<int64_t>(peak.Bytes()), nHeld + 16 * 1024);
    }
    // The room held may be a frame more than the conversion made.
    const std::vector<int16_t> expected = OneShotConversion(pcm, c.nRate, c.nChannels, c.nBits);
    EXPECT_LE(nHeld - static_cast<int64_t>(expected.size() * 2), 2 * c.nChannels);
    DS_Play(sd, 0);
    const int nFrames = static_cast<int>(expected.size()) / c.nChannels;
    const std::vector<float> out = Pull(nFrames + 1);
    int nDiffering = 0;
    for (int i = 0; i < nFrames; ++i)
      for (int side = 0; side < 2; ++side)
        if (out[2 * i + side] != expected[i * c.nChannels + side % c.nChannels] / 32768.0f)
          ++nDiffering;
    EXPECT_EQ(nDiffering, 0);
    EXPECT_EQ(out[2 * nFrames], 0.0f);

    // A new output rate converts the held samples again, and the account
    // follows.
    GetAudioMixer().SetRate(44100);
    EXPECT_EQ(HeldNow(), HeldBytes(nFrames, kOut, c.nChannels, 44100));
    GetAudioMixer().SetRate(kOut);
    DS_ReleaseSound(sd);
    EXPECT_EQ(HeldNow(), 0);
  }
}

// A sound loaded at the output's rate that the output left before its buffer
// was made (a device that came back at another rate) is converted on its way
// in, and what the buffer then holds is counted as the loaded sound was.
TEST_F(SoundLoad, ASoundConvertedOnItsWayIntoABufferStaysCounted) {
  folder.WriteFile("se\\a.wav", ConstantWav8(22050, 22050, kQuarter));
  EFFECTLOAD load = LoadEffectFile("se\\a.wav", kOut);
  ASSERT_EQ(load.result, eEffectLoad::kLoaded);
  EXPECT_EQ(HeldNow(), HeldBytes(22050, 22050, 1));
  cAudioMixer& mixer = GetAudioMixer();
  mixer.SetRate(44100);
  cSoundBuffer* lpBuffer = mixer.CreateBuffer(std::move(load.data));
  ASSERT_NE(lpBuffer, nullptr);
  EXPECT_EQ(HeldNow(), HeldBytes(22050, 22050, 1, 44100));
  mixer.DestroyBuffer(lpBuffer);
  EXPECT_EQ(HeldNow(), 0);
  mixer.SetRate(kOut);
}

// However many entries name a file, and in whatever case, the file is read
// and held once; each entry plays it with a buffer of its own.
TEST_F(SoundLoad, EntriesNamingOneFileShareItsSound) {
  folder.WriteFile("se\\a.wav", ConstantWav8(22050, 22050, kQuarter));
  folder.WriteFile("se\\b.wav", ConstantWav8(22050, 22050, kQuarter));
  constexpr int kRows = 120;
  std::vector<SOUNDINFO> table;
  for (int i = 0; i < kRows; ++i) table.push_back(Info(i % 2 ? "se\\a.wav" : "SE\\A.WAV"));
  table.push_back(Info("se\\b.wav"));
  SetTable(table);
  const int64_t nOne = HeldBytes(22050, 22050, 1);
  {
    cHeapPeak peak;
    EXPECT_EQ(DS_LoadSounds(&sounds, &infos, 0), 1);
    EXPECT_EQ(HeldNow(), 2 * nOne);
    EXPECT_LT(static_cast<int64_t>(peak.Bytes()), 2 * nOne + 64 * 1024);
  }
  for (int i = 0; i < kRows; ++i) DS_Play(sounds[i], 0);
  EXPECT_EQ(GetAudioMixer().PlayingCount(), kRows);
  EXPECT_FLOAT_EQ(Pull(1000)[2 * 999], 0.25f * kRows);
  DS_Play(sounds[kRows], 0);
  EXPECT_EQ(GetAudioMixer().PlayingCount(), kRows + 1);
}

// A sound that would take more than the sounds, or all that is held, still
// have room for is left out, and so is one longer than any sound may be:
// one report-log line names its file and size, its entries play nothing,
// and the sounds that fit are made and play.
TEST_F(SoundLoad, ASoundPastTheBudgetIsLeftOutWithOneLineAndTheOthersPlay) {
  folder.WriteFile("se\\a.wav", ConstantWav8(22050, 22050, kQuarter));
  folder.WriteFile("se\\c.wav", ConstantWav8(22050, 22050, kQuarter));
  // 30,000 frames at 1,000 Hz: 1,440,000 frames at the output's rate, 3 MB.
  folder.WriteFile("se\\big.wav", ConstantWav8(1000, 30000, kQuarter));
  // 67,200,000 frames at the output's rate, past the 2^26 samples of one sound.
  folder.WriteFile("se\\too_long.wav", ConstantWav8(1000, 1400000, kQuarter));
  const int64_t nOne = HeldBytes(22050, 22050, 1);
  const struct Case {
    const char* pszBudget;
    bool bWhole;
  } cases[] = {{"the sounds' budget", false}, {"the whole budget", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszBudget);
    cHoldBudgetGuard guard;
    if (c.bWhole)
      SetHoldBudget(Held() + (int64_t{1} << 20));
    else
      SetHoldBudget(eHold::kSounds, nHeldBefore + (int64_t{1} << 20));
    folder.ClearReportLog();
    SetTable({Info("se\\a.wav"), Info("se\\big.wav"), Info("SE\\BIG.WAV"), Info("se\\c.wav"),
              Info("se\\too_long.wav")});
    EXPECT_EQ(DS_LoadSounds(&sounds, &infos, 0), 1);
    EXPECT_EQ(folder.ReportLogLineCount(), 2) << folder.ReportLogText();
    EXPECT_EQ(folder.ReportLogLineCount("se\\big.wav : its sound takes 3 MB to play"), 1)
        << folder.ReportLogText();
    EXPECT_EQ(folder.ReportLogLineCount("se\\too_long.wav : its sound takes 129 MB to play, more "
                                        "than one sound may take (128 MB)"),
              1)
        << folder.ReportLogText();
    EXPECT_EQ(HeldNow(), 2 * nOne);
    for (SOUNDDATA& sd : sounds) DS_Play(sd, 0);
    EXPECT_EQ(GetAudioMixer().PlayingCount(), 2);  // a and c
    EXPECT_EQ(sounds[1].lpBuffers[0], nullptr);
    EXPECT_EQ(sounds[2].lpBuffers[0], nullptr);
    EXPECT_EQ(sounds[4].lpBuffers[0], nullptr);
    SetTable({});
    Pull(48000);
  }
}

// While sounds load in the background a sound already made plays at once,
// and one not made yet plays nothing; a stop ends the load within the sound
// it is converting, which it gives back, and keeps the sounds made before.
// A release stops a load the same way and gives back everything.
TEST_F(SoundLoad, PlayAnswersAtOnceDuringABackgroundLoadAndAStopEndsIt) {
  folder.WriteFile("se\\a.wav", ConstantWav8(22050, 22050, kQuarter));
  // 19,200,000 frames at the output's rate: a conversion of a second or so,
  // which the stop cuts short.
  folder.WriteFile("se\\long.wav", ConstantWav8(1000, 400000, kQuarter));
  SetTraceLog(true, kTraceLogName);
  SetTable({Info("se\\a.wav"), Info("se\\long.wav"), Info("se\\missing.wav")});
  const int64_t nOne = HeldBytes(22050, 22050, 1);

  DS_LoadSoundsInBackground(&sounds, &infos, 0);
  ASSERT_TRUE(WaitUntil([&] { return HeldNow() > nOne; })) << "the long sound is being made";
  DS_Play(sounds[0], 0);
  DS_Play(sounds[1], 0);
  EXPECT_EQ(GetAudioMixer().PlayingCount(), 1);
  DS_StopLoad();
  EXPECT_EQ(sounds[1].lpBuffers, nullptr);
  EXPECT_EQ(HeldNow(), nOne);
  EXPECT_EQ(folder.ReadFile(kTraceLogName).find("missing.wav"), std::string::npos)
      << "the load went on past the stop";
  EXPECT_FLOAT_EQ(Pull(1000)[2 * 999], 0.25f);

  // The same table loaded again goes on where the stop left it; a release
  // stops it as well.
  DS_LoadSoundsInBackground(&sounds, &infos, 0);
  ASSERT_TRUE(WaitUntil([&] { return HeldNow() > nOne; }));
  DS_Release();
  EXPECT_EQ(sounds[0].lpBuffers, nullptr);
  EXPECT_EQ(HeldNow(), 0);
  EXPECT_EQ(GetAudioMixer().BufferCount(), 0);
  EXPECT_EQ(folder.ReadFile(kTraceLogName).find("missing.wav"), std::string::npos);
}

}  // namespace
