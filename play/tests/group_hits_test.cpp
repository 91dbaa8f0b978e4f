// Damage, immunity and the hits between factions: what a hit takes off
// (power against defence, heals, the 999999 cap), which triggers, sparks
// and knock-back follow, how long a character is immune to one attacker or
// to everything, how the characters of different factions touch (once per
// immunity window, the first death that ends the sub-step ending the hits),
// how shots hit characters (bullets vanish, piercing shots and swords hit
// each character once, in the sub-steps of the schedule), how shootable
// shots wear each other down, and that a death flow or an item that changes
// a character in the middle of the hits counts for the later contacts.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "app/core/main_thread.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "flow/shot_settings.h"
#include "objects/shot.h"
#include "play/map_cells.h"
#include "play/play_scene.h"
#include "records/database.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/stage_globals.h"
#include "testing/game_folder.h"
#include "testing/hold_guard.h"

namespace {

constexpr bool P = true;  // parallel

// Boxes A and B of a character made its hit box.
void GiveBoxes(cChara& c) {
  for (HITBOX* lpBox : {&c.m_BoxA, &c.m_BoxB}) {
    lpBox->nX = lpBox->nY = 0;
    lpBox->nWidth = static_cast<int32_t>(c.m_dRight - c.m_dX) + 1;
    lpBox->nHeight = static_cast<int32_t>(c.m_dBottom - c.m_dY) + 1;
  }
  c.UpdateBoxX();
  c.UpdateBoxY();
}

// A character on the stage and on screen, with HP and a power, whose flows
// of triggers 1, 2 and 4 show that they were raised.
void Prepare(cChara& c, int nHp, int nPower) {
  c.m_nHp = c.m_Def.m_nMaxHp = nHp;
  c.m_Def.m_nPower = nPower;
  c.m_bAppeared = 1;
  c.m_bOnScreen = 1;
  GiveBoxes(c);
  InstallFlows(c, {MakeFlow(1, {MakeCommand(CMD_WAIT, 1)}), MakeFlow(2, {MakeCommand(CMD_WAIT, 1)}),
                   MakeFlow(4, {MakeCommand(CMD_WAIT, 1)})});
}

// The triggers whose flows were started ("14": 1 and 4); the flows are
// stopped and the latches reset for the next look.
std::string Raised(cChara& c) {
  std::string s;
  for (cFlowRunner& runner : c.m_vRunners) {
    if (!runner.m_bRunning) continue;
    s += std::to_string(runner.m_nTrigger);
    runner.Stop(c);
  }
  c.ResetTriggerLatches();
  return s;
}

// The hero of faction 0 at (x, y) with a 16 x 24 box, listed in its faction.
cPlayer& AddListedHero(cPlayFixture& fixture, double x, double y, int nHp, int nPower) {
  cPlayer& hero = fixture.AddHero(x, y);
  Prepare(hero, nHp, nPower);
  fixture.Scene().ListHero();
  return hero;
}

cTestFlowChara& AddEnemy(cPlayFixture& fixture, double x, double y, int nHp, int nPower,
                         int nFaction = 1) {
  cTestFlowChara& c = fixture.AddChara<cTestFlowChara>(x, y, 16, 24, nFaction);
  Prepare(c, nHp, nPower);
  return c;
}

// An Effect table with row 1, a spark of 16 x 16 with one frame.
void AddSparkRow() {
  g_Database.m_Effect.assign(2, cEffectAnimDef());
  g_Database.m_Effect[1].m_nCellWidth = 16;
  g_Database.m_Effect[1].m_nCellHeight = 16;
  g_Database.m_Effect[1].m_Frames.resize(1);
  BuildDatabaseTables();
}

TEST(DamageTest, PowerLessDefenceWithinItsRangeAndThenSparkImpactAndTriggers) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    const char* name;
    int32_t nPower;
    int nImpact;
    int32_t nDefence;
    int nInvincible;  // 無敵
    int32_t nHp, nMaxHp;
    int32_t nHpAfter;
    int nDied;
    const char* triggers;
  } cases[] = {
      {"power 30 less defence 10", 30, 0, 10, 0, 50, 50, 30, 0, "1"},
      {"power 10 against defence 15 takes nothing", 10, 0, 15, 0, 50, 50, 50, 0, "1"},
      {"power -5 heals through defence and 無敵", -5, 0, 15, 1, 50, 100, 55, 0, "1"},
      {"無敵 takes no loss", 30, 0, 0, 2, 50, 50, 50, 0, "1"},
      {"power 0 with impact 3: trigger 2 alone", 0, 3, 0, 0, 50, 50, 50, 0, "2"},
      {"power and impact", 5, -3, 0, 0, 50, 50, 45, 0, "12"},
      {"a loss is at most 999999", kMax, 0, 0, 0, 2000000, 2000000, 1000001, 0, "1"},
      {"the most negative power heals to the full", kMin, 0, 0, 0, 50, 100, 100, 0, "1"},
      {"a loss to 0 is a death", 50, 0, 0, 0, 50, 50, 0, 1, "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cFlowFixture fixture;
    AddSparkRow();
    cTestFlowChara& attacker = AddEnemy(fixture, 400, 400, 10, c.nPower, 2);
    attacker.m_Def.m_nImpact = static_cast<int8_t>(c.nImpact);
    attacker.m_Def.m_nHitEffect = 1;
    attacker.m_dVX = 2.0;
    cTestFlowChara& target = AddEnemy(fixture, 410, 400, c.nMaxHp, 0);
    target.m_nHp = c.nHp;
    target.m_Def.m_nDefence = c.nDefence;
    target.m_Def.m_nInvincible = static_cast<int8_t>(c.nInvincible);

    EXPECT_EQ(target.DamageFromChara(attacker), c.nDied);
    EXPECT_EQ(target.m_nHp, c.nHpAfter);
    EXPECT_EQ(Raised(target), c.triggers);
    // The spark, and the impact pushes along the attacker's motion (right).
    EXPECT_EQ(fixture.Scene().m_EffectList.size(), 1u);
    EXPECT_EQ(target.m_bKnocked, c.nImpact != 0 ? 1 : 0);
    if (c.nImpact != 0) {
      EXPECT_EQ(target.m_dKnockX > 0, c.nImpact > 0);
    }
  }
}

TEST(ImmunityTest, OneAttackerForItsWindowEveryAttackerWhileInvincible) {
  const struct {
    const char* name;
    int nKind;
    int32_t nImmunity, nInvincible;  // the stage's frames for that kind
    int nImmuneSteps;                // sub-steps immune to the attacker
    int nInvincibleSteps;            // sub-steps immune to everything
  } cases[] = {
      {"computer, 30 frames against one attacker", OBJKIND_COM, 30, 0, 120, 0},
      {"computer, invincible for 2 frames too", OBJKIND_COM, 30, 2, 120, 8},
      {"the hero by its own settings", OBJKIND_PLAYER, 10, 1, 40, 4},
      // An entry of 0 sub-steps lasts until the next tick.
      {"no immunity at all", OBJKIND_COM, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cFlowFixture fixture({.nLevel = 4});
    ASSERT_EQ(g_Stage.m_nSubStep, 4);
    // The other kind's settings are what a mix-up would use.
    const bool bHero = c.nKind == OBJKIND_PLAYER;
    (bHero ? g_Stage.m_nHeroImmunity : g_Stage.m_nComImmunity) = c.nImmunity;
    (bHero ? g_Stage.m_nHeroInvincible : g_Stage.m_nComInvincible) = c.nInvincible;
    (bHero ? g_Stage.m_nComImmunity : g_Stage.m_nHeroImmunity) = 99;
    (bHero ? g_Stage.m_nComInvincible : g_Stage.m_nHeroInvincible) = 99;
    cChara& chara =
        bHero ? static_cast<cChara&>(fixture.AddHero(100, 100)) : fixture.AddChara(400, 400);
    const int kAttacker = fixture.AddChara(200, 200).m_nId;
    const int kOther = fixture.AddChara(200, 200).m_nId;
    chara.AddImmunity(kAttacker);
    int nImmune = 0, nInvincible = 0;
    for (int i = 0; i < 200; ++i) {
      nImmune += chara.IsImmuneTo(kAttacker);
      nInvincible += chara.IsImmuneTo(kOther);
      EXPECT_EQ(chara.IsInvincible(), chara.IsImmuneTo(kOther));
      chara.TickImmunity();
    }
    EXPECT_EQ(nImmune, c.nImmuneSteps);
    EXPECT_EQ(nInvincible, c.nInvincibleSteps);
    EXPECT_TRUE(chara.m_Immunity.empty());
  }
}

TEST(ImmunityTest, AnAttackerListedTwiceIsImmuneUntilItsLastEntryExpires) {
  cFlowFixture fixture;
  g_Stage.m_nComImmunity = 5;
  cChara& chara = fixture.AddChara(400, 400);
  const int nAttacker = fixture.AddChara(200, 200).m_nId;
  chara.AddImmunity(nAttacker);
  chara.TickImmunity();
  chara.TickImmunity();
  chara.AddImmunity(nAttacker);
  int nImmune = 0;
  while (chara.IsImmuneTo(nAttacker) && nImmune < 100) {
    ++nImmune;
    chara.TickImmunity();
  }
  EXPECT_EQ(nImmune, 5);
}

// Object ids are never given twice within an attempt, so immunity against
// an attacker that has left the stage can never matter again: its entry goes
// at the next tick, however long the stage's immunity lasts. Otherwise
// attackers summoned and gone without end would each leave an entry for good.
TEST(ImmunityTest, AnAttackerThatLeftTheStageIsForgotten) {
  cFlowFixture fixture;
  g_Stage.m_nComImmunity = std::numeric_limits<int32_t>::max();
  cTestPlayScene& scene = fixture.Scene();
  cChara& chara = fixture.AddChara(400, 400);
  const int nStays = fixture.AddChara(400, 400).m_nId;
  chara.AddImmunity(nStays);
  for (int i = 0; i < 1000; ++i) {
    chara.AddImmunity(fixture.AddChara(400, 400).m_nId);
    scene.RemoveCharacter(std::prev(scene.CharaList().end()));
    chara.TickImmunity();
  }
  EXPECT_EQ(chara.m_Immunity.size(), 1u);
  EXPECT_TRUE(chara.IsImmuneTo(nStays));
}

class GroupHitsTest : public ::testing::Test {
 protected:
  // The system sounds played since the last look.
  std::vector<intptr_t> Sounds() {
    std::vector<intptr_t> v = m_Requests.Of(WM_GAME_PLAYSE);
    m_Requests.m_Requests.clear();
    return v;
  }
  using Sounds_t = std::vector<intptr_t>;

  cFlowFixture m_Fixture{{.nLevel = 4}};
  cTestPlayScene& m_Scene = m_Fixture.Scene();
  cRequestLog m_Requests;
};

// Box edges: the hero's box is x 100..115; an enemy at 85 shares its
// column 100, one at 116 touches nothing of it.
TEST_F(GroupHitsTest, CharactersOfTwoFactionsTouchOnOnePixelWithoutForceNothingFollows) {
  cPlayer& hero = AddListedHero(m_Fixture, 100, 400, 100, 0);
  cTestFlowChara& edge = AddEnemy(m_Fixture, 85, 400, 100, 0);
  cTestFlowChara& apart = AddEnemy(m_Fixture, 116, 400, 100, 5);
  EXPECT_EQ(m_Scene.HitGroups(), 0);
  EXPECT_EQ(Raised(hero), "4");
  EXPECT_EQ(Raised(edge), "4");
  EXPECT_EQ(Raised(apart), "");
  // Without power and impact there is no hit: no sound, no immunity.
  EXPECT_TRUE(Sounds().empty());
  EXPECT_TRUE(hero.m_Immunity.empty());
  EXPECT_TRUE(edge.m_Immunity.empty());

  // A mate of theirs overlapping both of them touches the hero alone.
  cTestFlowChara& mate = AddEnemy(m_Fixture, 110, 400, 100, 5);
  EXPECT_EQ(m_Scene.HitGroups(), 0);
  EXPECT_EQ(Raised(hero), "14");
  EXPECT_EQ(Raised(mate), "4");
  EXPECT_EQ(Raised(apart), "");
  EXPECT_EQ(Sounds(), Sounds_t{7});
  EXPECT_EQ(hero.m_nHp, 95);
  ASSERT_EQ(hero.m_Immunity.size(), 1u);
  EXPECT_EQ(hero.m_Immunity.front().nAttackerId, mate.m_nId);
}

TEST_F(GroupHitsTest, OffScreenBlockAndDeadCharactersTakeNoPart) {
  cPlayer& hero = AddListedHero(m_Fixture, 100, 400, 100, 0);
  cTestFlowChara& off = AddEnemy(m_Fixture, 105, 400, 100, 1);
  off.m_bOnScreen = 0;
  cTestFlowChara& block = AddEnemy(m_Fixture, 105, 400, 100, 1);
  block.m_Def.m_bBlockChara = 1;
  cTestFlowChara& dead = AddEnemy(m_Fixture, 105, 400, 100, 1);
  dead.m_bDead = 1;
  cTestFlowChara& hidden = AddEnemy(m_Fixture, 105, 400, 100, 1);
  hidden.m_bAppeared = 0;
  EXPECT_EQ(m_Scene.HitGroups(), 0);
  EXPECT_EQ(Raised(hero), "");
  EXPECT_EQ(hero.m_nHp, 100);
  // Without the on-screen-only switch the one off screen takes part.
  g_Stage.m_bActiveOnly = 0;
  EXPECT_EQ(m_Scene.HitGroups(), 0);
  EXPECT_EQ(Raised(hero), "14");
  EXPECT_EQ(Raised(off), "4");
  EXPECT_EQ(Raised(block), "");
  EXPECT_EQ(hero.m_nHp, 99);
}

// With N = 4 and 30 frames of immunity the same enemy hits every 120
// sub-steps; another enemy hits at once.
TEST_F(GroupHitsTest, ATouchCostsHpOncePerImmunityWindow) {
  cPlayer& hero = AddListedHero(m_Fixture, 100, 400, 100, 0);
  cTestFlowChara& enemy = AddEnemy(m_Fixture, 105, 400, 100, 3);
  std::vector<int> hits;
  for (int i = 1; i <= 250; ++i) {
    hero.TickImmunity();
    enemy.TickImmunity();
    const int nHp = hero.m_nHp;
    if (i == 60) AddEnemy(m_Fixture, 105, 400, 100, 2, 2);
    EXPECT_EQ(m_Scene.HitGroups(), 0);
    if (hero.m_nHp != nHp) hits.push_back(i * 10 + nHp - hero.m_nHp);
  }
  EXPECT_EQ(hits,
            (std::vector<int>{1 * 10 + 3, 60 * 10 + 2, 121 * 10 + 3, 180 * 10 + 2, 241 * 10 + 3}));
  EXPECT_EQ(hero.m_nHp, 100 - 3 * 3 - 2 * 2);
}

TEST_F(GroupHitsTest, AKilledEnemyDiesWithItsScoreAndTakesNoFurtherPart) {
  cPlayer& hero = AddListedHero(m_Fixture, 100, 400, 100, 5);
  cTestFlowChara& enemy = AddEnemy(m_Fixture, 105, 400, 5, 1);
  enemy.m_Def.m_nScore = 70;
  cTestFlowChara& behind = AddEnemy(m_Fixture, 108, 400, 100, 0, 2);
  EXPECT_EQ(m_Scene.HitGroups(), 0);
  EXPECT_EQ(enemy.m_bDead, 1);
  EXPECT_EQ(g_PlayData.m_nGameScore, 70);
  EXPECT_EQ(hero.m_nHp, 99);
  // The hit on the hero and the kill, then the hero's hit on the one behind.
  EXPECT_EQ(Sounds(), (Sounds_t{7, 9, 7}));
  EXPECT_TRUE(enemy.m_Immunity.empty());
  EXPECT_EQ(Raised(enemy), "14");
  EXPECT_EQ(Raised(behind), "14");
  // Dead, it touches nothing more.
  hero.m_Immunity.clear();
  behind.m_Immunity.clear();
  EXPECT_EQ(m_Scene.HitGroups(), 0);
  EXPECT_EQ(Raised(enemy), "");
  EXPECT_EQ(g_PlayData.m_nGameScore, 70);
}

// A character that dies at its first contact meets none after it: here the
// enemy of faction 1 dies against the first of two of faction 2.
TEST_F(GroupHitsTest, ACharacterThatDiedMeetsNoOneAfter) {
  cTestFlowChara& weak = AddEnemy(m_Fixture, 300, 400, 2, 0, 1);
  cTestFlowChara& first = AddEnemy(m_Fixture, 305, 400, 100, 5, 2);
  cTestFlowChara& second = AddEnemy(m_Fixture, 305, 400, 100, 5, 2);
  EXPECT_EQ(m_Scene.HitGroups(), 0);
  EXPECT_EQ(weak.m_bDead, 1);
  EXPECT_EQ(Raised(first), "4");
  EXPECT_EQ(Raised(second), "");
}

// Both hits are dealt before either is acted on: two that kill each other
// both die, in list order.
TEST_F(GroupHitsTest, TwoThatKillEachOtherBothDie) {
  cTestFlowChara& a = AddEnemy(m_Fixture, 300, 400, 2, 5, 1);
  cTestFlowChara& b = AddEnemy(m_Fixture, 305, 400, 2, 5, 2);
  EXPECT_EQ(m_Scene.HitGroups(), 0);
  EXPECT_EQ(a.m_bDead, 1);
  EXPECT_EQ(b.m_bDead, 1);
  EXPECT_EQ(Sounds(), (Sounds_t{7, 9, 9}));
}

TEST_F(GroupHitsTest, TheHerosDeathEndsTheHitsAtOnceWithAMiss) {
  cPlayer& hero = AddListedHero(m_Fixture, 100, 400, 3, 0);
  AddEnemy(m_Fixture, 105, 400, 100, 5);
  cTestFlowChara& later = AddEnemy(m_Fixture, 105, 400, 100, 0);
  EXPECT_EQ(m_Scene.HitGroups(), 2);
  EXPECT_EQ(hero.m_nHp, 0);
  // The miss is the play frame's to carry out; no later contact happened.
  EXPECT_EQ(hero.m_bDead, 0);
  EXPECT_EQ(Raised(later), "");
  EXPECT_EQ(Sounds(), Sounds_t{7});
}

// A death flow that clears the stage ends the hits with 1; the character is
// then neither dead nor unlinked.
TEST_F(GroupHitsTest, ADeathThatClearsTheStageEndsTheHits) {
  cPlayer& hero = AddListedHero(m_Fixture, 100, 400, 100, 5);
  cTestFlowChara& boss = AddEnemy(m_Fixture, 105, 400, 5, 0);
  InstallFlows(boss, {MakeFlow(3, {MakeCommand(CMD_STAGE_CLEAR, 0, P, {2})})});
  boss.SetTarget(&hero);
  cTestFlowChara& later = AddEnemy(m_Fixture, 105, 400, 100, 0);
  EXPECT_EQ(m_Scene.HitGroups(), 1);
  EXPECT_EQ(boss.m_bDead, 0);
  EXPECT_EQ(boss.GetTarget(), &hero);
  EXPECT_EQ(Raised(later), "");
}

// ---- Shots ----

cEdShot NewSettings() {
  cEdShotPtr p;
  CreateShot(p);
  return *p;
}

// A shot of the shooter listed at (x, y), standing still, appeared and on
// screen; its faction is the shooter's.
cShot& Fire(cPlayScene& scene, const cChara& shooter, const cEdShot& settings, double x, double y,
            int nType = kShotCommand) {
  SHOTSPAWN spawn;
  spawn.nX = static_cast<int32_t>(x);
  spawn.nY = static_cast<int32_t>(y);
  cShot shot;
  shot.Init(scene.NextShotId(), shooter, nType, settings, spawn);
  cShot& listed = *scene.AddShot(shot);
  listed.m_bAppeared = listed.m_bOnScreen = 1;
  return listed;
}

bool Listed(const cPlayScene& scene, const cShot* lpShot) {
  for (const cShot& shot : scene.ShotList())
    if (&shot == lpShot) return true;
  return false;
}

// One shot of the hero's on an enemy, and the same again in the next
// sub-step.
TEST(ShotHitsTest, AShotsFateByItsKindAndTheCharacterItMeets) {
  const struct {
    const char* name;
    int32_t nPower;
    int bSword, bPierce, bPierceBlock;
    int nInvincibleKind;  // 無敵 of the enemy
    int bInvincible;      // the enemy's invincibility countdown runs
    int bBlockChara;
    const char* triggers;  // raised on the enemy
    int32_t nHpAfter;
    bool bListed;            // the shot after the sub-step
    const char* secondPass;  // triggers of the next sub-step
  } cases[] = {
      {"a bullet vanishes", 1, 0, 0, 0, 0, 0, 0, "17", 9, false, ""},
      {"a harmless bullet passes", 0, 0, 0, 0, 0, 0, 0, "7", 10, true, "7"},
      {"a piercing bullet hits once", 1, 0, 1, 0, 0, 0, 0, "17", 9, true, ""},
      {"a sword hits once", 1, 1, 0, 0, 0, 0, 0, "17", 9, true, ""},
      {"無敵 2 is out of the shots' reach", 1, 0, 0, 0, 2, 0, 0, "", 10, true, ""},
      {"無敵 1 is touched, unhurt", 1, 0, 0, 0, 1, 0, 0, "17", 10, false, ""},
      {"invincible for a while: trigger 7 only", 1, 0, 0, 0, 0, 1, 0, "7", 10, true, "7"},
      {"a block character is hit", 1, 0, 1, 0, 0, 0, 1, "17", 9, false, ""},
      {"pierced by the block switch", 1, 0, 0, 1, 0, 0, 1, "17", 9, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cFlowFixture fixture;
    cTestPlayScene& scene = fixture.Scene();
    cPlayer& hero = AddListedHero(fixture, 100, 400, 10, 0);
    cTestFlowChara& enemy = AddEnemy(fixture, 300, 400, 10, 0);
    InstallFlows(
        enemy, {MakeFlow(1, {MakeCommand(CMD_WAIT, 1)}), MakeFlow(7, {MakeCommand(CMD_WAIT, 1)})});
    enemy.m_Def.m_nInvincible = static_cast<int8_t>(c.nInvincibleKind);
    enemy.m_Def.m_bBlockChara = static_cast<int8_t>(c.bBlockChara);
    g_Stage.m_nComInvincible = 100;
    if (c.bInvincible) enemy.StartInvincibility();
    cEdShot settings = NewSettings();
    settings.m_nPower = c.nPower;
    settings.m_bPierceChara = static_cast<uint8_t>(c.bPierce);
    settings.m_bPierceBlockChara = static_cast<uint8_t>(c.bPierceBlock);
    cShot& shot = Fire(scene, hero, settings, 304, 404);
    shot.m_bIsShot = c.bSword ? 0 : 1;

    EXPECT_EQ(scene.HitGroups(), 0);
    EXPECT_EQ(Raised(enemy), c.triggers);
    EXPECT_EQ(enemy.m_nHp, c.nHpAfter);
    // A hit starts the general countdown: 100 frames of it.
    if (c.nHpAfter != 10) {
      EXPECT_EQ(enemy.m_nInvincible, 100);
    }
    ASSERT_EQ(Listed(scene, &shot), c.bListed);
    EXPECT_EQ(scene.FactionShots(0).size(), c.bListed ? 1u : 0u);
    if (!c.bListed) continue;
    enemy.m_nInvincible = c.bInvincible ? 100 : 0;
    EXPECT_EQ(scene.HitGroups(), 0);
    EXPECT_EQ(Raised(enemy), c.secondPass);
  }
}

// A piercing shot hits each character once, and remembers whom it hit. A
// character that has left the stage is never hit again (no id comes back),
// so the shot forgets it once its set of hits is full: a shot that stays
// while characters are summoned onto it and go without end holds no more
// room than those on the stage need, and still hits the one that stays
// only once.
TEST(ShotHitsTest, AShotForgetsTheCharactersThatLeftTheStage) {
  cFlowFixture fixture;
  cTestPlayScene& scene = fixture.Scene();
  cPlayer& hero = AddListedHero(fixture, 100, 400, 10, 0);
  g_Stage.m_nComInvincible = 0;
  cEdShot settings = NewSettings();
  settings.m_nPower = 1;
  settings.m_bPierceChara = 1;
  cShot& shot = Fire(scene, hero, settings, 304, 404);
  const cTestFlowChara& stays = AddEnemy(fixture, 300, 400, 1000, 0);
  for (int i = 0; i < 1000; ++i) {
    AddEnemy(fixture, 300, 400, 1000, 0);
    ASSERT_EQ(scene.HitGroups(), 0);
    scene.RemoveCharacter(std::prev(scene.CharaList().end()));
    scene.StepShots(2);
  }
  ASSERT_TRUE(Listed(scene, &shot));
  EXPECT_EQ(stays.m_nHp, 999);
  EXPECT_TRUE(shot.m_HitIds.Contains(stays.m_nId));
  EXPECT_EQ(shot.m_HitIds.Bytes(), 16 * 4) << "the first set's room";
  EXPECT_EQ(scene.m_Hold.Part(ePlayPart::kHitLists), shot.m_HitIds.Bytes());
}

// A piercing shot asks its set of hits about every character it overlaps,
// in every sub-step: a look-up reads a slot or two however many it holds,
// for a character it hit and for one it did not (a list searched from its
// start would read half of it, a thousand ids here).
TEST(ShotHitsTest, AShotLooksUpWhomItHitInASlotOrTwo) {
  constexpr int kCrowd = 2000;
  cFlowFixture fixture;
  cTestPlayScene& scene = fixture.Scene();
  cPlayer& hero = AddListedHero(fixture, 100, 400, 10, 0);
  g_Stage.m_nComInvincible = 0;
  std::vector<int32_t> ids;
  for (int i = 0; i < kCrowd; ++i) ids.push_back(AddEnemy(fixture, 300, 400, 10, 0).m_nId);
  cEdShot settings = NewSettings();
  settings.m_nPower = 1;
  settings.m_bPierceChara = 1;
  const cShot& shot = Fire(scene, hero, settings, 304, 404);
  ASSERT_EQ(scene.HitGroups(), 0);
  const cHitIdSet& hits = shot.m_HitIds;
  ASSERT_EQ(hits.Size(), size_t{kCrowd});
  const struct {
    const char* name;
    int32_t nOffset;  // from the crowd's ids
  } cases[] = {{"the characters it hit", 0}, {"ids it never met", 100000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    size_t nProbes = 0;
    for (const int32_t nId : ids) {
      EXPECT_EQ(hits.Contains(nId + c.nOffset), c.nOffset == 0);
      nProbes += hits.Probes(nId + c.nOffset);
    }
    EXPECT_LE(nProbes, 3 * ids.size());
  }
}

// Shots that pierced every character of a pile ask nothing of it in the
// sub-steps after: the characters' bits of the shots that hit them tell the
// walk that a shot hit them all, where asking the shot's set about each
// cost a look-up of every character by every shot in every sub-step. The
// bits follow the shots and the pile: shots that take the slots of shots
// that left hit the whole pile, and a character that joins it is hit by
// every shot. A pile of a few is asked character by character, one of many
// through the AND of their bits.
TEST(ShotHitsTest, ShotsThatPiercedAWholePileAskNothingOfItAfter) {
  constexpr int kShots = 100, kRefired = 10, kHp = 1000;
  for (const int nPile : {5, 40}) {
    SCOPED_TRACE(std::to_string(nPile) + " characters");
    cFlowFixture fixture;
    const cRequestLog sounds;
    cTestPlayScene& scene = fixture.Scene();
    cPlayer& hero = AddListedHero(fixture, 100, 400, 10, 0);
    g_Stage.m_nComInvincible = 0;
    std::vector<const cTestFlowChara*> pile;
    for (int i = 0; i < nPile; ++i) pile.push_back(&AddEnemy(fixture, 300, 400, kHp, 0));
    cEdShot settings = NewSettings();
    settings.m_nPower = 1;
    settings.m_bPierceChara = 1;
    std::vector<cShot*> shots;
    for (int i = 0; i < kShots; ++i) shots.push_back(&Fire(scene, hero, settings, 304, 404));
    const auto hpOfPile = [&] {
      std::vector<int32_t> hp;
      for (const cTestFlowChara* lpChara : pile) hp.push_back(lpChara->m_nHp);
      return hp;
    };
    const HITWALK& w = scene.m_HitWalk;
    ASSERT_EQ(scene.HitGroups(), 0);
    ASSERT_EQ(hpOfPile(), std::vector<int32_t>(pile.size(), kHp - kShots));
    int64_t nLooks = w.nLooks;
    ASSERT_EQ(scene.HitGroups(), 0);
    EXPECT_EQ(w.nLooks - nLooks, 0);

    std::vector<int32_t> freed, taken;
    for (int i = 0; i < kRefired; ++i) {
      cShot& leaves = *shots[static_cast<size_t>(i * 7 + 3)];
      freed.push_back(leaves.m_nHitSlot);
      scene.RemoveShot(leaves);
    }
    for (int i = 0; i < kRefired; ++i)
      taken.push_back(Fire(scene, hero, settings, 304, 404).m_nHitSlot);
    std::ranges::sort(taken);
    EXPECT_EQ(taken, freed) << "the lowest free slots";
    nLooks = w.nLooks;
    ASSERT_EQ(scene.HitGroups(), 0);
    EXPECT_EQ(hpOfPile(), std::vector<int32_t>(pile.size(), kHp - kShots - kRefired));
    EXPECT_EQ(w.nLooks - nLooks, kRefired * nPile) << "the new shots ask, the others do not";

    const cTestFlowChara& joins = AddEnemy(fixture, 300, 400, kHp, 0);
    ASSERT_EQ(scene.HitGroups(), 0);
    EXPECT_EQ(joins.m_nHp, kHp - kShots);
    EXPECT_EQ(hpOfPile(), std::vector<int32_t>(pile.size(), kHp - kShots - kRefired));
  }
}

// The sets of whom swords and piercing shots hit are held by the play
// scene's share of the hold account as they grow, 4 bytes a slot: fifty
// piercing shots fired into a crowd of two hundred note ten thousand hits.
// With the room a real stage has, every shot notes every hit and goes on.
// With room for 16 KB more, play holds no more: a shot whose list cannot
// grow goes as a bullet goes when it hits (it finishes its row and leaves),
// with one report-log line an attempt, so that every character is still
// hit once by every shot, and none twice.
TEST(ShotHitsTest, TheHitListsOfPiercingShotsInACrowdAreHeldAndBounded) {
  constexpr int kCrowd = 200, kShots = 50;
  const struct {
    const char* name;
    int64_t nRoom;  // 0: the budgets of a real stage
  } cases[] = {
      {"the room of a real stage", 0},
      {"room for 16 KB more", int64_t{16} << 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cTestGameFolder folder;
    const cHoldBudgetGuard budgets;
    cFlowFixture fixture;
    const cRequestLog sounds;
    g_Stage.m_nComInvincible = 0;
    cTestPlayScene& scene = fixture.Scene();
    cPlayer& hero = AddListedHero(fixture, 100, 400, 10, 0);
    std::vector<cTestFlowChara*> crowd;
    for (int i = 0; i < kCrowd; ++i) crowd.push_back(&AddEnemy(fixture, 300, 400, 1000000, 0));
    cEdShot settings = NewSettings();
    settings.m_nPower = 1;
    settings.m_bPierceChara = 1;
    const int64_t nFirst = Held(eHold::kPlay);
    for (int i = 0; i < kShots; ++i) Fire(scene, hero, settings, 304, 404);
    const int64_t nBefore = Held(eHold::kPlay);
    const int64_t nShot = (nBefore - nFirst) / kShots;
    if (c.nRoom != 0) SetHoldBudget(eHold::kPlay, nBefore + c.nRoom);

    ASSERT_EQ(scene.HitGroups(), 0);
    const auto nListed = static_cast<int64_t>(scene.ShotList().size());
    int64_t nListBytes = 0;
    int64_t nWhole = 0;  // shots that noted every hit
    for (const cShot& shot : scene.ShotList()) {
      nListBytes += shot.m_HitIds.Bytes();
      nWhole += shot.m_HitIds.Size() == static_cast<size_t>(kCrowd);
    }
    // The lists are counted in the account, the shots that went given back.
    EXPECT_EQ(Held(eHold::kPlay) - nBefore, nListBytes - (kShots - nListed) * nShot);
    EXPECT_EQ(nWhole, nListed);
    if (c.nRoom == 0) {
      EXPECT_EQ(nListed, kShots);
    } else {
      EXPECT_LE(Held(eHold::kPlay), nBefore + c.nRoom);
      EXPECT_LT(nListed, kShots);
    }
    for (const cTestFlowChara* lpChara : crowd) ASSERT_EQ(lpChara->m_nHp, 1000000 - kShots);
    EXPECT_EQ(folder.ReportLogLineCount("further hits of a sword or a piercing shot end it"),
              c.nRoom == 0 ? 0 : 1)
        << folder.ReportLogText();
  }
}

TEST_F(GroupHitsTest, AShotKillsWithItsSoundsAndTheHerosDeathEndsTheHits) {
  cPlayer& hero = AddListedHero(m_Fixture, 100, 400, 1, 0);
  cTestFlowChara& enemy = AddEnemy(m_Fixture, 300, 400, 1, 0);
  enemy.m_Def.m_nScore = 30;
  cEdShot settings = NewSettings();
  settings.m_nPower = 5;
  Fire(m_Scene, hero, settings, 304, 404);
  EXPECT_EQ(m_Scene.HitGroups(), 0);
  EXPECT_EQ(enemy.m_bDead, 1);
  EXPECT_EQ(g_PlayData.m_nGameScore, 30);
  EXPECT_EQ(Sounds(), Sounds_t{9});
  EXPECT_TRUE(m_Scene.ShotList().empty());

  // The enemy's shots: the first kills the hero, the second is not met.
  cTestFlowChara& gunner = AddEnemy(m_Fixture, 500, 400, 10, 0);
  cShot& first = Fire(m_Scene, gunner, settings, 104, 404);
  cShot& second = Fire(m_Scene, gunner, settings, 106, 404);
  second.m_Settings.m_bPierceChara = 1;
  EXPECT_EQ(m_Scene.HitGroups(), 2);
  EXPECT_EQ(hero.m_nHp, 0);
  EXPECT_TRUE(Listed(m_Scene, &first));
  EXPECT_EQ(second.m_HitIds.Size(), 0u);
  EXPECT_TRUE(Sounds().empty());
}

// A death flow that fires runs in the middle of the walk: the new shot is
// listed and the walk goes on over the faction's shots.
TEST_F(GroupHitsTest, ADeathFlowFiresInTheMiddleOfTheHits) {
  cPlayer& hero = AddListedHero(m_Fixture, 100, 400, 10, 0);
  cTestFlowChara& enemy = AddEnemy(m_Fixture, 300, 400, 1, 0);
  cFlowCommand fire = MakeCommand(CMD_SHOT, 0, P);
  CreateShot(fire.m_pShot);
  fire.m_pShot->m_nCount = 1;
  fire.m_pShot->m_nSpeed = 10;
  InstallFlows(enemy, {MakeFlow(3, {fire})});
  cEdShot settings = NewSettings();
  settings.m_nPower = 1;
  Fire(m_Scene, hero, settings, 304, 404);
  cShot& after = Fire(m_Scene, hero, settings, 302, 404);
  EXPECT_EQ(m_Scene.HitGroups(), 0);
  EXPECT_EQ(enemy.m_bDead, 1);
  ASSERT_EQ(m_Scene.FactionShots(1).size(), 1u) << "the death flow's shot";
  // The second bullet met a dead enemy: it stays.
  EXPECT_TRUE(Listed(m_Scene, &after));
  EXPECT_EQ(m_Scene.ShotList().size(), 2u);
}

// A death flow or an item may change a character that the hits have not
// reached yet: every later contact of the sub-step sees it as it is now.
// Here E dies or takes a shot's item at the first contact, and the change
// is made to F, whose contact comes later: with the hero's second shot, or
// with the hero against another faction. Made giant, F grows up and left
// from its feet, which takes it (x - 72, y - 288) over the second shot or
// the hero. The same holds when another death, D's, came first.
TEST_F(GroupHitsTest, ADeathOrItemThatChangesACharacterCountsForTheLaterContacts) {
  enum HOW { kShotKills, kShotCarriesItem, kTouchKills };
  constexpr int kInvincible = 4, kGiant = 5;  // items of 能力の変更 2
  const struct {
    const char* name;
    HOW how;
    int nItem, nValue;  // the change made to F
    int nInvincibleF;   // F's 無敵 before it
    double xF, yF;
    int nFactionF;
    const char* triggers;  // raised on F
    bool bAfterD = false;  // D dies at a contact before E's
  } cases[] = {
      {"a death flow makes F shootable", kShotKills, kInvincible, 0, 2, 500, 100, 1, "7"},
      {"a death flow puts F out of the shots' reach", kShotKills, kInvincible, 2, 0, 500, 100, 1,
       ""},
      {"a death flow makes F giant", kShotKills, kGiant, 10, 0, 576, 388, 1, "7"},
      {"an item makes F shootable", kShotCarriesItem, kInvincible, 0, 2, 500, 100, 1, "7"},
      {"an item makes F giant", kShotCarriesItem, kGiant, 10, 0, 576, 388, 1, "7"},
      {"a death by touch makes F of another faction giant", kTouchKills, kGiant, 10, 0, 180, 388, 2,
       "4"},
      {"after another death, a death flow makes F giant", kShotKills, kGiant, 10, 0, 576, 388, 1,
       "7", true},
      {"after another death, a death by touch makes F of another faction giant", kTouchKills,
       kGiant, 10, 0, 180, 388, 2, "4", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cFlowFixture fixture({.nLevel = 4});
    cTestPlayScene& scene = fixture.Scene();
    cPlayer& hero = AddListedHero(fixture, 100, 100, 100, 5);
    const bool bTouch = c.how == kTouchKills;
    cTestFlowChara* lpD = c.bAfterD ? &AddEnemy(fixture, bTouch ? 103 : 200, 100, 1, 0) : nullptr;
    cTestFlowChara& e = AddEnemy(fixture, bTouch ? 105 : 300, 100, bTouch ? 5 : 1, 0);
    cTestFlowChara& f = AddEnemy(fixture, c.xF, c.yF, 100, 0, c.nFactionF);
    f.m_Def.m_nInvincible = static_cast<int8_t>(c.nInvincibleF);
    InstallFlows(
        f, {MakeFlow(4, {MakeCommand(CMD_WAIT, 1)}), MakeFlow(7, {MakeCommand(CMD_WAIT, 1)})});
    if (c.how == kShotCarriesItem) {
      g_Stage.m_vItem.resize(1);
      cEdItem& item = g_Stage.m_vItem[0];
      item.m_nGraphic = 1;
      item.m_vItemCommand.push_back(MakeItemCommand(8, {1, c.nItem, c.nValue}));
      hero.SetTarget(&f);
    } else {
      InstallFlows(e, {MakeFlow(3, {MakeCommand(CMD_STATUS2, 0, P, {1, c.nItem, c.nValue})})});
      e.SetTarget(&f);
    }
    if (!bTouch) {
      cEdShot settings = NewSettings();
      settings.m_nPower = c.how == kShotKills ? 1 : 0;
      if (c.how == kShotCarriesItem) settings.m_nItemSrc = 2;
      if (lpD != nullptr) Fire(scene, hero, settings, 204, 104);
      Fire(scene, hero, settings, 304, 104);
      Fire(scene, hero, NewSettings(), 504, 104);  // harmless: trigger 7 alone
    }
    EXPECT_EQ(scene.HitGroups(), 0);
    EXPECT_EQ(e.m_bDead, c.how == kShotCarriesItem ? 0 : 1);
    if (lpD != nullptr) {
      EXPECT_EQ(lpD->m_bDead, 1);
    }
    EXPECT_EQ(Raised(f), c.triggers);
  }
}

// With N = 4 shots are tested in the schedule's sub-steps: H = 3 in 1, 2
// and 3; H = 1 in 1; H = 2 in 1 and 3; H = 0 in every one.
TEST_F(GroupHitsTest, ShotsHitInTheSubStepsOfTheSchedule) {
  cPlayer& hero = AddListedHero(m_Fixture, 100, 400, 10, 0);
  cTestFlowChara& enemy = AddEnemy(m_Fixture, 300, 400, 10, 0);
  InstallFlows(enemy, {MakeFlow(7, {MakeCommand(CMD_WAIT, 1)})});
  Fire(m_Scene, hero, NewSettings(), 304, 404);  // harmless: it stays
  for (const auto& [nHits, expected] :
       {std::pair{3, "1110"}, std::pair{1, "1000"}, std::pair{2, "1010"}, std::pair{0, "1111"}}) {
    g_Stage.m_nHitSteps = nHits;
    m_Scene.m_vHitSubStep = BuildHitSchedule(4, nHits);
    std::string seen;
    for (int i = 1; i <= 4; ++i) {
      m_Scene.m_nSubStepNo = i;
      EXPECT_EQ(m_Scene.HitGroups(), 0);
      seen += Raised(enemy) == "7" ? '1' : '0';
    }
    EXPECT_EQ(seen, expected) << "H = " << nHits;
  }
}

// Shootable shots of two factions that meet: the one of lower durability
// goes, both at equal durability; a shootable shot goes against one that
// is not; neither goes when neither is shootable. Appearance plays no part.
TEST_F(GroupHitsTest, ShootableShotsWearEachOtherDown) {
  const struct {
    const char* name;
    int bShootableU, bShootableS;
    int nDurabilityU, nDurabilityS;
    bool bUStays, bSStays;
  } cases[] = {
      {"3 against 3", 1, 1, 3, 3, false, false},
      {"3 against 5", 1, 1, 3, 5, false, true},
      {"5 against 3", 1, 1, 5, 3, true, false},
      {"-1 against 3", 1, 1, -1, 3, false, true},
      {"shootable against not", 1, 0, 9, 0, false, true},
      {"not against shootable", 0, 1, 0, 9, true, false},
      {"neither", 0, 0, 0, 0, true, true},
  };
  cChara& left = AddEnemy(m_Fixture, 100, 100, 10, 0, 1);
  cChara& right = AddEnemy(m_Fixture, 500, 100, 10, 0, 2);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cEdShot settings = NewSettings();
    settings.m_bBreakable = static_cast<uint8_t>(c.bShootableU);
    settings.m_nShotStrength = static_cast<uint8_t>(c.nDurabilityU);
    cShot& u = Fire(m_Scene, left, settings, 300, 300);
    settings.m_bBreakable = static_cast<uint8_t>(c.bShootableS);
    settings.m_nShotStrength = static_cast<uint8_t>(c.nDurabilityS);
    cShot& s = Fire(m_Scene, right, settings, 310, 310);
    u.m_bAppeared = s.m_bAppeared = 0;
    m_Scene.HitGroups();
    EXPECT_EQ(Listed(m_Scene, &u), c.bUStays);
    EXPECT_EQ(Listed(m_Scene, &s), c.bSStays);
    m_Scene.ClearShots();
  }
}

// One shootable shot against three of another faction's, the first of which
// outlasts it: it is flagged at the first, still wears down the other two,
// and goes after meeting them all.
TEST_F(GroupHitsTest, AFlaggedShotMeetsTheWholeListBeforeItGoes) {
  cChara& left = AddEnemy(m_Fixture, 100, 100, 10, 0, 1);
  cChara& right = AddEnemy(m_Fixture, 500, 100, 10, 0, 2);
  cEdShot settings = NewSettings();
  settings.m_bBreakable = 1;
  settings.m_nShotStrength = 3;
  cShot& u = Fire(m_Scene, left, settings, 300, 300);
  settings.m_nShotStrength = 7;
  cShot& strong = Fire(m_Scene, right, settings, 305, 300);
  settings.m_nShotStrength = 2;
  Fire(m_Scene, right, settings, 300, 305);
  Fire(m_Scene, right, settings, 305, 305);
  m_Scene.HitGroups();
  EXPECT_FALSE(Listed(m_Scene, &u));
  ASSERT_EQ(m_Scene.ShotList().size(), 1u);
  EXPECT_EQ(&m_Scene.ShotList().front(), &strong);
}

}  // namespace
