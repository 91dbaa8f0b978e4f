// The golden runs: scripted few hundred frames on a small stage, and a
// fight on another, each frame's digest compared with the checked-in text.
// The files are made once, checked by hand against the arithmetic of the
// motion and the course of the fight, and regenerated only by running the
// test with PLAYER_UPDATE_GOLDEN=1.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "play/play_digest.h"
#include "play/tests/play_run.h"
#include "testing/golden.h"

#ifndef PLAYER_GOLDEN_DIR
#error PLAYER_GOLDEN_DIR names the folder of the golden files
#endif

namespace {

std::string GoldenPath(const char* pszFile) {
  return std::string(PLAYER_GOLDEN_DIR) + "/" + pszFile;
}

void CheckScriptGolden(int nLevel, const char* pszFile, bool bFight = false) {
  cPlayWorld world({.rows = bFight ? kFightStage : kGoldenStage, .nLevel = nLevel});
  ASSERT_TRUE(world.m_bStarted);
  if (bFight) SetUpFight(world);
  world.Start();
  const std::vector<std::string> digests = RunScript(world, bFight ? kFightScript : kGoldenScript);
  ASSERT_FALSE(digests.empty());
  CheckGolden(GoldenPath(pszFile), digests, [](const std::string& a, const std::string& b) {
    return "first difference " + FirstDigestDifference(a, b);
  });
}

// A field of a digest line, as a double ("vx" of "... vx=0x1.8p+1 ...").
double Field(const std::string& strLine, const std::string& strName) {
  const std::string strLead = " " + strLine;
  const size_t n = strLead.find(" " + strName + "=");
  if (n == std::string::npos) return std::nan("");
  return std::strtod(strLead.c_str() + n + strName.size() + 2, nullptr);
}

// The checked-in files agree with the motion worked out by hand: walking
// 3 pixels a frame, gravity 0.4 pixels a frame squared, and the jump of
// frame 41 (button 1 held: 7 half blocks, 112 pixels) whose start velocity
// is the negative root of v^2 + g v - 2 g h = 0 scaled for the hero by
// 0.99 - 0.025 G, followed by the rest of the frame's gravity steps.
// Velocities are pixels per sub-step: a frame of N sub-steps adds G / N.
TEST(PlayGolden, FilesAgreeWithTheMotionArithmetic) {
  for (const int n : {1, 10}) {
    SCOPED_TRACE(n);
    const std::vector<std::string> golden =
        ReadGoldenLines(GoldenPath(n == 1 ? "play_n1.txt" : "play_n10.txt"));
    ASSERT_GT(golden.size(), 60u);
    const double G = 0.4, g = G / (n * n), h = 7 * 16;
    EXPECT_EQ(Field(golden[1], "vx") * n, 3.0);
    EXPECT_NEAR(Field(golden[2], "x") - Field(golden[1], "x"), 3.0, 1e-9);
    const double v0 = (-g - std::sqrt(g * (g + 8 * h))) * 0.5 * (0.99 - 0.025 * G);
    EXPECT_EQ(Field(golden[40], "vy"), v0 + n * g);  // frame 41, bit for bit
    for (size_t i = 41; i < 50; ++i)
      EXPECT_NEAR(Field(golden[i], "vy") - Field(golden[i - 1], "vy"), G / n, 1e-12);
    // Stage variable 1 counts the jumps from the frame the first one starts.
    EXPECT_NE(golden[39].find(" svars=- "), std::string::npos);
    EXPECT_NE(golden[40].find(" svars=1:1 "), std::string::npos);

    // The three coins go one by one, each in the frame in which the score
    // rises by a coin's worth. The first lies at x 514.5 (column 6 with the
    // 2-pixel box offset and the half pixel): the hero, from 392.5 at 3
    // pixels a frame, reaches it with the right edge of its 16-pixel pickup
    // box (from trunc(x)) in frame 36, at x = 500.5.
    std::vector<size_t> taken;
    for (size_t i = 1; i < golden.size() && Field(golden[i], "frame") > 0; ++i) {
      const double dItems = Field(golden[i], "items");
      const double dScore = Field(golden[i], "score") - Field(golden[i - 1], "score");
      if (dItems == Field(golden[i - 1], "items")) {
        EXPECT_EQ(dScore, 0.0) << i;
        continue;
      }
      EXPECT_EQ(dItems, Field(golden[i - 1], "items") - 1) << i;
      EXPECT_EQ(dScore, kCoinScore) << i;
      taken.push_back(i);
    }
    ASSERT_EQ(taken.size(), 3u);
    EXPECT_EQ(Field(golden[0], "items"), 3.0);
    EXPECT_EQ(Field(golden[taken[0]], "frame"), 36.0);
    EXPECT_NEAR(Field(golden[taken[0]], "x"), 500.5, 1e-9);
  }
}

// The fight's files agree with its course worked out by hand. A spark
// leaves the hero's right edge (x 416) at 8 pixels a frame and meets the
// target's box (x 576 and a few pixels) in its 19th frame: the sparks of the
// presses of frames 10, 30 and 50 vanish in frames 28, 48 and 68, and the
// third, the target's third HP, kills it: its score and the coin it carries
// count in that frame, and its burst (0.8 pixels a frame up to 24, which
// the 30th step passes by a rounding) ends in its 30th drawn frame, which
// removes it. The hero walks into the brute, loses a heart at the first
// touch and one more each time the 30 frames of immunity against it run
// out, four while he stands in it; then the turret's pellet, the only shot
// of the stage by then, takes the fifth as it vanishes on him.
TEST(PlayGolden, FightFilesAgreeWithTheCourseOfTheFight) {
  for (const int n : {1, 10}) {
    SCOPED_TRACE(n);
    const std::vector<std::string> golden =
        ReadGoldenLines(GoldenPath(n == 1 ? "fight_n1.txt" : "fight_n10.txt"));
    ASSERT_GT(golden.size(), 400u);
    auto field = [&](size_t i, const char* pszName) { return Field(golden[i], pszName); };
    std::vector<size_t> fired, vanished, losses, scored, removed;
    for (size_t i = 1; i < golden.size(); ++i) {
      if (field(i, "shots") > field(i - 1, "shots")) fired.push_back(i);
      if (field(i, "shots") < field(i - 1, "shots")) vanished.push_back(i);
      if (field(i, "score") != field(i - 1, "score")) scored.push_back(i);
      if (field(i, "charas") != field(i - 1, "charas")) removed.push_back(i);
      if (field(i, "hp") == field(i - 1, "hp")) continue;
      EXPECT_EQ(field(i, "hp"), field(i - 1, "hp") - 1) << i;
      losses.push_back(i);
    }
    // The target's sparks and the turret's pellet.
    constexpr size_t kSparks = kTargetHp;
    ASSERT_EQ(fired.size(), kSparks + 1);
    ASSERT_EQ(vanished.size(), kSparks + 1);
    for (size_t k = 0; k < kSparks; ++k) {
      EXPECT_EQ(fired[k], 10 + 20 * k);
      EXPECT_EQ(vanished[k], fired[k] + 18);
    }
    ASSERT_EQ(scored.size(), 1u);
    EXPECT_EQ(scored[0], vanished[kSparks - 1]);
    EXPECT_EQ(field(scored[0], "score"), kTargetScore + kCoinScore);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(field(removed[0], "charas"), field(0, "charas") - 1);
    EXPECT_EQ(removed[0], scored[0] + 29);

    EXPECT_EQ(field(0, "hp"), 10.0);
    ASSERT_EQ(losses.size(), 5u);
    for (size_t k = 1; k < 4; ++k) EXPECT_EQ(losses[k], losses[k - 1] + 30);
    EXPECT_EQ(losses[4], vanished[kSparks]) << "the pellet";
    EXPECT_EQ(field(golden.size() - 1, "hp"), 5.0);
  }
}

// Level 11: one sub-step per frame with the speed cap of 60 pixels per frame
// (level 1 would cap a jump at 6 pixels per frame).
TEST(PlayGolden, OneSubStep) { CheckScriptGolden(11, "play_n1.txt"); }

TEST(PlayGolden, TenSubSteps) { CheckScriptGolden(10, "play_n10.txt"); }

TEST(PlayGolden, FightOneSubStep) { CheckScriptGolden(11, "fight_n1.txt", true); }

TEST(PlayGolden, FightTenSubSteps) { CheckScriptGolden(10, "fight_n10.txt", true); }

}  // namespace
