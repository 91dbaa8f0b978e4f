#pragma once
// The program's numbered surfaces, its three text fonts and the surface
// lists that scenes and the play scene fill while they run.
//
// The surface table holds 71 numbered surfaces described by
// g_SurfaceInfoTable; scenes name their pictures by these numbers and load
// them in groups (DDLoadSurfaceTable). A "variant" entry draws, under the
// textured back end, through the texture of its parent entry (mirrored when
// it has a mirror cell width); under the surface back end it is a surface of
// its own.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "app/base/checked_containers.h"
#include "platform/draw/font/font.h"
#include "platform/draw/surface/dd_surface.h"

inline constexpr int kSurfaceCount = 71;
inline constexpr int kFontCount = 3;

extern DDSURFACEDATA g_SurfaceTable[kSurfaceCount];
extern DDSURFACEINFO g_SurfaceInfoTable[kSurfaceCount];
// The parent entry of each variant, -1 for a surface of its own.
extern const std::array<int, kSurfaceCount> g_anSurfaceParent;

// Font 0 (10-pixel cells), 1 (16-pixel cells: menus, values, boxes) and 2
// (32-pixel cells: headings, stage-select rows), their table and their digit
// strips.
extern FONTINFO g_FontTable[kFontCount];
extern Font g_Fonts[kFontCount];
extern DDSURFACEDATA g_FontWorkSD[kFontCount];
extern DDSURFACEINFO g_FontWorkInfo[kFontCount];

// Surface groups loaded together (DDLoadSurfaceTable).
inline constexpr int kStartupSurfaces[] = {1};
inline constexpr int kTitleSurfaces[] = {47, 48, 49, 45};
inline constexpr int kWorldMapSurfaces[] = {54, 52, 53, 49, 45, 67};
inline constexpr int kGameMenuSurfaces[] = {45, 50, 49};
inline constexpr int kStageSelectSurfaces[] = {49, 45};
inline constexpr int kOptionSurfaces[] = {49, 45};

// The hero's limited sight (made by the play scene for its sight): the mask
// drawn over the view and the disc cut out of it.
inline constexpr int kSightMaskSurface = 65;
inline constexpr int kSightDiscSurface = 66;

// The work surfaces of the front-end scenes (menu windows).
extern cSurfaceVector g_SceneSD;
extern cCheckedVector<DDSURFACEINFO> g_SceneSDInfo;
// The play scene's sheets: dedicated character bitmaps, swords, effects
// (see the sheets' plan below).
extern cSurfaceVector g_CharaExcSD;
extern cCheckedVector<DDSURFACEINFO> g_CharaExcSDInfo;
extern cSurfaceVector g_SwordSD;
extern cCheckedVector<DDSURFACEINFO> g_SwordSDInfo;
extern cSurfaceVector g_EffectSD;
extern cCheckedVector<DDSURFACEINFO> g_EffectSDInfo;
// Surfaces of the message windows made while a stage plays, with their
// descriptions. (A picture shown by a flow holds its own surface.)
extern cCheckedList<DDSURFACEDATA> Off_Msg;
extern cCheckedList<DDSURFACEINFO> Off_MsgInfo;

// Fills the three tables above with their entries (they start filled; tests
// that change them put them back with this).
void InitSurfaceInfoTable();
void InitFontTable();
void InitFontWorkInfo();

// Textured back end: points every variant's record at its parent's record.
// Called once after DDInit started the textured back end, before any entry
// is loaded.
void LinkSurfaceVariants();

// Releases the fonts and their digit strips (before the display goes).
void ReleaseFonts();

// Makes the entries lpIndices names of the table DDInit was given (each
// released first): a work surface of its size, or a picture of its file
// (DDMakeSurfaceGroup). What the pictures take is worked out from the
// files' headers first: a group beyond the room pictures have left
// (surface/picture_hold.h) is refused with a box naming its largest
// picture, and nothing is made; so is one with a bitmap larger than a
// surface may hold, with that bitmap's box (DDTooLargeBitmapBox). Under the
// surface back end the entries that want the same pixels of a file share
// one surface (DDShareSurface). False, after its box, when a picture that
// is not optional cannot be made; with a report-log line for an index
// outside the table.
bool DDLoadSurfaceTable(DDSURFACEDATA* lpSDTable, const int* lpIndices, int nCount);

// ---- The sheets of the database tables ----
//
// The play scene makes sheets of the bitmaps that the rows of Bmp_CharaExc,
// SwordType and Effect name, at the places of their lists that the objects
// draw from: four a Bmp_CharaExc row from 4 x (row - 1) (plain and mirrored
// by its cells, then the two again as variants, objects/draw_source.h), four
// a SwordType row from 4 x row (its second and its first bitmap, then the
// two again as variants, objects/shot.cpp), two an Effect row from
// 2 x (row - 1) (its bitmap and a variant, objects/effect_object.cpp).
//
// Nothing draws into a sheet, so the sheets of a table that want the same
// pixels share one picture (DDShareSurface): under the surface back end every
// sheet of the same file and mirror cells, whatever memory it asks for (the
// software device blits alike from either); under the textured back end every
// variant, and every sheet of a file an earlier sheet was made of. A table of
// rows that name one file makes its pictures once.

enum class eSheetTable : int { kCharaExc, kSword, kEffect };
inline constexpr int kSheetTables = 3;

// One sheet of a table's list.
struct SHEETPLAN {
  const char* pszFile = "";  // the row's bitmap (the database's string)
  int nDDMemory = 0;         // surface back end: 0 video, 1 system memory
  int bVariant = 0;          // textured back end: drawn through its parent's texture
  int bOptional = 0;
  int nMirror = 0;   // mirrored by cells of this width
  int nParent = -1;  // the sheet of the list it is a variant of
  int nSource = -1;  // the sheet of the list whose picture it shows; -1: made of its file
};

struct SHEETTABLEPLAN {
  eSheetTable table = eSheetTable::kCharaExc;
  std::vector<SHEETPLAN> sheets;
  int64_t nBytes = 0;  // what its sheets made of files take (from the bitmaps' headers)
  const char* pszTooLarge = nullptr;  // its first file larger than a surface may hold
};

// The sheets of a table's rows (g_Database) as the running back end makes
// them; those of the three tables, in their order.
SHEETTABLEPLAN PlanSheets(eSheetTable table);
std::array<SHEETTABLEPLAN, kSheetTables> PlanSheetTables();
// The stored path of a table's file.
const char* SheetTablePath(eSheetTable table);
// True when the planned sheets of the tables, in their order, take no more
// than nRoom. Otherwise one report-log line and a box name the table whose
// sheets pass it, with what they take together with those before. A bitmap
// of the tables larger than a surface may hold is refused first, with its
// own box (DDTooLargeBitmapBox).
bool SheetsFit(std::span<const SHEETTABLEPLAN> plans, int64_t nRoom);
// Start-up (the display running, the database read): true when the sheets
// of the three tables fit in the room pictures have; else SheetsFit's box.
bool CheckSheetTables();
