// The account of what a game makes the player hold.

#include "app/base/hold_account.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>

#include "testing/hold_guard.h"

namespace {

constexpr int64_t kMB = int64_t{1} << 20;

TEST(HoldAccount, AHoldingFitsItsKindAndTheWholeAndGivesItsShareBack) {
  cHoldBudgetGuard guard;
  SetHoldBudget(eHold::kSounds, 10 * kMB);
  SetHoldBudget(30 * kMB);
  const int64_t nBefore = Held();
  {
    cHolding sounds(eHold::kSounds);
    EXPECT_TRUE(sounds.TrySet(6 * kMB));
    EXPECT_EQ(sounds.Room(), 10 * kMB);    // the kind's budget, its own share counted
    EXPECT_FALSE(sounds.TryAdd(5 * kMB));  // past the kind
    EXPECT_EQ(sounds.Bytes(), 6 * kMB);    // a refusal leaves it
    cHolding play(eHold::kPlay);
    EXPECT_EQ(play.Room(), 24 * kMB - nBefore);  // the whole less the sounds
    EXPECT_TRUE(play.TrySet(20 * kMB));
    EXPECT_FALSE(sounds.TryAdd(4 * kMB + 1));  // past the whole, though the kind has room
    EXPECT_TRUE(sounds.TrySet(1 * kMB));       // less always fits
    EXPECT_EQ(Held(eHold::kSounds), 1 * kMB);
    EXPECT_EQ(Held(), nBefore + 21 * kMB);
  }
  EXPECT_EQ(Held(), nBefore);
}

TEST(HoldAccount, SetHoldsWhatIsMadeAnywayAndAMoveCarriesTheShare) {
  cHoldBudgetGuard guard;
  SetHoldBudget(eHold::kRecords, 8 * kMB);
  cHolding a(eHold::kRecords);
  a.Set(12 * kMB);  // beyond: others find no room
  EXPECT_EQ(a.Room(), 12 * kMB);
  cHolding other(eHold::kRecords);
  EXPECT_EQ(other.Room(), 0);
  EXPECT_FALSE(other.TrySet(1));
  cHolding b = std::move(a);
  EXPECT_EQ(a.Bytes(), 0);
  EXPECT_EQ(b.Bytes(), 12 * kMB);
  EXPECT_EQ(Held(eHold::kRecords), 12 * kMB);
  b = cHolding(eHold::kRecords);
  EXPECT_EQ(Held(eHold::kRecords), 0);
  EXPECT_TRUE(other.TrySet(8 * kMB));
}

// A size worked out from a hostile file may be anything an int64 holds: one
// past every budget is refused however much others hold, set or added to
// what a holding has, and a refusal leaves the holding and the account as
// they were.
TEST(HoldAccount, AHostileSizeIsRefusedWhateverIsHeld) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  cHoldBudgetGuard guard;
  cHolding other(eHold::kSounds);
  other.Set(kMB);
  const int64_t nKind = Held(eHold::kSounds), nWhole = Held();
  cHolding h(eHold::kSounds);
  for (const int64_t nBytes : {kMax, kMax - kMB / 2, kMax - nWhole + 1})
    EXPECT_FALSE(h.TrySet(nBytes)) << nBytes;
  EXPECT_TRUE(h.TrySet(kMB));
  for (const int64_t nBytes : {kMax, kMax - kMB / 2}) EXPECT_FALSE(h.TryAdd(nBytes)) << nBytes;
  EXPECT_EQ(h.Bytes(), kMB);
  EXPECT_EQ(Held(eHold::kSounds), nKind + kMB);
  EXPECT_EQ(Held(), nWhole + kMB);
  EXPECT_TRUE(h.TryAdd(std::numeric_limits<int64_t>::min()));  // less always fits
  EXPECT_EQ(h.Bytes(), 0);
  EXPECT_EQ(Held(), nWhole);
}

// A charge takes what it grows by from the reservation that took the room
// at the check, as far as that holds, and the rest as Set does: the whole
// never shows the room free between them. A holder that will replace what
// some kinds hold now reserves as though they held nothing.
TEST(HoldAccount, AReservationPassesItsRoomToTheChargeAndReplacesWhatItWillReplace) {
  cHoldBudgetGuard guard;
  SetHoldBudget(Held() + 10 * kMB);
  const int64_t nBefore = Held();
  cHolding reserved(eHold::kPictures);
  ASSERT_TRUE(reserved.TrySet(6 * kMB));
  cHolding charged(eHold::kPictures);
  charged.SetFrom(reserved, 4 * kMB);
  EXPECT_EQ(reserved.Bytes(), 2 * kMB);
  EXPECT_EQ(Held(), nBefore + 6 * kMB);
  charged.SetFrom(reserved, 9 * kMB);  // beyond the reservation: the rest added
  EXPECT_EQ(reserved.Bytes(), 0);
  EXPECT_EQ(Held(), nBefore + 9 * kMB);
  charged.SetFrom(reserved, kMB);  // less gives back to the account
  EXPECT_EQ(Held(), nBefore + kMB);

  // Play holds 7 MB that go before the set-up comes: beside the 1 MB of
  // pictures and a grid of 1 MB, 8 MB may be reserved for it, not 9.
  cHolding play(eHold::kPlay);
  play.Set(7 * kMB);
  cHolding setUp(eHold::kPlay);
  const uint32_t nReplaced = HoldKindBit(eHold::kPlay);
  EXPECT_FALSE(setUp.TrySetReplacing(9 * kMB, nReplaced, kMB));
  EXPECT_TRUE(setUp.TrySetReplacing(8 * kMB, nReplaced, kMB));
  EXPECT_FALSE(setUp.TrySet(8 * kMB + 1));  // the plain room counts what play holds
}

TEST(HoldAccount, BudgetsAreNeverRaisedAboveTheirOwn) {
  cHoldBudgetGuard guard;
  SetHoldBudget(eHold::kPlay, kPlayHoldBudget * 2);
  SetHoldBudget(kHoldBudget * 2);
  EXPECT_EQ(HoldBudget(eHold::kPlay), kPlayHoldBudget);
  EXPECT_EQ(HoldBudget(), kHoldBudget);
  SetHoldBudget(eHold::kPlay, kMB);
  ResetHoldBudgets();
  EXPECT_EQ(HoldBudget(eHold::kPlay), kPlayHoldBudget);
}

}  // namespace
