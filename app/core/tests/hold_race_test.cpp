// Two holders racing for the last room of the hold account: a holder that
// checks its room before it makes what it holds (a record file counted as
// it is read, a load of pictures, a stage's set-up) and the sound loader,
// which takes its whole on a thread of its own. The sound loads between the
// first holder's check and its charge, where both could pass if the check
// did not take the room: they never both hold, and the account stays within
// its budget.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <latch>
#include <string>
#include <thread>

#include "app/base/hold_account.h"
#include "platform/draw/surface/dd_surface.h"
#include "platform/draw/surface/picture_hold.h"
#include "platform/draw/tests/draw_fixture.h"
#include "platform/sound/effect_file.h"
#include "platform/sound/tests/sound_test_support.h"
#include "records/record_file.h"
#include "stagedata/stage.h"
#include "testing/game_folder.h"
#include "testing/hold_guard.h"

namespace {

// A picture of this size, its surface what the load checks room for.
constexpr int kPictureSide = 128;

struct RACER {
  const char* pszName;
  // What it checks room for, given what the sound takes.
  std::function<int64_t(int64_t nSound)> bytes;
  // Checks room for nBytes, calls between(), then, when the check passed,
  // charges them, calls held() while it holds them and gives them back.
  // Whether it held them.
  std::function<bool(int64_t nBytes, const std::function<void()>& between,
                     const std::function<void()>& held)>
      race;
};

const RACER kRacers[] = {
    {"a record file read", [](int64_t nSound) { return nSound; },
     [](int64_t nBytes, const std::function<void()>& between, const std::function<void()>& held) {
       cRecordReader reader(std::string_view(), "race");
       cRecordHolding holding;
       bool bCounted = false;
       {
         const cHoldScope scope(reader, holding);
         bCounted = reader.Hold(static_cast<uint64_t>(nBytes));
         between();
       }
       if (!bCounted) return false;
       held();
       return holding.Bytes() == nBytes;
     }},
    {"a load of pictures", [](int64_t) { return DDPictureBytes(kPictureSide, kPictureSide); },
     [](int64_t nBytes, const std::function<void()>& between, const std::function<void()>& held) {
       const cPictureRoom room(nBytes, 0);
       between();
       if (!room.Taken()) return false;
       DDSURFACEDATA sd;
       const bool bMade = DDCreateSurface(&sd, kPictureSide, kPictureSide, 0, 0, 0, 0, 0);
       DDHoldSurface(&sd);
       held();
       const bool bHeld = bMade && sd.nHeldBytes == nBytes;
       DDReleaseSurface(&sd);
       return bHeld;
     }},
    {"a stage's set-up", [](int64_t nSound) { return nSound; },
     [](int64_t nBytes, const std::function<void()>& between, const std::function<void()>& held) {
       cSetUpRoom room;
       SETUPSIZE size;
       size.nBytes = nBytes;
       const bool bTaken = room.Take(size, 1, 1);
       between();
       if (!bTaken) return false;
       // As play charges the characters set-up makes.
       cHolding play(eHold::kPlay);
       room.Charge(play, nBytes);
       held();
       room.Charge(play, -nBytes);
       return true;
     }},
};

TEST(HoldRace, TwoHoldersRacingForTheLastRoomDoNotBothPass) {
  const cHoldBudgetGuard budgets;
  const cTestGameFolder folder;
  const cDrawLibrary draw(eBackend::DD32);
  ASSERT_TRUE(draw.m_bStarted);
  // A second of sound: 96 KB once at the output's rate.
  folder.WriteFile("se\\race.wav", soundtest::ConstantWav8(22050, 22050, 0x90));
  const auto LoadSound = [] { return LoadEffectFile("se\\race.wav", kRequestedOutputRate); };
  const int64_t nSound = LoadSound().nBytes;
  ASSERT_GT(nSound, 0);

  for (const RACER& r : kRacers) {
    SCOPED_TRACE(r.pszName);
    const int64_t nBytes = r.bytes(nSound);
    // Room for either, not for both.
    ResetHoldBudgets();
    SetHoldBudget(Held() + std::max(nBytes, nSound) + std::min(nBytes, nSound) / 2);

    std::latch checked(1);
    std::latch loaded(1);
    EFFECTLOAD sound;
    std::thread loader([&] {
      checked.wait();
      sound = LoadSound();
      loaded.count_down();
    });
    int64_t nHeldWithBoth = -1;
    const bool bHeld = r.race(
        nBytes,
        [&] {
          checked.count_down();
          loaded.wait();
        },
        [&] { nHeldWithBoth = Held(); });
    loader.join();

    // The holder checked first: the room is its.
    EXPECT_TRUE(bHeld);
    EXPECT_EQ(sound.result, eEffectLoad::kNoRoom);
    EXPECT_LE(nHeldWithBoth, HoldBudget());
  }
}

}  // namespace
