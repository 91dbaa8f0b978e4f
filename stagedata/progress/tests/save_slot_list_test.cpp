// The story slot list: what it shows of each slot file is read from the
// file's head (the play data's base part stepped over, then the save time),
// whatever the rest of the file holds; the rest is read, and a fault in it
// found, when the slot is loaded.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/base/file_system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/save_slots.h"
#include "testing/game_folder.h"
#include "testing/heap_peak.h"
#include "testing/progress_guard.h"
#include "testing/record_bytes.h"
#include "testing/slot_files.h"

namespace {

constexpr const char* kFirstSlot = "user_data\\story\\Story01.dat";
constexpr SAVETIME kSaved{2025, 7, 3, 2, 15, 18, 4, 5};
// What listing a slot may make at most: far less than any slot below holds.
constexpr size_t kListHeap = 64 << 10;

class SaveSlotListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeDirectory("user_data");
    MakeDirectory("user_data\\story");
    InitSaveSlotList(g_SaveSlots, kSaveSlotCount);
  }
  void TearDown() override { InitSaveSlotList(g_SaveSlots, kSaveSlotCount); }

  static cPlayData Saved() {
    cPlayData data;
    data.m_SaveTime = kSaved;
    data.m_strStageKey = "KEY";
    return data;
  }
  // The bytes of a slot file of Saved().
  static std::string SavedBytes() { return SlotFileBytesBeforeVars(Saved(), 0); }

  // Lists the slots, with the most the heap grew meanwhile.
  static size_t ListSlots() {
    const cHeapPeak peak;
    LoadSaveSlotList(g_SaveSlots);
    return peak.Bytes();
  }

  cProgressGlobalsGuard m_guard;
  cTestGameFolder m_folder;
};

TEST_F(SaveSlotListTest, NinetyNineLargeSlotsAreListedFromTheirHeads) {
  // 99 slots of 64 MB (hard links to one sparse file): 64 MB of common
  // variables after the time.
  ASSERT_TRUE(WriteLargeSlotFile(kFirstSlot, Saved(), uint64_t{64} << 20));
  for (int i = 1; i < kSaveSlotCount; ++i) {
    char szPath[260];
    MakeSlotPath(szPath, i);
    std::filesystem::create_hard_link(NativeAbsolutePath(kFirstSlot), NativeAbsolutePath(szPath));
  }
  m_folder.ClearReportLog();
  EXPECT_LT(ListSlots(), kListHeap);
  for (int i = 0; i < kSaveSlotCount; ++i) {
    EXPECT_EQ(g_SaveSlots.At(i).m_bUsed, 1) << i;
    EXPECT_EQ(g_SaveSlots.At(i).m_SaveTime, kSaved) << i;
  }
  EXPECT_EQ(m_folder.ReportLogLineCount(), 0) << m_folder.ReportLogText();
}

// Slots whose heads are laid out otherwise: each is listed with the time
// LoadSlot reads from it, without making its strings.
TEST_F(SaveSlotListTest, EachHeadIsSteppedOverAsTheLoadReadsIt) {
  std::string strLongKey = SavedBytes();
  const std::string strKey("\x04\x00\x00\x00KEY\x00", 8);
  const size_t nKey = strLongKey.find(strKey);
  ASSERT_NE(nKey, std::string::npos);
  cRecordBytes longKey;
  longKey.str(std::string(size_t{4} << 20, 'k'));
  strLongKey.replace(nKey, strKey.size(), longKey.Bytes());

  // Version 181: 22 fields (no hit-point sums, map direction, left-stage
  // flag, previous position or start override), no stored flags.
  cRecordBytes old;
  old.u32(181).Fields(22);
  for (int i = 0; i < 22; ++i) old.i32(0);
  old.Strings(2).str("data\\stg4\\a.").str("bbb");
  old.Raw(&kSaved, sizeof kSaved).u32(0).u32(0).u32(0).u32(0).u32(0);

  // Fewer fields and strings than registered: the file's own counts.
  cRecordBytes fewer;
  fewer.u32(DATA_VERSION).Fields(2).i32(0).i32(0).Strings(1).str("x");
  fewer.Raw(&kSaved, sizeof kSaved).u32(0).u32(0).u32(0).u32(0).u32(0).u32(0);

  const struct {
    const char* pszName;
    std::string strBytes;
  } cases[] = {
      {"a stage key of 4 MB", strLongKey},
      {"version 181", old.Bytes()},
      {"two fields and one string", fewer.Bytes()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    m_folder.WriteFile(kFirstSlot, c.strBytes);
    cPlayData loaded;
    ASSERT_EQ(loaded.LoadSlot(0), 1) << m_folder.ReportLogText();
    ASSERT_EQ(loaded.m_SaveTime, kSaved);
    g_SaveSlots.At(0) = cSaveSlot();
    EXPECT_LT(ListSlots(), kListHeap);
    EXPECT_EQ(g_SaveSlots.At(0).m_bUsed, 1);
    EXPECT_EQ(g_SaveSlots.At(0).m_SaveTime, kSaved);
  }
}

// A fault past the time is not read by the list: the slot shows its time,
// and LoadSlot refuses it. The list leaves the note of that refusal, so a
// save over the slot keeps the damaged file.
TEST_F(SaveSlotListTest, ASlotDamagedPastItsTimeIsListedAndRefusedWhenLoaded) {
  // A count of 16 million common variables, none of them there.
  const std::string strCut = SlotFileBytesBeforeVars(Saved(), 1 << 24);
  m_folder.WriteFile(kFirstSlot, strCut);
  m_folder.ClearReportLog();
  EXPECT_LT(ListSlots(), kListHeap);
  EXPECT_EQ(g_SaveSlots.At(0).m_bUsed, 1);
  EXPECT_EQ(g_SaveSlots.At(0).m_SaveTime, kSaved);
  EXPECT_EQ(m_folder.ReportLogLineCount(), 0) << m_folder.ReportLogText();

  cPlayData data;
  EXPECT_EQ(data.LoadSlot(0), 0);
  EXPECT_TRUE(m_folder.LoggedOneRecordFault());
  LoadSaveSlotList(g_SaveSlots);
  EXPECT_EQ(g_SaveSlots.At(0).m_bUsed, 1);
  ASSERT_TRUE(data.SaveSlot(0));
  EXPECT_EQ(m_folder.ReadFile(std::string(kFirstSlot) + ".damaged"), strCut);
}

// A head that cannot be read whole lists the slot as empty, with one line in
// the report log, and the file is kept before a save writes over it.
TEST_F(SaveSlotListTest, ADamagedHeadListsTheSlotAsEmpty) {
  const std::string strSaved = SavedBytes();
  const size_t nTime = strSaved.find(std::string(reinterpret_cast<const char*>(&kSaved), 16));
  ASSERT_NE(nTime, std::string::npos);
  cRecordBytes surplusFields, surplusOld, surplusStrings, longString;
  surplusFields.u32(DATA_VERSION).Fields(1000);
  // 23 fields would fit the fields of today, not those of version 181.
  surplusOld.u32(181).Fields(23);
  for (int i = 0; i < 23; ++i) surplusOld.i32(0);
  surplusOld.Strings(0).Raw(&kSaved, sizeof kSaved).u32(0).u32(0).u32(0).u32(0).u32(0);
  surplusStrings.u32(DATA_VERSION).Fields(0).Strings(3);
  longString.u32(DATA_VERSION).Fields(0).Strings(1).u32(100).Raw("abc", 3);
  const struct {
    const char* pszName;
    std::string strBytes;
  } cases[] = {
      {"shorter than its version word", "\xB7\x02"},
      {"cut in its fields", std::string("\xB7\x02\x00\x00\x20\x00\x00\x00", 8)},
      {"more fields than registered", surplusFields.Bytes()},
      {"more fields than version 181 registered", surplusOld.Bytes()},
      {"more strings than registered", surplusStrings.Bytes()},
      {"a string past the end", longString.Bytes()},
      {"cut in its time", strSaved.substr(0, nTime + 8)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszName);
    m_folder.WriteFile(kFirstSlot, c.strBytes);
    g_SaveSlots.At(0).m_bUsed = 1;
    m_folder.ClearReportLog();
    LoadSaveSlotList(g_SaveSlots);
    EXPECT_EQ(g_SaveSlots.At(0).m_bUsed, 0);
    EXPECT_EQ(m_folder.ReportLogLineCount(kFirstSlot), 1) << m_folder.ReportLogText();
    EXPECT_EQ(m_folder.ReportLogLineCount(), 1) << m_folder.ReportLogText();

    cPlayData data;
    ASSERT_TRUE(data.SaveSlot(0));
    EXPECT_EQ(m_folder.ReadFile(std::string(kFirstSlot) + ".damaged"), c.strBytes);
    ASSERT_TRUE(RemoveFile(std::string(kFirstSlot) + ".damaged"));
  }
}

}  // namespace
