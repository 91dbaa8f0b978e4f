// The nearest-character search of ターゲットの設定 through the index of where
// the characters' sprites lie: it finds what the plain walk over the
// faction lists finds, ties, rules and filters included, while characters
// move, grow, die, come and go between the searches; a fight of seekers
// plays alike, target for target, either way; and a search among thousands
// looks at a few of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "flow/command_table.h"
#include "flow/runtime/move_commands.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "flow/shot_settings.h"
#include "objects/chara_search.h"
#include "play/play_digest.h"
#include "play/play_scene.h"
#include "stagedata/stage_globals.h"
#include "testing/play_fixture.h"
#include "testing/play_world.h"
#include "testing/test_random.h"

namespace {

// What a round's characters look like.
struct CROWDSHAPE {
  int nSpots;    // 0: spread at random; else on so many spots (many ties)
  int nSpread;   // how far apart, in pixels
  bool bFarOut;  // now and then one far off every grid
};

class cCrowd {
 public:
  cCrowd(cPlayFixture& fixture, cTestRandom& rnd, const CROWDSHAPE& shape)
      : m_Fixture(fixture), m_Rnd(rnd), m_Shape(shape) {}

  cTestPlayScene& Scene() { return m_Fixture.Scene(); }

  // A world position of the crowd's shape.
  void RandomPlace(double& x, double& y) {
    if (m_Shape.nSpots > 0) {
      const int nSpot = m_Rnd.Below(m_Shape.nSpots);
      x = 400 + (nSpot * 37 % 11) * 32 * m_Shape.nSpread / 100;
      y = 400 + (nSpot * 53 % 7) * 32 * m_Shape.nSpread / 100;
      return;
    }
    x = m_Rnd.Between(-m_Shape.nSpread, 3 * m_Shape.nSpread);
    y = m_Rnd.Between(-m_Shape.nSpread, 2 * m_Shape.nSpread);
    // Far off every grid, or as far as a damaged position reaches.
    constexpr double kFar[] = {3.0e6, -3.0e6, 2.0e9, -2.0e9};
    if (m_Shape.bFarOut && m_Rnd.Below(40) == 0) x += kFar[m_Rnd.Below(4)];
  }

  // The screen rectangle written as play writes it, after a move.
  void Move(cChara& c) {
    double x = 0.0, y = 0.0;
    RandomPlace(x, y);
    c.m_dX = x;
    c.m_dY = y;
    c.m_dRight = x + c.m_nBoxW - 1;
    c.m_dBottom = y + c.m_nBoxH - 1;
    c.UpdateScreenRect();
  }

  // What only the appearance update sets, drawn at random, and what the
  // filters read.
  void Dress(cChara& c) {
    c.m_bAppeared = m_Rnd.Below(6) != 0;
    c.m_bOnScreen = m_Rnd.Below(2);
    Redefine(c);
  }
  void Redefine(cChara& c) {
    c.m_bDead = m_Rnd.Below(8) == 0;
    c.m_Def.m_nCid = static_cast<int8_t>(m_Rnd.Below(4));
    c.m_Def.m_nInvincible = static_cast<int8_t>(m_Rnd.Below(3));
    c.m_Def.m_bBlockChara = static_cast<int8_t>(m_Rnd.Below(5) == 0);
  }

  cChara& Add() {
    double x = 0.0, y = 0.0;
    RandomPlace(x, y);
    cTestChara& c = m_Fixture.AddChara(x, y, 16, 24, m_Rnd.Below(kFactions));
    // Its screen rectangle as set-up left it, or as play writes it.
    if (m_Rnd.Below(2)) c.UpdateScreenRect();
    Dress(c);
    m_Charas.push_back(&c);
    return c;
  }

  void Remove(size_t n) {
    cChara* lpChara = m_Charas[n];
    const cCharaList& list = Scene().CharaList();
    const auto it = std::ranges::find_if(
        list, [&](const std::unique_ptr<cComChara>& lp) { return lp.get() == lpChara; });
    Scene().RemoveCharacter(it);
    m_Charas.erase(m_Charas.begin() + static_cast<std::ptrdiff_t>(n));
  }

  // The appearance update of a sub-step: every character's flags drawn
  // anew, and the index told as the update tells it.
  void Appear(cPlayer& hero) {
    for (cChara* lpChara : m_Charas) Dress(*lpChara);
    hero.m_bAppeared = 1;
    hero.m_bOnScreen = m_Rnd.Below(2);
    Scene().m_CharaIndex.Invalidate();
  }

  std::vector<cChara*> m_Charas;

 private:
  cPlayFixture& m_Fixture;
  cTestRandom& m_Rnd;
  CROWDSHAPE m_Shape;
};

std::string Name(const cChara* lpChara) {
  return lpChara == nullptr ? "none" : "id " + std::to_string(lpChara->m_nId);
}

// Each round a crowd of its own shape, then searches from points drawn at
// random (on a character's centre as often as not, which makes ties),
// over one list or all, by every rule (and two that are none), with the
// filters drawn at random; between them characters move (far off every
// grid too), grow and shrink, die and come back, change what the filters
// read, come and leave, the view scrolls, the hero moves, and sub-steps
// begin.
TEST(CharaIndexTest, FindsWhatThePlainWalkFindsWhileTheCrowdChanges) {
  const CROWDSHAPE shapes[] = {
      {0, 2000, true},  // spread over a stage, some far off
      {0, 200, false},  // packed on and around the view
      {5, 100, false},  // on five spots
      {1, 100, false},  // all on one spot
      {12, 3, false},   // on twelve spots a few pixels apart
  };
  cTestRandom rnd(2027);
  int64_t nFound = 0, nQueries = 0;
  for (int nRound = 0; nRound < 60; ++nRound) {
    SCOPED_TRACE("round " + std::to_string(nRound));
    const CROWDSHAPE& shape = shapes[nRound % std::size(shapes)];
    cPlayFixture fixture({.nWidth = 200, .nHeight = 100});
    cCrowd crowd(fixture, rnd, shape);
    cTestPlayScene& scene = fixture.Scene();
    cPlayer& hero = fixture.AddHero(500, 400);
    hero.UpdateScreenRect();
    scene.ListHero();
    const int nCharas = nRound < 5 ? nRound : rnd.Between(0, 250);
    for (int i = 0; i < nCharas; ++i) crowd.Add();
    crowd.Appear(hero);
    for (int nStep = 0; nStep < 300; ++nStep) {
      std::vector<cChara*>& charas = crowd.m_Charas;
      cChara* lpSome = charas.empty() ? &hero : charas[rnd.Index(charas.size())];
      switch (rnd.Below(16)) {
        case 0:
        case 1:
          crowd.Move(*lpSome);
          break;
        case 2: {
          const int nOld = std::max<int>(1, lpSome->m_Def.m_nGiant);
          const int nNew = rnd.Between(1, 4);
          lpSome->SetScale(nNew, nOld);
          lpSome->m_Def.m_nGiant = static_cast<int8_t>(nNew);
          if (rnd.Below(2)) lpSome->UpdateScreenRect();
          break;
        }
        case 3:
          crowd.Redefine(*lpSome);
          break;
        case 4:
          if (charas.size() < 400) crowd.Add();
          break;
        case 5:
          if (!charas.empty()) crowd.Remove(rnd.Index(charas.size()));
          break;
        case 6:
          scene.m_ScrollX.m_dPos += rnd.Between(-50, 50);
          scene.m_ScrollY.m_dPos += rnd.Between(-50, 50);
          for (cChara* lpChara : charas)
            if (rnd.Below(2)) lpChara->UpdateScreenRect();
          hero.UpdateScreenRect();
          break;
        case 7:
          hero.m_dX += rnd.Between(-100, 100);
          hero.UpdateScreenRect();
          break;
        case 8:
          if (rnd.Below(4) == 0) crowd.Appear(hero);
          break;
        default: {
          double x = 0.0, y = 0.0;
          if (rnd.Below(2)) {
            x = static_cast<double>(SearchCentreX(*lpSome));
            y = static_cast<double>(SearchCentreY(*lpSome));
          } else {
            x = rnd.Between(-3000, 8000);
            y = rnd.Between(-3000, 5000);
          }
          if (rnd.Below(50) == 0) x = std::numeric_limits<double>::quiet_NaN();
          if (rnd.Below(50) == 0) y = 1e300;
          CHARAFILTER filter;
          filter.bByCid = rnd.Below(4) == 0;
          filter.nCid = rnd.Below(4);
          filter.bExcludeId = rnd.Below(2);
          filter.nId = lpSome->m_nId;
          filter.bNoInvincible1 = rnd.Below(4) == 0;
          filter.bNoInvincible2 = rnd.Below(4) == 0;
          filter.bNoBlockChara = rnd.Below(4) == 0;
          const int nRule = rnd.Between(-1, 3);
          int nFirst = 0, nLast = kFactions - 1;
          if (rnd.Below(2)) nFirst = nLast = rnd.Below(kFactions);
          cCharaIndex& index = scene.m_CharaIndex;
          index.m_bPlain = true;
          const cChara* lpWant = scene.FindNearestChara(x, y, nFirst, nLast, nRule, filter);
          index.m_bPlain = false;
          const cChara* lpGot = scene.FindNearestChara(x, y, nFirst, nLast, nRule, filter);
          ASSERT_EQ(lpGot, lpWant) << "step " << nStep << ": from (" << x << ", " << y << "), rule "
                                   << nRule << ", lists " << nFirst << ".." << nLast << ": "
                                   << Name(lpGot) << " instead of " << Name(lpWant);
          ++nQueries;
          nFound += lpWant != nullptr ? 1 : 0;
          break;
        }
      }
    }
  }
  // The searches found someone most of the time, and not always.
  EXPECT_GT(nFound, nQueries / 2);
  EXPECT_LT(nFound, nQueries);
}

// ---- A fight of seekers ----

constexpr int kSeekCols = 64;  // three screens and more

std::vector<std::string> SeekRows() {
  std::vector<std::string> rows(12, std::string(kSeekCols, '.'));
  for (int x = 8; x < 20; ++x) rows[7][static_cast<size_t>(x)] = '#';
  for (int x = 40; x < 52; ++x) rows[5][static_cast<size_t>(x)] = '#';
  rows[10][kSeekCols / 2] = 'H';
  rows[11] = std::string(kSeekCols, '#');
  rows[10][0] = rows[10][kSeekCols - 1] = '#';
  return rows;
}

// ターゲットの設定 with every parameter drawn at random: mostly the nearest,
// in one group or all, by any range rule, with any of the exclusions.
cFlowCommand RandomSetTarget(cTestRandom& rnd, bool bParallel = false) {
  constexpr int kNearest = 2, kByCid = 3;
  return MakeCommand(CMD_SET_TARGET, 0, bParallel,
                     {rnd.Below(5) == 0 ? kByCid : kNearest, rnd.Below(kFactions),
                      rnd.Below(3) != 0, rnd.Below(3), rnd.Below(4) != 0, rnd.Below(4) == 0,
                      rnd.Below(4) == 0, rnd.Below(4) == 0, rnd.Below(4) == 0, rnd.Below(4)});
}

// A shot straight ahead that hurts.
cFlowCommand Shot(cTestRandom& rnd) {
  cFlowCommand cmd = MakeCommand(CMD_SHOT, 0);
  CreateShot(cmd.m_pShot);
  cEdShot& s = *cmd.m_pShot;
  s.m_nGraphic = 1;
  s.m_nCount = 1;
  s.m_nSpeed = static_cast<int16_t>(rnd.Between(20, 60));
  s.m_bRange = 1;
  s.m_nRange = static_cast<int16_t>(rnd.Between(8, 40));
  s.m_bPierceChara = static_cast<uint8_t>(rnd.Below(2));
  s.m_nPower = rnd.Between(1, 3);
  return cmd;
}

// A seeker: it sets its target again and again, and between the searches
// walks, fires, jumps to its target or to a place on screen (which pins it
// there for the frame), makes its target larger or smaller or changes its
// invincibility; its death sets a target once more and summons another.
void SetUpSeeker(cEdChara& c, cTestRandom& rnd) {
  constexpr int kTarget = 1, kInvincible = 4, kGiant = 5;
  c.m_nKind = CHARAKIND_COM;
  c.m_nGraphic = 1;
  c.m_nFaction = static_cast<int8_t>(rnd.Below(kFactions));
  c.m_nCid = static_cast<int8_t>(rnd.Below(4));
  c.m_nDir = static_cast<int8_t>(rnd.Below(2));
  c.m_nActRange = 3;  // active wherever it is
  c.m_nMaxHp = rnd.Between(3, 12);
  c.m_nPower = rnd.Below(3);
  c.m_nScore = 10;
  if (rnd.Below(10) == 0) c.m_nInvincible = static_cast<int8_t>(rnd.Between(1, 2));
  if (rnd.Below(10) == 0) {
    c.m_bBlockChara = 1;
    c.m_nFly = MOVEMODE_FLY;
  }
  c.m_vFlow.push_back(MakeFlow(0, {RandomSetTarget(rnd), MakeCommand(CMD_WAIT, rnd.Below(3))}));
  c.m_vFlow.push_back(MakeFlow(0, {MakeMove(CMD_MOVE_STRAIGHT, rnd.Between(4, 12), false,
                                            [&](cEdMove& m) {
                                              m.m_nDirection = DIRCODE_FORWARD;
                                              m.m_nSpeed = static_cast<int16_t>(rnd.Between(5, 30));
                                            }),
                                   Shot(rnd), MakeCommand(CMD_WAIT, rnd.Between(1, 6))}));
  const bool bOnScreen = rnd.Below(3) == 0;
  c.m_vFlow.push_back(MakeFlow(0, {MakeCommand(CMD_WAIT, rnd.Between(3, 12)), RandomSetTarget(rnd),
                                   MakeMove(CMD_WARP, 0, false, [&](cEdMove& m) {
                                     if (bOnScreen) {
                                       m.m_nSpecMode = 2;   // by coordinates
                                       m.m_nCoordKind = 2;  // on screen: pinned there for the frame
                                       m.m_nCellX = static_cast<int16_t>(rnd.Between(1, 18));
                                       m.m_nCellY = static_cast<int16_t>(rnd.Between(1, 12));
                                     } else {
                                       m.m_nSpecMode = 1;  // from the target
                                       m.m_nDirection = static_cast<uint8_t>(rnd.Below(12));
                                       m.m_nDistance = static_cast<int16_t>(rnd.Between(1, 4));
                                     }
                                   })}));
  const bool bGiant = rnd.Below(2) == 0;
  c.m_vFlow.push_back(MakeFlow(0, {MakeCommand(CMD_WAIT, rnd.Between(5, 20)), RandomSetTarget(rnd),
                                   MakeCommand(CMD_STATUS2, 0, true,
                                               {kTarget, bGiant ? kGiant : kInvincible,
                                                bGiant ? rnd.Between(1, 3) : rnd.Between(0, 2)})}));
  c.m_vFlow.push_back(
      MakeFlow(TRIGGER_DEATH, {RandomSetTarget(rnd, true), MakeSummonCommand(rnd.Below(2))}));
}

// Every character's target, by object id, the hero's first.
std::string Targets(cTestPlayScene& scene) {
  std::string s = std::to_string(scene.Hero()->m_nTargetId);
  for (const std::unique_ptr<cComChara>& lpChara : scene.CharaList())
    s += " " + std::to_string(lpChara->m_nId) + ">" + std::to_string(lpChara->m_nTargetId);
  return s;
}

// The digest and the targets of every frame of the fight, the searches
// made through the index or by walking the lists.
std::vector<std::string> PlaySeekers(uint32_t nSeed, bool bPlain, int nFrames) {
  std::vector<std::string> frames;
  cPlayWorld world({.rows = SeekRows(), .nLevel = 3, .nSeed = nSeed});
  EXPECT_TRUE(world.m_bStarted);
  if (!world.m_bStarted) return frames;
  g_Stage.m_nComInvincible = 0;
  cTestRandom rnd(nSeed);
  for (int i = 0; i < 2; ++i) SetUpSeeker(g_Stage.m_vChara.emplace_back(), rnd);
  for (cEdChara& c : g_Stage.m_vPlacedChara)
    if (c.m_nKind == CHARAKIND_PLAYER) c.m_nMaxHp = 50000;
  for (int i = 0; i < 80; ++i) {
    cEdChara& c = g_Stage.m_vPlacedChara.emplace_back();
    SetUpSeeker(c, rnd);
    c.m_nTileX = static_cast<int16_t>(rnd.Between(2, kSeekCols - 3));
    c.m_nTileY = static_cast<int16_t>(c.m_bBlockChara ? rnd.Between(1, 3) : rnd.Between(0, 9));
  }
  world.Start();
  if (!world.RunUntilPlay()) {
    ADD_FAILURE() << "play did not start";
    return frames;
  }
  cTestPlayScene& scene = world.Scene();
  scene.m_CharaIndex.m_bPlain = bPlain;
  const int32_t nPlacedIds = scene.CharaList().back()->m_nId;
  int32_t nLastId = nPlacedIds;
  cTestRandom keys(nSeed + 1);
  for (int i = 0; i < nFrames; ++i) {
    const uint16_t wDir = keys.Below(3) == 0 ? 0 : keys.Below(2) != 0 ? kKeyLeft : kKeyRight;
    world.Frame(wDir, keys.Below(6) == 0 ? kButtonJump : 0);
    frames.push_back(PlayDigest(scene) + "\n" + Targets(scene));
    if (!scene.CharaList().empty()) nLastId = std::max(nLastId, scene.CharaList().back()->m_nId);
  }
  // It was a fight: the dead summoned others.
  EXPECT_GT(nLastId - nPlacedIds, 10);
  return frames;
}

TEST(CharaIndexTest, AFightOfSeekersPlaysAlikeWithTheIndexAndWithThePlainWalk) {
  for (const uint32_t nSeed : {11u, 12u}) {
    SCOPED_TRACE("seed " + std::to_string(nSeed));
    constexpr int kFrames = 500;
    const std::vector<std::string> plain = PlaySeekers(nSeed, true, kFrames);
    const std::vector<std::string> indexed = PlaySeekers(nSeed, false, kFrames);
    ASSERT_EQ(plain.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(indexed.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(indexed[i], plain[i]) << "frame " << i + 1;
  }
}

// 4,096 characters of the eight factions spread over a stage, each in turn
// setting as its target the nearest of all groups but itself (on screen
// first) and then walking on, as the seekers of a crowded stage do in one
// sub-step: a search looks at some twenty of them (fewer than 200 on
// average) where the walk over the lists looks at all.
TEST(CharaIndexTest, ASearchAmongThousandsLooksAtAFew) {
  constexpr int kCharas = 4096;
  cFlowFixture fixture({.nWidth = 1000, .nHeight = 200});
  cTestPlayScene& scene = fixture.Scene();
  cPlayer& hero = fixture.AddHero(1000, 400);
  hero.UpdateScreenRect();
  scene.ListHero();
  cTestRandom rnd(4096);
  std::vector<cChara*> charas;
  for (int i = 0; i < kCharas; ++i) {
    cTestChara& c =
        fixture.AddChara(rnd.Between(0, 32000), rnd.Between(0, 6400), 16, 24, i % kFactions);
    c.UpdateScreenRect();
    c.m_bAppeared = 1;
    c.m_bOnScreen = c.IsOnScreen();
    charas.push_back(&c);
  }
  scene.m_CharaIndex.Invalidate();
  constexpr int kNearest = 2, kAllGroups = 1, kOnScreenFirst = 0, kNotSelf = 1;
  const cFlowCommand seek =
      MakeCommand(CMD_SET_TARGET, 0, false, {kNearest, 0, kAllGroups, kOnScreenFirst, kNotSelf});
  const int64_t nBefore = scene.m_CharaIndex.m_nWork;
  int nFound = 0;
  for (cChara* lpChara : charas) {
    DoSetTarget(*lpChara, seek);
    const cChara* lpTarget = lpChara->GetTarget();
    nFound += lpTarget != nullptr && lpTarget != lpChara ? 1 : 0;
    lpChara->m_dX += 3;
    lpChara->UpdateScreenRect();
  }
  EXPECT_EQ(nFound, kCharas);
  const int64_t nWork = scene.m_CharaIndex.m_nWork - nBefore;
  EXPECT_GE(nWork, kCharas);
  EXPECT_LT(nWork, int64_t{kCharas} * 200);
}

}  // namespace
