/*
 * Unit tests for the cSystem record: its defaults for a new project, how System.dat files of many
 * older editor versions load and migrate to the current layout, byte-exact save and reload,
 * clamping and log lines for bad values, and failure without a crash on damaged files.
 * MakeSystemFile writes a file for any version from kFieldLayout and version checks, and
 * LoadSystemFile writes it to data\System.dat and loads it through the data-path table. A few
 * tests also reach the global g_System and g_Database and the helpers StatusItemReached,
 * CenterSystemTextBlock and BuildSystemTextBlock.
 */
#include "records/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "records/data_path.h"
#include "records/database.h"
#include "testing/game_folder.h"
#include "testing/record_bytes.h"
#include "testing/record_guard.h"
#include "testing/test_random.h"

namespace {

// gtest builds a new fixture for every TEST_F, so the guard and the game folder are set up before
// each test and torn down after it, even though tests write g_System, g_Database and files under
// data.
class SystemTest : public ::testing::Test {
 protected:
  cRecordGlobalsGuard m_Guard;
  cTestGameFolder m_Folder;
};

// Gathers the INI keys in file order, so one EXPECT compares the whole key list and its order.
std::vector<std::string> Keys(const cSystem& s) {
  std::vector<std::string> keys;
  for (const cIniEntry& e : s.m_IniEntries) keys.push_back(e.m_strKey);
  return keys;
}

std::vector<std::string> Captions(const cCheckedVector<cMenuItem>& items) {
  std::vector<std::string> captions;
  for (const cMenuItem& item : items) captions.push_back(item.m_strCaption);
  return captions;
}

// Widens the bytes to int, so they compare with vectors of int literals.
std::vector<int> Ints(const cCheckedVector<uint8_t>& v) { return {v.begin(), v.end()}; }

TEST_F(SystemTest, NewRecordHoldsTheDefaults) {
  const cSystem s;
  EXPECT_EQ(s.FieldList().size(), 42u);
  EXPECT_EQ(s.StringList().size(), 1u);

  // 25 carry-over bytes, the length every file is migrated to in the tests below.
  EXPECT_EQ(Ints(s.m_abCarryOver), (std::vector<int>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                     1, 1, 0, 1, 1, 0, 1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(s.m_abDropOnMiss.CountValue(1), 2);
  // With exactly two ones, a sum of 2 at indices 11 and 12 puts both of them there.
  EXPECT_EQ(s.m_abDropOnMiss.At(11) + s.m_abDropOnMiss.At(12), 2);
  EXPECT_EQ(s.m_Texts.size(), 28u);
  EXPECT_EQ(s.m_Texts.At(16), "保存先が不明です！一度は「セーブ」して下さい！");
  EXPECT_EQ(s.m_Texts.At(27), "F3キーでランキングへ登録");
  EXPECT_EQ(s.m_TitleMenu.size(), 7u);
  EXPECT_EQ(Captions(s.m_GameMenu),
            (std::vector<std::string>{"セーブ", "オートセーブ", "もどる", "タイトルへ"}));
  ASSERT_EQ(s.m_OptionMenu.size(), 6u);
  EXPECT_EQ(s.m_OptionMenu.At(5).m_bShow, 1);
  EXPECT_EQ(s.m_OptionMenu.At(5).m_strCaption, "");
  ASSERT_EQ(s.m_StatusItems.size(), 5u);
  EXPECT_EQ(s.m_StatusItems.At(4).m_strLabel, "人");
  EXPECT_EQ(s.m_StatusItems.At(0).m_nDigits, 4);
  EXPECT_EQ(s.m_StatusItems.At(2).m_nThreshold, 0);
  ASSERT_EQ(s.m_RankGenres.size(), 4u);
  EXPECT_EQ(s.m_RankGenres.At(3).m_bEnabled, 0);
  EXPECT_EQ(s.m_RankGenres.At(2).m_abGenres.CountValue(1), 5);
  EXPECT_EQ(s.m_SystemSounds.size(), 17u);
  EXPECT_EQ(s.m_SystemSounds.CountValue(""), 17);
  EXPECT_EQ(std::vector<int32_t>(s.m_anLives.begin(), s.m_anLives.end()),
            (std::vector<int32_t>{5, 5, 5, 99}));
  EXPECT_EQ(s.m_RankModeNames.At(3), "自動登録（登録名固定）");

  EXPECT_EQ(Keys(s), (std::vector<std::string>{"Direct3D", "WindowMode", "Bpp", "VSync",
                                               "D3D_FontCache", "DD_FontCache", "DD_VideoStretch",
                                               "ShowFps", "FreeStage", "English"}));
  // Only entry 8, FreeStage, has type 1; every other entry has type 0.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(s.m_IniEntries.At(i).m_nType, i == 8 ? 1 : 0) << i;
  EXPECT_EQ(s.m_IniEntries.At(0).m_nValue, 2);
  EXPECT_EQ(s.m_IniEntries.At(3).m_nValue, 2);

  // Plain fields: the non-zero defaults, and engine switches at 0.
  EXPECT_EQ(s.m_nExtraLifeScore, 100);
  EXPECT_EQ(s.m_nFontFace, 60);
  EXPECT_EQ(s.m_nStageCount, 40);
  EXPECT_EQ(s.m_nColourStep, 16);
  EXPECT_EQ(s.m_nDDDepth, 2);
  EXPECT_EQ(s.m_bPauseRetryChallenge, 1);
  EXPECT_EQ(s.m_bExtraLife, 0);
  EXPECT_EQ(s.m_nScrollCarryMode + s.m_bRepeatRaise + s.m_bHitMode + s.m_bSignedMoveTime, 0);
}

// ---- Files of older versions ----------------------------------------------

// Layout of the plain fields, in file order: first version, last version + 1
// (0 = still present) and width.
struct FieldSpec {
  int nFrom;
  int nUntil;
  int nWidth;
};
// 43 entries, one per field ever written; entry 29 (versions 221 to 259) is retired, which leaves
// the 42 fields that FieldList reports. For example, a file of version 200 holds every entry whose
// nFrom is 200 or less.
const FieldSpec kFieldLayout[] = {
    {185, 0, 4}, {0, 0, 4},     {0, 0, 4},   {0, 0, 4},   {205, 0, 4}, {170, 0, 4}, {113, 0, 4},
    {184, 0, 4}, {157, 0, 4},   {0, 0, 4},   {191, 0, 4}, {191, 0, 4}, {0, 0, 4},   {0, 0, 4},
    {167, 0, 4}, {167, 0, 4},   {188, 0, 4}, {224, 0, 4}, {167, 0, 4}, {167, 0, 4}, {188, 0, 4},
    {224, 0, 4}, {188, 0, 4},   {192, 0, 4}, {187, 0, 4}, {187, 0, 1}, {187, 0, 1}, {187, 0, 1},
    {214, 0, 4}, {221, 260, 4}, {261, 0, 4}, {272, 0, 4}, {287, 0, 4}, {515, 0, 4}, {289, 0, 4},
    {525, 0, 4}, {555, 0, 4},   {637, 0, 4}, {669, 0, 4}, {677, 0, 4}, {695, 0, 4}, {670, 0, 4},
    {670, 0, 4},
};
// Index in kFieldLayout of the bitmap-format field (version 187, width 4); the three one-byte
// fields after it are also from 187.
constexpr int kBitmapFormatField = 24;

// Texts of the current layout that older files lack: (first version with
// them, index in the current list).
bool TextIsNewer(int nVersion, int i) {
  // Example: version 160 lacks all seven of these texts, so its file holds 21 of the 28.
  return (nVersion < 169 && (i == 14 || i == 15 || i == 16)) ||
         (nVersion < 181 && (i == 8 || i == 9)) || (nVersion < 193 && (i == 22 || i == 23));
}

// A System.dat as an editor of that version wrote it. Every plain field
// present holds 7 (the bitmap format nBitmapFormat, the retired field
// 12345); carried-property bytes are 10, 11, 12...; texts, game-menu items
// and option keys are the defaults minus the entries added later.
std::string MakeSystemFile(int v, int nBitmapFormat = 1) {
  const cSystem defaults;
  cRecordBytes b;
  // The version leads the file; the damage test skips these 4 bytes before calling Load directly.
  b.u32(static_cast<uint32_t>(v));
  int nFields = 0;
  // Counts only the fields this version has, using the same test as the loop below, so the count
  // matches what is written.
  for (const FieldSpec& f : kFieldLayout)
    if (v >= f.nFrom && (f.nUntil == 0 || v < f.nUntil)) ++nFields;
  b.Fields(static_cast<uint32_t>(nFields));
  for (int i = 0; i < static_cast<int>(std::size(kFieldLayout)); ++i) {
    const FieldSpec& f = kFieldLayout[i];
    if (v < f.nFrom || (f.nUntil != 0 && v >= f.nUntil)) continue;
    if (f.nWidth == 1)
      b.u8(7);
    else
      b.i32(f.nUntil != 0 ? 12345 : i == kBitmapFormatField ? nBitmapFormat : 7);
  }
  b.Strings(1).str("Title");

  // One carried byte was added at each of versions 168, 201 and 210. Version 167 writes 22 bytes
  // (10..31), 168 writes 23, 201 writes 24 and 210 writes 25.
  const int nCarry = 25 - (v < 168) - (v < 201) - (v < 210);
  b.u32(static_cast<uint32_t>(nCarry));
  for (int i = 0; i < nCarry; ++i) b.u8(static_cast<uint8_t>(10 + i));
  // From 501 the file holds the drop-on-miss list, 25 bytes of 3.
  if (v >= 501) {
    b.u32(25);
    for (int i = 0; i < 25; ++i) b.u8(3);
  }
  b.u32(5);  // status items
  for (int i = 0; i < 5; ++i) {
    // Each status item has 3, 4 (from 204) or 6 (from 587) ints, all 5. The test of older vectors
    // checks which fields keep their defaults.
    const int n = 3 + (v >= 204) + 2 * (v >= 587);
    b.Fields(static_cast<uint32_t>(n));
    for (int k = 0; k < n; ++k) b.i32(5);
    b.Strings(1).str("L");
  }
  b.u32(4).i32(8).i32(8).i32(8).i32(8);  // lives
  // The infinite-lives list exists only from 191; older files load {0, 0, 0, 1}.
  if (v >= 191) b.u32(4).i32(2).i32(2).i32(2).i32(2);
  if (v >= 186) {
    b.u32(4);
    // Four ranking lists of one int of 1 and five genre bytes of 1, written only from 186.
    for (int i = 0; i < 4; ++i) b.IntRecord({1}).u32(5).u8(1).u8(1).u8(1).u8(1).u8(1);
  }
  std::vector<std::string> texts;
  for (int i = 0; i < 28; ++i)
    if (!TextIsNewer(v, i)) texts.push_back(defaults.m_Texts.At(i));
  b.u32(static_cast<uint32_t>(texts.size()));
  for (const std::string& t : texts) b.str(t);
  b.u32(17);
  for (int i = 0; i < 17; ++i) b.str("se" + std::to_string(i));
  b.u32(4).i32(1).i32(0).i32(1).i32(0);  // scene music
  // BGM repeat bytes exist only from 202; older files load all ones.
  if (v >= 202) b.u32(4).u8(0).u8(0).u8(0).u8(0);
  b.u32(7);
  for (int i = 0; i < 7; ++i) b.IntRecord({0}, defaults.m_TitleMenu.At(i).m_strCaption);
  // Before 169 the game menu lacks the auto-save item; the loader must insert it at index 1.
  if (v < 169) {
    b.u32(3).IntRecord({1}, "セーブ").IntRecord({1}, "もどる").IntRecord({1}, "タイトルへ");
  } else {
    b.u32(4);
    for (int i = 0; i < 4; ++i) b.IntRecord({1}, defaults.m_GameMenu.At(i).m_strCaption);
  }
  b.u32(6);
  for (int i = 0; i < 6; ++i) b.IntRecord({1}, defaults.m_OptionMenu.At(i).m_strCaption);
  if (v >= 674) b.u32(4).str("r0").str("r1").str("r2").str("r3");
  // The INI entries present in that version. VSync is 3 so the cap to 2 applied to files before
  // 286 shows up. FreeStage has type 1 and the string value w01.
  std::vector<std::pair<std::string, int>> ini;
  if (v >= 286) ini.push_back({"Direct3D", 7});
  ini.push_back({"WindowMode", 7});
  ini.push_back({"Bpp", 7});
  ini.push_back({"VSync", 3});
  if (v >= 568) ini.push_back({"D3D_FontCache", 7});
  if (v >= 568) ini.push_back({"DD_FontCache", 7});
  if (v >= 567) ini.push_back({"DD_VideoStretch", 7});
  ini.push_back({"ShowFps", 7});
  ini.push_back({"FreeStage", 0});
  if (v >= 672) ini.push_back({"English", 7});
  b.u32(static_cast<uint32_t>(ini.size()));
  for (const auto& [strKey, nValue] : ini) {
    // Each entry is two ints (type, value) and two strings (key, string value).
    b.Fields(2).i32(strKey == "FreeStage" ? 1 : 0);
    b.i32(nValue);
    b.Strings(2).str(strKey).str(strKey == "FreeStage" ? "w01" : "");
  }
  return b.Bytes();
}

// Writes to data\System.dat and loads through g_DataPath[DATAPATH_SYSTEM], so the test relies on
// that path naming this file. A file of any version must come back with the full 42 fields.
cSystem LoadSystemFile(const cTestGameFolder& folder, const std::string& strBytes) {
  folder.WriteFile("data\\System.dat", strBytes);
  cSystem s;
  EXPECT_TRUE(s.LoadFromFile(g_DataPath[DATAPATH_SYSTEM]));
  EXPECT_EQ(s.FieldList().size(), 42u);
  return s;
}

// A record whose bitmap format alone is 123, to tell that field in a table.
cSystem MakeFormatProbe() {
  cSystem s;
  s.m_nBitmapFormat = 123;
  return s;
}

// For each field, a file one version older than the field must load the migrated value, and a file
// of the field's first version must read it from the file.
TEST_F(SystemTest, PlainFieldsOfOlderFilesGetTheirMigratedValues) {
  using Get = std::function<int(const cSystem&)>;
  struct Case {
    int nFirst;  // first version with the field
    Get get;
    int nMigrated;  // value after loading a file of nFirst - 1
  };
  const Case cases[] = {
      {113, [](const cSystem& s) { return s.m_bKeepMarkedFlows; }, 0},
      {157, [](const cSystem& s) { return s.m_bMenuPicture; }, 0},
      {167, [](const cSystem& s) { return s.m_bMapShowsScore; }, 1},
      {167, [](const cSystem& s) { return s.m_bMenuShowsTotal; }, 1},
      {167, [](const cSystem& s) { return s.m_bSelectShowsScores; }, 1},
      {167, [](const cSystem& s) { return s.m_bSelectShowsTotal; }, 1},
      {170, [](const cSystem& s) { return s.m_nFontSetting; }, 0},
      {184, [](const cSystem& s) { return s.m_bReplay; }, 1},
      {185, [](const cSystem& s) { return s.m_bExtraLife; }, 1},
      {187, [](const cSystem& s) { return s.m_nBitmapFormat; }, 0},
      {187, [](const cSystem& s) { return s.m_cbTransRed; }, 0},
      {187, [](const cSystem& s) { return s.m_cbTransGreen; }, 177},
      {187, [](const cSystem& s) { return s.m_cbTransBlue; }, 0},
      {188, [](const cSystem& s) { return s.m_bResetVarsStory; }, 1},
      {188, [](const cSystem& s) { return s.m_bResetVarsChallenge; }, 1},
      {188, [](const cSystem& s) { return s.m_bResetVarsFree; }, 1},
      {191, [](const cSystem& s) { return s.m_bRetryMenu; }, 0},
      {191, [](const cSystem& s) { return s.m_bMapShowsLives; }, 0},
      {192, [](const cSystem& s) { return s.m_bResetVarsDirect; }, 1},
      {205, [](const cSystem& s) { return s.m_nFontFace; }, 60},
      {214, [](const cSystem& s) { return s.m_nScrollCarryMode; }, 1},
      {224, [](const cSystem& s) { return s.m_bPauseRetryStory; }, 0},
      {224, [](const cSystem& s) { return s.m_bPauseRetryChallenge; }, 0},
      {261, [](const cSystem& s) { return s.m_nScaleAnchorMode; }, 1},
      {272, [](const cSystem& s) { return s.m_bKeepDefeated; }, 0},
      {287, [](const cSystem& s) { return s.m_bCharaColours; }, 0},
      {289, [](const cSystem& s) { return s.m_bColourCycle; }, 0},  // full-colour project
      {515, [](const cSystem& s) { return s.m_nColourStep; }, 16},
      {525, [](const cSystem& s) { return s.m_bRepeatRaise; }, 1},
      {555, [](const cSystem& s) { return s.m_bShotMode; }, 1},
      {637, [](const cSystem& s) { return s.m_bSummonMode; }, 0},
      {669, [](const cSystem& s) { return s.m_bKeySeqMode; }, 1},
      {670, [](const cSystem& s) { return s.m_nD3DDepth; }, 0},
      {670, [](const cSystem& s) { return s.m_nDDDepth; }, 2},
      {677, [](const cSystem& s) { return s.m_bHitMode; }, 1},
      {695, [](const cSystem& s) { return s.m_bSignedMoveTime; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nFirst);
    const cSystem before = LoadSystemFile(m_Folder, MakeSystemFile(c.nFirst - 1));
    EXPECT_EQ(c.get(before), c.nMigrated);
    const cSystem from = LoadSystemFile(m_Folder, MakeSystemFile(c.nFirst));
    // The file writes nBitmapFormat (1 by default) into the bitmap-format field and 7 into every
    // other field, so the expected value depends on which field c.get reads.
    const bool bBitmapFormat = c.get(MakeFormatProbe()) == 123;
    EXPECT_EQ(c.get(from), bBitmapFormat ? 1 : 7) << "field read from the file";
    // Fields of the oldest layout stay aligned in every version.
    EXPECT_EQ(before.m_nStageCount, 7);
    EXPECT_EQ(before.m_strTitle, "Title");
  }
}

// Colour cycling and summon mode are migrated from the bitmap format and the version range, not
// only from the version. Before 289, colour cycling becomes 1 for bitmap format 0 and 0 for format
// 1. Summon mode becomes 1 up to 616 and 0 from 617 to 636, and from 637 it is read from the file
// (7).
TEST_F(SystemTest, SwitchesThatDependOnMoreThanTheVersion) {
  struct Case {
    int nVersion;
    int nBitmapFormat;
    int nColourCycle;
    int nSummonMode;
  };
  const Case cases[] = {
      {288, 0, 1, 1}, {288, 1, 0, 1}, {600, 1, 7, 1}, {616, 1, 7, 1},
      {617, 1, 7, 0}, {620, 1, 7, 0}, {636, 1, 7, 0}, {637, 1, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nVersion);
    const cSystem s = LoadSystemFile(m_Folder, MakeSystemFile(c.nVersion, c.nBitmapFormat));
    EXPECT_EQ(s.m_bColourCycle, c.nColourCycle);
    EXPECT_EQ(s.m_bSummonMode, c.nSummonMode);
  }
}

// Vectors whose entries older versions lacked end up in the current order.
TEST_F(SystemTest, VectorsOfOlderFilesAreBroughtToTheCurrentLayout) {
  const cSystem defaults;
  auto Seq = [](std::vector<int> v, int a, int b) {
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
  };
  auto Carry = [&](std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> v;
    // A negative first element pushes the single value b; the comma expression then gives v back
    // to assign. Otherwise the range a..b is appended. kCarry167 is 22 file bytes plus the three
    // inserted values 0, 0 and 1.
    for (auto [a, b] : runs) v = a < 0 ? (v.push_back(b), v) : Seq(v, a, b);
    return v;
  };
  // {-1, x} is the single value x; {a, b} the file bytes a..b.
  const std::vector<int> kCarry167 =
      Carry({{10, 18}, {-1, 0}, {19, 23}, {-1, 0}, {24, 25}, {-1, 1}, {26, 31}});
  const std::vector<int> kCarry168 = Carry({{10, 18}, {-1, 0}, {19, 23}, {-1, 0}, {24, 32}});
  const std::vector<int> kCarry201 = Carry({{10, 18}, {-1, 0}, {19, 33}});
  const std::vector<int> kCarry210 = Carry({{10, 34}});

  // The versions sit on both sides of each migration step, so an off-by-one in any version check
  // fails one case.
  for (int v : {100, 160, 167, 168, 169, 180, 181, 185, 186, 190, 191, 192, 193, 200, 201, 202,
                209, 210, 285, 286, 500, 501, 566, 567, 568, 586, 587, 671, 672, 673, 674, 695}) {
    SCOPED_TRACE(v);
    const cSystem s = LoadSystemFile(m_Folder, MakeSystemFile(v));

    EXPECT_EQ(Ints(s.m_abCarryOver), v < 168   ? kCarry167
                                     : v < 201 ? kCarry168
                                     : v < 210 ? kCarry201
                                               : kCarry210);
    EXPECT_EQ(Ints(s.m_abDropOnMiss), std::vector<int>(25, v < 501 ? 0 : 3));
    EXPECT_EQ(s.m_Texts, defaults.m_Texts);
    EXPECT_EQ(Captions(s.m_GameMenu), Captions(defaults.m_GameMenu));
    EXPECT_EQ(s.m_GameMenu.At(1).m_bShow, 1);
    EXPECT_EQ(Keys(s), Keys(defaults));
    EXPECT_EQ(s.m_IniEntries.At(0).m_nValue, v < 286 ? 1 : 7);  // Direct3D
    // Files before 286 have VSync 3 brought down to 2. Newer files keep 3.
    EXPECT_EQ(s.m_IniEntries.At(3).m_nValue, v < 286 ? 2 : 3);  // VSync, capped at 2 once
    EXPECT_EQ(s.m_IniEntries.At(8).m_strValue, "w01");
    EXPECT_EQ(s.m_IniEntries.At(9).m_nValue, v < 672 ? 0 : 7);  // English
    // Before 568, the entries at 4 and 5 are inserted as 0 and 1, and the one at 6 as 0 unless the
    // file (567) holds it.
    if (v < 568) {                                              // the inserted entries
      EXPECT_EQ(s.m_IniEntries.At(4).m_nValue, 0);
      EXPECT_EQ(s.m_IniEntries.At(5).m_nValue, 1);
      EXPECT_EQ(s.m_IniEntries.At(6).m_nValue, v < 567 ? 0 : 7);
    }
    EXPECT_EQ(Ints(s.m_abBgmRepeat), std::vector<int>(4, v < 202 ? 1 : 0));
    EXPECT_EQ(std::vector<int32_t>(s.m_abInfiniteLives.begin(), s.m_abInfiniteLives.end()),
              v < 191 ? (std::vector<int32_t>{0, 0, 0, 1}) : (std::vector<int32_t>{2, 2, 2, 2}));
    // Genres 3 and 4 came with 181; older projects keep the defaults of 0..2.
    const int nGenres = v < 181 ? 3 : 5;
    for (int m = 0; m < 4; ++m)
      EXPECT_EQ(s.m_RankGenres.At(m).m_abGenres.CountValue(1), v < 186 && m == 3 ? 0 : nGenres);
    EXPECT_EQ(s.m_RankModeNames.At(0), v < 674 ? defaults.m_RankModeNames.At(0) : "r0");
    const cStatusItem& hp = s.m_StatusItems.At(2);
    // Item 2 keeps default 1 and 33 for any field the file of that version lacks; otherwise it
    // reads 5 from the file.
    EXPECT_EQ(hp.m_bShowNumber, v < 204 ? 1 : 5);
    EXPECT_EQ(hp.m_nThreshold, v < 587 ? 33 : 5);
    EXPECT_EQ(hp.m_bPercent, v < 587 ? 1 : 5);
  }
}

// Versions 221 to 259 hold the retired field 12345 after the scroll-carry mode. Skipping it keeps
// the scroll-carry mode at 7 and the last carried byte at 34, which shows the later vectors are
// still in step.
TEST_F(SystemTest, RetiredFieldOfVersions221To259IsSkipped) {
  for (int v : {220, 221, 250, 259, 260}) {
    SCOPED_TRACE(v);
    const cSystem s = LoadSystemFile(m_Folder, MakeSystemFile(v));
    EXPECT_EQ(s.m_nScrollCarryMode, 7);
    EXPECT_EQ(s.m_nScaleAnchorMode, 1);  // not in these files
    EXPECT_EQ(s.m_abCarryOver.At(24), 34);
  }
}

TEST_F(SystemTest, SaveAndLoadGiveTheSameRecordByteForByte) {
  // With three music rows, only rows 0 to 2 exist; SaveToFile sets the out-of-range rows 3 and -1
  // to 0 in s itself, as the next check shows.
  g_Database.m_Bgm.resize(3);
  cSystem s;
  s.m_strTitle = "ゲーム";
  s.m_bHitMode = 1;
  s.m_cbTransGreen = 200;
  s.m_nDDDepth = -1;
  s.m_anSceneBgm = {2, 3, -1, 1};  // rows 3 and -1 do not exist
  s.m_Texts.At(5) = "x";
  s.m_RankGenres.At(1).m_abGenres.resize(7, 9);
  s.m_IniEntries.At(8).m_strValue = "data\\stg4\\w01";
  // The save target folder is made first, since the fixture's folder starts without data.
  ASSERT_TRUE(MakeDirectory("data"));
  ASSERT_TRUE(s.SaveToFile(g_DataPath[DATAPATH_SYSTEM]));
  EXPECT_EQ(std::vector<int32_t>(s.m_anSceneBgm.begin(), s.m_anSceneBgm.end()),
            (std::vector<int32_t>{2, 0, 0, 1}));
  const std::string strBytes = m_Folder.ReadFile(g_DataPath[DATAPATH_SYSTEM]);

  cSystem loaded;
  ASSERT_TRUE(loaded.LoadFromFile(g_DataPath[DATAPATH_SYSTEM]));
  EXPECT_EQ(loaded.m_strTitle, "ゲーム");
  EXPECT_EQ(loaded.m_bHitMode, 1);
  EXPECT_EQ(loaded.m_cbTransGreen, 200);
  EXPECT_EQ(loaded.m_nDDDepth, -1);
  EXPECT_EQ(loaded.m_RankGenres.At(1).m_abGenres.size(), 7u);
  // Saving what was loaded must give back the same bytes, so load and save cover the same fields
  // in the same order.
  ASSERT_TRUE(loaded.SaveToFile("again.dat"));
  EXPECT_EQ(m_Folder.ReadFile("again.dat"), strBytes);

  // A freshly loaded file whose music rows vanished is silenced at load.
  g_Database.m_Bgm.resize(2);
  ASSERT_TRUE(loaded.LoadFromFile("again.dat"));
  EXPECT_EQ(loaded.m_anSceneBgm.At(0), 0);
  EXPECT_EQ(loaded.m_anSceneBgm.At(3), 1);
}

TEST_F(SystemTest, DamagedSystemFilesFailTheLoad) {
  const std::string strGood = MakeSystemFile(695);
  // Every cut of the file fails without a crash (the sanitizers watch), with
  // the one line that tells where the file is damaged: the lists the failed
  // read left short are filled in quietly.
  for (size_t n = 0; n < strGood.size(); n += 7) {
    m_Folder.WriteFile("data\\System.dat", strGood.substr(0, n));
    m_Folder.ClearReportLog();
    cSystem s;
    EXPECT_FALSE(s.LoadFromFile(g_DataPath[DATAPATH_SYSTEM])) << n;
    EXPECT_EQ(m_Folder.ReportLogLineCount(), 1) << n << "\n" << m_Folder.ReportLogText();
  }
  // A huge count of status items.
  std::string strBad = strGood;
  // The offset of the status-item count in a version-695 file: version and field count, 42 fields
  // of 4 bytes less 3 for each one-byte field, the string list with the title, then the two
  // 25-byte lists with their counts. The ASSERT checks that the offset holds the count 5.
  const size_t nStatusCount = 4 + 4 + 42 * 4 - 3 * 3 + 4 + 10 + 4 + 25 + 4 + 25;
  ASSERT_EQ(strBad.substr(nStatusCount, 4), cRecordBytes{}.u32(5).Bytes());
  strBad.replace(nStatusCount, 4, cRecordBytes{}.u32(0x7FFFFFFF).Bytes());
  m_Folder.WriteFile("data\\System.dat", strBad);
  m_Folder.ClearReportLog();
  cSystem s;
  EXPECT_FALSE(s.LoadFromFile(g_DataPath[DATAPATH_SYSTEM]));
  // The log line must name the bad count, and the load must fail instead of allocating that many
  // items.
  EXPECT_NE(m_Folder.ReportLogText().find("record count 2147483647"), std::string::npos);
  EXPECT_EQ(m_Folder.ReportLogLineCount(), 1) << m_Folder.ReportLogText();

  // Random damage: bytes overwritten anywhere load or fail, never crash.
  cTestRandom random;
  // 300 rounds of four random bytes each. Load's result is ignored, since only the absence of a
  // crash is checked.
  for (int nRound = 0; nRound < 300; ++nRound) {
    std::string strDamaged = strGood;
    for (int k = 0; k < 4; ++k) strDamaged[random.Index(strDamaged.size())] = random.Byte();
    cRecordReader reader(strDamaged);
    reader.Skip(4);
    cSystem damaged;
    damaged.Load(reader);
  }
}

// Values the readers cannot take are brought into range at load, each with
// one log line: the stage count (play data holds a result per stage) to
// 0..999, the colour step (a channel value is 0..255) to 0..255.
TEST_F(SystemTest, OutOfRangeValuesAreClampedWithOneLogLine) {
  struct Case {
    // Pointer to the int32 member under test, so one loop covers both fields.
    int32_t cSystem::*pField;
    const char* pszLogged;
    int32_t nStored, nLoaded;
  };
  const Case cases[] = {
      {&cSystem::m_nStageCount, "stage count", 0, 0},
      {&cSystem::m_nStageCount, "stage count", 40, 40},
      {&cSystem::m_nStageCount, "stage count", 999, 999},
      {&cSystem::m_nStageCount, "stage count", 1000, 999},
      {&cSystem::m_nStageCount, "stage count", INT32_MAX, 999},
      {&cSystem::m_nStageCount, "stage count", -1, 0},
      {&cSystem::m_nStageCount, "stage count", INT32_MIN, 0},
      {&cSystem::m_nColourStep, "colour step", 16, 16},
      {&cSystem::m_nColourStep, "colour step", 255, 255},
      {&cSystem::m_nColourStep, "colour step", 256, 255},
      {&cSystem::m_nColourStep, "colour step", INT32_MAX, 255},
      {&cSystem::m_nColourStep, "colour step", -1, 0},
      {&cSystem::m_nColourStep, "colour step", INT32_MIN, 0},
  };
  ASSERT_TRUE(MakeDirectory("data"));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pszLogged << " " << c.nStored);
    cSystem s;
    s.*c.pField = c.nStored;
    // The save stores the value as given, so the file holds it out of range and only the load
    // clamps it.
    ASSERT_TRUE(s.SaveToFile(g_DataPath[DATAPATH_SYSTEM]));
    m_Folder.ClearReportLog();
    cSystem loaded;
    ASSERT_TRUE(loaded.LoadFromFile(g_DataPath[DATAPATH_SYSTEM]));
    EXPECT_EQ(loaded.*c.pField, c.nLoaded);
    // A value already in range, including the limits 0, 999 and 255, logs nothing.
    EXPECT_EQ(m_Folder.ReportLogLineCount(), c.nStored == c.nLoaded ? 0 : 1)
        << m_Folder.ReportLogText();
    EXPECT_EQ(m_Folder.ReportLogLineCount(c.pszLogged), c.nStored == c.nLoaded ? 0 : 1);
  }
}

// Lists shorter than the program reads (a damaged file or another tool's)
// get a new project's entries for the rest, with one log line per list, so
// that no menu, text or sound is missing when it is read.
TEST_F(SystemTest, ShortListsGetTheRestFromANewProjectWithOneLogLineEach) {
  ASSERT_TRUE(MakeDirectory("data"));
  const cSystem defaults;
  {
    // Every list empty: the record loads as a new project's.
    cSystem s;
    s.m_abCarryOver.clear();
    s.m_abDropOnMiss.clear();
    s.m_StatusItems.clear();
    s.m_anLives.clear();
    s.m_abInfiniteLives.clear();
    s.m_RankGenres.clear();
    s.m_Texts.clear();
    s.m_SystemSounds.clear();
    s.m_anSceneBgm.clear();
    s.m_abBgmRepeat.clear();
    s.m_TitleMenu.clear();
    s.m_GameMenu.clear();
    s.m_OptionMenu.clear();
    s.m_RankModeNames.clear();
    s.m_IniEntries.clear();
    ASSERT_TRUE(s.SaveToFile(g_DataPath[DATAPATH_SYSTEM]));
    m_Folder.ClearReportLog();
    cSystem loaded;
    ASSERT_TRUE(loaded.LoadFromFile(g_DataPath[DATAPATH_SYSTEM]));
    EXPECT_EQ(m_Folder.ReportLogLineCount(), 15) << m_Folder.ReportLogText();
    EXPECT_EQ(m_Folder.ReportLogLineCount("entries of"), 15);
    cSystem fresh;
    ASSERT_TRUE(loaded.SaveToFile("loaded.dat"));
    ASSERT_TRUE(fresh.SaveToFile("fresh.dat"));
    EXPECT_TRUE(m_Folder.ReadFile("loaded.dat") == m_Folder.ReadFile("fresh.dat"));
  }
  // Short lists keep what the file has.
  cSystem s;
  // Only the first three title items are written; items 3 to 6 must come from a new project, while
  // the caption at 2 is kept.
  s.m_TitleMenu.resize(3);
  s.m_TitleMenu.At(2).m_strCaption = "フリー？";
  s.m_RankGenres.At(1).m_abGenres.resize(2);
  ASSERT_TRUE(s.SaveToFile(g_DataPath[DATAPATH_SYSTEM]));
  m_Folder.ClearReportLog();
  cSystem loaded;
  ASSERT_TRUE(loaded.LoadFromFile(g_DataPath[DATAPATH_SYSTEM]));
  // One line each for the short title menu and the short genre list of ranking list 1.
  EXPECT_EQ(m_Folder.ReportLogLineCount(), 2) << m_Folder.ReportLogText();
  std::vector<std::string> captions = Captions(defaults.m_TitleMenu);
  captions[2] = "フリー？";
  EXPECT_EQ(Captions(loaded.m_TitleMenu), captions);
  // The two kept genre bytes, then zeros up to five entries.
  EXPECT_EQ(Ints(loaded.m_RankGenres.At(1).m_abGenres), (std::vector<int>{1, 1, 0, 0, 0}));
}

TEST_F(SystemTest, RankingGenresAndStatusThresholds) {
  cSystem& s = g_System;
  s.m_RankGenres.At(0).m_abGenres = {1, 0, 1, 0, 1};
  // Counts the ones among the genre bytes: three here.
  EXPECT_EQ(s.CountRankingGenres(0), 3);
  s.m_RankGenres.At(0).m_bEnabled = 0;
  EXPECT_EQ(s.CountRankingGenres(0), 0);  // bytes set, list off

  struct Case {
    int bPercent, nThreshold, nValue, nMax, nReached;
  };
  // Percent mode compares value against threshold percent of max: 1 of 3 is over 33 percent but
  // within 34, and 33 of 100 reaches 33. With max 0, a value of 0 is not reached but -1 is. In
  // absolute mode, a value at or below the threshold counts, such as 33 against 33 or -6 against
  // -5.
  const Case cases[] = {
      {1, 33, 33, 100, 1}, {1, 33, 34, 100, 0}, {1, 33, 1, 3, 0},
      {1, 34, 1, 3, 1},    {1, 33, 0, 0, 0},    {1, 33, -1, 0, 1},
      {0, 33, 33, 0, 1},   {0, 33, 34, 100, 0}, {0, -5, -6, 10, 1},
  };
  for (const Case& c : cases) {
    s.m_StatusItems.At(2).m_bPercent = c.bPercent;
    s.m_StatusItems.At(2).m_nThreshold = c.nThreshold;
    EXPECT_EQ(StatusItemReached(2, c.nValue, c.nMax), c.nReached)
        << c.bPercent << " " << c.nThreshold << " " << c.nValue << "/" << c.nMax;
  }
}

TEST_F(SystemTest, SystemTextBlocks) {
  cSystem& s = g_System;
  s.m_Texts.At(10) = "0123456789";  // 10 characters
  s.m_Texts.At(11) = "ステージ";    // 4 double-byte characters
  // The three results fit a block centred on 320 at 16 pixels per character, single- or
  // double-byte: 11 padded characters are 176 wide, and 320 - 88 = 232. Unpadded, 10 characters
  // give 320 - 80 = 240, and four give 320 - 32 = 288.
  EXPECT_EQ(CenterSystemTextBlock(320, 10, 2, 1), 232);
  EXPECT_EQ(CenterSystemTextBlock(320, 10, 2, 0), 240);
  EXPECT_EQ(CenterSystemTextBlock(320, 11, 1, 0), 288);

  // Texts 10 and 11 (a count of 2 from index 10), each with one leading space and a newline. The
  // height is two lines of 16 pixels.
  const SYSTEMTEXTBLOCK block = BuildSystemTextBlock(10, 2, 1);
  EXPECT_EQ(block.strText, " 0123456789\n ステージ\n");
  EXPECT_EQ(block.nWidth, 176);
  EXPECT_EQ(block.nHeight, 32);
  s.m_Texts.At(12) = "100%d";
  // The %d comes through as text, not as a format to fill.
  EXPECT_EQ(BuildSystemTextBlock(12, 1, 0).strText, "100%d\n");
  EXPECT_TRUE(BuildSystemTextBlock(12, 0, 0).strText.empty());
  s.m_Texts.At(12) = std::string(600, 'a');
  // A 600-byte text comes back limited to 511 bytes.
  EXPECT_EQ(BuildSystemTextBlock(12, 1, 0).strText.size(), 511u);
}

}  // namespace
