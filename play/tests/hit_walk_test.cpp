// The hit tests of a sub-step walk only the pairs of objects that a grid of
// their boxes finds near each other. The grid may report more than the
// overlaps but must never miss one of the groups (factions) a query asks
// for, reports none of the others, and reports a rectangle once a query;
// and a long fight played with the grid agrees in every frame's digest with
// the same fight played with every pair tried, the walk of the plain loops.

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
#include "objects/shot_patterns.h"
#include "play/box_grid.h"
#include "play/play_digest.h"
#include "play/play_scene.h"
#include "records/database.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/stage_globals.h"
#include "testing/play_world.h"
#include "testing/test_random.h"

namespace {

// A rectangle of the kinds hit boxes come in: mostly small ones over a
// stage, some wide, some with their corners the wrong way round, and now
// and then one with a corner that is not a number, infinite or far away.
DRECT RandomRect(cTestRandom& rnd) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double x = rnd.Between(-400, 2400) + rnd.Below(4) * 0.25;
  const double y = rnd.Between(-400, 1200) + rnd.Below(4) * 0.25;
  const bool bWide = rnd.Below(10) == 0;
  const double w = bWide ? rnd.Between(0, 3000) : rnd.Between(0, 40);
  const double h = bWide ? rnd.Between(0, 1500) : rnd.Between(0, 40);
  DRECT rc{x, y, x + w, y + h};
  switch (rnd.Below(24)) {
    case 0:
      std::swap(rc.x1, rc.x2);
      break;
    case 1:
      std::swap(rc.y1, rc.y2);
      break;
    case 2:
      rc.x1 = kNaN;
      break;
    case 3:
      rc.y2 = kNaN;
      break;
    case 4:
      rc.x2 = kInf;
      break;
    case 5:
      rc.y1 = -kInf;
      break;
    case 6:
      rc.x1 = -1e300;
      break;
    default:
      break;
  }
  return rc;
}

// Each rectangle in one of the groups, each query for some of them (all,
// in a quarter of the rounds): only those groups are reported.
TEST(BoxGridTest, ReportsEveryOverlapOfTheGroupsAskedForAndEachRectangleOnce) {
  cTestRandom rnd(2026);
  cBoxGrid grid;
  for (int nRound = 0; nRound < 40; ++nRound) {
    SCOPED_TRACE(nRound);
    // Few rectangles too, and rounds in which they lie close together.
    const int n = nRound < 3 ? nRound : rnd.Between(0, 400);
    std::vector<DRECT> rects;
    std::vector<int> groups;
    grid.Clear();
    for (int i = 0; i < n; ++i) {
      DRECT rc = RandomRect(rnd);
      if (nRound % 4 == 3) rc = {rc.x1 / 16, rc.y1 / 16, rc.x2 / 16, rc.y2 / 16};
      rects.push_back(rc);
      groups.push_back(rnd.Below(cBoxGrid::kGroups));
      grid.Add(rc, static_cast<uint32_t>(i), groups.back());
    }
    grid.Build();
    for (int k = 0; k < 100; ++k) {
      const DRECT q = RandomRect(rnd);
      const uint32_t nGroups =
          nRound % 4 == 1 ? cBoxGrid::kAllGroups : static_cast<uint32_t>(rnd.Below(256));
      std::vector<uint32_t> found;
      grid.Query(q, nGroups, [&](uint32_t nTag) { found.push_back(nTag); });
      std::ranges::sort(found);
      ASSERT_EQ(std::ranges::adjacent_find(found), found.end()) << "a rectangle reported twice";
      for (const uint32_t nTag : found)
        ASSERT_NE(nGroups >> groups[nTag] & 1, 0u) << "a rectangle of another group";
      for (int i = 0; i < n; ++i) {
        const DRECT& rc = rects[static_cast<size_t>(i)];
        if (!(nGroups >> groups[static_cast<size_t>(i)] & 1)) continue;
        if (!IsDRectOverlap(rc, q) && !IsDRectOverlap(q, rc)) continue;
        ASSERT_TRUE(std::ranges::binary_search(found, static_cast<uint32_t>(i)))
            << "missed " << rc.x1 << "," << rc.y1 << "," << rc.x2 << "," << rc.y2 << " against "
            << q.x1 << "," << q.y1 << "," << q.x2 << "," << q.y2;
      }
    }
  }
}

// ---- The fight ----

constexpr int kCols = 48;
constexpr int kCmdTurn = 9;  // 向き変更

// A ground with two platforms over it, the hero in the middle.
std::vector<std::string> FightRows() {
  std::vector<std::string> rows(12, std::string(kCols, '.'));
  for (int x = 6; x < 18; ++x) rows[7][static_cast<size_t>(x)] = '#';
  for (int x = 30; x < 42; ++x) rows[5][static_cast<size_t>(x)] = '#';
  rows[10][kCols / 2] = 'H';
  rows[11] = std::string(kCols, '#');
  rows[10][0] = rows[10][kCols - 1] = '#';
  return rows;
}

// A ショット or ソード of settings drawn at random: patterns, movement
// types, piercing (always with bPierce), shootable shots of some
// durability, powers from none, knock-back, now and then an item for the
// hero.
cFlowCommand RandomShot(cTestRandom& rnd, bool bPierce = false) {
  const bool bSword = rnd.Below(5) == 0;
  cFlowCommand cmd = MakeCommand(bSword ? CMD_SWORD : CMD_SHOT, 0);
  CreateShot(cmd.m_pShot);
  cEdShot& s = *cmd.m_pShot;
  s.m_nGraphic = 1;
  s.m_nCount = static_cast<uint8_t>(rnd.Between(1, 3));
  s.m_nPattern = static_cast<uint8_t>(rnd.Below(kShotPatternCount));
  for (int16_t& p : s.m_anPatternParam) p = static_cast<int16_t>(rnd.Between(0, 3));
  s.m_nDirection = static_cast<uint8_t>(rnd.Below(13));
  s.m_bAim = static_cast<uint8_t>(rnd.Below(2));
  s.m_nSpread = static_cast<int16_t>(rnd.Below(3) * 20);  // drawn at random in play
  s.m_nMoveType = static_cast<uint8_t>(bSword ? 0 : rnd.Below(SHOTMOVE_COUNT));
  for (int16_t& p : s.m_anMoveParam) p = static_cast<int16_t>(rnd.Between(0, 6));
  s.m_nSpeed = static_cast<int16_t>(rnd.Between(10, 60));
  s.m_bRange = 1;
  s.m_nRange = static_cast<int16_t>(rnd.Between(4, 40));
  s.m_bLife = static_cast<uint8_t>(rnd.Below(2));
  s.m_nLife = static_cast<int16_t>(rnd.Between(5, 30));
  s.m_bThroughBlocks = static_cast<uint8_t>(rnd.Below(2));
  s.m_bPierceChara = bPierce || rnd.Below(3) == 0 ? 1 : 0;
  s.m_bPierceBlockChara = static_cast<uint8_t>(rnd.Below(2));
  s.m_bBreakable = static_cast<uint8_t>(rnd.Below(2));
  s.m_nShotStrength = static_cast<uint8_t>(rnd.Between(1, 5));
  s.m_nPower = rnd.Below(4) == 0 ? 0 : rnd.Between(1, 4);
  s.m_nImpact = static_cast<int8_t>(rnd.Between(-3, 3));
  if (rnd.Below(8) == 0) s.m_nItemSrc = 2;  // the stage's item 0
  return cmd;
}

// A summon of the stage's character 0 where the summoner stands.
cFlowCommand SummonCommand() {
  cFlowCommand cmd = MakeCommand(CMD_SUMMON_CHARA, 0);
  CreateShot(cmd.m_pShot);
  cEdShot& s = *cmd.m_pShot;
  s.m_nCount = 1;
  s.m_nSummonPalette = 1;
  s.m_nSummonNo = 0;
  return cmd;
}

// Walks, turns at walls and when touched, jumps, fires now and then and
// fires back when a shot touches it (with a spread drawn at random, so that
// the order of the hits shows in the generator); with bSummons its death
// fires once more and summons another. In a crowd its shots pierce, and its
// death makes the nearest other character larger or changes what can hit
// it, in the middle of the hits.
void AddFightFlows(cEdChara& c, cTestRandom& rnd, bool bSummons, bool bCrowd) {
  c.m_vFlow.push_back(
      MakeFlow(0, {MakeMove(CMD_MOVE_STRAIGHT, rnd.Between(4, 12), false,
                            [&](cEdMove& m) {
                              m.m_nDirection = DIRCODE_FORWARD;
                              m.m_nSpeed = static_cast<int16_t>(rnd.Between(5, 30));
                              m.m_bFollowTurn = 1;
                            }),
                   RandomShot(rnd, bCrowd), MakeCommand(CMD_WAIT, rnd.Between(1, 8))}));
  c.m_vFlow.push_back(MakeFlow(
      0, {MakeCommand(CMD_WAIT, rnd.Between(5, 20)), MakeCommand(CMD_JUMP, 0, false, {0, 0, 3})}));
  c.m_vFlow.push_back(MakeFlow(TRIGGER_WALL_LEFT, {MakeCommand(kCmdTurn, 0, false, {1})}));
  c.m_vFlow.push_back(MakeFlow(TRIGGER_WALL_RIGHT, {MakeCommand(kCmdTurn, 0, false, {0})}));
  c.m_vFlow.push_back(MakeFlow(TRIGGER_CHARA, {MakeCommand(kCmdTurn, 0, false, {2})}));
  cFlowCommand back = RandomShot(rnd, bCrowd);
  back.m_pShot->m_nSpread = 40;
  c.m_vFlow.push_back(MakeFlow(TRIGGER_SHOT, {back, MakeCommand(CMD_WAIT, 3)}));
  std::vector<cFlowCommand> death;
  if (bCrowd) {
    // ターゲットの設定 of the nearest in any group but itself, then 能力の変更 2
    // of that target: its 無敵 or its size.
    constexpr int kNearest = 2, kTarget = 1, kInvincible = 4, kGiant = 5;
    const bool bGiant = rnd.Below(2) == 0;
    death.push_back(MakeCommand(CMD_SET_TARGET, 0, true, {kNearest, 0, 1, 0, 1}));
    death.push_back(MakeCommand(
        CMD_STATUS2, 0, true,
        {kTarget, bGiant ? kGiant : kInvincible, bGiant ? rnd.Between(1, 3) : rnd.Between(0, 2)}));
  }
  if (bSummons) death.push_back(SummonCommand());
  death.push_back(RandomShot(rnd, bCrowd));
  c.m_vFlow.push_back(MakeFlow(TRIGGER_DEATH, std::move(death)));
}

// A fighter of a faction drawn at random: hit points, power, defence,
// knock-back and a score; some untouchable by shots, some flying block
// characters.
void SetUpFighter(cEdChara& c, cTestRandom& rnd, bool bSummons, bool bCrowd) {
  c.m_nKind = CHARAKIND_COM;
  c.m_nGraphic = 1;
  c.m_nFaction = static_cast<int8_t>(rnd.Below(5));
  c.m_nDir = static_cast<int8_t>(rnd.Below(2));
  c.m_nActRange = 3;  // active wherever it is
  c.m_nMaxHp = rnd.Between(2, 12);
  c.m_nPower = rnd.Below(3) == 0 ? 0 : rnd.Between(1, 3);
  c.m_nImpact = static_cast<int8_t>(rnd.Between(-2, 2));
  c.m_nDefence = rnd.Below(2);
  c.m_nScore = 10;
  if (rnd.Below(12) == 0) c.m_nInvincible = 2;
  if (rnd.Below(12) == 0) {
    c.m_bBlockChara = 1;
    c.m_nFly = MOVEMODE_FLY;
  }
  AddFightFlows(c, rnd, bSummons, bCrowd);
}

struct FIGHT {
  const char* name;
  int nLevel;       // sub-steps a frame
  int nHitSteps;    // sub-steps a frame in which shots hit, 0 every one
  int bActiveOnly;  // only objects on screen hit
  uint32_t nSeed;
  // The fighters crowd on a few spots, their shots pierce and a hit leaves
  // no invincibility: a shot's row hits many, and deaths (with their flows,
  // summons and shots) come in the middle of rows.
  bool bCrowd = false;
  // The walk asks about every bucket of characters through the AND of
  // their bits of the shots that hit them, however few it holds.
  bool bPilesOnly = false;
};

// The digest of every frame of the fight, played with the grid or with
// every pair tried.
std::vector<std::string> PlayFight(const FIGHT& fight, bool bPlain, int nFrames) {
  std::vector<std::string> digests;
  cPlayWorld world({.rows = FightRows(), .nLevel = fight.nLevel, .nSeed = fight.nSeed});
  EXPECT_TRUE(world.m_bStarted);
  if (!world.m_bStarted) return digests;
  g_Stage.m_nHitSteps = fight.nHitSteps;
  g_Stage.m_bActiveOnly = fight.bActiveOnly;
  g_Stage.m_nComInvincible = fight.bCrowd ? 0 : 2;
  g_Database.m_SwordType.resize(1);
  cSwordFrame& frame = g_Database.m_SwordType[0].m_Frames.At(0);
  frame.m_nWidth = 24;
  frame.m_nHeight = 8;
  frame.m_nDuration = 2;
  g_Stage.m_vItem.emplace_back();
  cTestRandom rnd(fight.nSeed);
  SetUpFighter(g_Stage.m_vChara.emplace_back(), rnd, false, fight.bCrowd);
  for (cEdChara& c : g_Stage.m_vPlacedChara) {
    if (c.m_nKind != CHARAKIND_PLAYER) continue;
    c.m_nMaxHp = 50000;
    c.m_nPower = 2;
  }
  for (int i = 0; i < 60; ++i) {
    cEdChara& c = g_Stage.m_vPlacedChara.emplace_back();
    SetUpFighter(c, rnd, i % 3 == 0, fight.bCrowd);
    if (fight.bCrowd) c.m_nMaxHp *= 4;
    c.m_nTileX = static_cast<int16_t>(fight.bCrowd ? kCols / 2 + 4 * rnd.Between(-2, 2)
                                                   : rnd.Between(2, kCols - 3));
    c.m_nTileY = static_cast<int16_t>(c.m_bBlockChara ? rnd.Between(1, 3) : rnd.Between(0, 9));
  }
  world.Start();
  if (!world.RunUntilPlay()) {
    ADD_FAILURE() << "play did not start";
    return digests;
  }
  cTestPlayScene& scene = world.Scene();
  scene.m_bPlainHits = bPlain ? 1 : 0;
  if (fight.bPilesOnly) scene.m_HitWalk.nFewInBucket = 0;
  const int32_t nPlacedIds = scene.CharaList().back()->m_nId;
  int32_t nLastId = nPlacedIds;
  cTestRandom keys(fight.nSeed + 1);
  for (int i = 0; i < nFrames; ++i) {
    const uint16_t wDir = keys.Below(3) == 0 ? 0 : keys.Below(2) != 0 ? kKeyLeft : kKeyRight;
    world.Frame(wDir, keys.Below(6) == 0 ? kButtonJump : 0);
    digests.push_back(PlayDigest(scene));
    if (!scene.CharaList().empty()) nLastId = std::max(nLastId, scene.CharaList().back()->m_nId);
  }
  // It was a fight: kills scored, shots flew, the dead summoned others.
  EXPECT_GT(g_PlayData.m_nGameScore, 100);
  EXPECT_GT(scene.NextShotId(), 300);
  EXPECT_GT(nLastId - nPlacedIds, 10);
  return digests;
}

TEST(HitWalkTest, AFightPlaysAlikeWithTheGridAndWithEveryPairTried) {
  const FIGHT fights[] = {
      {"every sub-step hits", 4, 0, 0, 7},
      {"shots hit in 2 of 3 sub-steps, on screen only", 3, 2, 1, 8},
      {"a crowd under piercing shots", 4, 0, 0, 9, true},
      {"the same, every bucket asked through its pile", 4, 0, 0, 9, true, true},
  };
  for (const FIGHT& fight : fights) {
    SCOPED_TRACE(fight.name);
    constexpr int kFrames = 600;
    const std::vector<std::string> plain = PlayFight(fight, true, kFrames);
    const std::vector<std::string> paired = PlayFight(fight, false, kFrames);
    ASSERT_EQ(plain.size(), static_cast<size_t>(kFrames));
    ASSERT_EQ(paired.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
      ASSERT_EQ(paired[i], plain[i])
          << "frame " << i + 1 << ": " << FirstDigestDifference(paired[i], plain[i]);
  }
}

// The walk's work (objects listed and pairs found) under piercing shots on
// a crowd grows with the pairs, not with the pairs times the rows that hit:
// 20 characters on one spot under 200 shots of the hero that pierce them,
// and a hit leaves no invincibility, so that every row hits every character
// still alive, and 16 of them die in the middle of rows.
TEST(HitWalkTest, PiercingShotsOnACrowdCostTheWalkAboutTheirPairs) {
  constexpr int kCharas = 20, kShots = 200;
  cFlowFixture fixture;
  const cRequestLog sounds;
  g_Stage.m_nComInvincible = 0;
  cTestPlayScene& scene = fixture.Scene();
  const cPlayer& hero = fixture.AddHero(100, 100);
  scene.ListHero();
  std::vector<cChara*> crowd;
  for (int i = 0; i < kCharas; ++i) {
    cTestChara& c = fixture.AddChara(400, 400);
    c.m_nHp = c.m_Def.m_nMaxHp = 50 + 10 * i;
    c.m_bAppeared = c.m_bOnScreen = 1;
    c.m_BoxB.nWidth = 16;
    c.m_BoxB.nHeight = 24;
    c.UpdateBoxX();
    c.UpdateBoxY();
    crowd.push_back(&c);
  }
  cEdShotPtr lpSettings;
  CreateShot(lpSettings);
  lpSettings->m_nPower = 1;
  lpSettings->m_bPierceChara = 1;
  for (int i = 0; i < kShots; ++i) {
    SHOTSPAWN spawn;
    spawn.nX = 400 + i % 8;
    spawn.nY = 400 + i / 8 % 16;
    cShot shot;
    shot.Init(scene.NextShotId(), hero, kShotCommand, *lpSettings, spawn);
    cShot& listed = *scene.AddShot(shot);
    listed.m_bAppeared = listed.m_bOnScreen = 1;
  }
  const int64_t nBefore = scene.m_HitWalk.nWork;
  ASSERT_EQ(scene.HitGroups(), 0);
  EXPECT_EQ(std::ranges::count_if(crowd, [](const cChara* c) { return c->m_bDead != 0; }), 16);
  EXPECT_LT(scene.m_HitWalk.nWork - nBefore, 4 * kCharas * kShots);
}

}  // namespace
