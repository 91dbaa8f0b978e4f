/*
 * Holds the world map record (its chips, events with their entries, and editor templates) and
 * moves it to and from a file, copies it and resizes its cell grid. Each record class registers
 * its scalar fields and strings in RegisterFields, and Load and Save follow cRecord's part with
 * each class's vectors in a fixed order. After a load, RepairSize mends bad dimensions, then
 * Validate pulls the start and events inside the map. Save validates before writing. Cells sit in
 * a grid whose row pitch is a power of two, at index x + (y << m_nPitch_Shift).
 */
#include "stagedata/progress/world_map.h"

#include <algorithm>
#include <cstdarg>
#include <cstdlib>

#include "app/base/message_box.h"
#include "app/base/path_utils.h"
#include "app/base/report_log.h"

cEdWorldMap g_WorldMap;

// The labels follow the WORLDENTRY_* and AFTERCLEAR_* values 0 to 2, with an empty last entry.
const char* const g_aszWorldEntryKind[4] = {"ワールド", "道", "壁", ""};
const char* const g_aszWorldAfterClear[4] = {"しない", "2周目へ突入", "タイトルへ戻る", ""};

std::string& AppendFormat(std::string& strTarget, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  strTarget += FormatStringV(kFormatStringMax, pszFormat, args);
  va_end(args);
  return strTarget;
}

// Ops 6 and 7 test the magnitude of v, so v = -9 with c = 3 gives 9 % 3 == 0, and op 6 is true. An
// op outside 0 to 7 is always false.
bool CompareWorldVar(int32_t v, int32_t nOp, int32_t c) {
  // 64-bit so that |INT_MIN| and INT_MIN % -1 are defined.
  const int64_t nMagnitude = std::llabs(static_cast<int64_t>(v));
  switch (nOp) {
    case 0:
      return v == c;
    case 1:
      return v != c;
    case 2:
      return v >= c;
    case 3:
      return v <= c;
    case 4:
      return v > c;
    case 5:
      return v < c;
    case 6:
      // A divisor of 0 counts as dividing everything, and the short-circuit means % never runs
      // with 0. With c == 0, op 7 is false for the same reason.
      return c == 0 || nMagnitude % c == 0;
    case 7:
      return c != 0 && nMagnitude % c != 0;
    default:
      return false;
  }
}

// ---- cEdWorldChip ---------------------------------------------------------

void cEdWorldChip::RegisterFields(int) {
  ClearFieldLists();
  AddField(&m_nParam);
  AddField(&m_bWall);
  AddField(&m_nPicture);
  AddString(&m_strText);
  AddString(&m_strName);
}

// Copies the base and then each member. A field added to RegisterFields must be added here too,
// and the copy constructor goes through this operator.
cEdWorldChip& cEdWorldChip::operator=(const cEdWorldChip& other) {
  cRecord::operator=(other);
  m_nParam = other.m_nParam;
  m_bWall = other.m_bWall;
  m_nPicture = other.m_nPicture;
  m_strText = other.m_strText;
  m_strName = other.m_strName;
  return *this;
}

// ---- cEdWorldEntry --------------------------------------------------------

void cEdWorldEntry::RegisterFields(int nVersion) {
  ClearFieldLists();
  AddField(&m_nKind);
  AddField(&m_nIcon);
  AddField(&m_nStageNo);
  AddField(&m_bNeedsButton);
  AddField(&m_bReplay);
  AddField(&m_nAfterClear);
  AddField(&m_nNeedStage);
  AddField(&m_nVarNo);
  AddField(&m_nVarValue);
  AddField(&m_nVarOp);
  // m_nNeedScore is registered only for version 209 and later.
  if (nVersion >= 209) AddField(&m_nNeedScore);
  AddString(&m_strTitle);
  AddString(&m_strStageFile);
}

cEdWorldEntry& cEdWorldEntry::operator=(const cEdWorldEntry& other) {
  cRecord::operator=(other);
  m_nKind = other.m_nKind;
  m_nIcon = other.m_nIcon;
  m_nStageNo = other.m_nStageNo;
  m_bNeedsButton = other.m_bNeedsButton;
  m_bReplay = other.m_bReplay;
  m_nAfterClear = other.m_nAfterClear;
  m_nNeedStage = other.m_nNeedStage;
  m_nVarNo = other.m_nVarNo;
  m_nVarValue = other.m_nVarValue;
  m_nVarOp = other.m_nVarOp;
  m_nNeedScore = other.m_nNeedScore;
  m_strTitle = other.m_strTitle;
  m_strStageFile = other.m_strStageFile;
  return *this;
}

void cEdWorldEntry::Load(cRecordReader& file) {
  cRecord::Load(file);
  // Files of version 208 or older carry no score. It is set to 0 so a value left from before the
  // load does not survive.
  if (g_nFileVersion <= 208) m_nNeedScore = 0;
}

void cEdWorldEntry::Save(cRecordWriter& file) {
  EmptyHook();
  cRecord::Save(file);
}

// ---- cEdWorldEvent --------------------------------------------------------

cEdWorldEvent::cEdWorldEvent() {
  cEdWorldEvent::RegisterFields(DATA_VERSION);
  SetDefaults();
}

void cEdWorldEvent::RegisterFields(int) {
  ClearFieldLists();
  AddField(&m_nX);
  AddField(&m_nY);
  AddString(&m_strName);
}

cEdWorldEvent& cEdWorldEvent::operator=(const cEdWorldEvent& other) {
  cRecord::operator=(other);
  m_nX = other.m_nX;
  m_nY = other.m_nY;
  m_strName = other.m_strName;
  m_Entries = other.m_Entries;
  return *this;
}

void cEdWorldEvent::SetDefaults() {
  Clear();
  m_Entries.resize(1);
}

void cEdWorldEvent::Load(cRecordReader& file) {
  cRecord::Load(file);
  // The entries follow the event's own fields, which is the same order Save writes them in below.
  ReadRecordVector(m_Entries, file);
  for (auto& entry : m_Entries) entry.EmptyHook();
}

void cEdWorldEvent::Save(cRecordWriter& file) {
  for (auto& entry : m_Entries) entry.EmptyHook();
  cRecord::Save(file);
  SaveRecordVector(m_Entries, file);
}

// ---- cEdWorldMap ----------------------------------------------------------

cEdWorldMap::cEdWorldMap() {
  cEdWorldMap::RegisterFields(DATA_VERSION);
  SetDefaults();
}

void cEdWorldMap::RegisterFields(int) {
  ClearFieldLists();
  AddField(&m_nWidth);
  AddField(&m_nHeight);
  AddField(&m_nPitch);
  AddField(&m_nPitch_Shift);
  AddField(&m_nStartX);
  AddField(&m_nStartY);
  AddField(&m_nBackColor);
  AddField(&m_bBackPicture);
  AddString(&m_strName);
  AddString(&m_strBackPicture);
}

cEdWorldMap& cEdWorldMap::operator=(const cEdWorldMap& other) {
  cRecord::operator=(other);
  m_nWidth = other.m_nWidth;
  m_nHeight = other.m_nHeight;
  m_nPitch = other.m_nPitch;
  m_nPitch_Shift = other.m_nPitch_Shift;
  m_nStartX = other.m_nStartX;
  m_nStartY = other.m_nStartY;
  m_nBackColor = other.m_nBackColor;
  m_bBackPicture = other.m_bBackPicture;
  m_strName = other.m_strName;
  m_strBackPicture = other.m_strBackPicture;
  m_Chips = other.m_Chips;
  m_Cells = other.m_Cells;
  m_Events = other.m_Events;
  m_Templates = other.m_Templates;
  m_Holding = other.m_Holding;
  return *this;
}

void cEdWorldMap::SetDefaults() {
  Clear();
  m_strName = "ワールド";
  m_nStartX = 9;
  m_nStartY = 7;
  m_nBackColor = 16;
  m_bBackPicture = 0;
  // Chips 0 to 4 are walls and 5 to 9 are passable. Each chip shows the picture with its own
  // index.
  m_Chips.resize(10);
  for (int i = 0; i < 10; ++i) {
    cEdWorldChip& chip = m_Chips.At(i);
    chip.m_nPicture = i;
    chip.m_bWall = i < 5 ? 1 : 0;
    chip.m_strName = i < 5 ? "通行不可" : "通行可";
  }
  // Emptying the cells first makes SetSize build a fresh zeroed grid. It then skips copying old
  // cells and skips its debug box.
  m_Cells.clear();
  SetSize(20, 15);
  m_Events.clear();
  m_Templates.resize(1);
  m_Templates.At(0).m_strName = "デフォルト";
}

namespace {

// Sizes of a grid the map can hold: 0 to 2^20 cells a side, 2^24 in all.
bool IsGridSize(int nWidth, int nHeight) {
  return nWidth >= 0 && nHeight >= 0 && nWidth <= (1 << 20) && nHeight <= (1 << 20) &&
         static_cast<int64_t>(nHeight) * nWidth <= (1 << 24);
}

}  // namespace

void cEdWorldMap::Load(cRecordReader& file) {
  cHoldScope hold(file, m_Holding);
  cRecord::Load(file);
  ReadRecordVector(m_Chips, file);
  ReadIntVector(m_Cells, file);
  ReadRecordVector(m_Events, file);
  ReadRecordVector(m_Templates, file);
  // RepairSize runs before Validate so the start is clamped against the mended size.
  RepairSize(file);
  Validate();
}

void cEdWorldMap::RepairSize(cRecordReader& file) {
  // A file whose sizes are both at least 1 keeps its stored pitch and cells as read.
  if (m_nWidth >= 1 && m_nHeight >= 1) return;
  // For example, 0 x 15 becomes 1 x 15. A size of 5000000 x -3 becomes 5000000 x 1, which fails
  // IsGridSize, so the map becomes 1 x 1.
  int nWidth = std::max(m_nWidth, 1), nHeight = std::max(m_nHeight, 1);
  // The other side may be as damaged: a grid that could not be held is
  // one cell.
  if (!IsGridSize(nWidth, nHeight)) nWidth = nHeight = 1;
  ReportLog("%s : world map of %d x %d cells, %d x %d used", file.Name().c_str(),
            static_cast<int>(m_nWidth), static_cast<int>(m_nHeight), nWidth, nHeight);
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  GetPitch(nWidth, &m_nPitch, &m_nPitch_Shift);
  // The grid holds height rows of pitch cells each. For a 1 x 15 map the shift is 0, so the grid
  // has 15 cells.
  const size_t nCells = static_cast<size_t>(nHeight) << m_nPitch_Shift;
  // (A file failed already is not counted further; the grid is within
  // IsGridSize all the same.)
  if (m_Cells.size() < nCells &&
      (file.Failed() || file.Hold(HeapValues(m_Cells, nCells), sizeof(int32_t))))
    m_Cells.resize(nCells, 0);
}

void cEdWorldMap::Save(cRecordWriter& file) {
  // Validating first keeps the start and events written to the file inside the map.
  Validate();
  cRecord::Save(file);
  SaveRecordVector(m_Chips, file);
  SaveIntVector(m_Cells, file);
  SaveRecordVector(m_Events, file);
  SaveRecordVector(m_Templates, file);
}

void cEdWorldMap::Validate() {
  // A file may hold any size, INT32_MIN too: a size below 1 puts the start
  // at 0 rather than overflowing.
  if (m_nStartX >= m_nWidth) m_nStartX = std::max(m_nWidth, 1) - 1;
  if (m_nStartY >= m_nHeight) m_nStartY = std::max(m_nHeight, 1) - 1;
  // Erases through the std::vector base, dropping events whose x or y reaches the width or height.
  std::erase_if(static_cast<std::vector<cEdWorldEvent>&>(m_Events), [this](const cEdWorldEvent& e) {
    return e.m_nX >= m_nWidth || e.m_nY >= m_nHeight;
  });
  for (auto& chip : m_Chips) chip.EmptyHook();
  for (auto& event : m_Events)
    for (auto& entry : event.m_Entries) entry.EmptyHook();
  for (auto& event : m_Templates)
    for (auto& entry : event.m_Entries) entry.EmptyHook();
}

void cEdWorldMap::GetPitch(int nWidth, int* pPitch, int* pShift) {
  int nShift = 0;
  // The shift is the bit count of nWidth - 1. Width 20 gives 19, which halves five times, so shift
  // 5 and pitch 32. Width 33 gives shift 6, and width 1 gives shift 0 and pitch 1.
  for (int n = nWidth - 1; n > 0; n /= 2) ++nShift;
  *pShift = nShift;
  *pPitch = 1 << nShift;
}

bool cEdWorldMap::SetSize(int nWidth, int nHeight) {
  // Only a zero size raises the debug box; negative or oversized ones return false silently below.
  // Either way, nothing is changed.
  if (nWidth == 0 || nHeight == 0) {
    DebugBoxf("SetSize()で 0 を指定しました！");
    return false;
  }
  // A negative size or one whose grid would not fit in an int is no map.
  if (!IsGridSize(nWidth, nHeight)) return false;
  // The old size and shift are saved before the new ones overwrite them, because the copy below
  // indexes the old grid with them.
  const bool bKeep = !m_Cells.empty();
  cCheckedVector<int32_t> oldCells;
  const int nOldWidth = m_nWidth, nOldHeight = m_nHeight, nOldShift = m_nPitch_Shift;
  if (bKeep) {
    DebugBoxf("nBeforeWidth = %d,nBeforePitch = %d,nBeforePitch_Shift = %d", m_nWidth, m_nPitch,
              m_nPitch_Shift);
    oldCells.swap(m_Cells);
  }
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  GetPitch(nWidth, &m_nPitch, &m_nPitch_Shift);
  // Row padding from width up to pitch starts at 0 like every other cell.
  m_Cells.assign(static_cast<size_t>(m_nHeight) * static_cast<size_t>(m_nPitch), 0);
  if (bKeep) {
    // Only the overlap is copied. Going from 20 x 15 to 10 x 20 copies x < 10 and y < 15, and the
    // new rows stay 0.
    for (int y = 0; y < nOldHeight && y < m_nHeight; ++y)
      for (int x = 0; x < m_nWidth && x < nOldWidth; ++x)
        m_Cells.At(GridIndex(x, y, m_nPitch_Shift)) = oldCells.At(GridIndex(x, y, nOldShift));
  }
  return true;
}

int cEdWorldMap::GridIndex(int x, int y, int nShift) {
  if (nShift < 0 || nShift > 31) return -1;
  // For example, x 3, y 2, shift 5 gives 3 + 64 = 67.
  const int64_t nIndex = static_cast<int64_t>(x) + (static_cast<int64_t>(y) << nShift);
  return nIndex < 0 || nIndex > INT32_MAX ? -1 : static_cast<int>(nIndex);
}

cEdWorldEvent* cEdWorldMap::FindEventAt(int x, int y) {
  // A linear search that returns the first event on the cell when several share it.
  for (auto& event : m_Events)
    if (event.m_nX == x && event.m_nY == y) return &event;
  return nullptr;
}

bool cEdWorldMap::HasStage(const std::string& strKey) const {
  for (const auto& event : m_Events) {
    for (const auto& entry : event.m_Entries) {
      // Only stage entries count; road and wall entries are skipped.
      if (entry.m_nKind != WORLDENTRY_STAGE) continue;
      std::string strFile = entry.m_strStageFile;
      StripExtension(strFile);
      // The last "-1" is cut off and replaced by a '.', so "forest-1" becomes "forest." and
      // "a-1-1" becomes "a-1.". A name without "-1", such as "cave", just gains the '.', becoming
      // "cave.".
      const size_t nMulti = strFile.rfind("-1");
      if (nMulti != std::string::npos) {
        strFile.resize(nMulti);
        strFile += '.';
      } else {
        AppendFormat(strFile, ".");
      }
      if (strFile == strKey) return true;
    }
  }
  return false;
}
