// The play target's seeds that are made to reach what the other stages do
// not, played through the target itself: each reaches what it is named for.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "app/core/scene.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/play_seeds.h"
#include "fuzz/play_tally.h"
#include "play/play_scene.h"
#include "records/effect_db.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* lpData, size_t nSize);

// Outside afl++ no coverage is counted.
void PauseFuzzCoverage(bool) {}

namespace {

constexpr uint32_t kEveryCharaEffect = (1u << CHARAEFFECT_KINDS) - 2;
constexpr uint32_t kEveryScreenEffect = (1u << SCREFFECT_KINDS) - 2;

// The tally of the seed, played through the target (set up once).
PLAYTALLY Play(const std::string& strName) {
  static const bool bSetUp = [] {
    char szName[] = "play_reach_test";
    char* args[] = {szName, nullptr};
    char** argv = args;
    int argc = 1;
    return LLVMFuzzerInitialize(&argc, &argv) == 0;
  }();
  EXPECT_TRUE(bSetUp);
  static const std::map<std::string, std::string> seeds = [] {
    std::map<std::string, std::string> m;
    for (PLAYSEED& seed : PlayReachSeeds()) m.emplace(seed.strName, std::move(seed.strInput));
    return m;
  }();
  const auto it = seeds.find(strName);
  if (it == seeds.end()) {
    ADD_FAILURE() << "no seed " << strName;
    return {};
  }
  const std::string& input = it->second;
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  return LastPlayTally();
}

TEST(PlayReach, EveryEffectKindRunsOnEveryDisplayWithEachSetOfParameters) {
  for (const char* pszDisplay : {"surface", "textured", "palette"}) {
    for (const char* pszParams : {"defaults", "up", "down"}) {
      const std::string strName = std::string("effects_") + pszDisplay + "_" + pszParams;
      SCOPED_TRACE(strName);
      const PLAYTALLY t = Play(strName);
      EXPECT_EQ(t.nCharaEffectKinds, kEveryCharaEffect) << FormatPlayTally(t);
      EXPECT_EQ(t.nScreenEffectKinds, kEveryScreenEffect) << FormatPlayTally(t);
    }
  }
}

// A crowd as large as a stage holds, and a sight made anew every frame,
// play their frames within the target's work.
TEST(PlayReach, CrowdedAndSightedStagesPlayTheirFrames) {
  const PLAYTALLY crowd = Play("crowd");
  EXPECT_EQ(crowd.nMostCharas, kPlayCrowd) << FormatPlayTally(crowd);
  EXPECT_GE(crowd.nFrames, 200) << FormatPlayTally(crowd);
  for (const char* pszName : {"sight_surface", "sight_textured", "sight_palette"}) {
    SCOPED_TRACE(pszName);
    const PLAYTALLY t = Play(pszName);
    EXPECT_GE(t.nFrames, 200) << FormatPlayTally(t);
    EXPECT_GE(t.nSightChanges, 150) << FormatPlayTally(t);
  }
}

TEST(PlayReach, EveryWayAStageEndsIsReached) {
  constexpr uint32_t kClear = 1u << cPlayScene::STATE_STAGE_CLEAR;
  constexpr uint32_t kRetry = 1u << cPlayScene::STATE_RETRY_MENU;
  constexpr uint32_t kGameOver = 1u << cPlayScene::STATE_GAME_OVER;
  struct CASE {
    const char* pszName;
    uint32_t nStates;  // states it runs (among others)
    int nLeftFor;      // the scene it leaves for, -1 none
    int nLastPart;
    bool bRegistered;
  } const cases[] = {
      {"end_story", kClear, SCENE_WORLDMAP, 1, false},
      {"end_challenge", kClear, SCENE_STAGESELECT, 1, true},
      {"end_parts", kClear, SCENE_TITLE, 2, true},
      {"end_replay", kClear, -1, 1, false},  // the replay plays again
      {"end_retry", kRetry | kGameOver, SCENE_TITLE, 1, false},
      {"end_game_over", kGameOver, SCENE_TITLE, 1, false},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.pszName);
    const PLAYTALLY t = Play(c.pszName);
    EXPECT_EQ(t.nStates & c.nStates, c.nStates) << FormatPlayTally(t);
    EXPECT_EQ(t.nLeftFor, c.nLeftFor) << FormatPlayTally(t);
    EXPECT_EQ(t.nLastPart, c.nLastPart) << FormatPlayTally(t);
    EXPECT_EQ(t.bRegistered, c.bRegistered) << FormatPlayTally(t);
  }
}

}  // namespace
