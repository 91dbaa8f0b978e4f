#pragma once
// The cells of the running map (g_MapCells) and the blocks they hold.
//
// A cell holds its block by number: the grid keeps one copy of every block
// that differs from the others in anything but its tile position (which
// play never reads of a cell), and each cell names one of them, so that a
// cell takes 8 bytes however much its block holds. Beside the number a cell
// keeps what every collision test asks of its block (hit kind, pass-through
// faction, whether it has appearance conditions) and its condition latch.
//
// The blocks are never changed or dropped while the grid lives: a cell
// copied and put back is the cell it was, and a reference to a cell's block
// stays good until the grid is built again. A block put into cells again and
// again (the block-summon command) is kept once, so the blocks number at
// most the stage's placed blocks and the palettes' entries.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/base/checked_containers.h"
#include "app/base/hold_account.h"
#include "stagedata/block.h"

class cMapCell {
 public:
  PLAYER_ELEMENT_SIZE(cMapCell, 128);

  // The block the cell holds.
  const cEdBlock& Block() const;
  // What the collision tests ask of it.
  int8_t HitKind() const { return m_nHitKind; }
  int8_t PassFaction() const { return m_nPassFaction; }
  bool HasConditions() const { return m_bHasConditions != 0; }

  // Set once the block's conditions have held (kept with its once switch);
  // cleared whenever the cell's block is replaced.
  uint8_t m_bCondMet = 0;

 private:
  friend class cMapGrid;
  // A new cell is an empty one: block 0 of the grid.
  uint8_t m_bHasConditions = 0;
  int8_t m_nHitKind = BLOCKHIT_NONE;
  int8_t m_nPassFaction = -1;
  uint32_t m_nBlock = 0;
};

class cMapGrid {
 public:
  cMapGrid();
  cMapGrid(const cMapGrid&) = delete;
  cMapGrid& operator=(const cMapGrid&) = delete;

  size_t size() const { return m_vCells.size(); }
  bool empty() const { return m_vCells.empty(); }
  // Checked access (an index outside the grid is reported, as for any
  // checked vector) and plain access.
  cMapCell& At(int nIndex) { return m_vCells.At(nIndex); }
  cMapCell& operator[](size_t nIndex) { return m_vCells[nIndex]; }
  const cMapCell& operator[](size_t nIndex) const { return m_vCells[nIndex]; }
  auto begin() { return m_vCells.begin(); }
  auto end() { return m_vCells.end(); }
  auto begin() const { return m_vCells.begin(); }
  auto end() const { return m_vCells.end(); }

  // Drops the cells and the blocks, and makes nCells empty cells, held in
  // the hold account (eHold::kMapGrid). False, the grid empty, when the
  // account has no room for them. May throw std::bad_alloc; the grid is
  // then empty.
  bool Reset(size_t nCells);
  // Drops the cells and the blocks, and their memory.
  void clear();

  // Puts a copy of the block into the cell and clears its latch.
  void Put(cMapCell& cell, const cEdBlock& block);

  // Block n of the grid: 0 is the empty cell's block (no graphic, passable,
  // unprotected, layer 0).
  const cEdBlock& Block(uint32_t n) const { return n == 0 ? m_Empty : m_Blocks[n - 1]; }
  // The blocks kept, the empty cell's one included.
  size_t BlockCount() const { return m_Blocks.size() + 1; }

 private:
  // The number of a block equal to this one, kept now if none is.
  uint32_t Intern(const cEdBlock& block);

  struct cKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
  };

  cEdBlock m_Empty;  // block 0
  cCheckedVector<cMapCell> m_vCells;
  // The cells' share of the hold account. The blocks are copies of the
  // stage's, at most one of each placement and palette entry.
  cHolding m_Holding{eHold::kMapGrid};
  std::deque<cEdBlock> m_Blocks;  // blocks 1, 2, ...
  // Each kept block's number by its cell key (cEdBlock::AppendCellKey).
  std::unordered_map<std::string, uint32_t, cKeyHash, std::equal_to<>> m_Numbers;
  std::string m_strKey;  // the key being looked up
};

// The running map: one cell per map cell including the 10-cell border, rows
// of a power-of-two pitch; the play scene builds it from the placed blocks.
extern cMapGrid g_MapCells;

inline const cEdBlock& cMapCell::Block() const { return g_MapCells.Block(m_nBlock); }
