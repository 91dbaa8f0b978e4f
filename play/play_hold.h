#pragma once
// What stage play holds, as one share of the hold account
// (app/base/hold_account.h): the play scene keeps a cPlayHold, whose holding
// of eHold::kPlay every part of play charges before it makes what it holds
// and gives back when that goes. So the parts together never pass
// kPlayHoldBudget, nor the room the account's whole leaves beside the
// records, pictures, sounds and map grid the game holds.
//
// The parts, each counted as the heap it takes (the object, its place in its
// list and what it owns):
//   set-up      the characters and items the stage's placements make, as the
//               load counts them (CharaSetUpBytes, ItemSetUpBytes of
//               stagedata/setup_size.h); never refused here: the load
//               admits a stage only when its set-up and map grid fit, and
//               takes the room for its set-up then (cSetUpRoom of
//               stagedata/stage.h), which the set-up's charges take from
//               (UseSetUpRoom); no stage is cut
//   summons     the characters and items flows summon, counted the same way
//   shots       shots and swords, each with its settings
//   hit lists   the characters each sword or piercing shot has hit, as its
//               set grows (4 bytes a slot, at least two slots a hit)
//   effects     effects of flows and the sparks of hits, with the frames of
//               their row
//   pictures    pictures of flows, and the surfaces they show, each once
//               however many pictures show it (as the back end makes it)
//   messages    text windows and icons, with their texts and surfaces
//   animations  the animations flows start on characters
//   flows       the flows of a character that items changed (the hero's),
//               with the changes its queue holds
// What would pass the room is left out, with one report-log line a part an
// attempt (each caller says what leaving it out means).
//
// Some parts also have a share of their own, far above what real games take,
// so that no one part that runs away (a flow that shows a picture at every
// kill, or starts a looping animation every frame) takes the room the
// others need: the hero's shots and the summons of a stage still work while
// its pictures are left out. The shares together are more than the whole.

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/base/hold_account.h"

class cSetUpRoom;

enum class ePlayPart : int {
  kSetUp,
  kSummons,
  kShots,
  kHitLists,
  kEffects,
  kPictures,
  kMessages,
  kAnimations,
  kFlows,
};
inline constexpr int kPlayParts = 9;

// The shares (app/base/budgets.h): kPlaySummonBudget, kPlayPictureBudget,
// kPlayMessageBudget, kPlayAnimeBudget and kPlayCharaFlowBudget. A copy of a
// definition whose flows take megabytes is counted as such.

class cPlayHold {
 public:
  cPlayHold() = default;
  cPlayHold(const cPlayHold&) = delete;
  cPlayHold& operator=(const cPlayHold&) = delete;

  // nBytes more of the part, when its share and the holding's room allow
  // them; otherwise false, nothing charged, and one report-log line of the
  // part an attempt (the line says what is left out).
  bool TryAdd(ePlayPart part, int64_t nBytes);
  // nBytes more of the part whatever the room (set-up, which the load
  // vetted, and what a game cannot go on without).
  void Add(ePlayPart part, int64_t nBytes);
  // nBytes of the part given back.
  void Sub(ePlayPart part, int64_t nBytes) { Add(part, -nBytes); }

  // What a part holds now, and all of them.
  int64_t Part(ePlayPart part) const { return m_anPart[Index(part)]; }
  int64_t Bytes() const { return m_Holding.Bytes(); }
  // The most all parts may hold together now.
  int64_t Room() const { return m_Holding.Room(); }
  // A part's own share (kPlayHoldBudget for a part without one).
  static int64_t Share(ePlayPart part);

  // The parts report again (a new attempt).
  void ResetReports() { m_nReported = 0; }

  // The room the stage in play took for its set-up, which the set-up's
  // charges take from and give back to while it is set (set-up sets it as
  // it makes them); null: they are charged to the account as they come.
  void UseSetUpRoom(cSetUpRoom* lpRoom) { m_lpSetUpRoom = lpRoom; }

 private:
  static size_t Index(ePlayPart part) { return static_cast<size_t>(part); }
  void Report(ePlayPart part, bool bShare);

  cHolding m_Holding{eHold::kPlay};
  cSetUpRoom* m_lpSetUpRoom = nullptr;
  std::array<int64_t, kPlayParts> m_anPart{};
  uint32_t m_nReported = 0;  // a bit a part
};

// One object's charge to a part of a play hold, given back when the object
// goes: the objects of play carry one, so that every way they leave their
// list gives their bytes back. A copy holds nothing (only the object a list
// holds is counted; a copy made for a test position or a carried item is
// part of its holder); a move takes the charge along.
class cPlayCharge {
 public:
  cPlayCharge() = default;
  cPlayCharge(const cPlayCharge&) noexcept {}
  cPlayCharge& operator=(const cPlayCharge&) noexcept { return *this; }
  cPlayCharge(cPlayCharge&& other) noexcept { Take(other); }
  cPlayCharge& operator=(cPlayCharge&& other) noexcept {
    if (this != &other) {
      Release();
      Take(other);
    }
    return *this;
  }
  ~cPlayCharge() { Release(); }

  // Holds nBytes of the part of the hold instead of what it held: more only
  // on TryAdd's terms (false, with its report, leaves it as it was).
  bool TrySet(cPlayHold& hold, ePlayPart part, int64_t nBytes);
  // The same whatever the room.
  void Set(cPlayHold& hold, ePlayPart part, int64_t nBytes);
  // Holds nBytes of the hold and part it holds, whatever the room (nothing
  // when it holds none): for less, or for what was made already.
  void Resize(int64_t nBytes) {
    if (m_lpHold != nullptr) Set(*m_lpHold, m_ePart, nBytes);
  }
  // Gives back what it holds.
  void Release();

  int64_t Bytes() const { return m_nBytes; }

 private:
  void Take(cPlayCharge& other) noexcept;

  cPlayHold* m_lpHold = nullptr;
  int64_t m_nBytes = 0;
  ePlayPart m_ePart = ePlayPart::kSetUp;
};
