// Fire patterns: where the shots of each pattern start and which way they
// fly, the aim at the target, the volleys of a ショット command, the aimed
// shots' target and the limit of objects a run makes.
//
// The shooter is a fixture character at (400, 300) with a 32 x 32 sprite
// (box offset 0), facing left, in the world x 400..431, y 300..331, its
// centre (416, 316); the view stands at (320, 320). Shots are 16 x 16. At
// N = 1 a shot's own velocity is the spawn velocity.

#include "objects/shot_patterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/base/random.h"
#include "flow/command_table.h"
#include "flow/shot_settings.h"
#include "objects/shot.h"
#include "play/play_scene.h"
#include "records/system.h"
#include "testing/game_folder.h"
#include "testing/play_fixture.h"
#include "testing/test_random.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;

cEdShot Pattern(int nPattern, int nCount, int nDirection, int p0 = 0) {
  cEdShotPtr p;
  CreateShot(p);
  p->m_nPattern = static_cast<uint8_t>(nPattern);
  p->m_nCount = static_cast<uint8_t>(nCount);
  p->m_nDirection = static_cast<uint8_t>(nDirection);
  p->m_anPatternParam[0] = static_cast<int16_t>(p0);
  p->m_nSpeed = 30;  // 3 pixels a frame
  return *p;
}

// The angle a shot flies at (0 left, 90 up, 180 right, 270 down).
double FlightAngle(const cShot& shot) {
  return std::atan2(-shot.m_dBaseVY, -shot.m_dBaseVX) / kDegToRad;
}

// The difference of two angles, -180..180.
double AngleDiff(double a, double b) { return std::remainder(a - b, 360.0); }

std::vector<const cShot*> Shots(const cPlayScene& scene) {
  std::vector<const cShot*> shots;
  for (const cShot& shot : scene.ShotList()) shots.push_back(&shot);
  return shots;
}

struct cPatternWorld {
  cPlayFixture fixture;
  cComChara& shooter = fixture.AddChara(400, 300);
  cTestPlayScene& scene = fixture.Scene();
};

// 拡散 fans its shots out p0 degrees apart around the firing angle: three
// at 30 degrees toward 右 (180) fly at 150, 180 and 210, two at 165 and 195.
TEST(FirePatternTest, ASpreadFansOutAroundTheFiringAngle) {
  struct CASE {
    int nCount;
    std::vector<double> angles;
  } cases[] = {{3, {150, 180, 210}}, {2, {165, 195}}, {0, {}}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.nCount);
    cPatternWorld w;
    FireShots(w.shooter, Pattern(2, c.nCount, 3, 30));
    const std::vector<const cShot*> shots = Shots(w.scene);
    ASSERT_EQ(shots.size(), c.angles.size());
    for (size_t i = 0; i < shots.size(); ++i) {
      EXPECT_NEAR(AngleDiff(FlightAngle(*shots[i]), c.angles[i]), 0.0, 1e-9) << i;
      EXPECT_EQ(shots[i]->m_dX, 432.0);  // the shooter's right edge + 1
      EXPECT_EQ(shots[i]->m_dY, 308.0);  // centred on the shooter
    }
  }
}

// 直進A toward 右 with 3 shots and p0 = 1 stands them in a column beside the
// shooter, 32 pixels apart, centred on its centre: y = 316 - 40, - 8, + 24.
// 爆発 sends 4 shots from the centre at 180, 270, 360 and 450.
TEST(FirePatternTest, ALineStandsAcrossTheFlightAndABurstGoesRound) {
  cPatternWorld w;
  FireShots(w.shooter, Pattern(0, 3, 3, 1));
  std::vector<const cShot*> shots = Shots(w.scene);
  ASSERT_EQ(shots.size(), 3u);
  const double ys[] = {276, 308, 340};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(shots[i]->m_dX, 432.0);
    EXPECT_EQ(shots[i]->m_dY, ys[i]);
    EXPECT_EQ(shots[i]->m_dBaseVX, 3.0);
    EXPECT_EQ(shots[i]->m_dBaseVY, 0.0);
  }

  cPatternWorld burst;
  FireShots(burst.shooter, Pattern(4, 4, 3));
  shots = Shots(burst.scene);
  ASSERT_EQ(shots.size(), 4u);
  const double angles[] = {180, 270, 360, 450};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(shots[i]->m_dX, 408.0);
    EXPECT_EQ(shots[i]->m_dY, 308.0);
    EXPECT_NEAR(AngleDiff(FlightAngle(*shots[i]), angles[i]), 0.0, 1e-9) << i;
  }
}

// 包囲 with p0 = 6 puts its shots on a circle of 96 pixels round the aim
// object's centre, each flying at that centre: toward 右 (180) the first at
// the left, then above, right and below. A coordinate is trunc(96 x cos u
// + 0.5), so the negative side lies a pixel nearer.
TEST(FirePatternTest, ASurroundClosesInOnTheAimObject) {
  cPatternWorld w;
  cEdShot settings = Pattern(5, 4, 3, 6);
  settings.m_nCentre = 2;  // the shooter itself
  FireShots(w.shooter, settings);
  const std::vector<const cShot*> shots = Shots(w.scene);
  ASSERT_EQ(shots.size(), 4u);
  // Offsets of the shots' top-left from (408, 308), the top-left of a shot
  // centred on the shooter, and their velocities.
  const double expected[4][4] = {{-95, 0, 3, 0}, {0, -95, 0, 3}, {96, 0, -3, 0}, {0, 96, 0, -3}};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(shots[i]->m_dX - 408, expected[i][0]);
    EXPECT_EQ(shots[i]->m_dY - 308, expected[i][1]);
    EXPECT_NEAR(shots[i]->m_dBaseVX, expected[i][2], 1e-9);
    EXPECT_NEAR(shots[i]->m_dBaseVY, expected[i][3], 1e-9);
  }
}

// 落雷 toward 下 enters at the top of the view (y 320) over the aim object; the rows
// of a column follow each other p0 half blocks apart, or with no gap with
// the System record's tight rows.
TEST(FirePatternTest, ThunderRowsStackFromTheScreenEdge) {
  for (const int bTight : {0, 1}) {
    SCOPED_TRACE(bTight);
    cPatternWorld w;
    g_System.m_bShotMode = bTight;
    cEdShot settings = Pattern(3, 3, 7, 2);
    settings.m_nCentre = 2;
    settings.m_anPatternParam[1] = 1;
    FireShots(w.shooter, settings);
    const std::vector<const cShot*> shots = Shots(w.scene);
    ASSERT_EQ(shots.size(), 3u);
    const double dGap = bTight ? 0.0 : 32.0;
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(shots[i]->m_dX, 408.0);
      EXPECT_EQ(shots[i]->m_dY, 320.0 + i * (16.0 + dGap));
      EXPECT_EQ(shots[i]->m_dBaseVY, 3.0);
    }
  }
}

// 落雷 with 32,767 columns 32,767 half blocks apart: the columns' half width
// is far past the int range, and the objects a run makes (the first
// kMaxSpawnsPerRun columns) all lie far beyond the world across the flight,
// where each shot is clamped to the edge: toward 下 at the left edge, toward
// 右 at the top, toward 右下 at the left and the bottom.
TEST(FirePatternTest, ThunderColumnsFarPastTheIntRangeLieBeyondTheWorld) {
  cTestGameFolder folder;
  const struct {
    int nDirection;
    bool bLeft, bTop, bBottom;
  } cases[] = {{7, true, false, false}, {3, false, true, false}, {11, true, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nDirection);
    cPatternWorld w;
    cEdShot settings = Pattern(3, 1, c.nDirection);
    settings.m_nCentre = 2;
    settings.m_anPatternParam[1] = 32767;  // columns
    settings.m_anPatternParam[2] = 32767;  // their interval
    FireShots(w.shooter, settings);
    const std::vector<const cShot*> shots = Shots(w.scene);
    ASSERT_EQ(shots.size(), static_cast<size_t>(kMaxSpawnsPerRun));
    const double dBottom = w.scene.m_ScrollY.m_nOuter - 1;
    for (const cShot* lpShot : shots) {
      ASSERT_TRUE(!c.bLeft || lpShot->m_dX == 0.0) << lpShot->m_dX;
      ASSERT_TRUE(!c.bTop || lpShot->m_dY == 0.0) << lpShot->m_dY;
      ASSERT_TRUE(!c.bBottom || lpShot->m_dBottom == dBottom) << lpShot->m_dBottom;
    }
  }
}

// 落雷's placement in each direction. The aim's centre lies at (200, 300) on
// the 640 x 480 screen, the view at (1000, 2000); the objects are 16 x 32,
// p0 = 1 and p2 = 2 put rows 16 and columns 32 pixels apart, three columns
// have a half span of 32, and the offsets (5, -7) come last. Straight, the
// first row enters at the edge behind the flight, centred on the aim:
// toward 左 at x 640 - 16 and y 300 - 16, its columns 32 back up (base y
// 252). On a diagonal it enters where the line through the aim meets an
// edge: toward 左上 the bottom edge is 180 back (the right one 440), so
// x = 200 + 180 - 16 and y = 480 - 32; toward 右下 the left edge is 200
// back (the top one 300), so x = 0 and y = 300 - 200. There every length
// is times K, truncated: a row step of 32K = 22 and 48K = 33, a column
// step and a half span of 32K = 22, across the flight (toward 左上 the
// columns run right and up, so the base moves left and down).
TEST(FirePatternTest, ThunderEntersBehindTheFlightInEachDirection) {
  const double sK = 3.0 / std::sqrt(2.0);
  const struct {
    int nDirection;
    int nBaseX, nBaseY, nStepX, nStepY, nColStepX, nColStepY;
    double dVX, dVY;
  } cases[] = {
      {2, 1624, 2252, -32, 0, 0, 32, -3, 0},        {3, 1000, 2252, 32, 0, 0, 32, 3, 0},
      {6, 1160, 2448, 0, -48, 32, 0, 0, -3},        {7, 1160, 2000, 0, 48, 32, 0, 0, 3},
      {8, 1342, 2470, -22, -33, 22, -22, -sK, -sK}, {9, 1462, 1978, -22, 33, 22, 22, -sK, sK},
      {10, 998, 2426, 22, -33, 22, 22, sK, -sK},    {11, 978, 2122, 22, 33, 22, -22, sK, sK},
  };
  cPatternWorld w;
  w.scene.m_ScrollX.m_dPos = 1000.0;
  w.scene.m_ScrollY.m_dPos = 2000.0;
  cTestChara aim;
  aim.m_rcScreen.left = 184;
  aim.m_rcScreen.top = 284;
  aim.m_nSpriteW = aim.m_nSpriteH = 32;
  auto place = [&](int nDirection, int nColumns) {
    cEdShot settings = Pattern(3, 1, nDirection, 1);
    settings.m_anPatternParam[1] = static_cast<int16_t>(nColumns);
    settings.m_anPatternParam[2] = 2;
    SHOTSPAWN rec;
    rec.nDirection = nDirection;
    rec.nWidth = 16;
    rec.nHeight = 32;
    rec.dSpeed = 3.0;
    rec.nOffsetX = 5;
    rec.nOffsetY = -7;
    EXPECT_TRUE(PlaceThunder(rec, settings, w.shooter, aim));
    return rec;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nDirection);
    const SHOTSPAWN rec = place(c.nDirection, 3);
    EXPECT_EQ(rec.nBaseX, c.nBaseX + 5);
    EXPECT_EQ(rec.nBaseY, c.nBaseY - 7);
    EXPECT_EQ(rec.nStepX, c.nStepX);
    EXPECT_EQ(rec.nStepY, c.nStepY);
    EXPECT_EQ(rec.nColStepX, c.nColStepX);
    EXPECT_EQ(rec.nColStepY, c.nColStepY);
    EXPECT_EQ(rec.dVX, c.dVX);
    EXPECT_EQ(rec.dVY, c.dVY);
  }
  // Two columns stand either side of the line through the aim: half a
  // column step back (16, on a diagonal 16K = 11). One column has no step.
  EXPECT_EQ(place(3, 2).nBaseY, 2284 - 16 - 7);
  const SHOTSPAWN two = place(11, 2);
  EXPECT_EQ(two.nBaseX, 1000 - 11 + 5);
  EXPECT_EQ(two.nBaseY, 2100 + 11 - 7);
  const SHOTSPAWN one = place(11, 1);
  EXPECT_EQ(one.nBaseX, 1000 + 5);
  EXPECT_EQ(one.nBaseY, 2100 - 7);
  EXPECT_EQ(one.nColStepX, 0);
  EXPECT_EQ(one.nColStepY, 0);
  // A code outside the list (no key held on the "any" channel) places
  // nothing.
  SHOTSPAWN none;
  EXPECT_FALSE(PlaceThunder(none, Pattern(3, 1, 0), w.shooter, aim));
}

// The aim at the target from a point: 270 straight down, 90 up, 180 to the
// right and 360 to the left; without a target straight ahead.
TEST(FirePatternTest, TheAimAngleFacesTheTarget) {
  cPatternWorld w;
  cComChara& target = w.fixture.AddChara(400, 300);
  target.UpdateScreenRect();  // centre (416, 316)
  const cEdShot settings = Pattern(0, 1, 3);
  SHOTSPAWN rec;
  EXPECT_EQ(AimAngle(416, 200, w.shooter, settings, rec), 0);  // no target, facing left
  w.shooter.SetTarget(&target);
  EXPECT_EQ(AimAngle(416, 200, w.shooter, settings, rec), 270);
  EXPECT_EQ(AimAngle(416, 400, w.shooter, settings, rec), 90);
  EXPECT_EQ(AimAngle(300, 316, w.shooter, settings, rec), 180);
  EXPECT_EQ(AimAngle(500, 316, w.shooter, settings, rec), 360);

  // A target that rides a view scrolling right is led: the aim leans to the
  // right of straight down, and the volley takes the speed of that aim.
  w.scene.m_ScrollX.m_dAutoSpeed = 1.0;
  w.scene.m_ScrollX.m_bClamped = 0;
  target.m_bScrollSync = 1;
  rec.dSpeed = 3.0;
  const int nLead = AimAngle(416, 200, w.shooter, settings, rec);
  EXPECT_GT(nLead, 180);
  EXPECT_LT(nLead, 270);
  EXPECT_TRUE(std::isfinite(rec.dSpeed) && rec.dSpeed > 0.0);
  EXPECT_NE(rec.dSpeed, 3.0);
}

// Repeat count 2 fires three volleys in one go, volley i at speed (speed +
// speed step x i) x 0.1, angle + angle step x i and offset + offset step x
// i; the volley's index is the shot's level.
TEST(FirePatternTest, VolleysStepTheirSpeedAngleAndOffset) {
  cPatternWorld w;
  cEdShot settings = Pattern(2, 1, 3);
  settings.m_nRepeat = 2;
  settings.m_nSpeedStep = 10;
  settings.m_nAngle = 10;
  settings.m_nAngleStep = 5;
  settings.m_nOffsetY = 4;
  settings.m_nOffsetStepY = 2;
  FireShots(w.shooter, settings);
  const std::vector<const cShot*> shots = Shots(w.scene);
  ASSERT_EQ(shots.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const cShot& shot = *shots[static_cast<size_t>(i)];
    EXPECT_EQ(shot.m_sCopyIndex, i);
    const double dSpeed = std::hypot(shot.m_dBaseVX, shot.m_dBaseVY);
    EXPECT_NEAR(dSpeed, 3.0 + i, 1e-9);
    EXPECT_NEAR(AngleDiff(FlightAngle(shot), 190.0 + 5 * i), 0.0, 1e-9);
    EXPECT_EQ(shot.m_dY, 308.0 + 4 + 2 * i);
  }
}

// A volley starts from the shooter's screen rectangle. A computer
// character's is refreshed first (it is drawn only while on screen); the
// hero's is the one of the frame last drawn, here one drawn with the view 8
// pixels further left.
TEST(FirePatternTest, OnlyAComputerShootersScreenRectangleIsRefreshed) {
  for (bool bHero : {false, true}) {
    SCOPED_TRACE(bHero ? "hero" : "computer character");
    cPatternWorld w;
    cChara& shooter = bHero ? static_cast<cChara&>(w.fixture.AddHero(400, 300, 32, 32)) : w.shooter;
    shooter.UpdateScreenRect();
    const int nLeft = shooter.m_rcScreen.left;
    shooter.m_rcScreen.left += 8;
    shooter.m_rcScreen.right += 8;
    FireShots(shooter, Pattern(2, 1, 3));
    EXPECT_EQ(shooter.m_rcScreen.left, bHero ? nLeft + 8 : nLeft);
    ASSERT_EQ(w.scene.ShotList().size(), 1u);
    // Toward 右 a shot starts at the right edge of the box the rectangle gives.
    EXPECT_EQ(w.scene.ShotList().front().m_dX, bHero ? 440.0 : 432.0);
  }
}

// The angle of a volley turns the straight patterns and the spread as it
// turns the others, also when the settings' own angle is 0: with angle step
// 15 the volleys toward 右 fly at 180, 195 and 210; with spread 40 each at
// 180 plus its own draw of -40..40. With the line-rotation switch the shot
// starts on the circle round the shooter in its direction of flight, its
// centre 24 pixels from the shooter's.
TEST(FirePatternTest, TheStraightPatternsTakeEachVolleysAngle) {
  constexpr uint32_t kSeed = 7;
  const struct {
    const char* name;
    int nPattern;
    bool bRotated;
  } patterns[] = {
      {"line A", 0, false}, {"line A rotated", 0, true}, {"line B", 1, false}, {"spread", 2, true}};
  const struct {
    int nStep;
    int nSpread;
  } volleys[] = {{15, 0}, {0, 40}};
  for (const auto& p : patterns) {
    for (const auto& v : volleys) {
      SCOPED_TRACE(testing::Message()
                   << p.name << ", step " << v.nStep << ", spread " << v.nSpread);
      cPatternWorld w;
      cEdShot settings = Pattern(p.nPattern, 1, 3);
      settings.m_nRepeat = 2;
      settings.m_nAngleStep = static_cast<int16_t>(v.nStep);
      settings.m_nSpread = static_cast<int16_t>(v.nSpread);
      settings.m_bAngledRow = p.bRotated ? 1 : 0;
      SeedRand(kSeed);
      FireShots(w.shooter, settings);
      cTestRandom draws(kSeed);
      const std::vector<const cShot*> shots = Shots(w.scene);
      ASSERT_EQ(shots.size(), 3u);
      for (int i = 0; i < 3; ++i) {
        const cShot& shot = *shots[static_cast<size_t>(i)];
        const int nSpread = v.nSpread ? draws.Between(-v.nSpread, v.nSpread) : 0;
        const double a = 180.0 + v.nStep * i + nSpread;
        EXPECT_NEAR(AngleDiff(FlightAngle(shot), a), 0.0, 1e-9) << i;
        if (!p.bRotated) continue;
        EXPECT_NEAR(shot.m_dX + 8, 416 - 24 * std::cos(a * kDegToRad), 1.0) << i;
        EXPECT_NEAR(shot.m_dY + 8, 316 - 24 * std::sin(a * kDegToRad), 1.0) << i;
      }
    }
  }
}

// A shot of type 3 (ターゲットを狙う) keeps the shooter's target and is
// entered in the target's list of aimed shots; a straight shot has none.
TEST(FirePatternTest, OnlyTargetShotsKeepTheirTarget) {
  cPatternWorld w;
  cComChara& target = w.fixture.AddChara(100, 300, 16, 24, 2);
  w.shooter.SetTarget(&target);
  cEdShot settings = Pattern(0, 2, 3);
  settings.m_nMoveType = SHOTMOVE_AIM_TARGET;
  FireShots(w.shooter, settings);
  settings.m_nMoveType = SHOTMOVE_STRAIGHT;
  FireShots(w.shooter, settings);
  const std::vector<const cShot*> shots = Shots(w.scene);
  ASSERT_EQ(shots.size(), 4u);
  EXPECT_EQ(shots[0]->m_nTargetId, target.m_nId);
  EXPECT_EQ(shots[1]->m_nTargetId, target.m_nId);
  EXPECT_EQ(shots[2]->m_nTargetId, -1);
  EXPECT_EQ(target.m_vShots, (std::vector<int32_t>{shots[0]->m_nId, shots[1]->m_nId}));
}

// Stored counts multiply (rows x columns x volleys): one run makes at most
// kMaxSpawnsPerRun objects, with one report-log line, and ends at once.
TEST(FirePatternTest, ARunMakesAtMostItsLimitOfObjects) {
  cTestGameFolder folder;
  cPatternWorld w;
  cEdShot settings = Pattern(3, 127, 7, 0);
  settings.m_nCentre = 2;
  settings.m_anPatternParam[1] = 30000;  // columns
  settings.m_nRepeat = 127;
  FireShots(w.shooter, settings);
  FireShots(w.shooter, settings);
  EXPECT_EQ(w.scene.ShotList().size(), 2u * kMaxSpawnsPerRun);
  EXPECT_EQ(folder.ReportLogLineCount("the rest is left out"), 1);
}

// 直進B toward 上 from a shooter facing left stands at its left, the first
// shot's bottom on the shooter's bottom row and the next ones above it.
// With the line-rotation switch, 直進A puts its first shot on the circle
// round the shooter: its centre (sw + w) / 2 = 24 pixels from the
// shooter's centre in the firing direction (210: right and down).
TEST(FirePatternTest, LineBGrowsUpAtTheSideAndARotatedLineStartsOnTheCircle) {
  cPatternWorld w;
  FireShots(w.shooter, Pattern(1, 3, 6));
  std::vector<const cShot*> shots = Shots(w.scene);
  ASSERT_EQ(shots.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(shots[i]->m_dX, 385.0);
    EXPECT_EQ(shots[i]->m_dBottom, 331.0 - 16.0 * i);
    EXPECT_EQ(shots[i]->m_dBaseVY, -3.0);
  }

  cPatternWorld rotated;
  cEdShot settings = Pattern(0, 1, 3);
  settings.m_bAngledRow = 1;
  settings.m_nAngle = 30;
  FireShots(rotated.shooter, settings);
  shots = Shots(rotated.scene);
  ASSERT_EQ(shots.size(), 1u);
  const double a = 210 * kDegToRad;
  EXPECT_NEAR(shots[0]->m_dX + 8, 416 - 24 * std::cos(a), 1.0);
  EXPECT_NEAR(shots[0]->m_dY + 8, 316 - 24 * std::sin(a), 1.0);
  EXPECT_NEAR(AngleDiff(FlightAngle(*shots[0]), 210), 0.0, 1e-9);
}

// A pattern or an aim object the tables do not have places nothing, with
// one report-log line an attempt; an unknown movement type flies straight.
TEST(FirePatternTest, UnknownNumbersAreReportedOnce) {
  cTestGameFolder folder;
  cPatternWorld w;
  cEdShot settings = Pattern(9, 1, 3);
  FireShots(w.shooter, settings);
  FireShots(w.shooter, settings);
  settings = Pattern(5, 1, 3);
  settings.m_nCentre = 7;
  FireShots(w.shooter, settings);
  FireShots(w.shooter, settings);
  EXPECT_TRUE(w.scene.ShotList().empty());
  settings = Pattern(0, 1, 3);
  settings.m_nMoveType = 40;
  FireShots(w.shooter, settings);
  FireShots(w.shooter, settings);
  ASSERT_EQ(w.scene.ShotList().size(), 2u);
  cShot& shot = w.scene.Shots().front();
  EXPECT_EQ(shot.Update(), 0);
  EXPECT_EQ(shot.m_dVX, 3.0);
  EXPECT_EQ(folder.ReportLogLineCount("fire pattern 9 unknown"), 1);
  EXPECT_EQ(folder.ReportLogLineCount("aim object 7"), 1);
  EXPECT_EQ(folder.ReportLogLineCount("movement type 40 unknown"), 1);
}

}  // namespace
