// Runs that end because something failed, each by another path, end with a
// failure status, and the report log says why even when a game filled it: a
// stage that writes more than the log holds and then ends on a fault of a
// code line leaves the fault's line last; a picture of the title or of a
// stage's flow that cannot be read ends the program after its box.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/file_system.h"
#include "app/tests/e2e/player_session.h"
#include "flow/command_table.h"
#include "objects/effect_object.h"
#include "records/database.h"
#include "records/tests/table_files.h"
#include "sample/sample_flows.h"
#include "sample/sample_game.h"
#include "stagedata/stage.h"

namespace {

const std::string kErrorCaption = Utf8(u8"エラー");

// Blocks placed left of the map: set-up leaves each out with a line of its
// own, 54 bytes on disk, so that these fill more than the log holds.
constexpr int kBlocksOutside = 100000;

// A bitmap cut after its headers and a few rows, as a crash during its copy
// leaves one.
std::string CutBitmap(const std::string& strWhole) { return strWhole.substr(0, 1200); }

// The stage's hero runs the commands once as it starts.
bool GiveHeroCommands(cEdStage& stage, std::vector<cFlowCommand> commands) {
  const int nHero = stage.FindHero();
  if (nHero < 0) return false;
  cEdChara& hero = stage.m_vPlacedChara[static_cast<size_t>(nHero)];
  std::fill(hero.m_vLinkFlags.begin(), hero.m_vLinkFlags.end(), 0);  // its flows its own
  commands.push_back(Command(CMD_WAIT, 30000));                      // and then waits
  hero.m_vFlow.push_back(Flow(TRIGGER_ALWAYS, {}, std::move(commands)));
  return true;
}

// "fault": the first stage with kBlocksOutside blocks placed outside its map,
// whose hero runs a code line that ends in an operator (a checked-access
// fault) as it starts.
bool WriteFaultStage(const std::string& strFolder) {
  return WriteStageVariant(strFolder, "fault", [](cEdStage& stage) {
    if (stage.m_vPlacedBlock.empty()) return false;
    const cEdBlock block = stage.m_vPlacedBlock[0];
    for (int i = 0; i < kBlocksOutside; ++i) {
      cEdBlock& outside = stage.m_vPlacedBlock.emplace_back(block);
      outside.m_nTileX = static_cast<int16_t>(-20 - i % 30000);
      outside.m_nTileY = static_cast<int16_t>(i / 30000);
    }
    cFlowCommand code = Command(CMD_RUN_CODE, 0);
    code.m_strText = "C1 =";
    return GiveHeroCommands(stage, {code});
  });
}

// "picture": the first stage, whose hero shows a picture of a row naming a
// bitmap that cannot be read as it starts.
bool WritePictureStage(const std::string& strFolder) {
  const std::string strBitmap = ReadFolderFile(strFolder, "bmp/Title.bmp");
  if (strBitmap.empty() ||
      !InFolder(strFolder, [&] { return WriteSampleFile("bmp\\cut.bmp", CutBitmap(strBitmap)); }))
    return false;
  return WriteStageVariant(strFolder, "picture", [](cEdStage& stage) {
    const int nPicture = static_cast<int>(g_Database.m_Picture.size());
    g_Database.m_Picture.emplace_back().m_strFile = "bmp\\cut.bmp";
    if (!WriteFileAtomically(kTablePaths[7], TableFileBytes(g_Database.m_Picture))) return false;
    cFlowCommand picture = Command(CMD_SHOW_PICTURE, 0);
    picture.m_Params.At(0) = nPicture;
    picture.m_Params.At(1) = 3;    // at a screen position
    picture.m_Params.At(7) = 100;  // at its size
    picture.m_Params.At(8) = PICDISPLAY_STAGE;
    return GiveHeroCommands(stage, {picture});
  });
}

// The last line of a text file, without its line end.
std::string LastLine(const std::string& strText) {
  std::string strLine = strText.substr(0, strText.find_last_not_of("\r\n") + 1);
  return strLine.substr(strLine.find_last_of('\n') + 1);
}

TEST(FailureEndE2E, AStageThatFilledTheLogEndsOnACodeLineFaultWithItsLineLast) {
  cXServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "no Xvfb";
  const std::string strFolder = MakeSampleGameFolder();
  ASSERT_FALSE(strFolder.empty());
  ASSERT_TRUE(WriteFaultStage(strFolder));
  {
    cPlayerSession player(server, strFolder, {}, {"data\\stg4\\fault.stg4"});
    ASSERT_TRUE(player.WaitForExit(kStateWaitMs)) << player.DescribeWindows();
    EXPECT_EQ(player.ExitStatus(), 1) << player.ErrorOutput();
  }
  const std::string strLog = ReadFolderFile(strFolder, "Report_Game.txt");
  EXPECT_NE(strLog.find("further lines are left out"), std::string::npos);
  // The line fault: the "=" at the end has no right operand, the token after
  // the two of the line.
  EXPECT_EQ(LastLine(strLog), "err V[2] ( 2 , 40 )");
  RemoveFolder(strFolder);
}

// A bitmap the title or a stage's flow shows that cannot be read: its box,
// then the end, with a failure status.
TEST(FailureEndE2E, APictureThatCannotBeReadEndsTheRunAfterItsBoxWithAFailureStatus) {
  cXServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "no Xvfb";
  struct CASE {
    const char* pszName;
    bool (*write)(const std::string& strFolder);
    std::vector<std::string> args;
    const char* pszBitmap;  // as the report log names it
  };
  const CASE kCases[] = {
      {"the title's",
       [](const std::string& strFolder) {
         const std::string strBitmap = ReadFolderFile(strFolder, "bmp/Title.bmp");
         return !strBitmap.empty() && InFolder(strFolder, [&] {
           return CopyTree("default", "data") &&
                  WriteSampleFile("bmp\\Title.bmp", CutBitmap(strBitmap));
         });
       },
       {},
       "bmp\\Title.bmp"},
      {"a stage's picture", WritePictureStage, {"data\\stg4\\picture.stg4"}, "bmp\\cut.bmp"},
  };
  for (const CASE& c : kCases) {
    SCOPED_TRACE(c.pszName);
    const std::string strFolder = MakeSampleGameFolder();
    ASSERT_FALSE(strFolder.empty());
    ASSERT_TRUE(c.write(strFolder));
    {
      cPlayerSession player(server, strFolder, {}, c.args);
      const uint64_t nBox = player.WaitForWindow(kErrorCaption, kStateWaitMs);
      ASSERT_NE(nBox, 0u) << player.ErrorOutput();
      ASSERT_TRUE(player.SendKeys(nBox, "Return"));
      ASSERT_TRUE(player.WaitForExit(kStateWaitMs)) << player.DescribeWindows();
      EXPECT_EQ(player.ExitStatus(), 1) << player.ErrorOutput();
    }
    const std::string strLog = ReadFolderFile(strFolder, "Report_Game.txt");
    EXPECT_NE(strLog.find(c.pszBitmap), std::string::npos) << strLog;
    RemoveFolder(strFolder);
  }
}

}  // namespace
