// Characters against block characters: fliers put beside them or dying on
// them; walkers landing and riding, being carried, pushed aside or below,
// crushed, and unstuck from a wall a block character pushed them into.

#include "play/solid_charas.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/base/close_request.h"
#include "flow/command_table.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "play/play_scene.h"
#include "stagedata/stage_globals.h"
#include "testing/game_folder.h"

namespace {

constexpr bool P = true;  // parallel

// A computer character of the definition with its box's top-left at (x, y),
// in place at the start of the sub-step too.
cComChara& Spawn(cTestPlayScene& scene, const cEdChara& def, double x, double y) {
  scene.SpawnStageCharacters(5, 5, def);
  cComChara& c = *scene.CharaList().back();
  c.m_dX = x;
  c.m_dY = y;
  c.ClampX(2);
  c.ClampY(2);
  c.SavePosition();
  c.m_bAppeared = 1;
  return c;
}

// A block character (32 x 32) at (x, y); flows for triggers 16 and 17 show
// when they were raised.
cComChara& AddBlock(cTestPlayScene& scene, double x, double y) {
  cEdChara def;
  def.m_bBlockChara = 1;
  def.m_nFly = MOVEMODE_FLY;
  def.m_vFlow.push_back(MakeFlow(TRIGGER_RIDDEN_BY_HERO, {MakeCommand(CMD_WAIT, 1, P)}));
  def.m_vFlow.push_back(MakeFlow(TRIGGER_RIDDEN, {MakeCommand(CMD_WAIT, 1, P)}));
  return Spawn(scene, def, x, y);
}

// A character of the movement mode (a box as a new stage gives: 16 x 24
// walkers, 16 x 16 fliers) at (x, y), with flows for triggers 5 (block character)
// and 6 (riding one) that show when they were raised.
cComChara& AddMover(cTestPlayScene& scene, int nMoveMode, double x, double y) {
  cEdChara def;
  def.m_nFly = static_cast<int8_t>(nMoveMode);
  def.m_vFlow.push_back(MakeFlow(TRIGGER_BLOCK_CHARA, {MakeCommand(CMD_WAIT, 1, P)}));
  def.m_vFlow.push_back(MakeFlow(TRIGGER_RIDING, {MakeCommand(CMD_WAIT, 1, P)}));
  return Spawn(scene, def, x, y);
}

// The triggers of AddMover's flows that were raised: "", "5" or "5 6".
std::string Heard(const cComChara& c) {
  std::string s;
  for (size_t i = 0; i < c.m_vRunners.size(); ++i) {
    if (!c.m_vRunners.At(i).m_bStarted) continue;
    if (!s.empty()) s += ' ';
    s += std::to_string(c.m_vRunners.At(i).m_nTrigger);
  }
  return s;
}

// The contact flags as letters: "LRUD" with '-' for a flag not set.
std::string Contacts(const cChara& c) {
  std::string s = "----";
  for (int i = 0; i < 4; ++i)
    if (c.LRUD[i]) s[static_cast<size_t>(i)] = "LRUD"[i];
  return s;
}

// Moves a character from where the sub-step started to (x, y).
void Move(cChara& c, double x0, double y0, double x, double y) {
  c.m_dX = x0;
  c.m_dY = y0;
  c.ClampX(2);
  c.ClampY(2);
  c.SavePosition();
  c.m_dX = x;
  c.m_dY = y;
  c.ClampX(2);
  c.ClampY(2);
}

// A walker whose upper half has reached into a platform lands on it only
// when it was falling faster than 2 / N pixels a sub-step; then it stands
// on its top, rides it, and the platform hears it (16 for the hero, 17).
TEST(SolidCharaTest, AFastFallLandsOnAPlatformAndRidesIt) {
  for (const int n : {1, 10}) {
    for (const double k : {1.0, 1.25}) {
      SCOPED_TRACE(testing::Message() << "N " << n << ", vy " << k << " x 2 / N");
      cFlowFixture fixture({.nLevel = n});
      cTestPlayScene& scene = fixture.Scene();
      cPlayer& hero = fixture.AddHero(700, 610);
      cComChara& platform = AddBlock(scene, 690, 640);
      Move(hero, 700, 610, 700, 630);  // bottom 653, upper half down to 642
      hero.m_dVY = k * 2.0 / n;
      EXPECT_EQ(scene.CollideSolidCharas(hero), 0);
      const bool bLands = k > 1.0;
      EXPECT_EQ(hero.m_bOnChara, bLands ? 1 : 0);
      EXPECT_EQ(platform.m_vRunners.At(0).m_bStarted, bLands ? 1 : 0);
      EXPECT_EQ(platform.m_vRunners.At(1).m_bStarted, bLands ? 1 : 0);
      if (bLands) {
        EXPECT_EQ(hero.m_dBottom, 639.0);
        EXPECT_EQ(hero.m_dVY, 0.0);
        EXPECT_EQ(hero.m_nRiddenId, platform.m_nId);
      }
    }
  }
}

// A flier is put beside the block character it overlaps, on the side of
// the shallower overlap; when that block character moves off along the axis
// and the flier does not follow, it is pushed out along the other axis
// instead. One that dies on blocks gets 2; one that passes them is left alone.
TEST(SolidCharaTest, AFlierIsPutBesideABlockCharacterOrDiesOnIt) {
  const struct {
    const char* name;
    int nMoveMode;
    double dX, dY;            // the flier's box (16 x 16)
    double dBlockX, dBlockY;  // the block character's (32 x 32)
    double dBlockVX;
    int nResult;
    double dEndX, dEndY;
    const char* pszContacts;
    int bPushed;
    const char* pszHeard;
  } cases[] = {
      {"its right edge in one: put left of it", MOVEMODE_FLYSOLID, 690, 604, 700, 600, 0.0, 0, 684,
       604, "-R--", 1, "5"},
      {"that one moving off to the right: pushed out along y, up then down", MOVEMODE_FLYSOLID, 690,
       604, 700, 600, 1.0, 0, 690, 584, "--UD", 0, "5"},
      {"its bottom edge in one: put on it", MOVEMODE_FLYSOLID, 692, 600, 690, 612, 0.0, 0, 692, 596,
       "---D", 0, "5"},
      {"dying on blocks", MOVEMODE_FLYFATAL, 690, 604, 700, 600, 0.0, 2, 690, 604, "-R--", 0, "5"},
      {"passing blocks", MOVEMODE_FLY, 690, 604, 700, 600, 0.0, 0, 690, 604, "----", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cFlowFixture fixture;
    cTestPlayScene& scene = fixture.Scene();
    fixture.AddHero(300, 300);
    cComChara& block = AddBlock(scene, c.dBlockX, c.dBlockY);
    block.m_dVX = c.dBlockVX;
    cComChara& flier = AddMover(scene, c.nMoveMode, c.dX, c.dY);
    EXPECT_EQ(scene.CollideSolidCharas(flier), c.nResult);
    EXPECT_EQ(flier.m_dX, c.dEndX);
    EXPECT_EQ(flier.m_dY, c.dEndY);
    EXPECT_EQ(Contacts(flier), c.pszContacts);
    EXPECT_EQ(flier.m_bLeftGround, c.bPushed);
    EXPECT_EQ(Heard(flier), c.pszHeard);
  }
}

// The steps of a walker after its contacts, each with a case that shows
// when it runs and what it leaves: put under a platform it hit from below,
// pushed below when squeezed in the air, landing, side pushes (which note
// the push unless its ride pushed it), the triggers, the crush, unsticking
// from map cells and keeping or leaving the ride.
TEST(SolidCharaTest, AWalkerIsSettledStepByStep) {
  struct BLOCK {
    double x, y, vy = 0.0;
  };
  struct WALKER {   // 16 x 24
    double x0, y0;  // its box at the start of the sub-step
    double x, y;    // and now
    double vy;
    int nRide;  // the block it rides from before, -1 none
    double dKnockY;
  };
  struct OUTCOME {
    int nResult;
    double x, y, vy;
    int nRide;  // the block it rides, -1 none
    int bPushed;
    const char* pszContacts;
    const char* pszHeard;
    int bFalling;  // both jump-state flags
  };
  const struct {
    const char* name;
    std::vector<BLOCK> blocks;               // 32 x 32, in list order
    std::vector<std::pair<int, int>> cells;  // solid map cells
    WALKER start;
    OUTCOME end;
  } cases[] = {
      {"rising into a still platform: put under it, falling",
       {{700, 560}},
       {},
       {708, 600, 708, 585, -3.0, -1, 0.0},
       {0, 708, 592, 0.0, -1, 0, "----", "5", 1}},
      {"rising into a rising platform with a solid cell below it: left as it is",
       {{700, 560, -2.0}},
       {{12, 9}},
       {708, 600, 708, 585, -3.0, -1, 0.0},
       {0, 708, 585, -3.0, -1, 0, "----", "5", 0}},
      {"squeezed in the air: back where it was, below the first, falling",
       {{670, 580}, {714, 580}},
       {},
       {700, 600, 700, 600, 0.0, -1, 0.0},
       {0, 700, 612, 0.0, -1, 1, "----", "5", 1}},
      {"between a sinking ceiling and a rising floor: lands, then crushed",
       {{714, 580, 1.0}, {700, 620, -1.0}},
       {},
       {708, 615, 708, 600, -15.0, -1, 0.0},
       {2, 708, 596, 0.0, 1, 0, "--UD", "5 6", 0}},
      {"a block beside its feet: pushed aside",
       {{720, 614}},
       {},
       {708, 600, 708, 600, 0.0, -1, 0.0},
       {0, 703.5, 600, 0.0, -1, 1, "-R--", "5", 0}},
      {"pushed aside by its ride onto another: rides that one, no push noted",
       {{720, 614}, {680, 624}},
       {},
       {708, 600, 708, 600, 0.0, 0, 0.0},
       {0, 703.5, 600, 0.0, 1, 0, "-R--", "5 6", 0}},
      {"pushed aside into a wall: moved back out of it in steps of 0.1",
       {{720, 614}},
       {{11, 8}},
       {708, 600, 708, 600, 0.0, -1, 0.0},
       {0, 704.0000000000001, 600, 0.0, -1, 1, "-R--", "5", 0}},
      {"put onto a rising platform into a ceiling cell: moved back down by 1.5",
       {{700, 630, -1.0}},
       {{12, 8}},
       {708, 610, 708, 610, 0.0, -1, 0.0},
       {0, 708, 607.5000000000003, 0.0, 0, 0, "---D", "5 6", 0}},
      {"riding, its ride still under its feet: keeps it",
       {{700, 624}},
       {},
       {708, 600, 708, 600, 0.0, 0, 0.0},
       {0, 708, 600, 0.0, 0, 0, "----", "5 6", 0}},
      {"riding, walked off its ride: leaves it",
       {{700, 624}},
       {},
       {740, 600, 740, 600, 1.0, 0, 0.0},
       {0, 740, 600, 0.0, -1, 1, "----", "5 6", 0}},
      {"riding, knocked upward: leaves it, still rising",
       {{700, 624}},
       {},
       {708, 600, 708, 600, -2.0, 0, -2.0},
       {0, 708, 600, -2.0, -1, 1, "----", "5 6", 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cFlowFixture fixture;
    cTestPlayScene& scene = fixture.Scene();
    fixture.AddHero(300, 300);
    std::vector<cComChara*> blocks;
    for (const BLOCK& b : c.blocks) {
      blocks.push_back(&AddBlock(scene, b.x, b.y));
      blocks.back()->m_dVY = b.vy;
    }
    for (const auto& [tx, ty] : c.cells) fixture.PutBlock(tx, ty);
    const WALKER& w = c.start;
    cComChara& walker = AddMover(scene, MOVEMODE_WALK, w.x0, w.y0);
    Move(walker, w.x0, w.y0, w.x, w.y);
    walker.m_dVY = w.vy;
    walker.m_dKnockY = w.dKnockY;
    if (w.nRide >= 0) {
      walker.m_bOnChara = 1;
      walker.m_nRiddenId = blocks[static_cast<size_t>(w.nRide)]->m_nId;
    }
    const OUTCOME& e = c.end;
    EXPECT_EQ(scene.CollideSolidCharas(walker), e.nResult);
    EXPECT_EQ(walker.m_dX, e.x);
    EXPECT_EQ(walker.m_dY, e.y);
    EXPECT_EQ(walker.m_dVY, e.vy);
    EXPECT_EQ(walker.m_bOnChara, e.nRide >= 0 ? 1 : 0);
    if (e.nRide >= 0) {
      // The ride, and its box as it is now.
      const cComChara& ride = *blocks[static_cast<size_t>(e.nRide)];
      EXPECT_EQ(walker.m_nRiddenId, ride.m_nId);
      EXPECT_EQ(walker.m_dRiddenBox.x1, ride.m_dX);
      EXPECT_EQ(walker.m_dRiddenBox.y2, ride.m_dBottom);
    }
    EXPECT_EQ(walker.m_bLeftGround, e.bPushed);
    EXPECT_EQ(Contacts(walker), e.pszContacts);
    EXPECT_EQ(Heard(walker), e.pszHeard);
    EXPECT_EQ(walker.m_bJumping && walker.m_bJumpRise, e.bFalling != 0);
  }
}

// The ride's move since the last contact is added to the rider's velocity.
TEST(SolidCharaTest, ARiderIsCarriedByItsRide) {
  cFlowFixture fixture;
  cTestPlayScene& scene = fixture.Scene();
  cPlayer& hero = fixture.AddHero(700, 618);
  cComChara& platform = AddBlock(scene, 690, 640);
  Move(hero, 700, 618, 700, 618);
  hero.m_dVY = 0.0;
  ASSERT_EQ(scene.CollideSolidCharas(hero), 0);  // lands through the lower third
  ASSERT_EQ(hero.m_bOnChara, 1);
  platform.m_dX += 3.0;
  platform.m_dY -= 2.0;  // it flies: the rider follows in y too
  hero.m_dVX = 0.5;
  scene.CarryRider(hero);
  EXPECT_EQ(hero.m_dVX, 3.5);
  EXPECT_EQ(hero.m_dVY, -2.0);
}

// Squeezed between two block characters: crushed.
TEST(SolidCharaTest, AWalkerBetweenTwoBlockCharactersIsCrushed) {
  cPlayFixture fixture;
  cTestPlayScene& scene = fixture.Scene();
  fixture.AddHero(300, 300);
  cTestChara& walker = fixture.AddChara(700, 600);  // 16 x 24: x 700..715
  AddBlock(scene, 670, 596);                        // x 670..701
  AddBlock(scene, 714, 596);                        // x 714..745
  walker.SavePosition();
  EXPECT_EQ(scene.CollideSolidCharas(walker), 2);
}

// Pushed into a wall by a block character, a walker is moved back out of
// the wall by at most 1.5 pixels.
TEST(SolidCharaTest, AWalkerPushedIntoAWallIsUnstuckByAtMostAPixelAndAHalf) {
  const struct {
    const char* name;
    double dPushed;  // how deep the push puts it into the wall
    double dBack;    // how far it comes back
  } cases[] = {{"half a pixel in", 0.5, 0.1}, {"three pixels in", 3.0, 1.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cPlayFixture fixture;
    cTestPlayScene& scene = fixture.Scene();
    fixture.AddHero(300, 300);
    fixture.PutBlock(12, 8);  // x 704..735, y 576..607
    // Beside the block character the walker's right edge (x + 15) lies at
    // 703.5 + pushed.
    const double dEdge = 687.0 + c.dPushed;
    cComChara& block = AddBlock(scene, dEdge - 31.0, 580);
    cTestChara& walker = fixture.AddChara(dEdge - 2.0, 580);
    walker.SavePosition();
    ASSERT_EQ(scene.CollideSolidCharas(walker), 0);
    const double dCandidate = block.m_dRight + 1.5;
    EXPECT_NEAR(walker.m_dX, dCandidate - c.dBack, 1e-9);
  }
}

// A walker taller than the world of a short stage (40 x 2 cells, a grid of
// 22 rows, 704 pixels) falls onto a sinking platform. Where it would stand,
// its box reaches far above the grid: the room is tested in the grid's
// nearest cells, nothing outside the grid is read, and a block in the
// grid's top row at its corner keeps it from landing.
TEST(SolidCharaTest, AWalkerTallerThanTheWorldLandsByTheCellsOfTheGrid) {
  for (const bool bBlock : {false, true}) {
    SCOPED_TRACE(bBlock ? "a block at its top corner" : "no block");
    cTestGameFolder folder;
    cFlowFixture fixture({.nHeight = 2});
    cTestPlayScene& scene = fixture.Scene();
    fixture.AddHero(300, 300);
    cComChara& platform = AddBlock(scene, 690, 100);
    platform.m_dVY = 1.0;  // sinking
    cTestChara& walker = fixture.AddChara(0, 0, 16, 1000);
    // Held at the world's bottom: y -296..703, its upper half over the
    // platform.
    Move(walker, 700, 0, 700, 0);
    walker.m_dVY = 3.0;
    if (bBlock) fixture.PutBlock(walker.m_nLeftCol - 10, -10);
    EXPECT_EQ(scene.CollideSolidCharas(walker), 0);
    EXPECT_EQ(walker.m_bOnChara, bBlock ? 0 : 1);
    EXPECT_EQ(GetCloseRequestCount(), 0);
    EXPECT_EQ(folder.ReportLogLineCount("err V"), 0);
  }
}

// The solid tests walk the block characters only: one that joins the list
// (a summon) stands in the way at once, one taken off no longer does.
TEST(SolidCharaTest, TheBlockCharactersFollowTheList) {
  cFlowFixture fixture;
  cTestPlayScene& scene = fixture.Scene();
  cPlayer& hero = fixture.AddHero(700, 610);
  EXPECT_EQ(scene.IsBoxBlocked(hero), 0);
  AddBlock(scene, hero.m_dX + 4, hero.m_dY + 4);
  EXPECT_EQ(scene.IsBoxBlocked(hero), 1);
  scene.RemoveCharacter(std::prev(scene.CharaList().end()));
  EXPECT_EQ(scene.IsBoxBlocked(hero), 0);
}

}  // namespace
