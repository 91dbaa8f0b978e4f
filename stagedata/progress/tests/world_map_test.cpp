// The world map: defaults, grid resizing, validation, lookups and the file.

#include "stagedata/progress/world_map.h"

#include <gtest/gtest.h>

#include "app/base/close_request.h"
#include "app/base/file_system.h"
#include "records/record_file.h"
#include "testing/game_folder.h"
#include "testing/record_bytes.h"

namespace {

// The cell vector holds pitch times height cells, 32 × 15 = 480, not width times height, 300.
// Chips 0 to 4 are walls and 5 to 9 are passable, and each chip shows the picture of its own
// index.
TEST(WorldMap, NewMapHasItsDefaults) {
  cEdWorldMap map;
  EXPECT_EQ(map.m_nWidth, 20);
  EXPECT_EQ(map.m_nHeight, 15);
  EXPECT_EQ(map.m_nPitch, 32);
  EXPECT_EQ(map.m_nPitch_Shift, 5);
  EXPECT_EQ(map.m_Cells.size(), 480u);
  EXPECT_EQ(map.m_nStartX, 9);
  EXPECT_EQ(map.m_nStartY, 7);
  ASSERT_EQ(map.m_Chips.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(map.m_Chips[i].m_nPicture, i);
    EXPECT_EQ(map.m_Chips[i].m_bWall, i < 5 ? 1 : 0);
    EXPECT_EQ(map.m_Chips[i].m_strName, i < 5 ? "通行不可" : "通行可");
  }
  EXPECT_TRUE(map.m_Events.empty());
  ASSERT_EQ(map.m_Templates.size(), 1u);
  EXPECT_EQ(map.m_Templates[0].m_strName, "デフォルト");
  EXPECT_EQ(map.m_Templates[0].m_Entries.size(), 1u);
}

// GetPitch rounds the width up to a power of two and gives its exponent as the shift. For example,
// 3 gives 4 and shift 2, 32 stays 32 with shift 5, 33 gives 64 and shift 6, and 1 gives 1 and
// shift 0.
TEST(WorldMap, PitchIsThePowerOfTwoAtOrAboveTheWidth) {
  const struct {
    int width, pitch, shift;
  } cases[] = {{1, 1, 0}, {2, 2, 1}, {3, 4, 2}, {20, 32, 5}, {32, 32, 5}, {33, 64, 6}};
  for (const auto& c : cases) {
    int nPitch = -1, nShift = -1;
    cEdWorldMap::GetPitch(c.width, &nPitch, &nShift);
    EXPECT_EQ(nPitch, c.pitch) << c.width;
    EXPECT_EQ(nShift, c.shift) << c.width;
  }
}

// The default 20 × 15 cells are filled with (x + y) % 10. SetSize(33, 2) gives pitch 64 and 64 × 2
// = 128 cells. Columns 0 to 19 of rows 0 and 1 keep their values, and the new columns 20 to 32 are
// 0.
TEST(WorldMap, SetSizeKeepsCellsAtTheirPositions) {
  cTestGameFolder folder;
  cEdWorldMap map;
  for (int y = 0; y < 15; ++y)
    for (int x = 0; x < 20; ++x) map.CellAt(x, y) = (x + y) % 10;
  ASSERT_TRUE(map.SetSize(33, 2));
  EXPECT_EQ(map.m_nPitch, 64);
  EXPECT_EQ(map.m_nPitch_Shift, 6);
  ASSERT_EQ(map.m_Cells.size(), 128u);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 33; ++x)
      EXPECT_EQ(map.CellAt(x, y), x < 20 ? (x + y) % 10 : 0) << x << "," << y;

  // A width of 0 is refused: the map keeps width 33 and its 128 cells, and no close is requested.
  EXPECT_FALSE(map.SetSize(0, 5));
  EXPECT_EQ(map.m_nWidth, 33);
  EXPECT_EQ(map.m_Cells.size(), 128u);
  EXPECT_EQ(GetCloseRequestCount(), 0);
}

// A start x of 25 lies past width 20 and is clamped to 19, while y 3 is inside and stays. Events
// at x 20 or 21, or at y 15, are dropped. The event at x -1 and the one at the last cell (19, 14)
// stay, in their old order.
TEST(WorldMap, ValidateClampsTheStartAndDropsEventsOutside) {
  cEdWorldMap map;
  map.m_nStartX = 25;
  map.m_nStartY = 3;
  for (auto [x, y] : {std::pair{20, 0}, {21, 0}, {-1, 0}, {5, 15}, {19, 14}}) {
    cEdWorldEvent e;
    e.m_nX = x;
    e.m_nY = y;
    map.m_Events.push_back(e);
  }
  map.Validate();
  EXPECT_EQ(map.m_nStartX, 19);
  EXPECT_EQ(map.m_nStartY, 3);
  ASSERT_EQ(map.m_Events.size(), 2u);
  EXPECT_EQ(map.m_Events[0].m_nX, -1);  // no lower bound
  EXPECT_EQ(map.m_Events[1].m_nX, 19);

  // Sizes below 1, as a damaged file may hold them, put the start at 0.
  map.m_nWidth = INT32_MIN;
  map.m_nHeight = 0;
  map.Validate();
  EXPECT_EQ(map.m_nStartX, 0);
  EXPECT_EQ(map.m_nStartY, 0);
}

// A file whose map has no cells in a direction (a damaged one: the editor
// makes none) loads as a map one cell wide or high there, with one log line,
// so that every cell look-up of the world map scene has a cell to find.
TEST(WorldMap, SizesBelowOneLoadAsOneCellWithOneLogLine) {
  cTestGameFolder folder;
  MakeDirectory("data");
  // Each case saves a map of the given size, clears the log and loads it back. The 20 × 15 case is
  // the control: nothing is repaired and no line is logged. bRepaired is true when either loaded
  // side differs from the saved one, and then exactly one log line, naming the world map, is
  // expected.
  struct Case {
    int32_t nWidth, nHeight;
    int nLoadedWidth, nLoadedHeight;
  } const cases[] = {
      {0, 15, 1, 15},        {20, 0, 20, 1},
      {-3, INT32_MIN, 1, 1}, {0, INT32_MAX, 1, 1},  // no grid holds the other side either
      {20, 15, 20, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.nWidth << " x " << c.nHeight);
    cEdWorldMap map;
    map.m_nWidth = c.nWidth;
    map.m_nHeight = c.nHeight;
    ASSERT_TRUE(map.SaveToFile("data\\WorldMap.dat"));
    folder.ClearReportLog();
    cEdWorldMap loaded;
    ASSERT_TRUE(loaded.LoadFromFile("data\\WorldMap.dat"));
    EXPECT_EQ(loaded.m_nWidth, c.nLoadedWidth);
    EXPECT_EQ(loaded.m_nHeight, c.nLoadedHeight);
    const bool bRepaired = c.nWidth != c.nLoadedWidth || c.nHeight != c.nLoadedHeight;
    EXPECT_EQ(folder.ReportLogLineCount(), bRepaired ? 1 : 0) << folder.ReportLogText();
    EXPECT_EQ(folder.ReportLogLineCount("world map"), bRepaired ? 1 : 0);
    // Writing the far corner cell checks that the loaded grid really holds a cell there, and the
    // close request count staying 0 shows the write went through without a request to close.
    loaded.CellAt(loaded.m_nWidth - 1, loaded.m_nHeight - 1) = 1;
    EXPECT_EQ(GetCloseRequestCount(), 0);
  }
}

// Two events share (3, 4). FindEventAt gives the one earlier in m_Events, named "first", and
// swapping x and y finds none.
TEST(WorldMap, FindEventAtAndHasStage) {
  cEdWorldMap map;
  cEdWorldEvent a, b;
  a.m_nX = b.m_nX = 3;
  a.m_nY = b.m_nY = 4;
  a.m_strName = "first";
  a.m_Entries[0].m_strStageFile = "data\\stg4\\w01-1.stg4";
  b.m_Entries[0].m_strStageFile = "data\\stg4\\w02.stg4";
  b.m_Entries[0].m_nKind = WORLDENTRY_ROAD;
  map.m_Events = {a, b};
  ASSERT_NE(map.FindEventAt(3, 4), nullptr);
  EXPECT_EQ(map.FindEventAt(3, 4)->m_strName, "first");
  EXPECT_EQ(map.FindEventAt(4, 3), nullptr);

  EXPECT_TRUE(map.HasStage("data\\stg4\\w01."));
  EXPECT_FALSE(map.HasStage("DATA\\STG4\\W01."));  // keys compare exactly
  EXPECT_FALSE(map.HasStage("data\\stg4\\w02."));  // only stage entries count
  map.m_Events[1].m_Entries[0].m_nKind = WORLDENTRY_STAGE;
  EXPECT_TRUE(map.HasStage("data\\stg4\\w02."));
}

// In range, the index is (y << shift) + x, so (3, 2) with shift 5 gives 2 × 32 + 3 = 67. A shift
// of 32 or -1, or a y of 1 << 20 that a shift of 12 would push to 1 << 32, is a shift C++ leaves
// undefined on int, and each gives -1. A negative x gives -1 as well.
TEST(WorldMap, HostileShiftsGiveABadIndexNotUndefinedBehaviour) {
  const struct {
    int x, y, shift, expected;
  } cases[] = {{3, 2, 5, 67}, {0, 1, 32, -1}, {0, 1, -1, -1}, {0, 1 << 20, 12, -1}, {-5, 0, 5, -1}};
  for (const auto& c : cases) EXPECT_EQ(cEdWorldMap::GridIndex(c.x, c.y, c.shift), c.expected);
}

// Operator codes 0 to 7 are each tried against a few values. Code 8, past them, gives false for 1
// and 1.
TEST(WorldMap, VariableComparisons) {
  const struct {
    int v, op, c;
    bool expected;
  } cases[] = {
      {3, 0, 3, true},  {3, 1, 3, false}, {3, 2, 4, false},         {3, 3, 4, true},
      {5, 4, 4, true},  {4, 5, 4, false}, {-9, 6, 3, true},         {7, 6, 0, true},
      {7, 7, 0, false}, {7, 7, 3, true},  {INT32_MIN, 6, -1, true}, {1, 8, 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompareWorldVar(c.v, c.op, c.c), c.expected) << c.v << " " << c.op << " " << c.c;
}

// A 3 × 2 map gets pitch 4. One cell, a back picture with a non-ASCII name, and an event with a
// second entry survive the round trip. Saving the loaded map again must yield the same bytes, so
// nothing is lost or reordered on the way through.
TEST(WorldMap, SavesAndLoadsByteForByte) {
  cTestGameFolder folder;
  cEdWorldMap map;
  map.SetSize(3, 2);
  map.CellAt(2, 1) = 7;
  map.m_strBackPicture = "bmp\\back\\ソラ.bmp";
  MakeDirectory("data");
  cEdWorldEvent e;
  e.m_nX = 1;
  e.m_Entries[0].m_strTitle = "ステージ1";
  e.m_Entries[0].m_nNeedScore = 500;
  e.m_Entries.push_back(cEdWorldEntry());
  map.m_Events.push_back(e);
  ASSERT_TRUE(map.SaveToFile("data\\WorldMap.dat"));

  cEdWorldMap loaded;
  ASSERT_TRUE(loaded.LoadFromFile("data\\WorldMap.dat"));
  EXPECT_EQ(loaded.m_nPitch, 4);
  EXPECT_EQ(loaded.CellAt(2, 1), 7);
  ASSERT_EQ(loaded.m_Events.size(), 1u);
  EXPECT_EQ(loaded.m_Events[0].m_Entries.size(), 2u);
  EXPECT_EQ(loaded.m_Events[0].m_Entries[0].m_nNeedScore, 500);
  ASSERT_TRUE(loaded.SaveToFile("data\\Again.dat"));
  EXPECT_EQ(folder.ReadFile("data\\Again.dat"), folder.ReadFile("data\\WorldMap.dat"));
}

// A map of data version 208: entries have ten fields and no score condition;
// the stored pitch is kept even when it does not fit the width.
TEST(WorldMap, LoadsVersion208AndKeepsTheStoredPitch) {
  cTestGameFolder folder;
  cRecordBytes b;
  // The map record's first int is the width, 4, and its third is the pitch, 8. A pitch computed
  // from a width of 4 would be 4, so the expected 8 shows the stored pitch is kept.
  b.u32(208).IntRecord({4, 1, 8, 3, 0, 0, 16, 0}, "古い", "");
  b.u32(1).IntRecord({0, 1, 0}, "", "chip");
  b.u32(8);
  for (int i = 0; i < 8; ++i) b.i32(i == 5 ? 9 : 0);
  // One event with one ten-int entry. Its second int is the icon (3), its third the stage number
  // (4) and its fifth the replay flag (1), with title "t" and stage file "s.stg4".
  b.u32(1).IntRecord({2, 0}, "ev").u32(1).IntRecord({0, 3, 4, 0, 1, 0, 0, 0, 0, 0}, "t", "s.stg4");
  b.u32(0);
  folder.WriteFile("data\\WorldMap.dat", b.Bytes());

  cEdWorldMap map;
  // A need score of 77 is set on the default template first. After the load, m_Templates is empty,
  // so the file's lists replace what the map held, and the entry's need score is 0 because version
  // 208 stores none.
  map.m_Templates[0].m_Entries[0].m_nNeedScore = 77;
  ASSERT_TRUE(map.LoadFromFile("data\\WorldMap.dat"));
  EXPECT_EQ(map.m_nWidth, 4);
  EXPECT_EQ(map.m_nPitch, 8);  // not recomputed from the width
  EXPECT_EQ(map.m_strName, "古い");
  EXPECT_EQ(map.m_Cells.At(5), 9);
  ASSERT_EQ(map.m_Events.size(), 1u);
  const cEdWorldEntry& entry = map.m_Events[0].m_Entries.At(0);
  EXPECT_EQ(entry.m_nIcon, 3);
  EXPECT_EQ(entry.m_nStageNo, 4);
  EXPECT_EQ(entry.m_bReplay, 1);
  EXPECT_EQ(entry.m_nNeedScore, 0);
  EXPECT_EQ(entry.m_strStageFile, "s.stg4");
  EXPECT_TRUE(map.m_Templates.empty());
}

TEST(WorldMap, HostileFilesFailCleanly) {
  cTestGameFolder folder;
  cEdWorldMap good;
  MakeDirectory("data");
  ASSERT_TRUE(good.SaveToFile("data\\WorldMap.dat"));
  const std::string strBytes = folder.ReadFile("data\\WorldMap.dat");
  // Every prefix of a good file, from zero bytes up to one byte short of the whole, must fail to
  // load.
  for (size_t n = 0; n < strBytes.size(); ++n) {
    folder.WriteFile("data\\Cut.dat", strBytes.substr(0, n));
    cEdWorldMap map;
    EXPECT_FALSE(map.LoadFromFile("data\\Cut.dat")) << n;
  }
  cRecordBytes huge;
  // A version-695 map record followed by a count of 0xFFFFFFFF, with nothing after it, must also
  // be refused.
  huge.u32(695).IntRecord({20, 15, 32, 5, 9, 7, 16, 0}, "", "").u32(0xFFFFFFFFu);
  folder.WriteFile("data\\Huge.dat", huge.Bytes());
  cEdWorldMap map;
  EXPECT_FALSE(map.LoadFromFile("data\\Huge.dat"));
}

}  // namespace
