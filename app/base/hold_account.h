#pragma once
// What a game makes the player hold, in one account.
//
// A game folder is something a user downloads, and a few kilobytes of its
// files can ask for gigabytes: a record that stores no field is an object of
// hundreds of bytes, a 2 MB bitmap of one bit a pixel a 64 MB surface, a
// table row that names a file the file's pictures again. So whatever is made
// from the game's files and may grow with them is counted here, by kind,
// before it is made, and what would not fit is refused (a file, a table, a
// stage: with a box that says what is too large) or left out (a sound, a
// summon, a picture of a flow: with a report-log line).
//
// Each kind has a budget of its own (app/base/budgets.h), far above what a
// real game takes, so that no kind alone crowds out a real game's others;
// all kinds together have kHoldBudget, which keeps the player's memory under
// a gigabyte beyond the bytes of the files it read (about 80 MB of its own
// in play, and what the allocator adds). The kinds' budgets together are
// more than the whole: a game may spend the whole on any mix of them.
//
// A holder (the database tables, the common palette, the stage, the sounds,
// the sheets of a play scene, the play scene itself) keeps a cHolding beside
// what it holds, sets it as what it holds changes and gives its share back
// when it goes. Safe from any thread; uncontended, a change costs a lock.

#include <cstdint>

#include "app/base/budgets.h"

enum class eHold : int {
  kRecords,   // the lists of every record file read (tables, palettes, stages...)
  kPictures,  // surfaces made from the game's bitmaps (slots, sheets, layers)
  kSounds,    // sound effects, in the form the mixer plays them
  kMapGrid,   // the map grid of the stage in play
  kPlay,      // what stage play makes: set-up, summons, pictures, windows...
};
inline constexpr int kHoldKinds = 5;
inline constexpr uint32_t HoldKindBit(eHold kind) { return uint32_t{1} << static_cast<int>(kind); }

// The budgets in force: kHoldBudget and the kinds' (kRecordHoldBudget,
// kPictureHoldBudget, kSoundHoldBudget, kMapGridHoldBudget, kPlayHoldBudget),
// unless a test or fuzz target set lower ones (never higher).
int64_t HoldBudget(eHold kind);
int64_t HoldBudget();
void SetHoldBudget(eHold kind, int64_t nBytes);
void SetHoldBudget(int64_t nBytes);
// Puts every budget back (the holdings stay).
void ResetHoldBudgets();

// What is held now, of one kind and of all.
int64_t Held(eHold kind);
int64_t Held();

// A holder's share of the account. Not copied; moved with its holder.
//
// A holder that checks its room before it makes what it will hold (a record
// file counted as it is read, pictures planned from their bitmaps' headers,
// a stage's set-up worked out when it is loaded) takes the room when it
// checks it, in a holding of its own that reserves it (TrySet), so that no
// other holder, on this thread or another, can take the same room between
// the check and the charge. The charge then takes the room from the
// reservation (SetFrom), and what the reservation still holds goes back when
// it ends.
class cHolding {
 public:
  explicit cHolding(eHold kind) : m_eKind(kind) {}
  ~cHolding() { Set(0); }
  cHolding(const cHolding&) = delete;
  cHolding& operator=(const cHolding&) = delete;
  cHolding(cHolding&& other) noexcept;
  cHolding& operator=(cHolding&& other) noexcept;

  eHold Kind() const { return m_eKind; }
  int64_t Bytes() const { return m_nBytes; }

  // The most TrySet accepts: what the budgets of its kind and of the whole
  // leave besides the other holdings, and never less than it holds now.
  int64_t Room() const;
  bool Fits(int64_t nBytes) const { return nBytes <= Room(); }
  // Holds nBytes instead of what it held, when that fits; false leaves it.
  bool TrySet(int64_t nBytes);
  bool TryAdd(int64_t nBytes);
  // TrySet for what will take the place of what the holdings of the kinds
  // in nReplaced (a bit a kind, HoldKindBit) hold now: the room is worked
  // out as though they held nothing, and as though the whole held nAlso
  // bytes more (what the holder will need beside, held by another kind).
  bool TrySetReplacing(int64_t nBytes, uint32_t nReplaced, int64_t nAlso);
  // Holds nBytes whether or not it fits: for giving back, and for what is
  // made whatever the budget says (it then only narrows the others' room).
  void Set(int64_t nBytes);
  void Add(int64_t nBytes) { Set(m_nBytes + nBytes); }
  // Set, with what it grows by taken first from what `reserved` holds (see
  // below), in one step: the room passes from one to the other without ever
  // being free between them.
  void SetFrom(cHolding& reserved, int64_t nBytes);

 private:
  eHold m_eKind;
  int64_t m_nBytes = 0;
};

// Megabytes, rounded up, for the lines and boxes that give a size.
inline int64_t HoldMegabytes(int64_t nBytes) { return (nBytes + (int64_t{1} << 20) - 1) >> 20; }
