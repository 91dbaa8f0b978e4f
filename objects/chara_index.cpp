#include "objects/chara_index.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

#include "objects/world.h"

namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The kinds of entry the search rules tell apart, and the one that is in no
// grid.
enum : int8_t {
  KIND_ON_SCREEN = 0,   // appeared and on screen
  KIND_OFF_SCREEN = 1,  // appeared, not on screen
  KIND_NONE = 2,        // not appeared: no rule finds it
};

// A search point farther out than this walks the lists: there a distance
// may be rounded by more than the slack the cells are pruned with.
constexpr double kMaxPoint = 1099511627776.0;  // 2^40
// What a distance in doubles may be rounded by, within kMaxPoint: a cell or
// a ring is passed over only when it lies farther than the best by more.
constexpr double kSlack = 1.0;

// Entries to a cell, about, when the cells are laid out.
constexpr int64_t kEntriesPerCell = 2;

int8_t KindOf(const cChara& c) {
  if (!c.m_bAppeared) return KIND_NONE;
  return c.m_bOnScreen ? KIND_ON_SCREEN : KIND_OFF_SCREEN;
}

}  // namespace

struct cCharaIndex::ENTRY {
  int64_t nCentreX = 0;  // the sprite centre on screen, as last read
  int64_t nCentreY = 0;
  uint64_t nOrder = 0;        // its place in its list: the smaller comes first
  cChara* lpChara = nullptr;  // null: a free entry
  uint32_t nNext = kNone;     // in its cell's chain
  uint32_t nPrev = kNone;
  uint32_t nCell = kNone;
  int16_t nGrid = -1;  // -1: in no grid
  uint8_t nList = 0;
  bool bDirty = false;  // in m_Moved, to be read again
};

// Cells of nSize x nSize from (x0, y0), nCols x nRows of them; the
// outermost reach on without end.
struct cCharaIndex::GRID {
  int64_t x0 = 0;
  int64_t y0 = 0;
  int64_t nSize = 1;
  int32_t nCols = 0;  // 0: not laid out
  int32_t nRows = 0;
  uint32_t nCount = 0;
  std::vector<uint32_t> heads;
};

// The best candidate so far: another comes before it when it is nearer, or
// as near and earlier in its list. A bound from the lists searched before
// has order 0, which no entry comes before on a tie.
struct cCharaIndex::BEST {
  double d = kInfinity;
  uint64_t nOrder = 0;
  cChara* lpChara = nullptr;
};

cCharaIndex::cCharaIndex(const std::vector<cCharaPtrList>& lists)
    : m_Lists(lists), m_Grids(2 * kLists) {}

cCharaIndex::~cCharaIndex() = default;

void cCharaIndex::Clear() {
  m_Entries.clear();
  m_Free.clear();
  m_Moved.clear();
  m_bStale = true;
}

void cCharaIndex::Invalidate() { m_bStale = true; }

void cCharaIndex::Add(cChara& chara, int nList) {
  if (m_bStale) return;
  uint32_t n;
  if (!m_Free.empty()) {
    n = m_Free.back();
    m_Free.pop_back();
  } else {
    n = static_cast<uint32_t>(m_Entries.size());
    m_Entries.emplace_back();
  }
  ENTRY& e = m_Entries[n];
  e = ENTRY();
  e.lpChara = &chara;
  e.nList = static_cast<uint8_t>(nList & (kLists - 1));
  e.nOrder = ++m_nLastOrder;
  e.bDirty = true;
  m_Moved.push_back(n);
  chara.m_IndexPlace.n = static_cast<int32_t>(n);
}

void cCharaIndex::Remove(cChara& chara) {
  const uint32_t n = EntryOf(chara);
  chara.m_IndexPlace.n = -1;
  if (m_bStale || n == kNone) return;
  if (m_Entries[n].nGrid >= 0) Unlink(n);
  m_Entries[n].lpChara = nullptr;
  m_Free.push_back(n);
}

void cCharaIndex::NoteMoved(const cGameObject& obj) {
  if (m_bStale) return;
  const uint32_t n = EntryOf(obj);
  if (n == kNone || m_Entries[n].bDirty) return;
  m_Entries[n].bDirty = true;
  m_Moved.push_back(n);
}

uint32_t cCharaIndex::EntryOf(const cGameObject& obj) const {
  const int32_t n = obj.m_IndexPlace.n;
  if (n < 0 || static_cast<size_t>(n) >= m_Entries.size()) return kNone;
  // A place left from an earlier listing may name another's entry now.
  const cChara* lpChara = m_Entries[static_cast<size_t>(n)].lpChara;
  return lpChara != nullptr && static_cast<const cGameObject*>(lpChara) == &obj
             ? static_cast<uint32_t>(n)
             : kNone;
}

// ---- Keeping the entries ----------------------------------------------------------

void cCharaIndex::Refresh() {
  if (m_bStale) {
    Rebuild();
    return;
  }
  for (const uint32_t n : m_Moved) {
    ENTRY& e = m_Entries[n];
    if (e.lpChara == nullptr || !e.bDirty) continue;
    e.bDirty = false;
    Reread(n);
  }
  m_Moved.clear();
}

void cCharaIndex::Rebuild() {
  m_Entries.clear();
  m_Free.clear();
  m_Moved.clear();
  m_nLastOrder = 0;
  struct BOUNDS {
    int64_t nMinX = std::numeric_limits<int64_t>::max();
    int64_t nMinY = std::numeric_limits<int64_t>::max();
    int64_t nMaxX = std::numeric_limits<int64_t>::min();
    int64_t nMaxY = std::numeric_limits<int64_t>::min();
    int64_t nCount = 0;
  };
  std::array<BOUNDS, 2 * kLists> bounds{};
  for (int nList = 0; nList < kLists; ++nList) {
    for (cChara* lpChara : m_Lists[static_cast<size_t>(nList)]) {
      // A character listed twice is found at its first place.
      if (EntryOf(*lpChara) != kNone) continue;
      const uint32_t n = static_cast<uint32_t>(m_Entries.size());
      ENTRY& e = m_Entries.emplace_back();
      e.lpChara = lpChara;
      e.nList = static_cast<uint8_t>(nList);
      e.nOrder = ++m_nLastOrder;
      e.nCentreX = SearchCentreX(*lpChara);
      e.nCentreY = SearchCentreY(*lpChara);
      lpChara->m_IndexPlace.n = static_cast<int32_t>(n);
      const int8_t nKind = KindOf(*lpChara);
      if (nKind == KIND_NONE) continue;
      e.nGrid = static_cast<int16_t>(2 * nList + nKind);
      BOUNDS& b = bounds[static_cast<size_t>(e.nGrid)];
      b.nMinX = std::min(b.nMinX, e.nCentreX);
      b.nMinY = std::min(b.nMinY, e.nCentreY);
      b.nMaxX = std::max(b.nMaxX, e.nCentreX);
      b.nMaxY = std::max(b.nMaxY, e.nCentreY);
      ++b.nCount;
    }
  }
  for (size_t g = 0; g < m_Grids.size(); ++g) {
    const BOUNDS& b = bounds[g];
    if (b.nCount == 0) {
      m_Grids[g].nCols = m_Grids[g].nRows = 0;
      m_Grids[g].nCount = 0;
      continue;
    }
    LayOut(m_Grids[g], b.nMinX, b.nMinY, b.nMaxX, b.nMaxY, b.nCount);
  }
  for (uint32_t n = 0; n < m_Entries.size(); ++n) {
    const int nGrid = m_Entries[n].nGrid;
    if (nGrid >= 0) Link(n, nGrid);
  }
  m_bStale = false;
}

// Square cells over the box of the centres, about kEntriesPerCell entries a
// cell when they are spread evenly; fewer cells where the box is long and
// thin, so that there are never many more cells than entries. No entry is
// linked yet.
void cCharaIndex::LayOut(GRID& grid, int64_t nMinX, int64_t nMinY, int64_t nMaxX, int64_t nMaxY,
                         int64_t nEntries) {
  const int64_t nCells = std::max<int64_t>(1, nEntries / kEntriesPerCell);
  const double w = static_cast<double>(nMaxX - nMinX) + 1.0;
  const double h = static_cast<double>(nMaxY - nMinY) + 1.0;
  int64_t nSize = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(std::sqrt(w * h / nCells))));
  auto cols = [&] { return (nMaxX - nMinX) / nSize + 1; };
  auto rows = [&] { return (nMaxY - nMinY) / nSize + 1; };
  while (static_cast<double>(cols()) * static_cast<double>(rows()) >
         static_cast<double>(2 * nCells + 4))
    nSize *= 2;
  grid.x0 = nMinX;
  grid.y0 = nMinY;
  grid.nSize = nSize;
  grid.nCols = static_cast<int32_t>(cols());
  grid.nRows = static_cast<int32_t>(rows());
  grid.nCount = 0;
  grid.heads.assign(static_cast<size_t>(grid.nCols) * static_cast<size_t>(grid.nRows), kNone);
}

uint32_t cCharaIndex::CellOf(const GRID& grid, int64_t x, int64_t y) const {
  // Floor division, then held to the grid.
  auto place = [&](int64_t v, int64_t v0, int32_t n) {
    const int64_t d = v - v0;
    const int64_t q = d >= 0 ? d / grid.nSize : -((-d + grid.nSize - 1) / grid.nSize);
    return static_cast<uint32_t>(std::clamp<int64_t>(q, 0, n - 1));
  };
  return place(y, grid.y0, grid.nRows) * static_cast<uint32_t>(grid.nCols) +
         place(x, grid.x0, grid.nCols);
}

void cCharaIndex::Link(uint32_t n, int nGrid) {
  GRID& grid = m_Grids[static_cast<size_t>(nGrid)];
  ENTRY& e = m_Entries[n];
  // A grid that was empty when the entries were made: one cell.
  if (grid.nCols == 0) LayOut(grid, e.nCentreX, e.nCentreY, e.nCentreX, e.nCentreY, 1);
  const uint32_t nCell = CellOf(grid, e.nCentreX, e.nCentreY);
  uint32_t& head = grid.heads[nCell];
  e.nGrid = static_cast<int16_t>(nGrid);
  e.nCell = nCell;
  e.nPrev = kNone;
  e.nNext = head;
  if (head != kNone) m_Entries[head].nPrev = n;
  head = n;
  ++grid.nCount;
}

void cCharaIndex::Unlink(uint32_t n) {
  ENTRY& e = m_Entries[n];
  GRID& grid = m_Grids[static_cast<size_t>(e.nGrid)];
  if (e.nPrev != kNone)
    m_Entries[e.nPrev].nNext = e.nNext;
  else
    grid.heads[e.nCell] = e.nNext;
  if (e.nNext != kNone) m_Entries[e.nNext].nPrev = e.nPrev;
  --grid.nCount;
  e.nGrid = -1;
  e.nCell = e.nNext = e.nPrev = kNone;
}

void cCharaIndex::Reread(uint32_t n) {
  ENTRY& e = m_Entries[n];
  const cChara& c = *e.lpChara;
  e.nCentreX = SearchCentreX(c);
  e.nCentreY = SearchCentreY(c);
  const int8_t nKind = KindOf(c);
  const int nGrid = nKind == KIND_NONE ? -1 : 2 * e.nList + nKind;
  if (nGrid == e.nGrid &&
      (nGrid < 0 || CellOf(m_Grids[static_cast<size_t>(nGrid)], e.nCentreX, e.nCentreY) == e.nCell))
    return;
  if (e.nGrid >= 0) Unlink(n);
  if (nGrid >= 0) Link(n, nGrid);
}

// ---- The search ---------------------------------------------------------------------

void cCharaIndex::VisitCell(const GRID& grid, int nCol, int nRow, double x, double y,
                            const CHARAFILTER& filter, BEST& best) {
  // How near the cell may lie: the outermost cells reach on without end.
  const double s = static_cast<double>(grid.nSize);
  auto gap = [&](double v, double v0, int nPlace, int nPlaces) {
    const double lo = nPlace == 0 ? -kInfinity : v0 + nPlace * s;
    const double hi = nPlace == nPlaces - 1 ? kInfinity : v0 + (nPlace + 1) * s - 1.0;
    return v < lo ? lo - v : v > hi ? v - hi : 0.0;
  };
  const double dNear = gap(x, static_cast<double>(grid.x0), nCol, grid.nCols) +
                       gap(y, static_cast<double>(grid.y0), nRow, grid.nRows);
  if (dNear > best.d + kSlack) return;
  const size_t nCell =
      static_cast<size_t>(nRow) * static_cast<size_t>(grid.nCols) + static_cast<size_t>(nCol);
  for (uint32_t n = grid.heads[nCell]; n != kNone;) {
    const ENTRY& e = m_Entries[n];
    n = e.nNext;
    ++m_nWork;
    // As the plain walk measures it (SpriteCentreDistance), to the last bit.
    const double d = std::fabs(static_cast<double>(e.nCentreX) - x) +
                     std::fabs(static_cast<double>(e.nCentreY) - y);
    if (d > best.d || (d == best.d && e.nOrder >= best.nOrder)) continue;
    if (!PassesCharaFilter(*e.lpChara, filter)) continue;
    best = {d, e.nOrder, e.lpChara};
  }
}

// Ring after ring of cells around the point's cell: every cell of ring r
// lies more than (r - 1) cells' sides from the point along one axis, so the
// rings end once that is farther than the best.
void cCharaIndex::SearchGrid(const GRID& grid, double x, double y, const CHARAFILTER& filter,
                             BEST& best) {
  if (grid.nCount == 0) return;
  const double s = static_cast<double>(grid.nSize);
  auto place = [&](double v, int64_t v0, int32_t n) {
    const double q = std::floor((v - static_cast<double>(v0)) / s);
    return static_cast<int>(std::clamp(q, 0.0, static_cast<double>(n - 1)));
  };
  const int qc = place(x, grid.x0, grid.nCols);
  const int qr = place(y, grid.y0, grid.nRows);
  const int nRings = std::max({qc, grid.nCols - 1 - qc, qr, grid.nRows - 1 - qr});
  for (int r = 0; r <= nRings; ++r) {
    if (r >= 2 && (r - 1) * s > best.d + kSlack) break;
    if (r == 0) {
      VisitCell(grid, qc, qr, x, y, filter, best);
      continue;
    }
    const int c0 = std::max(0, qc - r);
    const int c1 = std::min(grid.nCols - 1, qc + r);
    for (const int row : {qr - r, qr + r}) {
      if (row < 0 || row >= grid.nRows) continue;
      for (int col = c0; col <= c1; ++col) VisitCell(grid, col, row, x, y, filter, best);
    }
    const int r0 = std::max(0, qr - r + 1);
    const int r1 = std::min(grid.nRows - 1, qr + r - 1);
    for (const int col : {qc - r, qc + r}) {
      if (col < 0 || col >= grid.nCols) continue;
      for (int row = r0; row <= r1; ++row) VisitCell(grid, col, row, x, y, filter, best);
    }
  }
}

bool cCharaIndex::AnyPasses(const GRID& grid, const CHARAFILTER& filter) {
  if (grid.nCount == 0) return false;
  for (const uint32_t nHead : grid.heads) {
    for (uint32_t n = nHead; n != kNone; n = m_Entries[n].nNext) {
      ++m_nWork;
      if (PassesCharaFilter(*m_Entries[n].lpChara, filter)) return true;
    }
  }
  return false;
}

cChara* cCharaIndex::FindNearest(double x, double y, int nFirst, int nLast, int nRule,
                                 const CHARAFILTER& filter) {
  const std::span<const cCharaPtrList> lists(m_Lists.data() + nFirst,
                                             static_cast<size_t>(nLast - nFirst + 1));
  if (m_bPlain || !(std::fabs(x) < kMaxPoint) || !(std::fabs(y) < kMaxPoint)) {
    // The walk looks at every character of the lists.
    for (const cCharaPtrList& list : lists) m_nWork += static_cast<int64_t>(list.size());
    return FindCharaByRuleInLists(x, y, lists, nRule, filter);
  }
  if (nRule < 0 || nRule > 2) return nullptr;
  Refresh();
  // Each list's nearest by the rule, and the nearest of those (the earlier
  // list on a tie): each list is searched only for one nearer than the best
  // of those before it.
  BEST best;
  for (int nList = nFirst; nList <= nLast; ++nList) {
    const GRID& on = m_Grids[static_cast<size_t>(2 * nList)];
    const GRID& off = m_Grids[static_cast<size_t>(2 * nList + 1)];
    BEST found{best.d, 0, nullptr};
    switch (nRule) {
      case 2:
        SearchGrid(on, x, y, filter, found);
        break;
      case 1:
        SearchGrid(on, x, y, filter, found);
        SearchGrid(off, x, y, filter, found);
        break;
      default:
        // Off screen only when the list has no candidate on screen, however
        // far: one that is not nearer than the best still bars the others.
        SearchGrid(on, x, y, filter, found);
        if (found.lpChara == nullptr && !(best.lpChara != nullptr && AnyPasses(on, filter)))
          SearchGrid(off, x, y, filter, found);
        break;
    }
    if (found.lpChara != nullptr) best = {found.d, 0, found.lpChara};
  }
  return best.lpChara;
}

void NoteIndexedScreenRect(const cGameObject& obj) {
  if (g_lpPlayScene != nullptr) g_lpPlayScene->NoteScreenRect(obj);
}
