// Games whose Bmp_CharaExc rows name large bitmaps (4096 x 4096 pixels of
// one bit, 2 MB a file; 64 MB as a surface of the display's depth): thirty
// rows naming one of them play on the surface back end within a fraction of
// the memory, and rows naming a dozen of them are refused at start-up with
// the box naming the table, having held little memory.

#include <gtest/gtest.h>

#include <string>

#include "app/base/file_system.h"
#include "app/tests/e2e/player_session.h"
#include "platform/draw/tests/bmp_builder.h"
#include "records/tests/table_files.h"
#include "sample/sample_game.h"

namespace {

const std::string kErrorCaption = Utf8(u8"エラー");

// The game's data made from default\ as a first start makes it, with a
// Bmp_CharaExc table of nRows rows naming the large bitmaps bmp\ex\large0
// to large<nFiles - 1>, row after row.
bool WriteLargeSheetRows(const std::string& strFolder, int nRows, int nFiles) {
  return InFolder(strFolder, [nRows, nFiles] {
    if (!CopyTree("default", "data")) return false;
    BmpDesc desc;
    desc.nWidth = desc.nHeight = 4096;
    desc.nBitCount = 1;
    desc.colours = {0xFF00FF, 0x3060C0};
    desc.pixel = [](int x, int y) { return static_cast<uint32_t>((x / 32 + y / 32) % 2); };
    const std::string strBitmap = MakeBmp(desc);
    for (int i = 0; i < nFiles; ++i)
      if (!WriteSampleFile("bmp\\ex\\large" + std::to_string(i) + ".bmp", strBitmap)) return false;
    cCheckedVector<cBmpCharaExcDef> rows(static_cast<size_t>(nRows) + 1);
    for (int r = 1; r <= nRows; ++r)
      rows[r].m_strBitmap = "bmp\\ex\\large" + std::to_string((r - 1) % nFiles) + ".bmp";
    g_nDataVersion = DATA_VERSION;
    return WriteSampleFile("data\\database\\Bmp_CharaExc.dat", TableFileBytes(rows));
  });
}

// Thirty rows naming one bitmap make its plain and mirrored surfaces once:
// the first stage plays.
TEST(LargePicturesE2E, ThirtyRowsNamingOneLargeBitmapPlay) {
  cXServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "no Xvfb";
  const std::string strFolder = MakeSampleGameFolder();
  ASSERT_FALSE(strFolder.empty());
  ASSERT_TRUE(WriteLargeSheetRows(strFolder, 30, 1));
  ASSERT_TRUE(SetSystemIniKey(strFolder, "Direct3D", "0"));
  {
    cPlayerSession player(server, strFolder, {}, {"data\\stg4\\w01-1.stg4"});
    const uint64_t nWindow = player.WaitForWindow(kSampleGameTitle, 60000);
    ASSERT_NE(nWindow, 0u) << player.ErrorOutput();
    ASSERT_TRUE(player.WaitForScene(4, 60000)) << player.ErrorOutput();
    ASSERT_TRUE(player.WaitForFrames(60, 60000));
    EXPECT_LT(player.PeakResidentKb(), 1024 * 1024);
    ASSERT_TRUE(player.SendKeys(nWindow, "Escape"));
    ASSERT_TRUE(player.WaitForExit(60000));
    EXPECT_EQ(player.ExitStatus(), 0) << player.ErrorOutput();
  }
  RemoveFolder(strFolder);
}

// Twelve bitmaps of their own take 768 MB as the surfaces of the rows: the
// game is refused as it starts, with its box, and ends.
TEST(LargePicturesE2E, RowsNamingADozenLargeBitmapsAreRefusedAtStartUp) {
  cXServer server;
  if (!server.IsRunning()) GTEST_SKIP() << "no Xvfb";
  const std::string strFolder = MakeSampleGameFolder();
  ASSERT_FALSE(strFolder.empty());
  ASSERT_TRUE(WriteLargeSheetRows(strFolder, 12, 12));
  {
    cPlayerSession player(server, strFolder);
    const uint64_t nBox = player.WaitForWindow(kErrorCaption, 60000);
    ASSERT_NE(nBox, 0u) << player.ErrorOutput();
    EXPECT_LT(player.PeakResidentKb(), 200 * 1024);
    ASSERT_TRUE(player.SendKeys(nBox, "Return"));
    ASSERT_TRUE(player.WaitForExit(60000));
    EXPECT_EQ(player.ExitStatus(), 1) << player.ErrorOutput();
    EXPECT_EQ(player.FindWindow(kSampleGameTitle), 0u);
  }
  const std::string strLog = ReadFolderFile(strFolder, "Report_Game.txt");
  EXPECT_NE(strLog.find("data\\database\\Bmp_CharaExc.dat : the sheets of its rows take 768 MB"),
            std::string::npos)
      << strLog;
  RemoveFolder(strFolder);
}

}  // namespace
