// The story slot list of a game whose 99 slots are large: the title shows it
// at once, whatever the slots hold past their save time, and a close then
// ends the program through its close sequence.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/base/file_system.h"
#include "app/tests/e2e/player_session.h"
#include "stagedata/progress/save_slots.h"
#include "testing/slot_files.h"

namespace {

// Each slot: 320 MB, nearly all of it the common variables after the time.
// The slots are hard links to one sparse file, so that the folder takes next
// to nothing on disk; read whole, each would still be 320 MB of zeros.
constexpr uint64_t kSlotBytes = uint64_t{320} << 20;

// Where the title draws the list (DrawSaveSlotList at (152, 160), 16-pixel
// rows) and, in each row, the save date (from x + 64: "yyyy/mm/dd hh:mm").
constexpr int kListX = 152, kListY = 160, kRows = 10;
constexpr int kDateX = kListX + 64, kDateWidth = 16 * 8;

bool WriteLargeSlots(const std::string& strFolder) {
  return InFolder(strFolder, [] {
    MakeDirectory("user_data");
    MakeDirectory("user_data\\story");
    cPlayData data;
    data.m_SaveTime = SAVETIME{2026, 12, 1, 14, 9, 30, 0, 0};
    char szFirst[260];
    MakeSlotPath(szFirst, 0);
    if (!WriteLargeSlotFile(szFirst, data, kSlotBytes)) return false;
    std::error_code ec;
    for (int i = 1; i < kSaveSlotCount && !ec; ++i) {
      char szPath[260];
      MakeSlotPath(szPath, i);
      std::filesystem::create_hard_link(NativeAbsolutePath(szFirst), NativeAbsolutePath(szPath),
                                        ec);
    }
    return !ec;
  });
}

class SaveSlotsE2E : public testing::Test {
 protected:
  void SetUp() override {
    if (!m_server.IsRunning()) GTEST_SKIP() << "no Xvfb";
    m_strFolder = MakeSampleGameFolder();
    ASSERT_FALSE(m_strFolder.empty());
  }
  void TearDown() override {
    if (!m_strFolder.empty()) RemoveFolder(m_strFolder);
  }

  cXServer m_server;
  std::string m_strFolder;
};

}  // namespace

TEST_F(SaveSlotsE2E, NinetyNineLargeSlotsAreListedAtOnceAndACloseEndsCleanly) {
  ASSERT_TRUE(WriteLargeSlots(m_strFolder));

  cPlayerSession player(m_server, m_strFolder);
  const uint64_t nWindow = player.AnswerFirstStart(kStateWaitMs);
  ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
  ASSERT_TRUE(player.WaitForScene(0, kStateWaitMs)) << player.ErrorOutput();
  // The title's menu once its fade-in is over; the second row continues a
  // story from the slot list.
  ASSERT_FALSE(player.ScreenshotAfter(nWindow, 60).empty());
  ASSERT_TRUE(player.TapKeys(nWindow, {"Down", "z"}));
  PLAYERSTATS chosen, listed;
  ASSERT_TRUE(player.ReadStats(chosen));
  // The frame after the choice lists the slots; a few more run behind it.
  // Read whole, the slots kept that frame going for minutes; how long it
  // takes now is the benchmark's to measure (bench/progress_bench.cpp).
  ASSERT_TRUE(
      WaitUntil([&] { return player.ReadStats(listed) && listed.nFrames >= chosen.nFrames + 4; },
                kStateWaitMs))
      << player.ErrorOutput();
  RecordProperty("slot_list_ms", std::to_string(listed.dwMs - chosen.dwMs));

  // Every row shows its slot's date: light text in the date column, where
  // an empty slot leaves the dark window alone.
  ASSERT_TRUE(player.WaitForShown(kStateWaitMs));
  const std::vector<uint8_t> shot = player.Screenshot(nWindow);
  ASSERT_FALSE(shot.empty());
  for (int i = 0; i < kRows; ++i) {
    int nText = 0;
    for (int y = kListY + 16 * i; y < kListY + 16 * i + 15; ++y)
      for (int x = kDateX; x < kDateX + kDateWidth; ++x) {
        const uint32_t rgb = cPlayerSession::PixelAt(shot, 640, x, y);
        nText += (rgb >> 16 & 0xFF) > 160 && (rgb >> 8 & 0xFF) > 160 && (rgb & 0xFF) > 160;
      }
    EXPECT_GT(nText, 100) << "row " << i;
  }

  ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
  ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
  EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
  const std::string strLog = ReadFolderFile(m_strFolder, "Report_Game.txt");
  EXPECT_EQ(strLog.find("without releasing anything"), std::string::npos) << strLog;
}
