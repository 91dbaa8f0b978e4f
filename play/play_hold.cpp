/*
 * Counts the bytes stage play holds, per part and in all, and refuses growth past a part's own
 * share or the holding's room. TryAdd tests the share (only for parts whose row names a holder)
 * before the holding, and counts the bytes to the part only once both allow them. Add charges
 * whatever the room, sending set-up bytes to the set-up room while one is set. cPlayCharge ties
 * one object's bytes to a hold and part: it charges only the difference on a new size and gives
 * everything back on release.
 */
#include "play/play_hold.h"

#include <utility>

#include "app/base/report_log.h"
#include "stagedata/stage.h"

namespace {

// One row per part, in ePlayPart order; a null pszWhat means the part has no share of its own, so
// TryAdd skips its share test.
struct PARTTEXT {
  int64_t nShare;          // kPlayHoldBudget: no share of its own
  const char* pszWhat;     // what holds the share, for its line
  const char* pszLeftOut;  // what a refusal leaves out, after "further"
};

// By ePlayPart.
constexpr PARTTEXT kParts[kPlayParts] = {
    {kPlayHoldBudget, nullptr, "characters and items are left out"},
    {kPlaySummonBudget, "summoned characters and items", "summons are left out"},
    {kPlayHoldBudget, nullptr, "shots are left out"},
    {kPlayHoldBudget, nullptr, "hits of a sword or a piercing shot end it"},
    {kPlayHoldBudget, nullptr, "effects are left out"},
    {kPlayPictureBudget, "the stage's pictures", "pictures are left out"},
    {kPlayMessageBudget, "the stage's text windows", "messages are left out"},
    {kPlayAnimeBudget, "the characters' animations", "animations are left out"},
    {kPlayCharaFlowBudget, "the hero's flows", "flows are left out"},
};

}  // namespace

int64_t cPlayHold::Share(ePlayPart part) { return kParts[Index(part)].nShare; }

bool cPlayHold::TryAdd(ePlayPart part, int64_t nBytes) {
  const size_t k = Index(part);
  // Giving back, or nothing, never fails: it goes to Add, so set-up bytes return to the set-up
  // room.
  if (nBytes <= 0) {
    Add(part, nBytes);
    return true;
  }
  if (kParts[k].pszWhat != nullptr && m_anPart[k] + nBytes > kParts[k].nShare) {
    Report(part, true);
    return false;
  }
  if (!m_Holding.TryAdd(nBytes)) {
    Report(part, false);
    return false;
  }
  m_anPart[k] += nBytes;
  return true;
}

void cPlayHold::Add(ePlayPart part, int64_t nBytes) {
  if (part == ePlayPart::kSetUp && m_lpSetUpRoom != nullptr)
    m_lpSetUpRoom->Charge(m_Holding, nBytes);
  else
    m_Holding.Add(nBytes);
  m_anPart[Index(part)] += nBytes;
}

void cPlayHold::Report(ePlayPart part, bool bShare) {
  const size_t k = Index(part);
  // Each part owns one bit of m_nReported; the nine parts use bits 0..8.
  const uint32_t nBit = uint32_t{1} << k;
  if (m_nReported & nBit) return;
  m_nReported |= nBit;
  const PARTTEXT& text = kParts[k];
  if (bShare) {
    ReportLog("%s would take more than %d MB: further %s", text.pszWhat,
              static_cast<int>(text.nShare >> 20), text.pszLeftOut);
    return;
  }
  ReportLog("stage play would hold more than the %d MB it has room for: further %s",
            static_cast<int>(HoldMegabytes(m_Holding.Room())), text.pszLeftOut);
}

bool cPlayCharge::TrySet(cPlayHold& hold, ePlayPart part, int64_t nBytes) {
  if (m_lpHold != &hold || m_ePart != part) {
    if (!hold.TryAdd(part, nBytes)) return false;
    Release();
    m_lpHold = &hold;
    m_ePart = part;
    m_nBytes = nBytes;
    return true;
  }
  // Same hold and part: only the difference is asked for, so growing from 100 to 150 bytes asks
  // for 50 and a shrink always passes.
  if (!hold.TryAdd(part, nBytes - m_nBytes)) return false;
  m_nBytes = nBytes;
  return true;
}

void cPlayCharge::Set(cPlayHold& hold, ePlayPart part, int64_t nBytes) {
  if (m_lpHold != &hold || m_ePart != part) {
    Release();
    m_lpHold = &hold;
    m_ePart = part;
  }
  hold.Add(part, nBytes - m_nBytes);
  m_nBytes = nBytes;
}

void cPlayCharge::Release() {
  if (m_lpHold != nullptr) m_lpHold->Sub(m_ePart, m_nBytes);
  m_lpHold = nullptr;
  m_nBytes = 0;
}

void cPlayCharge::Take(cPlayCharge& other) noexcept {
  m_lpHold = std::exchange(other.m_lpHold, nullptr);
  m_nBytes = std::exchange(other.m_nBytes, 0);
  m_ePart = other.m_ePart;
}
