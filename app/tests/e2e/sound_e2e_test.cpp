// A game whose Sound table names many long sounds: they load in the
// background while the title plays, a cursor sound plays meanwhile, and a
// close asked for then ends the program at once, the load stopped where it
// stood.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "app/base/file_system.h"
#include "app/tests/e2e/player_session.h"
#include "platform/sound/tests/sound_test_support.h"
#include "records/database.h"
#include "records/tests/table_files.h"
#include "testing/record_guard.h"

namespace fs = std::filesystem;

namespace {

// Each sound: 300,000 frames of 8-bit mono at 1,000 Hz, 14,400,000 frames at
// the output's 48,000 Hz, which take 29 MB and most of a second to make. The
// sounds' 256 MB hold eight of them; those past it are left out, each with a
// report-log line, at the end of a load of several seconds.
constexpr int kLongSounds = 10;
constexpr uint32_t kLongFrames = 300000;

// A ramp, so that the sound is not silence.
std::string LongWave() {
  std::string pcm(kLongFrames, '\0');
  for (uint32_t i = 0; i < kLongFrames; ++i) pcm[i] = static_cast<char>(96 + i % 64);
  return soundtest::PcmWav(1000, 1, 8, pcm);
}

// The game's data made from default\ as a first start makes it, with its
// Sound table followed by rows naming kLongSounds files (links to one).
bool WriteLongSoundTable(const std::string& strFolder) {
  const cRecordGlobalsGuard guard;
  const fs::path wave = fs::path(strFolder) / "wave";
  std::ofstream(wave / "long0.wav", std::ios::binary) << LongWave();
  std::error_code ec;
  for (int i = 1; i < kLongSounds && !ec; ++i)
    fs::create_hard_link(wave / "long0.wav", wave / ("long" + std::to_string(i) + ".wav"), ec);
  if (ec) return false;
  return InFolder(strFolder, [] {
    if (!CopyTree("default", "data") || g_Database.LoadAll() != 1) return false;
    for (int i = 0; i < kLongSounds; ++i) {
      cSoundDef& row = g_Database.m_Sound.emplace_back();
      row.m_strName = "long";
      row.m_strFile = "wave\\long" + std::to_string(i) + ".wav";
    }
    return WriteFileAtomically("data\\database\\Sound.dat", TableFileBytes(g_Database.m_Sound));
  });
}

TEST(SoundE2E, ACloseWhileSoundsLoadEndsTheProgramAtOnce) {
  cXServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "no Xvfb";
  const std::string strFolder = MakeSampleGameFolder();
  ASSERT_FALSE(strFolder.empty());
  ASSERT_TRUE(WriteLongSoundTable(strFolder));
  {
    cPlayerSession player(server, strFolder);
    const uint64_t nWindow = player.WaitForWindow(kSampleGameTitle, kStateWaitMs);
    ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
    ASSERT_TRUE(player.WaitForScene(0, kStateWaitMs)) << player.ErrorOutput();
    // The cursor's sound is made first: it plays without waiting for the
    // rest, and the title goes on.
    ASSERT_TRUE(player.TapKeys(nWindow, {"Down"}));
    ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    EXPECT_TRUE(player.WaitForExit(kExitWithinMs)) << "still running after the close";
    ASSERT_TRUE(player.WaitForExit(120000));
    EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
  }
  // The load never came to the sounds past the budget.
  const std::string strLog = ReadFolderFile(strFolder, "Report_Game.txt");
  EXPECT_EQ(strLog.find("left out"), std::string::npos) << strLog;
  RemoveFolder(strFolder);
}

}  // namespace
