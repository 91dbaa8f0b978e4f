// The character list of the play scene with its faction lists and the
// lookup by object id, which AddCharacter and RemoveCharacter keep together.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "testing/heap_peak.h"
#include "testing/play_fixture.h"

namespace {

// A stage that spawns a character whenever the oldest of three leaves, for
// as long as it is played: memory follows the characters alive, not the ids
// issued, and every live character is found by its id, every removed one
// no longer.
TEST(CharaListTest, ASteadySpawnerNeedsNoMoreMemoryThanItsLiveCharacters) {
  cPlayFixture fixture;
  cTestPlayScene& scene = fixture.Scene();
  int nRemovedId = -1;
  auto Spawn = [&](int i) {
    fixture.AddChara(400, 400, 16, 24, i % 3);
    if (scene.CharaList().size() <= 3) return;
    nRemovedId = scene.CharaList().front()->m_nId;
    scene.RemoveCharacter(scene.CharaList().begin());
  };
  int i = 0;
  for (; i < 100; ++i) Spawn(i);
  size_t nOneSpawn = 0;
  {
    const cHeapPeak one;
    Spawn(i++);
    nOneSpawn = one.Bytes();
  }
  const cHeapPeak peak;
  for (const int nEnd = i + 20000; i < nEnd; ++i) Spawn(i);
  EXPECT_LT(peak.Bytes(), 2 * nOneSpawn);

  std::set<int> ids;
  for (const auto& lpChara : scene.CharaList()) {
    ids.insert(lpChara->m_nId);
    EXPECT_EQ(scene.FindCharaById(lpChara->m_nId), lpChara.get());
    const cCharaPtrList& faction = scene.FactionCharas(lpChara->m_nFaction);
    EXPECT_EQ(std::count(faction.begin(), faction.end(), lpChara.get()), 1);
  }
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(scene.FindCharaById(nRemovedId), nullptr);
  size_t nListed = 0;
  for (int f = 0; f < kFactions; ++f) nListed += scene.FactionCharas(f).size();
  EXPECT_EQ(nListed, 3u);
}

// A character that dies and then leaves takes itself out of its faction
// list and out of the targets of those that targeted it without looking at
// the other characters: what a death and the leaving look at in a crowd of
// 2,000 is what they look at in a crowd of 3. Whoever targeted it then has
// no target, the hero too; a target taken after the death holds until it
// leaves; other targets stay.
TEST(CharaListTest, ADeathAndLeavingCostTheSameWhateverTheCrowd) {
  std::vector<int64_t> work;
  for (const int nCrowd : {3, 2000}) {
    SCOPED_TRACE(nCrowd);
    cPlayFixture fixture;
    cTestPlayScene& scene = fixture.Scene();
    cPlayer& hero = fixture.AddHero(100, 400);
    for (int i = 0; i < nCrowd; ++i) fixture.AddChara(400, 400, 16, 24, i % kFactions);
    cChara& dying = **std::next(scene.CharaList().begin());
    cChara& hunter = *scene.CharaList().back();
    cChara& other = *scene.CharaList().front();
    hunter.SetTarget(&dying);
    hero.SetTarget(&dying);
    other.SetTarget(&hero);
    const int64_t nBefore = scene.m_nLeaveWork;

    scene.ResolveDeath(dying);
    ASSERT_EQ(dying.m_bDead, 1);
    EXPECT_EQ(hunter.GetTarget(), nullptr);
    EXPECT_EQ(hero.GetTarget(), nullptr);
    EXPECT_EQ(other.GetTarget(), &hero);
    hunter.SetTarget(&dying);
    EXPECT_EQ(hunter.GetTarget(), &dying) << "taken after the death";

    scene.RemoveCharacter(std::next(scene.CharaList().begin()));
    EXPECT_EQ(hunter.GetTarget(), nullptr);
    EXPECT_EQ(other.GetTarget(), &hero);
    size_t nListed = 0;
    for (int f = 0; f < kFactions; ++f) nListed += scene.FactionCharas(f).size();
    EXPECT_EQ(nListed, static_cast<size_t>(nCrowd - 1));
    work.push_back(scene.m_nLeaveWork - nBefore);
  }
  EXPECT_EQ(work[0], work[1]);
}

}  // namespace
