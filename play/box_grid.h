#pragma once
// cBoxGrid: the rectangles of one moment sorted into a uniform grid, so that
// a hit test finds the few a rectangle may overlap instead of trying every
// one. It only ever narrows: every rectangle that IsDRectOverlap could find
// overlapping a query is reported, and the caller still makes the exact test.
//
// Both tests come down to intervals on each axis: two rectangles overlap
// only where the spans [min, max] of their corners meet, whichever way round
// a rectangle's corners lie. A rectangle with a corner that is not a number,
// or that lies far outside any world, is reported to every query, and a
// query of that kind reports every rectangle.
//
// Each rectangle belongs to a group (the hit tests' factions), and a query
// names the groups it looks for: a cell keeps the rectangles of each group
// apart, so that a crowd of one group costs a query for the others nothing.
//
// The grid keeps its storage from one build to the next: once it has held
// the largest set of a stage, building and querying allocate nothing.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "objects/game_object.h"

class cBoxGrid {
 public:
  // Starts a new set of rectangles.
  void Clear();
  static constexpr int kGroups = 8;
  static constexpr uint32_t kAllGroups = (1u << kGroups) - 1;

  // Adds a rectangle of group nGroup (0..kGroups - 1) with the caller's tag
  // for it.
  void Add(const DRECT& rc, uint32_t nTag, int nGroup = 0);
  // Sorts the rectangles added since Clear into their cells.
  void Build();
  // Calls fn(tag) once for every rectangle of the groups in the mask
  // nGroups (bit n: group n) whose spans meet those of rc, in no particular
  // order.
  template <class Fn>
  void Query(const DRECT& rc, uint32_t nGroups, Fn&& fn) const;
  template <class Fn>
  void Query(const DRECT& rc, Fn&& fn) const {
    Query(rc, kAllGroups, fn);
  }

  // The grid's buckets: those of each cell, one a group. A query reports
  // only rectangles of the buckets of its groups in the cells its rc spans,
  // and of the rectangles listed everywhere.
  size_t Buckets() const { return m_vCellStart.empty() ? 0 : m_vCellStart.size() - 1; }
  size_t BucketSize(size_t nBucket) const {
    return m_vCellStart[nBucket + 1] - m_vCellStart[nBucket];
  }
  // Lists in buckets those that are not empty among the buckets a query of
  // rc and nGroups reads: true, unless a rectangle of those groups is listed
  // everywhere or rc lies far out (false: the list says nothing). A caller
  // that wants none of the rectangles of the listed buckets wants none that
  // the query would report.
  bool BucketsNear(const DRECT& rc, uint32_t nGroups, std::vector<size_t>& buckets) const;
  // Whether pred(tag) holds for every rectangle of the bucket, in its order,
  // up to the first for which it does not.
  template <class Pred>
  bool AllInBucket(size_t nBucket, Pred&& pred) const {
    for (uint32_t n = m_vCellStart[nBucket]; n != m_vCellStart[nBucket + 1]; ++n)
      if (!pred(m_vCellEntries[n].nTag)) return false;
    return true;
  }

 private:
  struct SPAN {
    double x1, y1, x2, y2;  // min and max of each axis
  };
  struct ENTRY {
    SPAN span;
    uint32_t nTag;
    int32_t nCol, nRow;  // first cell, or -1 when it is listed everywhere
    uint32_t nGroup;
  };
  static bool InGroups(const ENTRY& e, uint32_t nGroups) { return (nGroups >> e.nGroup & 1) != 0; }
  // The first bucket of cell (c, r), group 0's; the other groups' follow.
  size_t CellBuckets(int32_t c, int32_t r) const {
    return (static_cast<size_t>(r) * static_cast<size_t>(m_nCols) + static_cast<size_t>(c)) *
           kGroups;
  }
  // The bucket of an entry's group in cell (c, r).
  size_t Bucket(int32_t c, int32_t r, const ENTRY& e) const { return CellBuckets(c, r) + e.nGroup; }

  // Coordinates past this lie outside any world: the map grid holds at most
  // kMaxMapGridCells (2^24) cells in rows of at least 32 cells and at least 20
  // rows (stagedata/stage.h), so a world is at most 2^19 cells, 2^24 pixels,
  // along either axis. Such a rectangle is listed everywhere.
  static constexpr double kFar = 16777216.0;

  static bool Spans(const DRECT& rc, SPAN& span) {
    // The negated tests are false for a NaN too.
    if (!(std::fabs(rc.x1) <= kFar) || !(std::fabs(rc.x2) <= kFar) || !(std::fabs(rc.y1) <= kFar) ||
        !(std::fabs(rc.y2) <= kFar))
      return false;
    span = {std::min(rc.x1, rc.x2), std::min(rc.y1, rc.y2), std::max(rc.x1, rc.x2),
            std::max(rc.y1, rc.y2)};
    return true;
  }
  static bool Meet(const SPAN& a, const SPAN& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
  }
  // The column or row of a coordinate, clamped to the grid.
  int32_t Col(double x) const { return Clamp(std::floor((x - m_dLeft) * m_dPerCell), m_nCols); }
  int32_t Row(double y) const { return Clamp(std::floor((y - m_dTop) * m_dPerCell), m_nRows); }
  static int32_t Clamp(double c, int32_t nCount) {
    return c <= 0 ? 0 : c >= nCount - 1 ? nCount - 1 : static_cast<int32_t>(c);
  }

  std::vector<ENTRY> m_vEntries;
  std::vector<uint32_t> m_vEverywhere;  // entries of every query
  // Per cell and group (cell * kGroups + group), into m_vCellEntries; one
  // more at the end.
  std::vector<uint32_t> m_vCellStart;
  // The entries of each cell in turn, by group, copied, so that a query
  // reads a cell's group straight through.
  std::vector<ENTRY> m_vCellEntries;
  double m_dLeft = 0.0, m_dTop = 0.0;  // the grid's top-left corner
  double m_dPerCell = 0.0;             // 1 / the cell size
  int32_t m_nCols = 0, m_nRows = 0;
};

template <class Fn>
void cBoxGrid::Query(const DRECT& rc, uint32_t nGroups, Fn&& fn) const {
  nGroups &= kAllGroups;
  SPAN q;
  if (!Spans(rc, q)) {
    for (const ENTRY& e : m_vEntries)
      if (InGroups(e, nGroups)) fn(e.nTag);
    return;
  }
  for (const uint32_t n : m_vEverywhere)
    if (InGroups(m_vEntries[n], nGroups)) fn(m_vEntries[n].nTag);
  if (m_nCols == 0 || nGroups == 0) return;
  const double dRight = m_dLeft + m_nCols / m_dPerCell, dBottom = m_dTop + m_nRows / m_dPerCell;
  if (q.x2 < m_dLeft || q.y2 < m_dTop || q.x1 > dRight || q.y1 > dBottom) return;
  // The groups asked for as runs of neighbouring groups, whose buckets in
  // a cell follow one another.
  uint32_t anFirst[kGroups / 2], anEnd[kGroups / 2];
  int nRuns = 0;
  for (uint32_t m = nGroups; m != 0; ++nRuns) {
    const auto nFirst = static_cast<uint32_t>(__builtin_ctz(m));
    const auto nLength = static_cast<uint32_t>(__builtin_ctz(~(m >> nFirst)));
    anFirst[nRuns] = nFirst;
    anEnd[nRuns] = nFirst + nLength;
    m &= ~(((1u << nLength) - 1) << nFirst);
  }
  const int32_t c1 = Col(q.x1), c2 = Col(q.x2), r1 = Row(q.y1), r2 = Row(q.y2);
  for (int32_t r = r1; r <= r2; ++r) {
    for (int32_t c = c1; c <= c2; ++c) {
      const size_t nCell = CellBuckets(c, r);
      for (int k = 0; k < nRuns; ++k) {
        const ENTRY* const lpEnd = m_vCellEntries.data() + m_vCellStart[nCell + anEnd[k]];
        for (const ENTRY* lpEntry = m_vCellEntries.data() + m_vCellStart[nCell + anFirst[k]];
             lpEntry != lpEnd; ++lpEntry) {
          const ENTRY& e = *lpEntry;
          // A rectangle over several cells is reported in the first cell it
          // shares with the query only.
          if ((e.nCol > c1 ? e.nCol : c1) != c || (e.nRow > r1 ? e.nRow : r1) != r) continue;
          if (Meet(e.span, q)) fn(e.nTag);
        }
      }
    }
  }
}
