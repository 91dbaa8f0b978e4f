// The sheets the rows of Bmp_CharaExc, SwordType and Effect make when play
// starts: rows that name one file make its pictures once and draw as before,
// a game whose sheets pictures have no room for is refused with its box
// before any is made (at start-up, and again in play against the room left
// then), hundreds of rows naming sheets of their own still play, the
// sheets come back after the surfaces were lost, and a close asked for
// meanwhile stops the making.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "app/base/close_request.h"
#include "app/base/hold_account.h"
#include "app/core/main_thread.h"
#include "app/core/scene.h"
#include "app/core/surface_tables.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/tests/bmp_builder.h"
#include "records/database.h"
#include "testing/heap_peak.h"
#include "testing/hold_guard.h"
#include "testing/message_box_log.h"
#include "testing/play_world.h"

namespace {

// A sheet in the world's palette whose cells of 32 pixels differ from row
// to row and whose cells' left edges differ from their right ones, so that
// a mirrored copy, or a cell taken from another row, shows.
std::string Sheet(int nWidth, int nHeight, int nSeed = 0) {
  return WorldBitmap(nWidth, nHeight, [nSeed](int x, int y) {
    if (x % 32 < 3) return 0u;  // transparent
    return static_cast<uint32_t>(1 + (x / 32 * 7 + y / 32 * 3 + x % 32 / 8 + nSeed) % 250);
  });
}

// A picture of one bit a pixel, large in pixels and small on disk.
std::string LargeSheet(int nWidth, int nHeight) {
  BmpDesc desc;
  desc.nWidth = nWidth;
  desc.nHeight = nHeight;
  desc.nBitCount = 1;
  desc.colours = {WorldRgb(0), WorldRgb(5)};
  desc.pixel = [](int x, int y) { return static_cast<uint32_t>((x / 32 + y / 32) % 2); };
  return MakeBmp(desc);
}

cSurfaceVector* const kSheetLists[kSheetTables] = {&g_CharaExcSD, &g_SwordSD, &g_EffectSD};
cCheckedVector<DDSURFACEINFO>* const kSheetInfos[kSheetTables] = {&g_CharaExcSDInfo, &g_SwordSDInfo,
                                                                  &g_EffectSDInfo};

// The distinct pictures (surfaces, or textures) the sheets of a table draw.
size_t DistinctPictures(cSurfaceVector& sheets) {
  std::set<const void*> pictures;
  for (DDSURFACEDATA& sd : sheets) {
    DDSURFACEDATA* lpSD = &sd;
    DDResolveParentSD(&lpSD);
    if (lpSD->lpDT != nullptr && lpSD->lpDT->lpTexture != nullptr)
      pictures.insert(lpSD->lpDT->lpTexture);
    if (lpSD->DDSurface() != nullptr) pictures.insert(lpSD->DDSurface());
  }
  return pictures.size();
}

// What the sheets hold in the hold account.
int64_t SheetBytes() {
  int64_t nBytes = 0;
  for (cSurfaceVector* lpSheets : kSheetLists)
    for (DDSURFACEDATA& sd : *lpSheets) nBytes += sd.nHeldBytes;
  return nBytes;
}

// Each sheet of the three tables drawn alone on the back buffer, cell by
// cell (the textured back end mirrors a variant as it draws a cell), with
// the transparent colour: a checksum of the screen per sheet.
std::vector<uint64_t> DrawnSheets() {
  std::vector<uint64_t> sums;
  for (int t = 0; t < kSheetTables; ++t) {
    cSurfaceVector& sheets = *kSheetLists[t];
    for (int i = 0; i < static_cast<int>(sheets.size()); ++i) {
      DDSURFACEDATA& sd = sheets.At(i);
      const int nCell =
          kSheetInfos[t]->At(i).nMirrorWidth > 0 ? kSheetInfos[t]->At(i).nMirrorWidth : 32;
      DDPalFillRect(DDBackBufferSD(), 0, 0, 640, 480, 9);
      for (int x = 0; x < sd.nWidth; x += nCell)
        DDBlt(DDBackBufferSD(), x, 0, nCell, sd.nHeight, &sd, x, 0, 1);
      cSurfaceLock lock(DDBackBufferSD());
      EXPECT_TRUE(lock.IsLocked() && lock.m_nBytesPerPixel == 4);
      if (!lock.IsLocked() || lock.m_nBytesPerPixel != 4) return sums;
      uint64_t nSum = 14695981039346656037u;
      for (int y = 0; y < sd.nHeight; ++y)
        for (int x = 0; x < sd.nWidth; ++x)
          nSum = (nSum ^ (lock.Row<uint32_t>(y)[x] & 0xFFFFFF)) * 1099511628211u;
      sums.push_back(nSum);
    }
  }
  return sums;
}

// Rows naming one file: 12 Bmp_CharaExc rows (four with cells of 64
// pixels), three SwordType rows with it for both facings and three Effect
// rows. With bOwnNames each row names a copy of its own instead.
void WriteOneFileRows(cPlayWorld& world, bool bOwnNames) {
  int nCopy = 0;
  auto name = [&] {
    std::string strName = "bmp\\ex\\one" + (bOwnNames ? std::to_string(nCopy++) : "") + ".bmp";
    world.Folder().WriteFile(strName, Sheet(256, 128));
    return strName;
  };
  g_Database.m_BmpCharaExc.resize(13);
  for (int r = 1; r <= 12; ++r) {
    cBmpCharaExcDef& row = g_Database.m_BmpCharaExc[r];
    row.m_strBitmap = name();
    row.m_bOwnSize = r > 8 ? 1 : 0;
  }
  g_Database.m_SwordType.resize(3);
  for (cSwordTypeDef& row : g_Database.m_SwordType) {
    row.m_strBitmap1 = name();
    row.m_strBitmap2 = name();
  }
  g_Database.m_Effect.resize(4);
  for (int r = 1; r <= 3; ++r) g_Database.m_Effect[r].m_strBitmap = name();
}

// The surface back end makes a file's plain and mirrored pictures once a
// table (cells of 32 and of 64 pixels: two mirrored ones), whatever memory
// its rows ask for; the textured back end makes one texture a table. Every
// row keeps its places in the lists.
TEST(Sheets, RowsNamingOneFileMakeItsPicturesOnce) {
  for (const bool bGpu : {false, true}) {
    SCOPED_TRACE(bGpu ? "textured" : "surface");
    cPlayWorld world({.rows = {"H."}, .bGpu = bGpu});
    ASSERT_TRUE(world.m_bStarted);
    WriteOneFileRows(world, false);
    world.Start();
    ASSERT_TRUE(world.RunUntilPlay());
    EXPECT_EQ(g_CharaExcSD.size(), 48u);
    EXPECT_EQ(g_SwordSD.size(), 12u);
    EXPECT_EQ(g_EffectSD.size(), 6u);
    EXPECT_EQ(DistinctPictures(g_CharaExcSD), bGpu ? 1u : 3u);
    EXPECT_EQ(DistinctPictures(g_SwordSD), 1u);
    EXPECT_EQ(DistinctPictures(g_EffectSD), 1u);
    EXPECT_EQ(SheetBytes(), (bGpu ? 3 : 5) * int64_t{256 * 4} * 128);
    EXPECT_GE(Held(eHold::kPictures), SheetBytes());
  }
}

// What the rows draw from a file they share is what rows naming copies of
// their own drew: sheet by sheet, on both back ends.
TEST(Sheets, SharedPicturesDrawAsCopiesOfTheirOwn) {
  for (const bool bGpu : {false, true}) {
    SCOPED_TRACE(bGpu ? "textured" : "surface");
    std::vector<uint64_t> drawn[2];
    for (const bool bOwnNames : {false, true}) {
      cPlayWorld world({.rows = {"H."}, .bGpu = bGpu});
      ASSERT_TRUE(world.m_bStarted);
      WriteOneFileRows(world, bOwnNames);
      world.Start();
      ASSERT_TRUE(world.RunUntilPlay());
      drawn[bOwnNames] = DrawnSheets();
    }
    ASSERT_EQ(drawn[0].size(), 66u);
    EXPECT_NE(drawn[0][0], drawn[0][1]) << "a mirrored sheet draws otherwise";
    EXPECT_EQ(drawn[0], drawn[1]);
  }
}

// Ten rows naming sheets of their own of 1024 x 1024 pixels (a file of 128
// KB each, 8 MB in a surface): the sheets take 80 MB. Within a picture
// budget of 85 MB they fit at start-up, but not in play, once the play
// scene's own pictures are made: the stage is refused there. Within 70 MB
// start-up refuses the game. Either way one box and one report-log line name
// the table and the size, and nothing of the sheets is made or decoded.
TEST(Sheets, SheetsBeyondThePicturesRoomAreRefusedBeforeAnyIsMade) {
  const cHoldBudgetGuard budgets;
  cPlayWorld world({.rows = {"H."}});
  ASSERT_TRUE(world.m_bStarted);
  g_Database.m_BmpCharaExc.resize(11);
  for (int r = 1; r <= 10; ++r) {
    const std::string strName = "bmp\\ex\\large" + std::to_string(r) + ".bmp";
    world.Folder().WriteFile(strName, LargeSheet(1024, 1024));
    g_Database.m_BmpCharaExc[r].m_strBitmap = strName;
  }
  const char* const pszLine =
      "data\\database\\Bmp_CharaExc.dat : the sheets of its rows take 80 MB with those of the "
      "tables before it, more than pictures can hold";
  {
    SetHoldBudget(eHold::kPictures, int64_t{70} << 20);
    const cMessageBoxLog boxes;
    EXPECT_FALSE(CheckSheetTables());
    EXPECT_EQ(boxes.m_Texts,
              std::vector<std::string>{
                  "データベース data\\database\\Bmp_CharaExc.dat の画像が大きすぎて、"
                  "プレイできません！\n画像：約 80 MB（上限 70 MB）"});
    EXPECT_EQ(world.Folder().ReportLogText(), std::string(pszLine) + " (70 MB)\n");
  }
  SetHoldBudget(eHold::kPictures, int64_t{85} << 20);
  EXPECT_TRUE(CheckSheetTables());
  world.Folder().ClearReportLog();
  ResetCloseRequestCount();
  const cMessageBoxLog boxes;
  const cHeapPeak peak;
  world.Start();
  world.Frame(0, 0);
  const size_t nPeak = peak.Bytes();
  const long long nLimit = ((int64_t{85} << 20) - Held(eHold::kPictures)) >> 20;
  ASSERT_EQ(boxes.m_Texts.size(), 1u);
  EXPECT_EQ(boxes.m_Texts[0],
            "データベース data\\database\\Bmp_CharaExc.dat の画像が大きすぎて、"
            "プレイできません！\n画像：約 80 MB（上限 " +
                std::to_string(nLimit) + " MB）");
  EXPECT_EQ(world.Folder().ReportLogText(),
            std::string(pszLine) + " (" + std::to_string(nLimit) + " MB)\n");
  EXPECT_EQ(GetCloseRequestCount(), 1);
  EXPECT_TRUE(g_CharaExcSD.empty());
  EXPECT_EQ(SheetBytes(), 0);
  // The play scene's own pictures were decoded one at a time; no sheet was.
  EXPECT_LT(nPeak, size_t{1} << 20);
}

// Two hundred rows, each naming a sheet of its own (of 160 x 120 pixels, to
// be quick), all load: two pictures a row on the surface back end (the
// copies a row asks for in the other memory share them), one on the
// textured. Of sheets of 640 x 480 the surface back end's four surfaces a
// row took about a gigabyte, more than pictures have room for; two take
// 469 MB.
TEST(Sheets, TwoHundredRowsOfSheetsOfTheirOwnPlay) {
  for (const bool bGpu : {false, true}) {
    SCOPED_TRACE(bGpu ? "textured" : "surface");
    cPlayWorld world({.rows = {"H."}, .bGpu = bGpu});
    ASSERT_TRUE(world.m_bStarted);
    g_Database.m_BmpCharaExc.resize(201);
    for (int r = 1; r <= 200; ++r) {
      const std::string strName = "bmp\\ex\\sheet" + std::to_string(r) + ".bmp";
      world.Folder().WriteFile(strName, Sheet(160, 120, r));
      g_Database.m_BmpCharaExc[r].m_strBitmap = strName;
    }
    const cMessageBoxLog boxes;
    world.Start();
    ASSERT_TRUE(world.RunUntilPlay());
    EXPECT_TRUE(boxes.m_Texts.empty());
    EXPECT_EQ(g_CharaExcSD.size(), 800u);
    EXPECT_EQ(DistinctPictures(g_CharaExcSD), bGpu ? 200u : 400u);
    EXPECT_EQ(SheetBytes(), (bGpu ? 200 : 400) * int64_t{160 * 4} * 120);
    for (int r = 1; r <= 200; ++r) ASSERT_EQ(g_CharaExcSD.At(4 * (r - 1) + 3).nWidth, 160) << r;
  }
}

// The surface back end's video memory lost and restored as the frame driver
// restores it: every sheet draws as before, those made mirrored and those
// sharing another's surface among them.
TEST(Sheets, SheetsComeBackAfterTheSurfacesWereLost) {
  cPlayWorld world({.rows = {"H."}});
  ASSERT_TRUE(world.m_bStarted);
  WriteOneFileRows(world, true);
  world.Start();
  ASSERT_TRUE(world.RunUntilPlay());
  const std::vector<uint64_t> before = DrawnSheets();
  DDDirectDraw()->InjectSurfaceLoss();
  ASSERT_TRUE(g_SceneManager.RestoreLostSurfaces());
  EXPECT_EQ(DrawnSheets(), before);
}

// A close asked for while play starts stops the making of the sheets: the
// lists keep every row's places, with nothing made.
TEST(Sheets, ACloseAskedForStopsTheMaking) {
  cPlayWorld world({.rows = {"H."}});
  ASSERT_TRUE(world.m_bStarted);
  WriteOneFileRows(world, true);
  BeginShutdown();
  world.Start();
  world.Frame(0, 0);
  ResetRequestQueue();
  EXPECT_EQ(g_CharaExcSD.size(), 48u);
  EXPECT_EQ(DistinctPictures(g_CharaExcSD), 0u);
  EXPECT_EQ(DistinctPictures(g_SwordSD), 0u);
  EXPECT_EQ(DistinctPictures(g_EffectSD), 0u);
}

}  // namespace
