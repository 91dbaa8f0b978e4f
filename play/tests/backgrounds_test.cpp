// The background layers of a running stage: layers that scroll by
// themselves wrap their offsets by the picture's size, a layer without a
// picture of any size neither scrolls nor is drawn, and layers whose
// pictures there is no room for are refused before any is made.

#include <gtest/gtest.h>

#include "app/base/close_request.h"
#include "app/base/hold_account.h"
#include "objects/world.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/tests/bmp_builder.h"
#include "stagedata/stage_globals.h"
#include "testing/hold_guard.h"
#include "testing/message_box_log.h"
#include "testing/play_world.h"

namespace {

std::string Tile(int nWidth, int nHeight) {
  BmpDesc desc;
  desc.nWidth = nWidth;
  desc.nHeight = nHeight;
  desc.colours.assign(256, 0x808080);
  return MakeBmp(desc);
}

cEdBgLayer AutoScrollLayer(const char* pszBitmap, double dSpeedX, double dSpeedY) {
  cEdBgLayer layer;
  layer.m_bFill = 0;
  layer.m_bVisible = 1;
  layer.m_strBitmap = pszBitmap;
  layer.m_bAutoScrollX = layer.m_bAutoScrollY = 1;
  layer.m_dSpeedX = dSpeedX;
  layer.m_dSpeedY = dSpeedY;
  return layer;
}

TEST(BackgroundTest, AutoscrollWrapsByThePictureAndALayerWithoutOneStaysStill) {
  cPlayWorld world({.rows = {"H."}});
  ASSERT_TRUE(world.m_bStarted);
  world.Folder().WriteFile("bmp\\back\\Tile.bmp", Tile(64, 32));
  world.Folder().WriteFile("bmp\\back\\NoWidth.bmp", Tile(0, 32));
  world.Folder().WriteFile("bmp\\back\\NoHeight.bmp", Tile(64, 0));
  struct CASE {
    const char* pszBitmap;
    bool bPicture;
  };
  // Speeds of more than a picture's size in a frame, both ways.
  const CASE cases[] = {
      {"bmp\\back\\Tile.bmp", true},
      {"bmp\\back\\Missing.bmp", false},
      {"bmp\\back\\NoWidth.bmp", false},
      {"bmp\\back\\NoHeight.bmp", false},
  };
  g_Stage.m_vBgLayer.clear();
  for (const CASE& c : cases) g_Stage.m_vBgLayer.push_back(AutoScrollLayer(c.pszBitmap, 100, -45));
  g_StageStart.CopySettingsFrom(g_Stage);

  world.Start();
  ASSERT_TRUE(world.RunUntilPlay());
  for (int i = 0; i < 30; ++i) world.Frame(0, 0);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].pszBitmap);
    const cEdBgLayer& layer = g_Stage.m_vBgLayer[i];
    if (cases[i].bPicture) {
      EXPECT_GE(layer.m_dOffsetX, 0.0);
      EXPECT_LT(layer.m_dOffsetX, 64.0);
      EXPECT_GE(layer.m_dOffsetY, 0.0);
      EXPECT_LT(layer.m_dOffsetY, 32.0);
    } else {
      EXPECT_EQ(layer.m_dOffsetX, 0.0);
      EXPECT_EQ(layer.m_dOffsetY, 0.0);
    }
  }
}

// A panorama longer than 4,096 pixels is drawn whole on both back ends: the
// screen shows its columns beyond 4,096.
TEST(BackgroundTest, APanoramaOf5000PixelsIsDrawnOnBothBackEnds) {
  constexpr int kWidth = 5000;
  // Column x in palette colour 50 + x / 1000.
  auto colourOf = [](int x) { return 50 + x / 1000; };
  for (const bool bGpu : {false, true}) {
    SCOPED_TRACE(bGpu ? "textured" : "surface");
    cPlayWorld world({.rows = {"H."}, .bGpu = bGpu});
    ASSERT_TRUE(world.m_bStarted);
    world.Folder().WriteFile("bmp\\back\\Long.bmp", WorldBitmap(kWidth, 8, [&](int x, int) {
                               return static_cast<uint32_t>(colourOf(x));
                             }));
    g_Stage.m_vBgLayer.clear();
    g_Stage.m_vBgLayer.push_back(AutoScrollLayer("bmp\\back\\Long.bmp", 0, 0));
    g_StageStart.CopySettingsFrom(g_Stage);
    world.Start();
    ASSERT_TRUE(world.RunUntilPlay());
    g_Stage.m_vBgLayer[0].m_dOffsetX = 4400;
    world.Frame(0, 0);
    // The layer's first column on screen, as the drawing places it.
    const int nFirst =
        (TruncInt(world.Scene().m_ScrollX.m_dPos + 4400 - 320) % kWidth + kWidth) % kWidth;
    ASSERT_GT(nFirst, 4096);
    int nWrong = 0;
    for (int x = 0; x < 640; ++x)
      if (BackBufferRgb(x, 470) != WorldRgb(colourOf((nFirst + x) % kWidth))) ++nWrong;
    EXPECT_EQ(nWrong, 0);
  }
}

// Eight layers of 1024 x 1024 pixels (files of 128 KB, 4 MB each in a
// surface) are held as pictures with the play scene's own: within a picture
// budget of 24 MB play is refused as it starts, with one box naming the
// largest picture and one report-log line, before any picture is made; with
// the budget of a game they play, held.
TEST(BackgroundTest, LayersBeyondThePicturesRoomAreRefusedBeforeAnyIsMade) {
  const cHoldBudgetGuard budgets;
  cPlayWorld world({.rows = {"H."}});
  ASSERT_TRUE(world.m_bStarted);
  BmpDesc desc;
  desc.nWidth = desc.nHeight = 1024;
  desc.nBitCount = 1;
  desc.colours = {WorldRgb(0), WorldRgb(7)};
  g_Stage.m_vBgLayer.clear();
  for (int i = 1; i <= 8; ++i) {
    const std::string strName = "bmp\\back\\layer" + std::to_string(i) + ".bmp";
    world.Folder().WriteFile(strName, MakeBmp(desc));
    g_Stage.m_vBgLayer.push_back(AutoScrollLayer(strName.c_str(), 0, 0));
  }
  g_StageStart.CopySettingsFrom(g_Stage);
  SetHoldBudget(eHold::kPictures, int64_t{24} << 20);
  const int nSurfaces = DDDirectDraw()->LiveSurfaces();
  world.Folder().ClearReportLog();
  ResetCloseRequestCount();
  {
    const cMessageBoxLog boxes;
    world.Start();
    world.Frame(0, 0);
    ASSERT_EQ(boxes.m_Texts.size(), 1u);
    const std::string& strBox = boxes.m_Texts[0];
    EXPECT_EQ(strBox.rfind("画像 bmp\\back\\layer1.bmp などが大きすぎて、プレイできません！\n", 0),
              0u)
        << strBox;
    EXPECT_NE(strBox.find("（上限 24 MB）"), std::string::npos) << strBox;
  }
  EXPECT_EQ(world.Folder().ReportLogLineCount(), 1) << world.Folder().ReportLogText();
  EXPECT_EQ(world.Folder().ReportLogLineCount("bmp\\back\\layer1.bmp : the "), 1);
  EXPECT_EQ(GetCloseRequestCount(), 1);
  EXPECT_EQ(DDDirectDraw()->LiveSurfaces(), nSurfaces);
  EXPECT_EQ(Held(eHold::kPictures), 0);

  ResetHoldBudgets();
  world.Start();
  ASSERT_TRUE(world.RunUntilPlay());
  EXPECT_GE(Held(eHold::kPictures), 8 * (int64_t{4} << 20));
}

}  // namespace
