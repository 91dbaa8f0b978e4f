#include "fuzz/play_seeds.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "flow/command_table.h"
#include "flow/flow.h"
#include "fuzz/fuzz_project.h"
#include "fuzz/play_keys.h"
#include "play/tests/play_stages.h"
#include "records/effect_db.h"
#include "sample/sample_flows.h"
#include "stagedata/common_palette.h"
#include "stagedata/stage_globals.h"
#include "stagedata/tests/stage_generator.h"
#include "stagedata/tests/stage_test_util.h"
#include "testing/world_stage.h"

namespace {

constexpr const char* kDisplayNames[3] = {"surface", "textured", "palette"};

// g_Stage as a file against the fuzz project; the stage globals made new.
std::string StageFile() {
  cCommonPalette common;
  GenerateCommonPalette(common);
  std::string bytes = StageFileBytes(g_Stage, FuzzProjectRefs(&common));
  ResetStageGlobals();
  return bytes;
}

cEdChara& HeroOf(cEdStage& stage) { return stage.m_vPlacedChara.At(stage.FindHero()); }

// A command with its first parameters.
cFlowCommand CommandWith(int nType, int16_t nUseTime, std::initializer_list<int32_t> params) {
  cFlowCommand c = Command(nType, nUseTime);
  size_t i = 0;
  for (const int32_t n : params) c.m_Params.At(static_cast<int>(i++)) = n;
  return c;
}

cFlowCommand CodeLine(const char* pszLine) {
  cFlowCommand c = Command(CMD_RUN_CODE, 0);
  c.m_strText = pszLine;
  return c;
}

// The rows of a stage the size of the view: 20 blocks by 15, walled left
// and right, on a floor two blocks deep.
std::vector<std::string> ViewRows() {
  std::vector<std::string> rows(15, "#..................#");
  rows[13] = rows[14] = std::string(20, '#');
  return rows;
}

// The hero's flow that clears the stage half a second into play, asking
// for the next part.
void AddClearingFlow(cEdStage& stage) {
  HeroOf(stage).m_vFlow.push_back(
      Flow(TRIGGER_ALWAYS, {}, {Command(CMD_WAIT, 5), Command(CMD_STAGE_CLEAR, 0)}));
}

// ---- Every effect kind -------------------------------------------------------

// The rows of one table whose values sweep their kinds' ranges: the start
// at one end of the range and the end at the other, the other parameters
// at the sweep's far end, a run time of 0.3 s (so that looping effects go
// through their range again and again).
void AppendSweepRows(std::string& keys, uint8_t nTable, std::span<const EFFECTPARAM> params,
                     bool bUp) {
  const int nKinds = static_cast<int>(params.size()) / kEffectParams;
  for (int k = 1; k < nKinds; ++k) {
    int32_t values[5] = {3, 0, 0, 0, 0};
    for (int p = 1; p < kEffectParams; ++p) {
      const EFFECTPARAM& param = params[static_cast<size_t>(k * kEffectParams + p)];
      if (param.strLabel.empty()) continue;
      const bool bHigh = p == 1 ? !bUp : bUp;
      values[p] = bHigh ? param.nMax : param.nMin;
    }
    AppendPlayRow(keys, static_cast<uint8_t>(nTable | k), static_cast<int8_t>(k), values);
  }
}

// A stage the size of the view: the hero on the floor, running the screen
// effects 1 to 13 in turn, 0.1 s each, in run modes 0, 1 and 2 in turn,
// looping; over it a character of each effect kind 1..16 (its effect from
// the start of its life, in the run modes in turn, looping) at life size in
// two rows and at twice its size in two more, all flying where they stand.
std::string EffectsStage() {
  std::vector<std::string> rows = ViewRows();
  rows[12][9] = 'H';
  BuildWorldStage(rows);
  cEdStage& stage = g_Stage;
  std::vector<cFlowCommand> commands;
  for (int k = 1; k < SCREFFECT_KINDS; ++k) {
    commands.push_back(CommandWith(CMD_SCREEN_EFFECT, 0, {k, k % 3, 1}));
    commands.push_back(Command(CMD_WAIT, 1));
  }
  HeroOf(stage).m_vFlow.push_back(Flow(TRIGGER_ALWAYS, {}, std::move(commands)));
  for (int k = 1; k < CHARAEFFECT_KINDS; ++k) {
    for (const int nGiant : {1, 2}) {
      const int i = k - 1;
      const size_t x = 2 + static_cast<size_t>(i % 8 * 2);
      const size_t y = static_cast<size_t>(nGiant == 1 ? 1 + i / 8 * 2 : 5 + i / 8 * 3);
      cEdChara& c = PlaceWorldChara(stage, CHARAKIND_COM, x, y);
      c.m_nFly = 1;
      c.m_nGiant = static_cast<int8_t>(nGiant);
      c.m_nCharaEffect = static_cast<int16_t>(k);
      c.m_nCharaEffectMode = static_cast<int8_t>(k % 3);
      c.m_bCharaEffectLoop = 1;
    }
  }
  return StageFile();
}

void EffectSeeds(std::vector<PLAYSEED>& seeds) {
  const std::string stage = EffectsStage();
  for (uint8_t nDisplay = 0; nDisplay < 3; ++nDisplay) {
    for (const char* pszParams : {"defaults", "up", "down"}) {
      std::string keys = PlayKeysHead(nDisplay);
      if (pszParams[0] != 'd') {
        const bool bUp = pszParams[0] == 'u';
        AppendSweepRows(keys, 0, g_CharaEffectParams, bUp);
        AppendSweepRows(keys, kPlayRowScreen, g_ScrEffectParams, bUp);
      }
      AppendPlayKeys(keys, 90, 0, 0);
      seeds.push_back(
          {std::string("effects_") + kDisplayNames[nDisplay] + "_" + pszParams, stage + keys});
    }
  }
}

// ---- A crowd -----------------------------------------------------------------

// Four floors, each under a row of pacers as wide as the crowd needs; the
// hero on the lowest. The pacers take turns between factions 1 and 2 and
// are active wherever they are. Two sub-steps a frame (collision level 12).
std::string CrowdStage() {
  constexpr int kFloors = 4;
  constexpr int kPerFloor = kPlayCrowd / kFloors;
  const size_t nWidth = kPerFloor + 4;
  std::vector<std::string> rows;
  for (int f = 0; f < kFloors; ++f) {
    rows.push_back("#" + std::string(nWidth - 2, '.') + "#");
    rows.push_back("#" + std::string(nWidth - 2, '.') + "#");
    rows.push_back("#." + std::string(kPerFloor, 'E') + ".#");
    rows.push_back(std::string(nWidth, '#'));
  }
  rows[rows.size() - 2][1] = 'H';
  BuildWorldStage(rows, 12);
  int n = 0;
  for (cEdChara& c : g_Stage.m_vPlacedChara) {
    if (c.m_nKind != CHARAKIND_COM) continue;
    c.m_nFaction = static_cast<int8_t>(1 + n++ % 2);
    c.m_nActRange = 3;  // 全範囲
  }
  return StageFile();
}

// ---- A sight that changes every frame ----------------------------------------

// The golden stage of the tests (play/tests/play_stages.h), its hero seeing
// a shape of the display's own, its sight 7 half blocks larger every frame
// (modulo 41, its range).
std::string SightStage(int8_t nShape) {
  BuildWorldStage(kGoldenStage);
  cEdChara& hero = HeroOf(g_Stage);
  hero.m_nSightShape = nShape;
  hero.m_nSight = 4;
  hero.m_vFlow.push_back(Flow(TRIGGER_ALWAYS, {}, {CodeLine("sight = (sight + 7) % 41")}));
  return StageFile();
}

// ---- Every way a stage ends --------------------------------------------------

// A stage the size of the view whose hero walks over a coin and, half a
// second into play, clears the stage asking for the next part; or, dying,
// a hero that stands on a block fatal to it.
std::string EndingStage(bool bDying) {
  std::vector<std::string> rows = ViewRows();
  rows[12].replace(2, 4, "H.$.");
  rows[8][12] = 'E';
  if (bDying) rows[13].replace(1, 3, "XXX");
  BuildWorldStage(rows);
  if (!bDying) AddClearingFlow(g_Stage);
  return StageFile();
}

// Walks right a little, then presses decide for a frame every 20 frames:
// through the clear display, the ranking display, the retry menu and the
// game-over display.
std::string EndingKeys(uint8_t nDisplay, uint8_t nGame) {
  std::string keys = PlayKeysHead(nDisplay, nGame);
  AppendPlayKeys(keys, 20, kKeyRight, 0);
  AppendPlayKeys(keys, 40, 0, 0);
  for (int i = 0; i < 9; ++i) {
    AppendPlayKeys(keys, 1, 0, kButtonJump);
    AppendPlayKeys(keys, 19, 0, 0);
  }
  return keys;
}

void EndingSeeds(std::vector<PLAYSEED>& seeds) {
  const std::string clearing = EndingStage(false);
  const std::string dying = EndingStage(true);
  struct ENDING {
    const char* pszName;
    bool bDying;
    uint8_t nGame;
  };
  const ENDING endings[] = {
      {"story", false, PLAYGAME_STORY | PLAYGAME_RETRY | PLAYGAME_EXTRA_LIFE},
      {"challenge", false, PLAYGAME_CHALLENGE | PLAYGAME_RANKING},
      {"parts", false, PLAYGAME_FREE | PLAYGAME_MULTIPART | PLAYGAME_RANKING},
      {"replay", false, PLAYGAME_REPLAY},
      {"retry", true, PLAYGAME_STORY | PLAYGAME_RETRY | 2 << PLAYGAME_LIVES_SHIFT},
      {"game_over", true, PLAYGAME_FREE | PLAYGAME_ONE_LIFE},
  };
  uint8_t nDisplay = 0;
  for (const ENDING& e : endings) {
    seeds.push_back({std::string("end_") + e.pszName,
                     (e.bDying ? dying : clearing) + EndingKeys(nDisplay, e.nGame)});
    nDisplay = static_cast<uint8_t>((nDisplay + 1) % 3);
  }
}

}  // namespace

std::string PlaySecondPartFile() {
  std::vector<std::string> rows = ViewRows();
  rows[11][10] = 'E';
  rows[12].replace(2, 4, "H..$");
  BuildWorldStage(rows);
  AddClearingFlow(g_Stage);
  return StageFile();
}

std::vector<PLAYSEED> PlayReachSeeds() {
  std::vector<PLAYSEED> seeds;
  EffectSeeds(seeds);
  {
    std::string keys = PlayKeysHead(PLAYDISPLAY_SURFACE);
    for (int i = 0; i < 12; ++i) {
      AppendPlayKeys(keys, 18, kKeyRight, 0);
      AppendPlayKeys(keys, 2, kKeyRight, kButtonJump);
    }
    seeds.push_back({"crowd", CrowdStage() + keys});
  }
  constexpr int8_t kShapes[3] = {SIGHT_CIRCLE_AHEAD, SIGHT_SQUARE, SIGHT_CIRCLE};
  for (uint8_t nDisplay = 0; nDisplay < 3; ++nDisplay) {
    std::string keys = PlayKeysHead(nDisplay);
    AppendPlayKeys(keys, 100, kKeyRight, 0);
    AppendPlayKeys(keys, 10, kKeyRight, kButtonJump);
    AppendPlayKeys(keys, 110, kKeyLeft, 0);
    seeds.push_back(
        {std::string("sight_") + kDisplayNames[nDisplay], SightStage(kShapes[nDisplay]) + keys});
  }
  EndingSeeds(seeds);
  return seeds;
}
