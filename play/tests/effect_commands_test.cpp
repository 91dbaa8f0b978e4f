// The flow commands that show effects and pictures, and the item commands
// that run them and the screen colour on the hero: where they go, their
// size, the effect 0 and picture 0 that clear, pictures replaced by ID, a
// picture file that cannot be read, and the commands that stop the game:
// they hold exactly their frames at every collision level, and a picture
// that stopped the game goes when the wait ends.

#include "flow/runtime/effect_commands.h"

#include <gtest/gtest.h>

#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/base/close_request.h"
#include "app/base/hold_account.h"
#include "app/core/shell_state.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/tests/bmp_builder.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"
#include "play/tests/effect_world.h"
#include "testing/heap_peak.h"
#include "testing/hold_guard.h"
#include "testing/message_box_log.h"

namespace {

cFlowCommand Command(int nType, std::initializer_list<std::pair<int, int>> params) {
  cFlowCommand cmd = MakeCommand(nType, 0);
  for (const auto& [i, v] : params) cmd.m_Params.At(i) = v;
  return cmd;
}

// エフェクトの実行 of effect n at screen cell (0, 0), at the size given.
cFlowCommand Effect(int nEffect, int nPercent = 100, int bStop = 0) {
  return Command(CMD_RUN_EFFECT, {{0, nEffect}, {1, 3}, {6, nPercent}, {7, bStop}});
}

constexpr int kDisplay = 8, kTime = 9, kStop = 10, kHasId = 12, kId = 13;

cFlowCommand Picture(int nPicture, std::initializer_list<std::pair<int, int>> params = {}) {
  cFlowCommand cmd = Command(CMD_SHOW_PICTURE, {{0, nPicture}, {1, 3}, {7, 100}});
  for (const auto& [i, v] : params) cmd.m_Params.At(i) = v;
  return cmd;
}

TEST(EffectCommandTest, EffectPositionPlacesTheImageByEachMode) {
  cEffectWorld w;
  ASSERT_TRUE(w.m_bReady);
  cPlayScene& scene = w.Scene();
  scene.m_ScrollX.m_dPos = 100.5;
  scene.m_ScrollY.m_dPos = 40;
  cPlayer& hero = w.Hero();
  hero.m_rcScreen.left = 200;
  hero.m_rcScreen.top = 300;
  hero.m_nSpriteW = hero.m_nSpriteH = 64;
  cTestChara chara;
  chara.m_rcScreen.left = 50;
  chara.m_rcScreen.top = 60;
  chara.m_nSpriteW = chara.m_nSpriteH = 32;
  ASSERT_EQ(scene.m_ScrollX.m_nMargin, 10);
  struct Case {
    int nMode;
    double x, y;
  } const cases[] = {
      {0, 100.5 + 320 - 16 + 3, 40 + 240 - 10 - 2},  // centred on the screen
      {1, 50 + 16 + 100.5 - 16 + 3, 60 + 16 + 40 - 10 - 2},
      {2, 200 + 32 + 100.5 - 16 + 3, 300 + 32 + 40 - 10 - 2},
      {3, 100.5 + 64 + 3, 40 + 32 - 2},           // screen cell (2, 1)
      {4, 32 * (2 + 10) + 3, 32 * (1 + 10) - 2},  // stage cell (2, 1) inside the border
      {5, 0, 0},
  };
  for (const Case& c : cases) {
    double x = -1, y = -1;
    EffectPosition(x, y, 33, 20, chara, c.nMode, 2, 1, 3, -2);
    EXPECT_EQ(x, c.x) << c.nMode;
    EXPECT_EQ(y, c.y) << c.nMode;
  }
}

constexpr int kMax = std::numeric_limits<int>::max();

TEST(EffectCommandTest, AnEffectTakesItsSizeInPercentAndEffectZeroRemovesThemAll) {
  cEffectWorld w;
  ASSERT_TRUE(w.m_bReady);
  cPlayScene& scene = w.Scene();
  struct Case {
    int nPercent, nCellWidth;
    int w, h;
  } const cases[] = {
      {100, 33, 33, 20},
      {50, 33, 17, 10},  // 16.5 to the nearest, halves away from zero
      {150, 33, 50, 30},
      {-50, 33, -17, -10},
      // Sizes beyond the int range are held at its ends.
      {200, kMax, kMax, 40},
      {-200, kMax, std::numeric_limits<int>::min(), -40},
  };
  for (const Case& c : cases) {
    g_Database.m_Effect[3].m_nCellWidth = c.nCellWidth;
    scene.m_EffectList.clear();
    DoRunEffect(w.Hero(), Effect(3, c.nPercent));
    ASSERT_EQ(scene.m_EffectList.size(), 1u);
    EXPECT_EQ(scene.m_EffectList.back().m_nWidth, c.w) << c.nPercent;
    EXPECT_EQ(scene.m_EffectList.back().m_nHeight, c.h) << c.nPercent;
    EXPECT_EQ(scene.m_EffectList.back().m_bScaled, c.w != c.nCellWidth ? 1 : 0);
  }
  DoRunEffect(w.Hero(), Effect(1));
  DoRunEffect(w.Hero(), Effect(0));
  EXPECT_TRUE(scene.m_EffectList.empty());
}

// An effect whose frames last long stays listed, and a flow may run
// エフェクトの実行 a thousand times a sub-step: a stage holds at most
// kMaxLiveEffects effects, those of flows and the sparks of hits alike, the
// rest left out with one report-log line an attempt; effects that go make
// room again.
TEST(EffectCommandTest, AStageHoldsAtMostItsLimitOfEffects) {
  cEffectWorld w;
  ASSERT_TRUE(w.m_bReady);
  g_Database.m_Effect[1].m_Frames[0].m_nDuration = 30000;  // fifty minutes
  BuildDatabaseTables();
  cTestPlayScene& scene = w.Scene();
  cPlayer& hero = w.Hero();
  for (int nFrame = 0; nFrame < 9; ++nFrame) {
    for (int i = 0; i < 1024; ++i) DoRunEffect(hero, Effect(1));
    w.m_world.Frame(0, 0);
  }
  EXPECT_EQ(scene.m_EffectList.size(), kMaxLiveEffects);
  cTestChara attacker;
  attacker.m_Def.m_nHitEffect = 1;
  hero.DamageFromChara(attacker);
  EXPECT_EQ(scene.m_EffectList.size(), kMaxLiveEffects);
  const cTestGameFolder& folder = w.m_world.Folder();
  EXPECT_EQ(folder.ReportLogLineCount("further effects are left out"), 1) << folder.ReportLogText();

  DoRunEffect(hero, Effect(0));
  DoRunEffect(hero, Effect(1));
  hero.DamageFromChara(attacker);
  EXPECT_EQ(scene.m_EffectList.size(), 2u);
}

TEST(EffectCommandTest, CharaAndScreenEffectsStartTheirPlayback) {
  cEffectWorld w(1, true);
  ASSERT_TRUE(w.m_bReady);
  g_Database.m_CharaEffect.assign(3, cCharaEffectDef());
  g_Database.m_CharaEffect[0].m_nKind = 0;
  g_Database.m_CharaEffect[2].m_anParam[0] = 10;
  g_Database.m_ScrEffect.assign(2, cScrEffectDef());
  g_Database.m_ScrEffect[0].m_nKind = 0;
  BuildDatabaseTables();
  cPlayer& hero = w.Hero();
  DoCharaEffect(hero, Command(CMD_CHARA_EFFECT, {{0, 2}, {1, 2}, {2, 1}}));
  EXPECT_EQ(hero.m_CharaEffect.nEffect, 2);
  EXPECT_EQ(hero.m_CharaEffect.nRunMode, 2);
  EXPECT_EQ(hero.m_CharaEffect.bLoop, 1);
  EXPECT_EQ(hero.m_CharaEffect.lpRow, &g_Database.m_CharaEffect[2]);

  cPlayScene& scene = w.Scene();
  DoScreenEffect(hero, Command(CMD_SCREEN_EFFECT, {{0, 1}, {1, 1}}));
  EXPECT_TRUE(scene.m_ScrEffect.IsRunning());
  EXPECT_EQ(scene.m_ScrEffect.bReversed, 1);
  // Screen effect 0 stops it, and the frame is no longer drawn aside.
  DDSetVirBackBuffer(1);
  ASSERT_TRUE(DDIsVirBackBuffer());
  DoScreenEffect(hero, Command(CMD_SCREEN_EFFECT, {{0, 0}}));
  EXPECT_FALSE(scene.m_ScrEffect.IsRunning());
  EXPECT_FALSE(DDIsVirBackBuffer());
}

TEST(EffectCommandTest, AnItemsListRunsTheBodiesOnTheHero) {
  cEffectWorld w;
  ASSERT_TRUE(w.m_bReady);
  g_Database.m_CharaEffect.resize(3);
  BuildDatabaseTables();
  cFlowCommandList list;
  for (const cFlowCommand& cmd : {Effect(3, 50), Command(CMD_CHARA_EFFECT, {{0, 2}, {1, 1}}),
                                  Command(CMD_SCREEN_EFFECT, {{0, 1}, {2, 1}}), Picture(2),
                                  Command(CMD_SCREEN_COLOR, {{0, 255}, {3, 50}, {5, 10}})}) {
    cFlowCommand item = cmd;
    item.m_cSet = COMMANDSET_ITEM;
    item.m_cType = static_cast<int8_t>(cmd.m_cType - 15);
    list.push_back(item);
  }
  cPlayer& hero = w.Hero();
  EXPECT_EQ(hero.RunItemCommands(list), 0);
  cTestPlayScene& scene = w.Scene();
  ASSERT_EQ(scene.m_EffectList.size(), 1u);
  EXPECT_EQ(scene.m_EffectList.front().m_nWidth, 17);
  EXPECT_EQ(hero.m_CharaEffect.nEffect, 2);
  EXPECT_EQ(hero.m_CharaEffect.bReversed, 1);
  EXPECT_EQ(scene.m_ScrEffect.nEffect, 1);
  EXPECT_EQ(scene.m_ScrEffect.bLoop, 1);
  ASSERT_EQ(scene.m_PictureList.size(), 1u);
  EXPECT_EQ(scene.m_PictureList.front().m_nPicture, 2);
  EXPECT_EQ(scene.m_ScreenColor.bActive, 1);
  EXPECT_EQ(scene.m_ScreenColor.bRed, 255);
  EXPECT_EQ(scene.m_ScreenColor.nStrength, 50);
  EXPECT_EQ(scene.m_ScreenColor.nDuration, 60);
}

// Effect, character effect, screen effect and picture numbers outside their
// tables, in commands that never passed a loader's validation (which makes
// them row 1): the command reports one (one bad-index line and a close
// request) and plays no effect in its place: nothing is shown and a running
// character or screen effect stops.
TEST(EffectCommandTest, NumbersOutsideTheTablesAreReportedAndPlayNothing) {
  cEffectWorld w;
  ASSERT_TRUE(w.m_bReady);
  g_Database.m_CharaEffect.assign(3, cCharaEffectDef());
  g_Database.m_CharaEffect[0].m_nKind = 0;
  g_Database.m_ScrEffect.assign(2, cScrEffectDef());
  g_Database.m_ScrEffect[0].m_nKind = 0;
  BuildDatabaseTables();
  cPlayScene& scene = w.Scene();
  cPlayer& hero = w.Hero();
  cTestGameFolder& folder = w.m_world.Folder();
  cMessageBoxLog boxes;
  using BODY = void (*)(cChara&, const cFlowCommand&);
  struct Case {
    const char* line;
    BODY body;
    cFlowCommand command;
    bool bCharaEffect, bScreenEffect;  // still running afterwards
  } const cases[] = {
      {"err V[9] ( 4 , 100 )", DoRunEffect, Effect(9), true, true},
      {"err V[-2] ( 4 , 100 )", DoRunEffect, Effect(-2, 100, 1), true, true},
      {"err V[7] ( 3 , 56 )", DoCharaEffect, Command(CMD_CHARA_EFFECT, {{0, 7}}), false, true},
      {"err V[5] ( 2 , 56 )", DoScreenEffect, Command(CMD_SCREEN_EFFECT, {{0, 5}, {2, 1}}), true,
       false},
      {"err V[8] ( 4 , 72 )", DoShowPicture, Picture(8), true, true},
      {"err V[4] ( 4 , 72 )", DoShowPicture, Picture(4, {{kStop, 1}}), true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    hero.m_CharaEffect.StartCharaEffect(2, 0, 1);
    scene.m_ScrEffect.StartScrEffect(1, 0, 1);
    folder.ClearReportLog();
    ResetCloseRequestCount();
    c.body(hero, c.command);
    EXPECT_EQ(folder.ReportLogText(), std::string(c.line) + "\n");
    EXPECT_EQ(GetCloseRequestCount(), 1);
    EXPECT_TRUE(scene.m_EffectList.empty());
    EXPECT_TRUE(scene.m_PictureList.empty());
    EXPECT_TRUE(boxes.m_Texts.empty());
    EXPECT_EQ(w.m_world.Presenter().m_nPresents, 0);
    EXPECT_EQ(hero.m_CharaEffect.IsRunning(), c.bCharaEffect);
    EXPECT_EQ(scene.m_ScrEffect.IsRunning(), c.bScreenEffect);
  }
}

std::vector<int> PictureIds(const cPlayScene& scene) {
  std::vector<int> v;
  for (const cPictureObject& p : scene.m_PictureList) v.push_back(p.m_nId * 10 + p.m_nPicture);
  return v;
}

TEST(PictureCommandTest, APictureOfAShownIdReplacesItInItsPlace) {
  cEffectWorld w;
  ASSERT_TRUE(w.m_bReady);
  cPlayScene& scene = w.Scene();
  cPlayer& hero = w.Hero();
  for (int nId : {1, 2, 3}) DoShowPicture(hero, Picture(1, {{kHasId, 1}, {kId, nId}}));
  DoShowPicture(hero, Picture(1));
  EXPECT_EQ(PictureIds(scene), (std::vector<int>{11, 21, 31, 1}));
  const uint32_t nOld = std::next(scene.m_PictureList.begin())->m_nSerial;

  DoShowPicture(hero, Picture(2, {{kHasId, 1}, {kId, 2}}));
  EXPECT_EQ(PictureIds(scene), (std::vector<int>{11, 22, 31, 1}));
  EXPECT_NE(std::next(scene.m_PictureList.begin())->m_nSerial, nOld);
  EXPECT_EQ(std::next(scene.m_PictureList.begin())->m_nWidth, 10);
  // Picture 0 with an ID removes that one; an ID not shown changes nothing.
  DoShowPicture(hero, Picture(0, {{kHasId, 1}, {kId, 1}}));
  DoShowPicture(hero, Picture(0, {{kHasId, 1}, {kId, 9}}));
  EXPECT_EQ(PictureIds(scene), (std::vector<int>{22, 31, 1}));
  // A new ID goes to the end.
  DoShowPicture(hero, Picture(2, {{kHasId, 1}, {kId, 7}}));
  EXPECT_EQ(PictureIds(scene), (std::vector<int>{22, 31, 1, 72}));
  // Picture 0 without an ID removes every picture.
  DoShowPicture(hero, Picture(0));
  EXPECT_TRUE(scene.m_PictureList.empty());
}

// A 1-bit bitmap of nSide x nSide pixels (a file of nSide^2 / 8 bytes).
std::string OneBitBitmap(int nSide) {
  BmpDesc desc;
  desc.nWidth = desc.nHeight = nSide;
  desc.nBitCount = 1;
  desc.colours = {WorldRgb(0), WorldRgb(kPictureColour)};
  desc.pixel = [](int x, int y) { return static_cast<uint32_t>((x ^ y) & 1); };
  return MakeBmp(desc);
}

// Picture rows 4 on naming files "bmp\Huge<n>.bmp", n from 0, each a copy
// of the bitmap.
void AddPictureFiles(cEffectWorld& w, int nFiles, const std::string& strBitmap) {
  g_Database.m_Picture.resize(static_cast<size_t>(4 + nFiles));
  for (int n = 0; n < nFiles; ++n) {
    const std::string strFile = "bmp\\Huge" + std::to_string(n) + ".bmp";
    w.m_world.Folder().WriteFile(strFile, strBitmap);
    g_Database.m_Picture[static_cast<size_t>(4 + n)].m_strFile = strFile;
  }
}

// A picture without an ID shown until the stage ends is listed anew every
// time its command runs (a flow may mark every kill with one where the
// enemy fell): a stage holds at most kMaxLivePictures pictures, the 8,192
// small ones a frame draws in time, and the play scene's hold holds the
// pictures with their surfaces (each surface once, however many pictures
// show it) within their share, kPlayPictureBudget. The rest are left out with
// one report-log line an attempt. Picture 0 takes them all away, and there
// is room again.
TEST(PictureCommandTest, AStageHoldsAtMostItsLimitOfPicturesAndTheirSurfaces) {
  const struct {
    const char* name;
    int nFiles;  // of 2,048 x 2,048 pixels; none: picture 2, of 10 x 10
    int nShown;  // a hundred a frame
    const char* pszLine;
  } cases[] = {
      {"small pictures", 0, 8300, "further pictures are left out"},
      {"pictures of 2,048 x 2,048", 18, 18, "the stage's pictures would take more than 256 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cEffectWorld w;
    ASSERT_TRUE(w.m_bReady);
    // Each picture of its own file with the surface it shows (16 MB at 32
    // bits a pixel).
    const int64_t nLarge = cPictureObject::HeldBytes() + cPictureSurface::HeldBytes(2048, 2048);
    const size_t nListed =
        c.nFiles == 0 ? kMaxLivePictures : static_cast<size_t>(kPlayPictureBudget / nLarge);
    AddPictureFiles(w, c.nFiles, OneBitBitmap(2048));
    cTestPlayScene& scene = w.Scene();
    for (int n = 0; n < c.nShown; ++n) {
      const int nPicture = c.nFiles == 0 ? 2 : 4 + n;
      DoShowPicture(w.Hero(), Picture(nPicture, {{kDisplay, PICDISPLAY_STAGE}}));
      if (n % 100 == 99) w.m_world.Frame(0, 0);
    }
    EXPECT_EQ(scene.m_PictureList.size(), nListed);
    const int64_t nPictures = scene.m_Hold.Part(ePlayPart::kPictures);
    if (c.nFiles == 0) {
      // Every picture shows the one surface of the file.
      EXPECT_EQ(nPictures, static_cast<int64_t>(nListed) * cPictureObject::HeldBytes() +
                               cPictureSurface::HeldBytes(10, 10));
    } else {
      EXPECT_EQ(nListed, 15u);
      EXPECT_EQ(nPictures, static_cast<int64_t>(nListed) * nLarge);
    }
    const cTestGameFolder& folder = w.m_world.Folder();
    EXPECT_EQ(folder.ReportLogLineCount(c.pszLine), 1) << folder.ReportLogText();
    DoShowPicture(w.Hero(), Picture(0));
    EXPECT_EQ(scene.m_Hold.Part(ePlayPart::kPictures), 0);
    DoShowPicture(w.Hero(), Picture(c.nFiles == 0 ? 2 : 4, {{kDisplay, PICDISPLAY_STAGE}}));
    EXPECT_EQ(scene.m_PictureList.size(), 1u);
  }
}

// A picture the stage has no room for is left out before anything of its
// file is read: a flow that shows a large picture every frame while the
// pictures are full costs a look at the bitmap's headers, not the making
// of its surface. Refused by the count of pictures or by the hold's room,
// with the report-log line of each.
TEST(PictureCommandTest, APictureWithoutRoomIsLeftOutBeforeItsFileIsRead) {
  const cHoldBudgetGuard budgets;
  for (const bool bByCount : {true, false}) {
    SCOPED_TRACE(bByCount ? "by the count" : "by the hold's room");
    cEffectWorld w;
    ASSERT_TRUE(w.m_bReady);
    AddPictureFiles(w, 1, OneBitBitmap(2048));
    cTestPlayScene& scene = w.Scene();
    const char* pszLine = "further pictures are left out";
    if (bByCount) {
      for (size_t n = 0; n < kMaxLivePictures; ++n)
        DoShowPicture(w.Hero(), Picture(2, {{kDisplay, PICDISPLAY_STAGE}}));
      pszLine = "the stage shows 8192 pictures: further pictures are left out";
    } else {
      // Room for a few megabytes: the picture's surface takes 16.
      SetHoldBudget(eHold::kPlay, Held(eHold::kPlay) + (int64_t{4} << 20));
      pszLine = "stage play would hold more than";
    }
    const size_t nListed = scene.m_PictureList.size();
    ResetCloseRequestCount();
    const cMessageBoxLog boxes;
    const cHeapPeak peak;
    for (int n = 0; n < 3; ++n) DoShowPicture(w.Hero(), Picture(4, {{kDisplay, PICDISPLAY_STAGE}}));
    EXPECT_LT(peak.Bytes(), size_t{64} << 10);
    EXPECT_EQ(scene.m_PictureList.size(), nListed);
    EXPECT_TRUE(boxes.m_Texts.empty());
    EXPECT_EQ(GetCloseRequestCount(), 0);
    EXPECT_EQ(w.m_world.Folder().ReportLogLineCount(pszLine), 1)
        << w.m_world.Folder().ReportLogText();
  }
}

// Nothing draws into a picture made from a file, so the pictures of one
// file listed together show one surface: it is made for the first of them
// (and then by a picture that replaces one of the same ID, of the same
// file), counted once in the play scene's hold, and released with the last.
// On both back ends.
TEST(PictureCommandTest, PicturesOfOneFileShareOneSurface) {
  for (const bool bGpu : {false, true}) {
    SCOPED_TRACE(bGpu ? "textured" : "surface");
    cEffectWorld w(1, bGpu);
    ASSERT_TRUE(w.m_bReady);
    AddPictureFiles(w, 1, OneBitBitmap(1024));
    cTestPlayScene& scene = w.Scene();
    DoShowPicture(w.Hero(), Picture(4, {{kDisplay, PICDISPLAY_STAGE}}));
    {
      const cHeapPeak peak;
      DoShowPicture(w.Hero(), Picture(4, {{kDisplay, PICDISPLAY_STAGE}, {7, 50}}));
      for (int n = 0; n < 3; ++n)
        DoShowPicture(w.Hero(), Picture(4, {{kDisplay, PICDISPLAY_STAGE}, {kHasId, 1}, {kId, 5}}));
      EXPECT_LT(peak.Bytes(), size_t{64} << 10);
    }
    ASSERT_EQ(scene.m_PictureList.size(), 3u);
    const cPictureObject& first = scene.m_PictureList.front();
    for (const cPictureObject& picture : scene.m_PictureList) {
      EXPECT_EQ(picture.m_Shown, first.m_Shown);
      const DDSURFACEDATA& sd = picture.m_Surface;
      if (bGpu)
        EXPECT_EQ(sd.lpParentSD, &first.m_Shown->m_Surface);
      else
        EXPECT_EQ(sd.DDSurface(), first.m_Shown->m_Surface.DDSurface());
      EXPECT_EQ(sd.nWidth, 1024);
    }
    EXPECT_EQ(std::next(scene.m_PictureList.begin())->m_nWidth, 512);
    EXPECT_EQ(scene.m_Hold.Part(ePlayPart::kPictures),
              3 * cPictureObject::HeldBytes() + cPictureSurface::HeldBytes(1024, 1024));
    // The pictures draw their file.
    DDPalFillSurface(DDBackBufferSD(), 1);
    scene.DrawPictures(DDBackBufferSD(), 0, 0);
    EXPECT_EQ(BackBufferRgb(1, 0), WorldRgb(kPictureColour));
    EXPECT_EQ(BackBufferRgb(0, 0), WorldRgb(1));  // colour 0 is transparent

    const std::weak_ptr<cPictureSurface> shown = first.m_Shown;
    while (!scene.m_PictureList.empty()) {
      EXPECT_FALSE(shown.expired());
      scene.RemovePicture(scene.m_PictureList.back().m_nSerial);
    }
    EXPECT_TRUE(shown.expired());
    EXPECT_EQ(scene.m_Hold.Part(ePlayPart::kPictures), 0);

    // A picture that replaces the only one of its file keeps its surface.
    const cFlowCommand marker = Picture(4, {{kDisplay, PICDISPLAY_STAGE}, {kHasId, 1}, {kId, 5}});
    DoShowPicture(w.Hero(), marker);
    const cHeapPeak peak;
    for (int n = 0; n < 3; ++n) DoShowPicture(w.Hero(), marker);
    EXPECT_LT(peak.Bytes(), size_t{64} << 10);
    EXPECT_EQ(scene.m_PictureList.size(), 1u);
  }
}

TEST(PictureCommandTest, APictureThatCannotBeReadClosesTheProgram) {
  cEffectWorld w;
  ASSERT_TRUE(w.m_bReady);
  DoShowPicture(w.Hero(), Picture(1));
  cMessageBoxLog boxes;
  ResetCloseRequestCount();
  DoShowPicture(w.Hero(), Picture(3, {{kStop, 1}}));
  EXPECT_EQ(boxes.m_Texts, (std::vector<std::string>{"bmp\\Missing.bmp 読み込み失敗！"}));
  EXPECT_EQ(GetCloseRequestCount(), 1);
  EXPECT_EQ(w.Scene().m_PictureList.size(), 1u);
  EXPECT_EQ(w.m_world.Presenter().m_nPresents, 0);
}

// ---- Commands that stop the game -------------------------------------------------------

struct STOPROW {
  const char* name;
  cFlowCommand command;
  int nLevel;
  int nPressAt;  // the decide key goes down after this frame of the wait (0: never)
  std::vector<SPAN> spans;
  int nPresents;               // frames the nested loop showed
  size_t nEffects, nPictures;  // listed once the command is done
};

TEST(StopCommandTest, EachHoldsTheGameForExactlyItsFramesAtEveryLevel) {
  const cFlowCommand tenth = MakeCommand(CMD_WAIT, 1);
  const cFlowCommand stoppingEffect = Effect(1, 100, 1);
  const cFlowCommand timedPicture =
      Picture(1, {{kDisplay, PICDISPLAY_TIME}, {kTime, 5}, {kStop, 1}});
  const cFlowCommand keyPicture = Picture(1, {{kDisplay, PICDISPLAY_KEY}, {kStop, 1}});
  // Shown until the stage ends, it waits for the key rather than its time.
  const cFlowCommand stagePicture =
      Picture(1, {{kDisplay, PICDISPLAY_STAGE}, {kTime, 5}, {kStop, 1}});
  const STOPROW rows[] = {
      // The effect's 12 frames; its end is seen in the last one, and the
      // next frame of play lets it go.
      {"effect", stoppingEffect, 1, 0, {{1, 1}, {2, 7}}, 12, 1, 0},
      {"effect", stoppingEffect, 10, 0, {{1, 1}, {2, 61}}, 12, 1, 0},
      {"effect, not stopping", Effect(1), 10, 0, {{1, 1}, {2, 61}}, 0, 1, 0},
      {"timed picture", timedPicture, 1, 0, {{1, 1}, {2, 7}}, 30, 0, 0},
      {"timed picture", timedPicture, 10, 0, {{1, 1}, {2, 61}}, 30, 0, 0},
      // No delay before the key: the frame after the press ends the wait.
      {"picture until the key", keyPicture, 1, 1, {{1, 1}, {2, 7}}, 1, 0, 0},
      {"picture until the key", keyPicture, 10, 4, {{1, 1}, {2, 61}}, 4, 0, 0},
      {"picture until the stage ends", stagePicture, 10, 4, {{1, 1}, {2, 61}}, 4, 0, 0},
  };
  for (const STOPROW& row : rows) {
    SCOPED_TRACE(testing::Message() << row.name << " N=" << row.nLevel);
    cEffectWorld w(row.nLevel);
    ASSERT_TRUE(w.m_bReady);
    cPresentHook& hook = w.m_world.Presenter();
    const int nBefore = hook.m_nPresents;
    bool bPictureShown = true;
    hook.m_onPresent = [&](int nPresent) {
      const int n = nPresent - nBefore;
      // Every frame of a picture's wait shows it.
      if (row.command.m_cType == CMD_SHOW_PICTURE && w.Scene().m_PictureList.size() != 1)
        bPictureShown = false;
      if (n == row.nPressAt) InputDevices().SetKey(vkey::kZ, true);
      // A safety net: a wait that does not end is a failure, not a hang.
      if (n == 500) RequestPlayQuit();
    };
    InstallFlows(w.Hero(), {MakeFlow(19, {row.command, tenth})});
    const TIMELINE t = RunTimeline(w.Hero(), w.Hero().m_vRunners.At(0), 200);
    hook.m_onPresent = nullptr;
    InputDevices().Reset();
    ClearPlayQuitRequest();
    EXPECT_EQ(t.spans, row.spans);
    EXPECT_EQ(hook.m_nPresents - nBefore, row.nPresents);
    EXPECT_TRUE(bPictureShown);
    EXPECT_EQ(w.Scene().m_EffectList.size(), row.nEffects);
    EXPECT_EQ(w.Scene().m_PictureList.size(), row.nPictures);
    EXPECT_EQ(w.Scene().m_bSwallowDecide, row.nPressAt ? 1 : 0);
  }
}

TEST(StopCommandTest, NothingIsShownOnceThePlaySceneMustQuit) {
  cEffectWorld w;
  ASSERT_TRUE(w.m_bReady);
  RequestPlayQuit();
  DoRunEffect(w.Hero(), Effect(1, 100, 1));
  DoShowPicture(w.Hero(), Picture(1, {{kStop, 1}}));
  ClearPlayQuitRequest();
  EXPECT_TRUE(w.Scene().m_EffectList.empty());
  EXPECT_TRUE(w.Scene().m_PictureList.empty());
  EXPECT_EQ(w.m_world.Presenter().m_nPresents, 0);
}

}  // namespace
