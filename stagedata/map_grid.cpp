/*
 * Fills the running map's cells with blocks by number. Put interns each block under its cell key,
 * so equal blocks share one kept copy, then caches the block's collision fields in the cell. Reset
 * reserves room in the hold account before sizing the cells.
 */
#include "stagedata/map_grid.h"

#include "stagedata/stage.h"

static_assert(sizeof(cMapCell) == kMapCellBytes, "a cell names its block, it does not hold a copy");

cMapGrid::cMapGrid() {
  m_Empty.m_nGraphic = 0;
  m_Empty.m_nHitKind = BLOCKHIT_NONE;
  m_Empty.m_bProtected = 0;
  m_Empty.m_nLayer = 0;
}

bool cMapGrid::Reset(size_t nCells) {
  clear();
  // The account is asked first, so a refused size leaves the grid empty with nothing allocated.
  if (!m_Holding.TrySet(static_cast<int64_t>(nCells) * kMapCellBytes)) return false;
  m_vCells.resize(nCells);  // left empty when it throws
  return true;
}

void cMapGrid::clear() {
  // Swapped for new ones, so that nothing keeps the memory of a larger map.
  decltype(m_vCells)().swap(m_vCells);
  m_Holding.Set(0);
  decltype(m_Blocks)().swap(m_Blocks);
  decltype(m_Numbers)().swap(m_Numbers);
  std::string().swap(m_strKey);
}

uint32_t cMapGrid::Intern(const cEdBlock& block) {
  // The empty block's key takes number 0 lazily, so a block equal to it maps to 0; clear drops it.
  if (m_Numbers.empty()) {
    m_strKey.clear();
    m_Empty.AppendCellKey(m_strKey);
    m_Numbers.emplace(m_strKey, 0);
  }
  m_strKey.clear();
  block.AppendCellKey(m_strKey);
  if (auto it = m_Numbers.find(std::string_view(m_strKey)); it != m_Numbers.end())
    return it->second;
  cEdBlock& kept = m_Blocks.emplace_back(block);
  kept.m_nTileX = kept.m_nTileY = 0;
  // The number is the size after appending, so block n is m_Blocks[n - 1], as Block(n) reads it.
  const auto n = static_cast<uint32_t>(m_Blocks.size());
  m_Numbers.emplace(m_strKey, n);
  return n;
}

void cMapGrid::Put(cMapCell& cell, const cEdBlock& block) {
  const uint32_t n = Intern(block);
  cell.m_nBlock = n;
  cell.m_nHitKind = block.m_nHitKind;
  cell.m_nPassFaction = block.m_nPassFaction;
  cell.m_bHasConditions = block.m_vCondition.empty() ? 0 : 1;
  cell.m_bCondMet = 0;
}
