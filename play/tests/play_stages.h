#pragma once
// The stages of the golden and replay runs and the input scripted for them,
// built in code without a test framework (the fuzz seeds are made from them
// too): a small stage with a floor, a step, a wall, a low ceiling and a pit,
// and a few hundred frames of input that walk the hero into each of them
// and into the pit; and a fight, in which the hero shoots an enemy dead,
// stands in another's touch and walks into a third one's shot.

#include <cstdint>
#include <string>
#include <vector>

#include "flow/command_table.h"
#include "flow/shot_settings.h"
#include "sample/sample_flows.h"
#include "stagedata/stage_globals.h"
#include "testing/world_stage.h"

// The stage: the hero on the floor at the left; a ceiling over columns 3 to
// 9 that a jump reaches; a one-block step at column 12; a two-block wall at
// column 19; a pit over columns 26 to 30. Coins lie on the floor at column
// 6, on the step and above the wall. A pacer walks to and fro on the
// ceiling, out of the hero's reach, and a lift high up at column 32 waits
// off screen until the view comes near, then goes to and fro.
inline const std::vector<std::string> kGoldenStage = {
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#...............................L......#",  //
    "#......................................#",  //
    "#.....E................................#",  //
    "#..#######.............................#",  //
    "#......................................#",  //
    "#...................$..................#",  //
    "#...........$......#...................#",  //
    "#.H...$.....#......#...................#",  //
    "##########################.....#########",  //
    "##########################.....#########",  //
};

struct SCRIPTSTEP {
  int nFrames;
  uint16_t wDir;
  uint16_t wButtons;
};

// Walks right, jumps under the ceiling, walks into the step and hops onto
// it, walks into the wall and jumps over it, walks into the pit, and waits
// through the miss and the retry.
inline const std::vector<SCRIPTSTEP> kGoldenScript = {
    {40, kKeyRight, 0},
    {20, kKeyRight, kButtonJump},
    {40, kKeyRight, 0},
    {30, kKeyRight, kButtonJump},
    {70, kKeyRight, 0},
    {30, kKeyRight, kButtonJump},
    {10, 0, 0},
    {8, kKeyLeft, 0},
    {80, kKeyRight, 0},
    {110, 0, 0},
    {20, kKeyLeft, kButtonJump},
};

// The fight's stage: the hero on the floor at the left, a target 'k' six
// columns ahead, a brute 'w' at column 14 and a turret 't' at column 28,
// out of view until the hero comes near (the world's stage rows know none
// of the three: AddFightCast places them).
//
// The hero fires a spark to the right with button 2: 8 pixels a frame,
// power 1, shown hitting by Effect 1 (a spark). The target has 3 HP, is
// worth kTargetScore, carries a coin and bursts when it dies (CharaEffect
// 1, half a second). The brute stands still; its touch has power 1 and no
// impact, so a hero standing in it loses a heart each time the stage's
// immunity against it (30 frames) runs out. The turret fires one pellet to
// the left (3 pixels a frame, power 1) as soon as it is in view, then waits
// a minute.
inline const std::vector<std::string> kFightStage = {
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#......................................#",  //
    "#.H.....k.....w.............t..........#",  //
    "########################################",  //
    "########################################",  //
};

inline constexpr uint16_t kButtonFire = 2;
inline constexpr int kTargetScore = 200;
inline constexpr int kTargetHp = 3;
// The rows of the fight's Effect and CharaEffect tables that its cast uses.
inline constexpr int kFightSpark = 1, kFightBurst = 1;

// The fight's cast added to the stage built from kFightStage: the hero's
// spark and the three computer characters with their coin and flows.
inline void AddFightCast(cEdStage& stage) {
  constexpr int kListButton2 = 12;
  constexpr int kDirLeft = 2, kDirRight = 3;

  // A shot command of the given direction, speed (tenths of a pixel a
  // frame) and range (half blocks), power 1.
  auto shot = [](int nDirection, int16_t nSpeed, int16_t nRange) {
    cFlowCommand c = Command(CMD_SHOT, 1);
    CreateShot(c.m_pShot);
    cEdShot& s = *c.m_pShot;
    s.m_nCount = 1;
    s.m_nDirection = static_cast<uint8_t>(nDirection);
    s.m_nGraphic = 1;
    s.m_nSpeed = nSpeed;
    s.m_bRange = 1;
    s.m_nRange = nRange;
    s.m_nPower = 1;
    return c;
  };
  cFlowCommand spark = shot(kDirRight, 80, 20);
  spark.m_pShot->m_nHitEffect = kFightSpark;
  stage.m_vPlacedChara.At(stage.FindHero())
      .m_vFlow.push_back(Flow(0, {Keys({kListButton2}, 0)}, {spark}));

  for (size_t y = 0; y < kFightStage.size(); ++y) {
    for (size_t x = 0; x < kFightStage[y].size(); ++x) {
      const char ch = kFightStage[y][x];
      if (ch != 'k' && ch != 'w' && ch != 't') continue;
      cEdChara& c = PlaceWorldChara(stage, CHARAKIND_COM, x, y);
      if (ch == 'k') {
        c.m_nMaxHp = kTargetHp;
        c.m_nScore = kTargetScore;
        c.m_nDeathEffect = kFightBurst;
        cEdItem& coin = stage.m_vPlacedItem.emplace_back();
        coin.m_nGraphic = 1;
        coin.m_vItemCommand.push_back(ItemAddStatus(2, 3, kCoinScore));
        coin.m_nTileX = c.m_nTileX;
        coin.m_nTileY = c.m_nTileY;
        c.m_nPlaceData = static_cast<int32_t>(stage.m_vPlacedItem.size() - 1);
      } else if (ch == 'w') {
        c.m_nPower = 1;
      } else {
        c.m_vFlow.push_back(Flow(0, {}, {shot(kDirLeft, 30, 30), Command(CMD_WAIT, 600)}));
      }
    }
  }
}

// Shoots the target dead with three sparks, walks into the brute and stands
// in it through four of its touches, then walks on until the turret's
// pellet hits.
inline const std::vector<SCRIPTSTEP> kFightScript = {
    {10, 0, 0}, {1, 0, kButtonFire}, {19, 0, 0}, {1, 0, kButtonFire},
    {19, 0, 0}, {1, 0, kButtonFire}, {49, 0, 0}, {126, kKeyRight, 0},
    {95, 0, 0}, {90, kKeyRight, 0},  {20, 0, 0},
};
