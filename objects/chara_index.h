#pragma once
// cCharaIndex: the characters of the play scene's faction lists by where the
// centres of their sprites lie on screen, so that a search for the nearest
// character (ターゲットの設定) looks at the few characters near its point
// instead of every character of every list.
//
// Per list, the characters that have appeared lie in one of two grids: those
// on screen and those off screen, the two kinds the search rules tell apart.
// Each cell of a grid chains its entries; an entry holds what the grid is
// made from (the sprite centre on screen and the kind, as last read) and the
// character's place in its list. The rest that decides a search (dead or
// not, character ID, object id, invincibility, block character) is read from
// the character itself once an entry lies near enough to count, so it is
// never out of date.
//
// What an entry holds is read again before the next search whenever it may
// have changed:
// - the screen rectangle and the sprite size change only in the functions
//   that write them (cGameObject's UpdateScreenRect, SetScale, Setup,
//   CopyGeometry and CopyFrom, and the hero's UpdateScreenRect and
//   SetMoveMode), each of which tells the index through
//   cGameObject::NoteScreenRect; since an entry is read when the next search
//   comes, what its caller writes right after (the pinned position that
//   cChara::Draw writes over its UpdateScreenRect) counts too. Code that
//   writes them some other way has to call NoteScreenRect itself;
// - whether a character has appeared and is on screen changes only in the
//   appearance update at the start of every sub-step, which has every entry
//   made again (Invalidate), and in Setup, which notes the object as above;
// - the lists change only through the play scene's AddCharacter (Add),
//   RemoveCharacter (Remove), ClearCharacters (Clear) and ListHero
//   (Invalidate); an added character is read at the next search, after
//   whatever its maker set.
// A grid's cells are laid out when the entries are made again; an entry that
// moves past them later lies in the outermost cells, which reach on without
// end, so a search stays exact and only slower until the next sub-step.
//
// The plain walk over the lists (FindCharaByRuleInLists) stays as the
// reference the index is held to (m_bPlain).

#include <array>
#include <cstdint>
#include <vector>

#include "objects/chara_search.h"

class cCharaIndex {
 public:
  static constexpr int kLists = 8;

  // The index of the lists (kLists of them), which outlive it.
  explicit cCharaIndex(const std::vector<cCharaPtrList>& lists);
  ~cCharaIndex();
  cCharaIndex(const cCharaIndex&) = delete;
  cCharaIndex& operator=(const cCharaIndex&) = delete;

  // ---- What the play scene tells it ----
  // Every list was emptied.
  void Clear();
  // Anything may have changed: every entry is made again at the next search.
  void Invalidate();
  // The character was put at the end of list nList.
  void Add(cChara& chara, int nList);
  // The character was taken out of every list.
  void Remove(cChara& chara);
  // The object's screen rectangle or sprite size may have changed (called
  // through cGameObject::NoteScreenRect).
  void NoteMoved(const cGameObject& obj);

  // ---- The search ----
  // What FindCharaByRuleInLists finds over the lists nFirst..nLast (within
  // 0..kLists - 1) for the screen point (x, y).
  cChara* FindNearest(double x, double y, int nFirst, int nLast, int nRule,
                      const CHARAFILTER& filter);

  // The searches walk the lists instead: the reference the index is held to.
  bool m_bPlain = false;
  // Characters looked at by the searches, ever, the walk's included (for
  // tests).
  int64_t m_nWork = 0;

 private:
  struct ENTRY;
  struct GRID;
  struct BEST;

  // Brings every entry up to date: all made again after Invalidate or Clear,
  // else those noted since the last search read again.
  void Refresh();
  void Rebuild();
  void Reread(uint32_t nEntry);
  void LayOut(GRID& grid, int64_t nMinX, int64_t nMinY, int64_t nMaxX, int64_t nMaxY,
              int64_t nEntries);
  uint32_t CellOf(const GRID& grid, int64_t x, int64_t y) const;
  void Link(uint32_t nEntry, int nGrid);
  void Unlink(uint32_t nEntry);
  // The entry of the object, or kNone when it has none.
  uint32_t EntryOf(const cGameObject& obj) const;

  // The candidates of one grid that come before `best`.
  void SearchGrid(const GRID& grid, double x, double y, const CHARAFILTER& filter, BEST& best);
  bool AnyPasses(const GRID& grid, const CHARAFILTER& filter);
  void VisitCell(const GRID& grid, int nCol, int nRow, double x, double y,
                 const CHARAFILTER& filter, BEST& best);

  const std::vector<cCharaPtrList>& m_Lists;
  std::vector<ENTRY> m_Entries;
  std::vector<uint32_t> m_Free;   // entries of characters that left
  std::vector<uint32_t> m_Moved;  // entries to read again before the next search
  std::vector<GRID> m_Grids;      // list n: grid 2n on screen, 2n + 1 off screen
  uint64_t m_nLastOrder = 0;      // the place in its list that Add gives
  bool m_bStale = true;
};

// The object's entry has to be read again (cGameObject::NoteScreenRect).
void NoteIndexedScreenRect(const cGameObject& obj);
