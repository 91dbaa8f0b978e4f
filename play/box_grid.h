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
// The grid keeps its storage from one build to the next: once it has held
// the largest set of a stage, building and querying allocate nothing.

#include <cstdint>
#include <vector>

#include "objects/game_object.h"

class cBoxGrid {
 public:
  // Starts a new set of rectangles.
  void Clear();
  // Adds a rectangle with the caller's tag for it.
  void Add(const DRECT& rc, uint32_t nTag);
  // Sorts the rectangles added since Clear into their cells.
  void Build();
  // Calls fn(tag) once for every rectangle whose spans meet those of rc, in
  // no particular order.
  template <class Fn>
  void Query(const DRECT& rc, Fn&& fn) const;

 private:
  struct SPAN {
    double x1, y1, x2, y2;  // min and max of each axis
  };
  struct ENTRY {
    SPAN span;
    uint32_t nTag;
    int32_t nCol, nRow;  // first cell, or -1 when it is listed everywhere
  };

  static bool Spans(const DRECT& rc, SPAN& span);
  static bool Meet(const SPAN& a, const SPAN& b) {
    return a.x1 <= b.x2 && b.x1 <= a.x2 && a.y1 <= b.y2 && b.y1 <= a.y2;
  }
  // The column or row of a coordinate, clamped to the grid.
  int32_t Col(double x) const;
  int32_t Row(double y) const;

  std::vector<ENTRY> m_vEntries;
  std::vector<uint32_t> m_vEverywhere;  // entries of every query
  std::vector<uint32_t> m_vCellStart;   // per cell, into m_vCellEntries; one more at the end
  std::vector<uint32_t> m_vCellEntries;
  double m_dLeft = 0.0, m_dTop = 0.0;  // the grid's top-left corner
  double m_dPerCell = 0.0;             // 1 / the cell size
  int32_t m_nCols = 0, m_nRows = 0;
};

template <class Fn>
void cBoxGrid::Query(const DRECT& rc, Fn&& fn) const {
  SPAN q;
  if (!Spans(rc, q)) {
    for (const ENTRY& e : m_vEntries) fn(e.nTag);
    return;
  }
  for (const uint32_t n : m_vEverywhere) fn(m_vEntries[n].nTag);
  if (m_nCols == 0) return;
  const double dRight = m_dLeft + m_nCols / m_dPerCell, dBottom = m_dTop + m_nRows / m_dPerCell;
  if (q.x2 < m_dLeft || q.y2 < m_dTop || q.x1 > dRight || q.y1 > dBottom) return;
  const int32_t c1 = Col(q.x1), c2 = Col(q.x2), r1 = Row(q.y1), r2 = Row(q.y2);
  for (int32_t r = r1; r <= r2; ++r) {
    for (int32_t c = c1; c <= c2; ++c) {
      const size_t nCell = static_cast<size_t>(r) * static_cast<size_t>(m_nCols) + c;
      for (uint32_t i = m_vCellStart[nCell]; i < m_vCellStart[nCell + 1]; ++i) {
        const ENTRY& e = m_vEntries[m_vCellEntries[i]];
        // A rectangle over several cells is reported in the first cell it
        // shares with the query only.
        if ((e.nCol > c1 ? e.nCol : c1) != c || (e.nRow > r1 ? e.nRow : r1) != r) continue;
        if (Meet(e.span, q)) fn(e.nTag);
      }
    }
  }
}
