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
// Each kind has a budget of its own, far above what a real game takes, so
// that no kind alone crowds out a real game's others; all kinds together
// have kHoldBudget, which keeps the player's memory under a gigabyte beyond
// the bytes of the files it read (about 80 MB of its own in play, and what
// the allocator adds). The kinds' budgets together are more than the whole:
// a game may spend the whole on any mix of them.
//
// A holder (the database tables, the common palette, the stage, the sounds,
// the sheets of a play scene, the play scene itself) keeps a cHolding beside
// what it holds, sets it as what it holds changes and gives its share back
// when it goes. Safe from any thread; uncontended, a change costs a lock.

#include <cstdint>

enum class eHold : int {
  kRecords,   // the lists of every record file read (tables, palettes, stages...)
  kPictures,  // surfaces made from the game's bitmaps (slots, sheets, layers)
  kSounds,    // sound effects, in the form the mixer plays them
  kMapGrid,   // the map grid of the stage in play
  kPlay,      // what stage play makes: set-up, summons, pictures, windows...
};
inline constexpr int kHoldKinds = 5;

inline constexpr int64_t kHoldBudget = int64_t{768} << 20;
inline constexpr int64_t kRecordHoldBudget = int64_t{384} << 20;
inline constexpr int64_t kPictureHoldBudget = int64_t{640} << 20;
inline constexpr int64_t kSoundHoldBudget = int64_t{256} << 20;
inline constexpr int64_t kMapGridHoldBudget = int64_t{128} << 20;
inline constexpr int64_t kPlayHoldBudget = int64_t{384} << 20;

// The budgets in force: those above, unless a test or fuzz target set lower
// ones (never higher).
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
  // Holds nBytes whether or not it fits: for giving back, and for what is
  // made whatever the budget says (it then only narrows the others' room).
  void Set(int64_t nBytes);
  void Add(int64_t nBytes) { Set(m_nBytes + nBytes); }

 private:
  eHold m_eKind;
  int64_t m_nBytes = 0;
};

// Megabytes, rounded up, for the lines and boxes that give a size.
inline int64_t HoldMegabytes(int64_t nBytes) { return (nBytes + (int64_t{1} << 20) - 1) >> 20; }
