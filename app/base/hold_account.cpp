/*
 * Keeps one account for the whole process: under a single mutex, the bytes held of each kind and
 * of all kinds, checked against budgets that start at the built-in maximums and can only be
 * lowered. Each cHolding records its own share, and every change to it moves the kind's tally and
 * the total by the same amount under that lock, so the tallies always equal the sum of the live
 * holdings. TrySet, TryAdd and TrySetReplacing work out the room from what the other holdings
 * leave; Set and SetFrom charge without checking.
 */
#include "app/base/hold_account.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <utility>

namespace {

// Indexed by the eHold value, so the order must follow the enumerators.
constexpr std::array<int64_t, kHoldKinds> kKindBudgets = {
    kRecordHoldBudget, kPictureHoldBudget, kSoundHoldBudget, kMapGridHoldBudget, kPlayHoldBudget};

// nHeld is always the sum of anHeld, since every change adds the same amount to both.
struct cAccount {
  std::mutex mutex;
  std::array<int64_t, kHoldKinds> anHeld{};
  int64_t nHeld = 0;
  std::array<int64_t, kHoldKinds> anBudget = kKindBudgets;
  int64_t nBudget = kHoldBudget;
};

// A function-local static, built on the first call by whichever thread gets there first.
cAccount& Account() {
  static cAccount s_account;
  return s_account;
}

size_t Index(eHold kind) { return static_cast<size_t>(kind); }

}  // namespace

int64_t HoldBudget(eHold kind) {
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  return a.anBudget[Index(kind)];
}

int64_t HoldBudget() {
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  return a.nBudget;
}

void SetHoldBudget(eHold kind, int64_t nBytes) {
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  // Clamping lets a budget only be lowered: a negative request becomes 0, and anything above the
  // built-in budget becomes that budget.
  a.anBudget[Index(kind)] = std::clamp<int64_t>(nBytes, 0, kKindBudgets[Index(kind)]);
}

void SetHoldBudget(int64_t nBytes) {
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  a.nBudget = std::clamp<int64_t>(nBytes, 0, kHoldBudget);
}

void ResetHoldBudgets() {
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  a.anBudget = kKindBudgets;
  a.nBudget = kHoldBudget;
}

int64_t Held(eHold kind) {
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  return a.anHeld[Index(kind)];
}

int64_t Held() {
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  return a.nHeld;
}

// The moved-from holding is left at 0, so its destructor's Set(0) changes nothing and the bytes
// stay counted once.
cHolding::cHolding(cHolding&& other) noexcept
    : m_eKind(other.m_eKind), m_nBytes(std::exchange(other.m_nBytes, 0)) {}

cHolding& cHolding::operator=(cHolding&& other) noexcept {
  if (this != &other) {
    // Gives back what this holding held before it takes over the other's share.
    Set(0);
    m_eKind = other.m_eKind;
    m_nBytes = std::exchange(other.m_nBytes, 0);
  }
  return *this;
}

int64_t cHolding::Room() const {
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  const size_t k = Index(m_eKind);
  // The own bytes are taken out of the tally so the room is measured against the others only.
  // Example: budget 100, held 70, own 30 gives others 40 and room 60.
  const int64_t nKindRoom = a.anBudget[k] - (a.anHeld[k] - m_nBytes);
  const int64_t nWholeRoom = a.nBudget - (a.nHeld - m_nBytes);
  return std::max(std::min(nKindRoom, nWholeRoom), m_nBytes);
}

bool cHolding::TrySet(int64_t nBytes) {
  nBytes = std::max<int64_t>(nBytes, 0);
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  const size_t k = Index(m_eKind);
  // Less than it holds always fits, even where others took the room
  // meanwhile. More is set against what the others leave, not added to
  // what they hold: a size from a hostile file may be near what an int64
  // holds.
  if (nBytes > m_nBytes && (nBytes > a.anBudget[k] - (a.anHeld[k] - m_nBytes) ||
                            nBytes > a.nBudget - (a.nHeld - m_nBytes)))
    return false;
  a.anHeld[k] += nBytes - m_nBytes;
  a.nHeld += nBytes - m_nBytes;
  m_nBytes = nBytes;
  return true;
}

bool cHolding::TrySetReplacing(int64_t nBytes, uint32_t nReplaced, int64_t nAlso) {
  nBytes = std::max<int64_t>(nBytes, 0);
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  const size_t k = Index(m_eKind);
  int64_t nReplacedHeld = 0;
  for (int i = 0; i < kHoldKinds; ++i)
    if (nReplaced & HoldKindBit(static_cast<eHold>(i))) nReplacedHeld += a.anHeld[i];
  const bool bOwnReplaced = (nReplaced & HoldKindBit(m_eKind)) != 0;
  // When the own kind is in nReplaced, the kind's other holdings count as nothing.
  const int64_t nKindOthers = bOwnReplaced ? 0 : a.anHeld[k] - m_nBytes;
  // Example: total held 90, replaced kinds 60, own kind not replaced with 10, nAlso 5. The others
  // count 25, so a whole budget of 100 leaves 75.
  const int64_t nWholeOthers = a.nHeld - nReplacedHeld - (bOwnReplaced ? 0 : m_nBytes) + nAlso;
  if (nBytes > m_nBytes &&
      (nBytes > a.anBudget[k] - nKindOthers || nBytes > a.nBudget - nWholeOthers))
    return false;
  a.anHeld[k] += nBytes - m_nBytes;
  a.nHeld += nBytes - m_nBytes;
  m_nBytes = nBytes;
  return true;
}

bool cHolding::TryAdd(int64_t nBytes) {
  // What it holds is never negative, so only a sum past what an int64
  // holds overflows, and that is past every budget.
  int64_t nSum = 0;
  if (__builtin_add_overflow(m_nBytes, nBytes, &nSum)) return false;
  return TrySet(nSum);
}

void cHolding::Set(int64_t nBytes) {
  nBytes = std::max<int64_t>(nBytes, 0);
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  const size_t k = Index(m_eKind);
  a.anHeld[k] += nBytes - m_nBytes;
  a.nHeld += nBytes - m_nBytes;
  m_nBytes = nBytes;
}

void cHolding::SetFrom(cHolding& reserved, int64_t nBytes) {
  nBytes = std::max<int64_t>(nBytes, 0);
  cAccount& a = Account();
  std::lock_guard lock(a.mutex);
  // Example: holding 10, asking 50, reserved 30 gives nTaken min(40, 30) = 30. The reservation
  // drops to 0, and the total grows by only the 10 that were not reserved. Shrinking takes
  // nothing.
  const int64_t nTaken = std::clamp<int64_t>(nBytes - m_nBytes, 0, reserved.m_nBytes);
  const size_t r = Index(reserved.m_eKind);
  a.anHeld[r] -= nTaken;
  a.nHeld -= nTaken;
  reserved.m_nBytes -= nTaken;
  const size_t k = Index(m_eKind);
  a.anHeld[k] += nBytes - m_nBytes;
  a.nHeld += nBytes - m_nBytes;
  m_nBytes = nBytes;
}
