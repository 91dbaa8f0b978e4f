#include "play/box_grid.h"

#include <algorithm>
#include <cmath>

namespace {

// The smallest cell, about the size of a character or a shot.
constexpr double kMinCell = 32.0;
// A rectangle over more cells than this is listed everywhere instead.
constexpr int64_t kMaxCellsPerEntry = 64;

}  // namespace

void cBoxGrid::Clear() {
  m_vEntries.clear();
  m_vEverywhere.clear();
  m_vCellStart.clear();
  m_vCellEntries.clear();
  m_nCols = m_nRows = 0;
}

void cBoxGrid::Add(const DRECT& rc, uint32_t nTag, int nGroup) {
  ENTRY& e = m_vEntries.emplace_back();
  e.nTag = nTag;
  e.nCol = e.nRow = Spans(rc, e.span) ? 0 : -1;
  e.nGroup = static_cast<uint32_t>(nGroup) & (kGroups - 1);
}

void cBoxGrid::Build() {
  m_vEverywhere.clear();
  m_vCellStart.clear();
  m_vCellEntries.clear();
  m_nCols = m_nRows = 0;
  double x1 = kFar, y1 = kFar, x2 = -kFar, y2 = -kFar;
  for (uint32_t i = 0; i < m_vEntries.size(); ++i) {
    const ENTRY& e = m_vEntries[i];
    if (e.nCol < 0) {
      m_vEverywhere.push_back(i);
      continue;
    }
    x1 = std::min(x1, e.span.x1);
    y1 = std::min(y1, e.span.y1);
    x2 = std::max(x2, e.span.x2);
    y2 = std::max(y2, e.span.y2);
  }
  if (x1 > x2) return;  // nothing in the grid
  // Cells of a power of two from kMinCell, about as many as entries.
  const double dMaxCells = std::max<double>(64.0, 2.0 * static_cast<double>(m_vEntries.size()));
  double dCell = kMinCell;
  while (std::floor((x2 - x1) / dCell + 1) * std::floor((y2 - y1) / dCell + 1) > dMaxCells)
    dCell *= 2;
  m_dLeft = x1;
  m_dTop = y1;
  m_dPerCell = 1.0 / dCell;
  m_nCols = static_cast<int32_t>((x2 - x1) / dCell) + 1;
  m_nRows = static_cast<int32_t>((y2 - y1) / dCell) + 1;
  const size_t nCells = static_cast<size_t>(m_nCols) * static_cast<size_t>(m_nRows);
  const size_t nBuckets = nCells * kGroups;
  // Count, then place (a counting sort by cell and group).
  m_vCellStart.assign(nBuckets + 1, 0);
  for (uint32_t i = 0; i < m_vEntries.size(); ++i) {
    ENTRY& e = m_vEntries[i];
    if (e.nCol < 0) continue;
    e.nCol = Col(e.span.x1);
    e.nRow = Row(e.span.y1);
    const int32_t c2 = Col(e.span.x2), r2 = Row(e.span.y2);
    if (int64_t{c2 - e.nCol + 1} * (r2 - e.nRow + 1) > kMaxCellsPerEntry) {
      e.nCol = e.nRow = -1;
      m_vEverywhere.push_back(i);
      continue;
    }
    for (int32_t r = e.nRow; r <= r2; ++r)
      for (int32_t c = e.nCol; c <= c2; ++c) ++m_vCellStart[Bucket(c, r, e)];
  }
  // Each bucket's end, then filled from the back down to its start, so that
  // a bucket lists its entries in the order they were added.
  for (size_t n = 1; n <= nBuckets; ++n) m_vCellStart[n] += m_vCellStart[n - 1];
  m_vCellEntries.resize(m_vCellStart[nBuckets]);
  for (uint32_t i = static_cast<uint32_t>(m_vEntries.size()); i-- > 0;) {
    const ENTRY& e = m_vEntries[i];
    if (e.nCol < 0) continue;
    const int32_t c2 = Col(e.span.x2), r2 = Row(e.span.y2);
    for (int32_t r = e.nRow; r <= r2; ++r)
      for (int32_t c = e.nCol; c <= c2; ++c) m_vCellEntries[--m_vCellStart[Bucket(c, r, e)]] = e;
  }
}

bool cBoxGrid::BucketsNear(const DRECT& rc, uint32_t nGroups, std::vector<size_t>& buckets) const {
  buckets.clear();
  nGroups &= kAllGroups;
  SPAN q;
  if (!Spans(rc, q)) return false;
  for (const uint32_t n : m_vEverywhere)
    if (InGroups(m_vEntries[n], nGroups)) return false;
  if (m_nCols == 0 || nGroups == 0) return true;
  const double dRight = m_dLeft + m_nCols / m_dPerCell, dBottom = m_dTop + m_nRows / m_dPerCell;
  if (q.x2 < m_dLeft || q.y2 < m_dTop || q.x1 > dRight || q.y1 > dBottom) return true;
  const int32_t c1 = Col(q.x1), c2 = Col(q.x2), r1 = Row(q.y1), r2 = Row(q.y2);
  for (int32_t r = r1; r <= r2; ++r) {
    for (int32_t c = c1; c <= c2; ++c) {
      const size_t nCell = CellBuckets(c, r);
      for (uint32_t m = nGroups; m != 0; m &= m - 1) {
        const size_t nBucket = nCell + static_cast<size_t>(__builtin_ctz(m));
        if (m_vCellStart[nBucket] != m_vCellStart[nBucket + 1]) buckets.push_back(nBucket);
      }
    }
  }
  return true;
}
