// The hero's limited sight on both back ends (and the 8-bit palette
// display): where each shape cuts its hole in the view, set-up and the
// flows that change the sight making the mask afresh, a stored sight beyond
// its range, a mask that cannot be made and a device that lost it. A golden
// run holds whole frames of a walk with a sight that looks ahead and
// changes size.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/base/close_request.h"
#include "app/core/scene.h"
#include "app/core/surface_tables.h"
#include "flow/runtime/expression.h"
#include "flow/runtime/status_operation.h"
#include "flow/runtime/status_values.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/devices/ddraw_device.h"
#include "platform/draw/devices/gpu_device.h"
#include "play/tests/chara_effect_world.h"
#include "records/system.h"
#include "stagedata/stage_globals.h"
#include "testing/golden.h"
#include "testing/message_box_log.h"
#include "testing/play_world.h"

#ifndef PLAYER_GOLDEN_DIR
#error PLAYER_GOLDEN_DIR names the folder of the golden files
#endif

namespace {

constexpr int kMaskColour = 16;

struct BACKEND {
  const char* pszName;
  bool bGpu;
  int nBpp;
};

constexpr BACKEND kBackEnds[] = {
    {"Surface", false, 32}, {"Textured", true, 32}, {"Palette", false, 8}};

// The hero in the middle of a floor with the sight given, in play; the
// stage behind it in a colour of its own, so that the hole shows.
class cSightWorld : public cCharaEffectWorld {
 public:
  cSightWorld(const BACKEND& backEnd, int8_t nShape, int8_t nSight)
      : cCharaEffectWorld(
            {.bGpu = backEnd.bGpu, .rows = {}, .nBpp = backEnd.nBpp, .hero = [=](cEdChara& hero) {
               hero.m_nSightShape = nShape;
               hero.m_nSight = nSight;
               g_Stage.m_vBgLayer[0].m_nFillColour = 200;
             }}) {}

  // The view after the mask alone is drawn over a view of kBackColour: 'M'
  // the mask, '.' the view, '?' anything else; row by row.
  std::string MaskedView() {
    DDPalFillSurface(DDBackBufferSD(), kBackColour);
    Scene().DrawSight(DDBackBufferSD());
    std::string s;
    for (const int n : BackBufferIndices())
      s += n == kMaskColour ? 'M' : n == kBackColour ? '.' : '?';
    return s;
  }
};

// The view as a mask with its hole's centre at (cx, cy) on the view should
// leave it. A round hole is cut row by row: row t (from -r to r - 1) is
// 2h wide from cx - h, h being the integer square root of r^2 - t^2, one
// less where that is r. A square hole covers [cx - r, cx + r) on both axes.
std::string ExpectedView(bool bRound, int cx, int cy, int r) {
  std::string s(640 * 480, 'M');
  for (int t = -r; t < r; ++t) {
    const int y = cy + t;
    if (y < 0 || y >= 480) continue;
    int h = r;
    if (bRound) {
      h = 0;
      while ((h + 1) * (h + 1) <= r * r - t * t) ++h;
      if (h == r) h = r - 1;
    }
    for (int x = std::max(cx - h, 0); x < std::min(cx + h, 640); ++x) s[y * 640 + x] = '.';
  }
  return s;
}

// "" when the views agree, else how many pixels differ and the first.
std::string Differences(const std::string& strGot, const std::string& strWant) {
  if (strGot.size() != strWant.size()) return "a view of " + std::to_string(strGot.size());
  int nDiffering = 0, nFirst = -1;
  for (size_t i = 0; i < strGot.size(); ++i) {
    if (strGot[i] == strWant[i]) continue;
    if (nFirst < 0) nFirst = static_cast<int>(i);
    ++nDiffering;
  }
  if (nDiffering == 0) return "";
  char sz[160];
  std::snprintf(sz, sizeof(sz), "%d pixels differ; the first, (%d, %d), shows '%c' for '%c'",
                nDiffering, nFirst % 640, nFirst / 640, strGot[static_cast<size_t>(nFirst)],
                strWant[static_cast<size_t>(nFirst)]);
  return sz;
}

// The width of the hole on the view's row y, around column x: the pixels
// that show neither the mask nor the transparent colour.
int HoleWidthAt(int x, int y) {
  const std::vector<int> pixels = BackBufferIndices();
  if (pixels.size() != 640u * 480u) return -1;
  auto masked = [&](int px) {
    const int n = pixels[static_cast<size_t>(y * 640 + px)];
    return n == kMaskColour || n == 0;
  };
  if (masked(x)) return 0;
  int x1 = x, x2 = x;
  while (x1 > 0 && !masked(x1 - 1)) --x1;
  while (x2 < 639 && !masked(x2 + 1)) ++x2;
  return x2 - x1 + 1;
}

class SightTest : public ::testing::TestWithParam<BACKEND> {};

// The surface object behind a surface record (null when none is made): the
// same object after a call means the surface was not made again.
const void* SurfaceObject(const DDSURFACEDATA& sd) {
  return sd.lpDT != nullptr ? static_cast<const void*>(sd.lpDT->lpTexture)
                            : static_cast<const void*>(sd.DDSurface());
}

// The cases run one after another on the surfaces of the one before, which
// a smaller sight keeps (with pixel fill or without): each view is the same
// as on surfaces made for it.
TEST_P(SightTest, EachShapeCutsItsHoleWhereTheHeroLooks) {
  {
    // A round hole of sight 0 is made without its disc.
    cSightWorld w(GetParam(), SIGHT_CIRCLE, 0);
    ASSERT_TRUE(w.m_bReady);
    EXPECT_EQ(SurfaceObject(g_SurfaceTable[kSightDiscSurface]), nullptr);
  }
  cSightWorld w(GetParam(), SIGHT_CIRCLE, 4);
  ASSERT_TRUE(w.m_bReady);
  struct CASE {
    const char* pszName;
    int8_t nShape;
    int8_t nSight;  // half blocks
    int nFacing;    // 1 right, 0 left
    int nLeft, nTop;
    int cx, cy;               // where the hole's centre lies on the view
    bool bPixelFill = false;  // the disc filled with the transparent pixel
  };
  // Sight 4 is a radius of 64. The hole is centred on the 32 x 32 sprite,
  // or its back edge lies on the sprite's back edge: its centre 64 right of
  // the sprite's left edge facing right, 64 left of its right edge facing
  // left.
  const CASE cases[] = {
      {"circle", SIGHT_CIRCLE, 4, 1, 300, 200, 316, 216},
      {"circle, pixel fill", SIGHT_CIRCLE, 4, 1, 300, 200, 316, 216, true},
      {"circle ahead, facing right", SIGHT_CIRCLE_AHEAD, 4, 1, 300, 200, 364, 216},
      {"circle ahead, facing left", SIGHT_CIRCLE_AHEAD, 4, 0, 300, 200, 268, 216},
      {"square", SIGHT_SQUARE, 4, 0, 300, 200, 316, 216},
      {"square ahead, facing right", SIGHT_SQUARE_AHEAD, 4, 1, 300, 200, 364, 216},
      {"square ahead, facing left", SIGHT_SQUARE_AHEAD, 4, 0, 300, 200, 268, 216},
      // At the edges of the view, looking out of it: part of the hole lies
      // outside.
      {"square ahead, bottom left corner", SIGHT_SQUARE_AHEAD, 4, 0, 0, 448, -32, 464},
      {"circle ahead, top right corner", SIGHT_CIRCLE_AHEAD, 4, 1, 608, 0, 672, 16},
      // A sprite far outside the view (sight 1, radius 16): the view's window
      // stops at the mask's edge, the hole lies a radius outside the view and
      // the mask covers all of it.
      {"circle far up and left", SIGHT_CIRCLE, 1, 1, -300, -300, -16, -16},
      {"square far down and right", SIGHT_SQUARE, 1, 0, 1000, 800, 656, 496},
      // No sight at all: no hole.
      {"circle of sight 0", SIGHT_CIRCLE, 0, 1, 300, 200, 316, 216},
  };
  cPlayer& hero = w.Hero();
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.pszName);
    hero.m_Def.m_nSightShape = c.nShape;
    hero.m_Def.m_nSight = c.nSight;
    hero.m_nSightDots = HblToDots(c.nSight);
    g_System.m_nBitmapFormat = c.bPixelFill ? 1 : 0;
    w.Scene().CreateSightSurfaces();
    hero.m_nFacing = c.nFacing;
    hero.m_rcScreen = SCREENRECT{c.nLeft, c.nTop, c.nLeft + 31, c.nTop + 31};
    const bool bRound = c.nShape == SIGHT_CIRCLE || c.nShape == SIGHT_CIRCLE_AHEAD;
    EXPECT_EQ(Differences(w.MaskedView(), ExpectedView(bRound, c.cx, c.cy, 16 * c.nSight)), "");
  }
}

// Set-up makes the mask for the hero's sight; a status operation or a code
// line that changes the sight makes it afresh for a larger sight, and cuts
// the smaller hole into the mask it has; the next frame shows it (the hole
// is 2r - 2 wide across the hero's middle row).
TEST_P(SightTest, SetUpAndFlowsMakeTheMaskForTheSight) {
  cSightWorld w(GetParam(), SIGHT_CIRCLE, 4);
  ASSERT_TRUE(w.m_bReady);
  cPlayer& hero = w.Hero();
  const DDSURFACEDATA& mask = g_SurfaceTable[kSightMaskSurface];
  auto middle = [&] {
    w.m_world.Frame(0, 0);
    const SCREENRECT& rc = hero.m_rcScreen;
    return HoleWidthAt(rc.left + 16, rc.top + 16);
  };
  EXPECT_EQ(mask.nWidth, 128 + 1280);
  EXPECT_EQ(mask.nHeight, 128 + 960);
  EXPECT_EQ(middle(), 126);

  cFlowCommand status = MakeCommand(CMD_STATUS, 0, false, {0, 0, 0, 0, CHARASTATUS_SIGHT, 0, 0, 6});
  ApplyStatusOperation(hero, status);
  EXPECT_EQ(mask.nWidth, 192 + 1280);
  EXPECT_EQ(middle(), 190);
  const void* lpMade = SurfaceObject(mask);
  ASSERT_EQ(ExecuteCode("sight = 1", hero), 1);
  EXPECT_EQ(SurfaceObject(mask), lpMade);
  EXPECT_EQ(mask.nHeight, 192 + 960);
  EXPECT_EQ(middle(), 30);
  ASSERT_EQ(ExecuteCode("sight = 0", hero), 1);
  EXPECT_EQ(middle(), 0);
}

// The textured device loses what its render targets held; once it is reset
// the mask is made again and the view is as before. The surface back end
// keeps the mask in system memory.
TEST_P(SightTest, TheMaskOutlivesALostDevice) {
  cSightWorld w(GetParam(), SIGHT_SQUARE_AHEAD, 3);
  ASSERT_TRUE(w.m_bReady);
  const std::string strBefore = w.MaskedView();
  if (GetParam().bGpu) {
    g_DDState.lpDevice->InjectDeviceLost();
    g_DDState.lpDevice->MakeResettable();
    ASSERT_EQ(DDRestoreSurface(), 1);
  } else {
    DDDirectDraw()->InjectSurfaceLoss();
    ASSERT_TRUE(g_SceneManager.RestoreLostSurfaces());
  }
  EXPECT_EQ(Differences(w.MaskedView(), strBefore), "");
}

INSTANTIATE_TEST_SUITE_P(BackEnds, SightTest, ::testing::ValuesIn(kBackEnds),
                         [](const ::testing::TestParamInfo<BACKEND>& info) {
                           return std::string(info.param.pszName);
                         });

// A stage file may hold a sight beyond the 0..40 half blocks a flow can set:
// the mask is made for the nearer end, with a report-log line once a stage,
// and the program goes on (the textured device refuses a texture of more than 4096
// pixels a side, which a sight of 100 half blocks would need).
TEST(SightLimits, AStoredSightBeyondItsRangeIsHeldAtItsEnd) {
  struct CASE {
    int8_t nSight;
    int nWidth;
  } const cases[] = {{100, 1280 + 1280}, {-3, 1280}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << "sight " << int{c.nSight});
    ResetCloseRequestCount();
    cSightWorld w(kBackEnds[1], SIGHT_CIRCLE, c.nSight);
    ASSERT_TRUE(w.m_bReady);
    EXPECT_EQ(GetCloseRequestCount(), 0);
    EXPECT_EQ(g_SurfaceTable[kSightMaskSurface].nWidth, c.nWidth);
    // Reported once a stage: not again when the mask is made anew (a flow
    // changes the sight, the device is reset, the stage is tried again).
    const cTestGameFolder& folder = w.m_world.Folder();
    EXPECT_EQ(folder.ReportLogLineCount("hero's sight of"), 1) << folder.ReportLogText();
    w.Scene().CreateSightSurfaces();
    w.Scene().SetStage(1, 0);
    EXPECT_EQ(folder.ReportLogLineCount("hero's sight of"), 1) << folder.ReportLogText();
    w.Scene().SetStage(0, 1);
    EXPECT_EQ(folder.ReportLogLineCount("hero's sight of"), 2) << folder.ReportLogText();
  }
}

TEST(SightLimits, AMaskThatCannotBeMadeShowsTheOutOfMemoryBoxAndAsksToClose) {
  cSightWorld w(kBackEnds[0], SIGHT_CIRCLE, 4);
  ASSERT_TRUE(w.m_bReady);
  cMessageBoxLog boxes;
  ResetCloseRequestCount();
  DDrawSetup().bRefuseSystemMemory = true;  // where the sight's surfaces are made
  w.Hero().m_nSightDots = HblToDots(5);     // larger than the mask made for 4
  w.Scene().CreateSightSurfaces();
  DDrawSetup().bRefuseSystemMemory = false;
  EXPECT_EQ(boxes.m_Texts, std::vector<std::string>{"メモリが不足しています！"});
  EXPECT_EQ(GetCloseRequestCount(), 1);
  // Frames drawn until the program closes go on without a mask.
  w.m_world.Frame(0, 0);
  EXPECT_EQ(HoleWidthAt(0, 240), 640);
}

// Whole frames of a walk to the right, a jump and a walk back to the stage's
// left edge, the hero's sight a circle ahead whose radius a flow changes
// every second and a half. The picture shown every fourth frame is held as
// a checksum in one golden file, which the three back ends draw alike. The
// file was made once and the pictures behind it looked at; it is written
// afresh only with PLAYER_UPDATE_GOLDEN=1.
std::vector<std::string> RunSightWalk(const BACKEND& backEnd) {
  std::vector<std::string> lines;
  const std::vector<std::string> rows = {
      "........................................",  //
      "........................................",  //
      "........................................",  //
      "........................................",  //
      "...........#####...........###..........",  //
      "........................................",  //
      "...##...........................##......",  //
      "........................................",  //
      "......H.................................",  //
      "########################################",  //
  };
  cPlayWorld world({.rows = rows, .bGpu = backEnd.bGpu, .nBpp = backEnd.nBpp});
  if (!world.m_bStarted) return lines;
  g_Stage.m_vBgLayer[0].m_nFillColour = 200;
  g_StageStart.CopySettingsFrom(g_Stage);
  cEdChara& hero = g_Stage.m_vPlacedChara.At(g_Stage.FindHero());
  hero.m_nSightShape = SIGHT_CIRCLE_AHEAD;
  hero.m_nSight = 5;
  std::vector<cFlowCommand> commands;
  for (const char* pszLine : {"sight = 2", "sight = 8", "sight = 5"}) {
    commands.push_back(MakeCommand(CMD_WAIT, 15));
    cFlowCommand code = MakeCommand(CMD_RUN_CODE, 0);
    code.m_strText = pszLine;
    commands.push_back(std::move(code));
  }
  hero.m_vFlow.push_back(MakeFlow(0, std::move(commands)));
  world.Start();
  if (!world.RunUntilPlay()) return lines;
  return world.GoldenFrames(240, 4, [](int nFrame) {
    const uint16_t wDir = nFrame <= 90 ? kKeyRight : nFrame <= 200 ? kKeyLeft : 0;
    const uint16_t wButtons = nFrame > 100 && nFrame <= 110 ? kButtonJump : 0;
    return std::pair{wDir, wButtons};
  });
}

class SightGolden : public ::testing::TestWithParam<BACKEND> {};

TEST_P(SightGolden, AWalkShowsTheCheckedInPictures) {
  const std::vector<std::string> lines = RunSightWalk(GetParam());
  ASSERT_EQ(lines.size(), 60u);
  CheckGolden(std::string(PLAYER_GOLDEN_DIR) + "/sight_walk.txt", lines);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, SightGolden, ::testing::ValuesIn(kBackEnds),
                         [](const ::testing::TestParamInfo<BACKEND>& info) {
                           return std::string(info.param.pszName);
                         });

}  // namespace
