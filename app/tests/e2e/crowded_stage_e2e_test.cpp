// Stages crowded with placed characters, named on the command line: a
// thousand placements are all made, those placed last too, and none is
// reported left out; a thousand placements of 128 copies each are refused
// with their box before any character is made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/e2e/player_session.h"
#include "stagedata/stage.h"

namespace {

// The sample's first stage as the play test sees it: the hero at screen
// cell (96, 384) with the view still, and right of x 256 on the hero's row
// only the slime of map cell (14, 12) moves.
constexpr int kHeroY = 384;
constexpr int kSlimeRowX = 256;
constexpr size_t kPlaced = 1000;
// The attribute group of a character's copies: set, a placement takes them
// from the palette entry it links to.
constexpr size_t kCopiesGroup = 6;

const std::string kErrorCaption = Utf8(u8"エラー");

// The game's data made from default\ as a first start makes it, with
// "crowd": the first stage with slimes placed before its own characters,
// out of view right of the pit, up to kPlaced in all, each with nCopies
// further copies.
bool WriteCrowdedStage(const std::string& strFolder, int nCopies = 0) {
  return WriteStageVariant(strFolder, "crowd", [nCopies](cEdStage& stage) {
    const cEdChara* lpSlime = nullptr;
    for (const cEdChara& c : stage.m_vPlacedChara)
      if (c.m_nTileX == 14 && c.m_nTileY == 12) lpSlime = &c;
    if (lpSlime == nullptr) return false;
    const cEdChara slime = *lpSlime;
    std::vector<cEdChara> placed;
    for (size_t i = stage.m_vPlacedChara.size(); i < kPlaced; ++i) {
      cEdChara& c = placed.emplace_back(slime);
      c.m_nPlaceData = -1;  // carries nothing
      c.m_nCopies = static_cast<int8_t>(nCopies);
      if (c.m_vLinkFlags.size() > kCopiesGroup) c.m_vLinkFlags[kCopiesGroup] = 0;  // its own
      c.m_nTileX = static_cast<int16_t>(39 + i % 9);
    }
    for (const cEdChara& c : stage.m_vPlacedChara) placed.push_back(c);
    stage.m_vPlacedChara.assign(placed.begin(), placed.end());
    return true;
  });
}

TEST(CrowdedStageE2E, AThousandPlacedCharactersAllPlay) {
  cXServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "no Xvfb";
  const std::string strFolder = MakeSampleGameFolder();
  ASSERT_FALSE(strFolder.empty());
  ASSERT_TRUE(WriteCrowdedStage(strFolder));
  {
    cPlayerSession player(server, strFolder, {}, {"data\\stg4\\crowd.stg4"});
    const uint64_t nWindow = player.WaitForWindow(kSampleGameTitle, kStateWaitMs);
    ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
    ASSERT_TRUE(player.WaitForScene(4, kStateWaitMs)) << player.ErrorOutput();
    // Past the fade-in and the start banner, then 40 frames of play: the
    // stage's own slime, placed after the crowd, paces.
    const std::vector<uint8_t> before = player.ScreenshotAfter(nWindow, 150);
    const std::vector<uint8_t> after = player.ScreenshotAfter(nWindow, 40);
    ASSERT_FALSE(before.empty());
    ASSERT_FALSE(after.empty());
    EXPECT_GT(DifferingPixels(before, after, kSlimeRowX, kHeroY, 640 - kSlimeRowX, 32), 32 * 8)
        << "the slime moved";
    ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
  }
  const std::string strLog = ReadFolderFile(strFolder, "Report_Game.txt");
  EXPECT_EQ(strLog.find("left out"), std::string::npos) << strLog;
  RemoveFolder(strFolder);
}

// Some 127,000 characters: the player refuses the stage as it loads, shows why
// in its box and ends, having held little memory meanwhile.
TEST(CrowdedStageE2E, AThousandPlacementsOf128CopiesAreRefusedWithTheirBox) {
  cXServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "no Xvfb";
  const std::string strFolder = MakeSampleGameFolder();
  ASSERT_FALSE(strFolder.empty());
  ASSERT_TRUE(WriteCrowdedStage(strFolder, 127));
  {
    cPlayerSession player(server, strFolder, {}, {"data\\stg4\\crowd.stg4"});
    const uint64_t nBox = player.WaitForWindow(kErrorCaption, kStateWaitMs);
    ASSERT_NE(nBox, 0u) << player.ErrorOutput();
    EXPECT_LT(player.PeakResidentKb(), 200 * 1024);
    ASSERT_TRUE(player.SendKeys(nBox, "Return"));
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs));
    EXPECT_EQ(player.ExitStatus(), 1) << player.ErrorOutput();
    EXPECT_EQ(player.FindWindow(kSampleGameTitle), 0u);
  }
  const std::string strLog = ReadFolderFile(strFolder, "Report_Game.txt");
  EXPECT_NE(strLog.find("crowd.stg4_695 : its placements make 127"), std::string::npos) << strLog;
  EXPECT_NE(strLog.find("more than play can hold (256 MB)"), std::string::npos) << strLog;
  RemoveFolder(strFolder);
}

}  // namespace
