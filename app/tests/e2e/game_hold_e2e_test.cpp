// What a game folder makes the player hold, as a user meets it: whatever
// the folder holds, the player started on it from the command line (on its
// stage where the case is a stage, at the title otherwise) either plays it
// or refuses it with a box that says what is too large, and its peak
// resident memory stays under a gigabyte beyond the bytes of the folder's
// files. Nothing a real game holds is refused: the sample game and a table
// of 200 sheets play; so do tables whose rows name one large file many
// times, and a stage whose flows reach every limit of play at once. Tables
// naming many distinct large files, record files of millions of records
// that store no field and a stage of heavy placements are refused, or their
// sounds beyond the budget left out, each with its line.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "app/tests/e2e/hold_folders.h"
#include "app/tests/e2e/player_session.h"

namespace {

const std::string kErrorCaption = Utf8(u8"エラー");

// A gigabyte beyond the folder's files, in kB. Under the sanitizers the
// player's memory is larger: on these cases about one and a half times the
// Release figure and 110 MB more (the sample's title: 31 MB and 155 MB;
// eight sheets of 64 MB in play: 592 MB and 1,039 MB), and the address
// checker holds freed memory back (up to 256 MB). There the bound is two
// and a half gigabytes, which a load bounded as in Release stays under and
// the runaway loads (5 GB and more in Release) pass.
#if defined(PLAYER_E2E_SLOW_BUILD)
constexpr long kBoundKb = 5L << 19;
#else
constexpr long kBoundKb = 1L << 20;
#endif
long PeakBoundKb(const std::string& strFolder) {
  return kBoundKb + static_cast<long>(FolderBytes(strFolder) >> 10);
}

enum class eEnd {
  kPlays,    // reaches the title or the play of its stage and runs on
  kRefused,  // a box, whose report-log line names what is too large, and the end
};

// The scenes the stats file names.
constexpr int kTitleScene = 0;
constexpr int kPlayScene = 4;

struct HOLDCASE {
  const char* pszName;
  std::function<bool(const std::string&)> write;  // makes the folder's data
  const char* pszStage;                           // on the command line; null: the title
  eEnd end;
  // kRefused: what the report log names; kPlays: a line the report log comes
  // to hold (the end of the sounds' load), or null.
  const char* pszLogged = nullptr;
  // Report-log lines of sounds left out, at least and at most.
  int nMinSoundsLeftOut = 0;
  int nMaxSoundsLeftOut = 0;
};

// What the report log says of what play leaves out at its limits (a
// summon, a picture...).
constexpr const char* kPlayLeftOut = "left out";

// gtest names a case by its name.
void PrintTo(const HOLDCASE& c, std::ostream* os) { *os << c.pszName; }

// A line of the report log that says a sound is left out.
constexpr const char* kSoundLeftOut = "it is left out and plays nothing";

int Occurrences(const std::string& strText, const std::string& strPart) {
  int n = 0;
  for (size_t i = strText.find(strPart); i != std::string::npos; i = strText.find(strPart, i + 1))
    ++n;
  return n;
}

// The writers of the cases' folders.
using FolderWriter = std::function<bool(const std::string&)>;
FolderWriter HugeBitmapRows(ePictureTable table, int nRows, int nFiles) {
  return [=](const std::string& f) { return WriteHugeBitmapRows(f, table, nRows, nFiles); };
}
FolderWriter LongSoundRows(int nRows, int nFiles) {
  return [=](const std::string& f) { return WriteLongSoundRows(f, nRows, nFiles); };
}
FolderWriter FieldlessRecords(eFieldless what, uint32_t nCount) {
  return [=](const std::string& f) { return WriteFieldlessRecords(f, what, nCount); };
}
FolderWriter PlayLimitsStage(bool bNearSetUpBudget) {
  return [=](const std::string& f) { return WritePlayLimitsStage(f, bNearSetUpBudget); };
}

const HOLDCASE kCases[] = {
    // What a real game holds.
    {"SampleGame", MakeGameData, nullptr, eEnd::kPlays},
    {"TwoHundredSheetsOf640x480", [](const std::string& f) { return WriteSheetRows(f, 200); },
     kSampleStage, eEnd::kPlays},
    // One large file named by many rows: held once.
    {"ThirtyCharaRowsOfOneHugeBitmap", HugeBitmapRows(ePictureTable::kCharaExc, 30, 1),
     kSampleStage, eEnd::kPlays},
    {"EightCharaRowsOfOneHugeBitmap", HugeBitmapRows(ePictureTable::kCharaExc, 8, 1), kSampleStage,
     eEnd::kPlays},
    {"FiveSwordRowsOfOneHugeBitmap", HugeBitmapRows(ePictureTable::kSword, 5, 1), kSampleStage,
     eEnd::kPlays},
    {"FiveEffectRowsOfOneHugeBitmap", HugeBitmapRows(ePictureTable::kEffect, 5, 1), kSampleStage,
     eEnd::kPlays},
    {"SixHundredSoundRowsOfOneLongWave", LongSoundRows(600, 1), nullptr, eEnd::kPlays,
     kLastSoundFile, 1, 1},
    {"FortySoundRowsOfOneLongWave", LongSoundRows(40, 1), nullptr, eEnd::kPlays, kLastSoundFile, 1,
     1},
    // Distinct large files beyond their budgets: 30 surfaces of 64 MB, 12
    // (six sword rows of two) and 12 again against the pictures' 640 MB,
    // and 600 sounds of 18 MB, of which the sounds' 256 MB hold some 14.
    {"ThirtyCharaRowsOfDistinctHugeBitmaps", HugeBitmapRows(ePictureTable::kCharaExc, 30, 30),
     kSampleStage, eEnd::kRefused, "Bmp_CharaExc"},
    {"SixSwordRowsOfDistinctHugeBitmaps", HugeBitmapRows(ePictureTable::kSword, 6, 12),
     kSampleStage, eEnd::kRefused, "SwordType"},
    {"TwelveEffectRowsOfDistinctHugeBitmaps", HugeBitmapRows(ePictureTable::kEffect, 12, 12),
     kSampleStage, eEnd::kRefused, "Effect"},
    {"SixHundredSoundRowsOfDistinctLongWaves", LongSoundRows(600, 600), nullptr, eEnd::kPlays,
     kLastSoundFile, 500, 601},
    // Records that store no field: a few bytes of file each, hundreds of
    // bytes once read.
    {"StageOfFieldlessLayers", FieldlessRecords(eFieldless::kStageLayers, 5'200'000), kHoldStage,
     eEnd::kRefused, "hold.stg4"},
    {"CommonPaletteOfFieldlessCharacters", FieldlessRecords(eFieldless::kCommonPalette, 2'200'000),
     nullptr, eEnd::kRefused, "CommonPalette.cplt4"},
    {"StagePaletteOfFieldlessCharacters", FieldlessRecords(eFieldless::kStagePalette, 2'200'000),
     kHoldStage, eEnd::kRefused, "hold.stg4"},
    {"StageOfFieldlessTexts", FieldlessRecords(eFieldless::kStageTexts, 7'900'000), kHoldStage,
     eEnd::kRefused, "hold.stg4"},
    {"WorldMapOfFieldlessEvents", FieldlessRecords(eFieldless::kWorldEvents, 5'200'000), nullptr,
     eEnd::kRefused, "WorldMap.dat"},
    {"AnimeTableOfFieldlessRows", FieldlessRecords(eFieldless::kAnimeRows, 5'200'000), nullptr,
     eEnd::kRefused, "Anime.dat"},
    // 46 MB of them, inside the records' budget as they are counted, beside
    // two sounds of 27 MB that take 117 MB each once converted, inside the
    // sounds' budget: the map is counted as the heap holds it, and all of
    // it stays under a gigabyte beyond the files.
    {"WorldMapOfFieldlessEventsBesideTwoLargeSounds",
     [](const std::string& f) { return WriteWorldMapBesideSounds(f, 4'000'000, 2, 27); }, nullptr,
     eEnd::kPlays, kLastSoundFile, 1, 1},
    // Crowded play.
    {"StageOf5000PlacementsOf8FlowsOf30Commands",
     [](const std::string& f) { return WriteFlowHeavyStage(f, 5000, 8, 30); }, kHoldStage,
     eEnd::kRefused, "hold.stg4"},
    {"StageAtEveryPlayLimit", PlayLimitsStage(false), kHoldStage, eEnd::kPlays, kPlayLeftOut},
    {"StageAtEveryPlayLimitWithAPlacementNearTheSetUpBudget", PlayLimitsStage(true), kHoldStage,
     eEnd::kPlays, kPlayLeftOut},
};

// Watches a player through the waits of a case: its peak resident memory
// (the most seen, kept after it ended) against the bound, which a player
// passing it does not outlive (a runaway load would take the machine's
// memory), and the end of every wait when the player ended or did what the
// case does not expect.
class cHoldWatch {
 public:
  cHoldWatch(cPlayerSession& player, long nBoundKb) : m_player(player), m_nBoundKb(nBoundKb) {}

  // Waits until done() holds; false, with Why(), when the player ended
  // first, passed the bound, or stray() said what it did instead.
  bool Until(const std::function<bool()>& done, const std::function<std::string()>& stray = {}) {
    m_strWhy.clear();
    const bool bEnded = WaitUntil(
        [&] {
          m_nPeakKb = std::max(m_nPeakKb, m_player.PeakResidentKb());
          if (m_nPeakKb > m_nBoundKb) {
            m_player.Signal(SIGKILL);
            m_strWhy = "its peak passed the bound";
          } else if (done()) {
            return true;
          } else if (!m_player.IsRunning()) {
            m_strWhy = "it ended with status " + std::to_string(m_player.ExitStatus());
          } else if (stray) {
            m_strWhy = stray();
          }
          return !m_strWhy.empty();
        },
        kStateWaitMs);
    if (!bEnded) m_strWhy = "the wait timed out";
    return m_strWhy.empty();
  }
  const std::string& Why() const { return m_strWhy; }
  long PeakKb() const { return m_nPeakKb; }

 private:
  cPlayerSession& m_player;
  long m_nBoundKb;
  long m_nPeakKb = 0;
  std::string m_strWhy;
};

class GameHoldE2E : public testing::TestWithParam<HOLDCASE> {
 protected:
  void SetUp() override {
    if (!m_server.IsRunning()) GTEST_SKIP() << "no Xvfb";
    m_strFolder = MakeSampleGameFolder();
    ASSERT_FALSE(m_strFolder.empty());
  }
  void TearDown() override {
    if (!m_strFolder.empty()) RemoveFolder(m_strFolder);
  }
  std::string Log() const { return ReadFolderFile(m_strFolder, "Report_Game.txt"); }

  cXServer m_server;
  std::string m_strFolder;
};

TEST_P(GameHoldE2E, EndsAsAUserExpectsWithinItsMemory) {
  const HOLDCASE& c = GetParam();
  ASSERT_TRUE(c.write(m_strFolder)) << "the folder was not written";
  const long nBoundKb = PeakBoundKb(m_strFolder);
  std::vector<std::string> args;
  if (c.pszStage != nullptr) args.push_back(c.pszStage);
  const int nScene = c.pszStage != nullptr ? kPlayScene : kTitleScene;

  cPlayerSession player(m_server, m_strFolder, {}, args);
  cHoldWatch watch(player, nBoundKb);
  const auto Peak = [&] {
    return "peak " + std::to_string(watch.PeakKb() >> 10) + " MB, bound " +
           std::to_string(nBoundKb >> 10) + " MB";
  };
  if (c.end == eEnd::kRefused) {
    // It plays instead when its scene has run some frames.
    int nFirstFrame = -1;
    const auto Plays = [&]() -> std::string {
      PLAYERSTATS stats;
      if (!player.ReadStats(stats) || stats.nScene != nScene) return "";
      if (nFirstFrame < 0) nFirstFrame = stats.nFrames;
      return stats.nFrames - nFirstFrame >= 120 ? "it plays" : "";
    };
    uint64_t nBox = 0;
    ASSERT_TRUE(watch.Until([&] { return (nBox = player.FindWindow(kErrorCaption)) != 0; }, Plays))
        << "no box: " << watch.Why() << "; " << Peak() << "\n"
        << Log();
    // The box's line is written before the box shows.
    const std::string strLog = Log();
    EXPECT_NE(strLog.find(c.pszLogged), std::string::npos) << strLog;
    // A table refused at start-up is followed by the box that says the
    // tables did not load: each box is answered until the player ends. The
    // next box is one other than the box answered, which may still be found
    // while it closes.
    for (int nBoxes = 1; nBox != 0; ++nBoxes) {
      ASSERT_LE(nBoxes, 2) << "box after box: " << Log();
      ASSERT_TRUE(player.SendKeys(nBox, "Return"));
      const uint64_t nAnswered = nBox;
      ASSERT_TRUE(WaitUntil(
          [&] {
            if (!player.IsRunning()) {
              nBox = 0;
              return true;
            }
            nBox = player.FindWindow(kErrorCaption);
            return nBox != 0 && nBox != nAnswered;
          },
          kStateWaitMs))
          << "still running after its box";
    }
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 1) << player.ErrorOutput();
  } else {
    const auto Box = [&]() -> std::string {
      return player.FindWindow(kErrorCaption) != 0 ? "a box: " + Log() : "";
    };
    PLAYERSTATS stats;
    ASSERT_TRUE(watch.Until([&] { return player.ReadStats(stats) && stats.nScene == nScene; }, Box))
        << "not reached: " << watch.Why() << "; " << Peak();
    // Past the fade-in and the start banner (150 frames), a second of play,
    // twice what the flows of the crowded stage take to reach every limit.
    const int nFrames = c.pszStage != nullptr ? 210 : 30;
    // Each frame is a state: a crowded stage under a sanitizer on a busy
    // machine may run a frame a second, and is waited for as long as its
    // frames go on.
    const int nEnd = stats.nFrames + nFrames;
    for (int nSeen = stats.nFrames; nSeen < nEnd; nSeen = stats.nFrames) {
      ASSERT_TRUE(
          watch.Until([&] { return player.ReadStats(stats) && stats.nFrames > nSeen; }, Box))
          << "no frame after " << nSeen << ": " << watch.Why() << "; " << Peak();
    }
    if (c.pszLogged != nullptr) {
      ASSERT_TRUE(watch.Until([&] { return Log().find(c.pszLogged) != std::string::npos; }, Box))
          << "no line naming " << c.pszLogged << ": " << watch.Why() << "; " << Peak();
    }
    const uint64_t nWindow = player.FindWindow(kSampleGameTitle);
    ASSERT_NE(nWindow, 0u);
    ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
    const int nLeftOut = Occurrences(Log(), kSoundLeftOut);
    EXPECT_GE(nLeftOut, c.nMinSoundsLeftOut) << Log();
    EXPECT_LE(nLeftOut, c.nMaxSoundsLeftOut) << Log();
  }
  EXPECT_LE(watch.PeakKb(), nBoundKb) << Peak();
  std::printf("%s: %s\n", c.pszName, Peak().c_str());
}

INSTANTIATE_TEST_SUITE_P(Folders, GameHoldE2E, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HOLDCASE>& info) {
                           return std::string(info.param.pszName);
                         });

}  // namespace
