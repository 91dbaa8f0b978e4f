/*
 * Builds the fixed surface, font and font-work tables at static initialization and links each
 * variant entry to its parent. It also checks, before pictures are made, that a group of table
 * entries or the database sheet tables fit the picture room left. Each check runs in one order:
 * plan which entries share or draw another's picture and what their files take, refuse a bitmap no
 * surface can hold, then compare the total with the room. A failure shows an error box and writes
 * a report-log line.
 */
#include "app/core/surface_tables.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "app/base/hold_account.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/surface/picture_hold.h"
#include "records/data_path.h"
#include "records/database.h"

DDSURFACEDATA g_SurfaceTable[kSurfaceCount];
DDSURFACEINFO g_SurfaceInfoTable[kSurfaceCount];
FONTINFO g_FontTable[kFontCount];
Font g_Fonts[kFontCount];
DDSURFACEDATA g_FontWorkSD[kFontCount];
DDSURFACEINFO g_FontWorkInfo[kFontCount];

// Each vector of sheet surfaces is paired with an info vector of the same table.
cSurfaceVector g_SceneSD;
cCheckedVector<DDSURFACEINFO> g_SceneSDInfo;
cSurfaceVector g_CharaExcSD;
cCheckedVector<DDSURFACEINFO> g_CharaExcSDInfo;
cSurfaceVector g_SwordSD;
cCheckedVector<DDSURFACEINFO> g_SwordSDInfo;
cSurfaceVector g_EffectSD;
cCheckedVector<DDSURFACEINFO> g_EffectSDInfo;
cCheckedList<DDSURFACEDATA> Off_Msg;
cCheckedList<DDSURFACEINFO> Off_MsgInfo;

namespace {

// One row of the table: values not given are 0, parent -1 means none.
struct SURFACEROW {
  const char* pszFile;
  int bColorKey;
  int nDDMemory;
  int nDTMemory = 0;
  int bVariant = 0;
  int bOptional = 0;
  int nMirrorWidth = 0;
  int nWorkWidth = 0, nWorkHeight = 0;
  int nParent = -1;
};

// The character sheets 4..19 (plain and mirrored, first copy set) and 22..37
// (the second copy set, variants of the first), and the background slots.
constexpr const char* kCharacter[8] = {
    "bmp\\Character1.bmp", "bmp\\Character2.bmp", "bmp\\Character3.bmp", "bmp\\Character4.bmp",
    "bmp\\Character5.bmp", "bmp\\Character6.bmp", "bmp\\Character7.bmp", "bmp\\Character8.bmp"};
constexpr const char* kBackground[8] = {"背景その1.bmp", "背景その2.bmp", "背景その3.bmp",
                                        "背景その4.bmp", "背景その5.bmp", "背景その6.bmp",
                                        "背景その7.bmp", "背景その8.bmp"};

// Maps a surface number to its row: the character and background ranges are computed, the rest are
// listed. In the first set even numbers are plain sheets and odd ones mirrored, each mirror a
// variant of the number before it. For example, 7 is sheet (7 - 4) / 2 = 1, mirrored with width
// 32, parent 6, and optional because only sheet 0 is required.
constexpr SURFACEROW Row(int n) {
  if (n >= 4 && n <= 19) {
    const bool bMirror = (n % 2) == 1;
    const int nSheet = (n - 4) / 2;
    return SURFACEROW{.pszFile = kCharacter[nSheet],
                      .bColorKey = 1,
                      .nDDMemory = 0,
                      .bVariant = bMirror,
                      .bOptional = nSheet != 0,
                      .nMirrorWidth = bMirror ? 32 : 0,
                      .nParent = bMirror ? n - 1 : -1};
  }
  // Every second-set entry, plain or mirrored, is a variant in memory type 1 whose parent is the
  // first set's plain sheet of its character: 22 gives 22 - 18 = 4 and 23 gives 23 - 19 = 4.
  if (n >= 22 && n <= 37) {
    const bool bMirror = (n % 2) == 1;
    const int nSheet = (n - 22) / 2;
    return SURFACEROW{.pszFile = kCharacter[nSheet],
                      .bColorKey = 1,
                      .nDDMemory = 1,
                      .bVariant = 1,
                      .bOptional = nSheet != 0,
                      .nMirrorWidth = bMirror ? 32 : 0,
                      .nParent = bMirror ? n - 19 : n - 18};
  }
  // Slots 55..62 take the eight background files in order, each optional, with no parent.
  if (n >= 55 && n <= 62)
    return SURFACEROW{
        .pszFile = kBackground[n - 55], .bColorKey = 1, .nDDMemory = 0, .bOptional = 1};
  // Entries 63 to 70 give a work width and height with the file name "E" instead of a picture
  // path.
  switch (n) {
    case 0:
      return {"bmp\\plt\\Palette.bmp", 0, 1};
    case 1:
      return {"bmp\\Debug.bmp", 1, 0};
    case 2:
      return {"bmp\\Block.bmp", 1, 0};
    case 3:
      return {
          .pszFile = "bmp\\Block.bmp", .bColorKey = 1, .nDDMemory = 1, .bVariant = 1, .nParent = 2};
    case 20:
      return {"bmp\\Shot.bmp", 1, 0};
    case 21:
      return {.pszFile = "bmp\\Shot.bmp",
              .bColorKey = 1,
              .nDDMemory = 0,
              .bVariant = 1,
              .nMirrorWidth = 16,
              .nParent = 20};
    case 38:
      return {
          .pszFile = "bmp\\Shot.bmp", .bColorKey = 1, .nDDMemory = 1, .bVariant = 1, .nParent = 20};
    case 39:
      return {.pszFile = "bmp\\Shot.bmp",
              .bColorKey = 1,
              .nDDMemory = 1,
              .bVariant = 1,
              .nMirrorWidth = 16,
              .nParent = 20};
    case 40:
      return {"bmp\\Item.bmp", 1, 0};
    case 41:
      return {
          .pszFile = "bmp\\Item.bmp", .bColorKey = 1, .nDDMemory = 1, .bVariant = 1, .nParent = 40};
    case 42:
      return {"bmp\\Item_Mini.bmp", 1, 0};
    case 43:
      return {"bmp\\Mark.bmp", 1, 0};
    case 44:
      return {
          .pszFile = "bmp\\Mark.bmp", .bColorKey = 1, .nDDMemory = 1, .bVariant = 1, .nParent = 43};
    case 45:
      return {"bmp\\Window.bmp", 0, 0};
    case 46:
      return {"bmp\\StatusWindow.bmp", 1, 0};
    case 47:
      return {"bmp\\Title.bmp", 0, 0};
    case 48:
      return {.pszFile = "bmp\\GameMode.bmp", .bColorKey = 1, .nDDMemory = 0, .bOptional = 1};
    case 49:
      return {"bmp\\Accessory.bmp", 1, 0};
    case 50:
      return {"bmp\\Symbol.bmp", 1, 0};
    case 51:
      return {"bmp\\Word.bmp", 1, 0};
    case 52:
      return {"bmp\\WorldMapChip.bmp", 1, 0};
    case 53:
      return {"bmp\\WorldEvent.bmp", 1, 1};
    case 54:
      return {.pszFile = "bmp\\WorldBack.bmp", .bColorKey = 0, .nDDMemory = 1, .bOptional = 1};
    case 63:
    case 64:
      return {
          .pszFile = "E", .bColorKey = 1, .nDDMemory = 1, .nWorkWidth = 256, .nWorkHeight = 960};
    case 65:
      return {
          .pszFile = "E", .bColorKey = 1, .nDDMemory = 1, .nWorkWidth = 640, .nWorkHeight = 480};
    case 66:
      return {
          .pszFile = "E", .bColorKey = 0, .nDDMemory = 1, .nWorkWidth = 640, .nWorkHeight = 480};
    case 67:
      return {
          .pszFile = "E", .bColorKey = 1, .nDDMemory = 0, .nWorkWidth = 640, .nWorkHeight = 480};
    case 68:
      return {.pszFile = "E",
              .bColorKey = 1,
              .nDDMemory = 1,
              .bVariant = 1,
              .nWorkWidth = 640,
              .nWorkHeight = 480,
              .nParent = 67};
    case 69:
      return {.pszFile = "E",
              .bColorKey = 1,
              .nDDMemory = 0,
              .nDTMemory = 2,
              .nWorkWidth = 1024,
              .nWorkHeight = 1024};
    case 70:
      return {.pszFile = "E",
              .bColorKey = 1,
              .nDDMemory = 1,
              .nDTMemory = 1,
              .nWorkWidth = 1024,
              .nWorkHeight = 1024};
  }
  // Any number not matched above gets an empty file name, no colour key and memory type 0.
  return {"", 0, 0};
}

// Takes each entry's parent from Row, so the parent table and the info table come from the same
// rows.
constexpr std::array<int, kSurfaceCount> MakeParents() {
  std::array<int, kSurfaceCount> a{};
  for (int n = 0; n < kSurfaceCount; ++n) a[n] = Row(n).nParent;
  return a;
}

}  // namespace

const std::array<int, kSurfaceCount> g_anSurfaceParent = MakeParents();

// Fills every info entry from its row, passing 0 for the two arguments the rows have no field for.
void InitSurfaceInfoTable() {
  for (int n = 0; n < kSurfaceCount; ++n) {
    const SURFACEROW r = Row(n);
    SetSurfaceInfo(g_SurfaceInfoTable[n], r.pszFile, r.bColorKey, r.nDDMemory, r.nDTMemory,
                   r.bVariant, 0, r.bOptional, r.nMirrorWidth, 0, r.nWorkWidth, r.nWorkHeight);
  }
}

void InitFontTable() {
  struct FONTSIZE {
    int nHeight, nCell, nCache;
  };
  constexpr FONTSIZE kSizes[kFontCount] = {{9, 10, 2}, {16, 16, 2}, {30, 32, 0}};
  for (int i = 0; i < kFontCount; ++i) {
    FONTINFO& f = g_FontTable[i];
    f = FONTINFO{};
    f.strFace = "ＭＳ ゴシック";
    f.nCharWidth = 0;
    f.nCharHeight = kSizes[i].nHeight;
    f.nCellWidth = kSizes[i].nCell;
    f.nLineHeight = kSizes[i].nCell;
    f.nColorIndex = 241;
    f.nWindowSurface = 45;
    f.nWindowBorder = 1;
    f.nWindowBorderColor = 240;
    f.nGlyphSurface = 50;
    f.nCache = kSizes[i].nCache;
  }
}

// Every font work entry gets an empty file name and the colour key, with all else 0.
void InitFontWorkInfo() {
  for (DDSURFACEINFO& info : g_FontWorkInfo) SetSurfaceInfo(info, "", 1, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

namespace {
// Runs the three fills during this file's static initialization, left to right as the comma
// operator orders them.
const bool g_bTablesFilled = (InitSurfaceInfoTable(), InitFontTable(), InitFontWorkInfo(), true);
}  // namespace

// RestoreLostSurface reloads only entries whose lpParentSD is null, so these links decide which
// entries reload their picture after a loss. An entry with parent -1 gets null; entry 21, for
// example, points at entry 20.
void LinkSurfaceVariants() {
  for (int n = 0; n < kSurfaceCount; ++n)
    g_SurfaceTable[n].lpParentSD =
        g_anSurfaceParent[n] >= 0 ? &g_SurfaceTable[g_anSurfaceParent[n]] : nullptr;
}

void ReleaseFonts() {
  for (Font& font : g_Fonts) font.Release();
  for (DDSURFACEDATA& sd : g_FontWorkSD) DDReleaseSurface(&sd);
}

// ---- The groups of the surface table ----

namespace {

// Two entries of the table that make the same pixels of the same file.
bool SameForm(const DDSURFACEINFO& a, const DDSURFACEINFO& b) {
  return std::strcmp(a.szFileName, b.szFileName) == 0 && a.bColorKey == b.bColorKey &&
         a.bPalMap == b.bPalMap && a.nMirrorWidth == b.nMirrorWidth &&
         a.nMirrorHeight == b.nMirrorHeight;
}

// What a group of the table will make of files. The surface back end makes
// one surface of each form (a file with its transparent colour and mirror
// cells) and the entries that want it again share it, whatever memory they
// ask for: nothing draws into a picture made from a file, and the software
// device blits alike from either memory. The textured back end makes a
// texture of each entry but the variants, which draw their parent's.
struct TABLEGROUP {
  std::vector<int> anSource;  // per entry: the group's entry whose surface it shares, or -1
  int64_t nBytes = 0;         // what the group's own surfaces take
  int64_t nGivenBack = 0;     // what its entries hold now (released before they are made)
  int nPictures = 0;
  const char* pszLargest = "";
  // Starts at -1 so the first positive size becomes the largest.
  int64_t nLargest = -1;
  const char* pszTooLarge = nullptr;  // the first file larger than a surface may hold
};

// False, with a report-log line, for an index outside the table.
bool PlanTableGroup(const DDSURFACEDATA* lpSDTable, const int* lpIndices, int nCount,
                    TABLEGROUP& group) {
  // Every entry starts out owning its picture (-1). On the surface back end a later entry of the
  // same form as an earlier owner takes that owner's position instead. For three indices whose
  // first and third share a form, anSource becomes {-1, -1, 0} and only the first two pictures add
  // bytes.
  group.anSource.assign(static_cast<size_t>(nCount), -1);
  for (int k = 0; k < nCount; ++k) {
    const int i = lpIndices[k];
    // Checked against g_DDState's surface count rather than this file's table size.
    if (i < 0 || i >= g_DDState.nSurfaceCount) {
      ReportLog("DDLoadSurfaceTable index %d out of range ( %d )", i, g_DDState.nSurfaceCount);
      return false;
    }
    // Added before the work and variant skips, so what every entry holds now counts as given back,
    // whatever it will make.
    group.nGivenBack += lpSDTable[i].nHeldBytes;
    const DDSURFACEINFO& info = g_DDState.lpSurfaceInfo[i];
    if (DDIsWorkEntry(info)) continue;
    if (g_DDState.lpDTCon) {
      // On the textured back end (lpDTCon set) a variant makes nothing of its own and adds no
      // bytes.
      if (info.bVariant) continue;
    } else {
      // Only earlier owners are candidates, and the loop stops at the first match, so a source is
      // always an owner and sharing never chains.
      for (int j = 0; j < k && group.anSource[k] < 0; ++j) {
        const DDSURFACEINFO& other = g_DDState.lpSurfaceInfo[lpIndices[j]];
        if (group.anSource[j] < 0 && !DDIsWorkEntry(other) && SameForm(info, other))
          group.anSource[k] = j;
      }
      if (group.anSource[k] >= 0) continue;
    }
    bool bTooLarge = false;
    const int64_t nBytes = DDPictureFileBytes(info.szFileName, &bTooLarge);
    // Only the first too-large file is kept for the box; its bytes still count when positive.
    if (bTooLarge && !group.pszTooLarge) group.pszTooLarge = info.szFileName;
    // A size of 0 or less adds nothing to the totals and cannot become the largest.
    if (nBytes <= 0) continue;
    group.nBytes += nBytes;
    ++group.nPictures;
    if (nBytes > group.nLargest) {
      group.nLargest = nBytes;
      group.pszLargest = info.szFileName;
    }
  }
  return true;
}

// The box and the report-log line of a group too large for the room left.
void RefuseTableGroup(const TABLEGROUP& group, int64_t nRoom) {
  const long long nMegabytes = HoldMegabytes(group.nBytes);
  // The room in bytes shifted right by 20 gives whole megabytes rounded down; 100 MB plus one byte
  // shows as 100.
  const long long nLimit = nRoom >> 20;
  ReportLog(
      "%s : the %d pictures loaded with it take %lld MB, more than pictures can hold (%lld MB)",
      group.pszLargest, group.nPictures, nMegabytes, nLimit);
  // One picture gets the text naming it alone; more get the text that also gives the picture
  // count.
  if (group.nPictures == 1)
    ErrorBoxf("画像 %s が大きすぎて、プレイできません！\n約 %lld MB（上限 %lld MB）",
              group.pszLargest, nMegabytes, nLimit);
  else
    ErrorBoxf(
        "画像 %s などが大きすぎて、プレイできません！\n画像 %d 枚：約 %lld MB（上限 %lld MB）",
        group.pszLargest, group.nPictures, nMegabytes, nLimit);
}

}  // namespace

// Loads the listed entries of lpSDTable as one group. The steps are: plan, refuse a too-large
// bitmap, weigh the group's bytes against the room (counting what its entries give back), then
// make the surfaces with the sharing plan. False on a null table or info table, a bad index, a
// refused bitmap or too little room; otherwise DDMakeSurfaceGroup's result.
bool DDLoadSurfaceTable(DDSURFACEDATA* lpSDTable, const int* lpIndices, int nCount) {
  if (!lpSDTable || !g_DDState.lpSurfaceInfo) return false;
  TABLEGROUP group;
  if (!PlanTableGroup(lpSDTable, lpIndices, nCount, group)) return false;
  // A bitmap no surface can hold is refused with the group, optional or not.
  if (group.pszTooLarge && DDTooLargeBitmapBox(group.pszTooLarge)) return false;
  // Built from the group's bytes and what its entries give back; when Taken is false the group is
  // refused with Room's figure.
  const cPictureRoom room(group.nBytes, group.nGivenBack);
  if (!room.Taken()) {
    RefuseTableGroup(group, room.Room());
    return false;
  }
  // Hands over the sharing plan, one source per listed index.
  return DDMakeSurfaceGroup(lpSDTable, lpIndices, nCount, group.anSource.data());
}

// ---- The sheets of the database tables ----

namespace {

// The sheets of the rows, in their places, each with the sheet it is a
// variant of.
void ListSheets(eSheetTable table, std::vector<SHEETPLAN>& sheets) {
  switch (table) {
    case eSheetTable::kCharaExc:
      // Row 0 is skipped. Each row gives four sheets: an owner in memory type 0, then its mirror
      // and the two second-set copies as variants of it. The mirror width is 32 per size unit when
      // the row has its own positive size, so m_nSize 3 gives 96; otherwise it is 32.
      for (int b = 1; b < static_cast<int>(g_Database.m_BmpCharaExc.size()); ++b) {
        const cBmpCharaExcDef& row = g_Database.m_BmpCharaExc.At(b);
        const int nMirror = row.m_bOwnSize && row.m_nSize > 0 ? row.m_nSize * 32 : 32;
        // Plain and mirrored copies of the first set, then of the second.
        const int nFirst = static_cast<int>(sheets.size());
        const int aDDMemory[4] = {0, 0, 1, 1};
        const int aVariant[4] = {0, 1, 1, 1};
        const int aMirror[4] = {0, nMirror, 0, nMirror};
        for (int k = 0; k < 4; ++k)
          sheets.push_back({.pszFile = row.m_strBitmap.c_str(),
                            .nDDMemory = aDDMemory[k],
                            .bVariant = aVariant[k],
                            .nMirror = aMirror[k],
                            .nParent = k > 0 ? nFirst : -1});
      }
      break;
    case eSheetTable::kSword:
      // Every sword row, row 0 included, gives four sheets. The two bitmaps come first as owners,
      // second bitmap first, then one memory-type-1 variant of each. Sheet k = 2 takes parent
      // nFirst and k = 3 takes nFirst + 1.
      for (const cSwordTypeDef& row : g_Database.m_SwordType) {
        const char* apszFile[2] = {row.m_strBitmap2.c_str(), row.m_strBitmap1.c_str()};
        const int nFirst = static_cast<int>(sheets.size());
        for (int k = 0; k < 4; ++k)
          sheets.push_back({.pszFile = apszFile[k % 2],
                            .nDDMemory = k < 2 ? 0 : 1,
                            .bVariant = k < 2 ? 0 : 1,
                            .nParent = k < 2 ? -1 : nFirst + k - 2});
      }
      break;
    case eSheetTable::kEffect:
      // Row 0 is skipped; each later row gives an optional owner and an optional memory-type-1
      // variant of it.
      for (int r = 1; r < static_cast<int>(g_Database.m_Effect.size()); ++r) {
        const char* pszFile = g_Database.m_Effect.At(r).m_strBitmap.c_str();
        const int nFirst = static_cast<int>(sheets.size());
        sheets.push_back({.pszFile = pszFile, .bOptional = 1});
        sheets.push_back(
            {.pszFile = pszFile, .nDDMemory = 1, .bVariant = 1, .bOptional = 1, .nParent = nFirst});
      }
      break;
  }
}

}  // namespace

// Lists the table's sheets and picks each one's source. On the textured back end a variant draws
// its parent. Otherwise the first sheet of each file and mirror width owns the picture, and later
// ones point to it. A CharaExc row gives sheets 0..3, and sheet 2 shares (file, 0) with sheet 0
// and sheet 3 shares (file, 32) with sheet 1. So only sheets 0 and 1 add bytes, the file's size
// twice, read once.
SHEETTABLEPLAN PlanSheets(eSheetTable table) {
  SHEETTABLEPLAN plan;
  plan.table = table;
  ListSheets(table, plan.sheets);
  const bool bGpu = DDIsD3D();
  // The first sheet of each file and mirror cells, and what each file's
  // picture takes (its headers read once).
  std::map<std::pair<std::string_view, int>, int> firsts;
  std::map<std::string_view, int64_t> bytes;
  for (int i = 0; i < static_cast<int>(plan.sheets.size()); ++i) {
    SHEETPLAN& sheet = plan.sheets[static_cast<size_t>(i)];
    if (bGpu && sheet.bVariant) {
      sheet.nSource = sheet.nParent;
      continue;
    }
    const auto [it, bFirst] = firsts.try_emplace({sheet.pszFile, sheet.nMirror}, i);
    if (!bFirst) {
      sheet.nSource = it->second;
      continue;
    }
    auto [itBytes, bRead] = bytes.try_emplace(sheet.pszFile, 0);
    if (bRead) {
      bool bTooLarge = false;
      itBytes->second = DDPictureFileBytes(sheet.pszFile, &bTooLarge);
      if (bTooLarge && !plan.pszTooLarge) plan.pszTooLarge = sheet.pszFile;
    }
    plan.nBytes += itBytes->second;
  }
  return plan;
}

// The order sets which table SheetsFit names when the running total passes the room.
std::array<SHEETTABLEPLAN, kSheetTables> PlanSheetTables() {
  return {PlanSheets(eSheetTable::kCharaExc), PlanSheets(eSheetTable::kSword),
          PlanSheets(eSheetTable::kEffect)};
}

// Every second path from DATAPATH_DATABASE_FIRST: table value 0 gives FIRST + 4, value 2 gives
// FIRST + 8.
const char* SheetTablePath(eSheetTable table) {
  // Bmp_CharaExc, SwordType and Effect are the third to fifth tables.
  return g_DataPath[DATAPATH_DATABASE_FIRST + 2 * (2 + static_cast<int>(table))].c_str();
}

// A too-large bitmap in any plan fails the check first, when its box returns true, before any size
// is added. Then the plans' bytes add up in order, and the first table at which the running total
// passes nRoom is named. With room 100 MB and tables of 40, 50 and 20 MB, the third fails at 110
// MB.
bool SheetsFit(std::span<const SHEETTABLEPLAN> plans, int64_t nRoom) {
  for (const SHEETTABLEPLAN& plan : plans)
    if (plan.pszTooLarge && DDTooLargeBitmapBox(plan.pszTooLarge)) return false;
  int64_t nBytes = 0;
  for (const SHEETTABLEPLAN& plan : plans) {
    nBytes += plan.nBytes;
    if (nBytes <= nRoom) continue;
    const char* pszTable = SheetTablePath(plan.table);
    const long long nMegabytes = HoldMegabytes(nBytes);
    const long long nLimit = nRoom >> 20;
    ReportLog(
        "%s : the sheets of its rows take %lld MB with those of the tables before it, more than "
        "pictures can hold (%lld MB)",
        pszTable, nMegabytes, nLimit);
    ErrorBoxf(
        "データベース %s の画像が大きすぎて、プレイできません！\n画像：約 %lld MB（上限 %lld MB）",
        pszTable, nMegabytes, nLimit);
    return false;
  }
  return true;
}

// Sums the bytes the three sheet vectors hold now and passes them to DDPictureRoom, whose result
// is the room the plans must fit.
bool CheckSheetTables() {
  const std::array<SHEETTABLEPLAN, kSheetTables> plans = PlanSheetTables();
  int64_t nHeld = 0;
  for (cSurfaceVector* lpSheets : {&g_CharaExcSD, &g_SwordSD, &g_EffectSD})
    for (const DDSURFACEDATA& sd : *lpSheets) nHeld += sd.nHeldBytes;
  return SheetsFit(plans, DDPictureRoom(nHeld));
}
