/*
 * Builds test stages into g_Stage from text rows and gives the flows and placements they use.
 * BuildWorldStage resets the stage record, sizes it from the rows, and turns each character of a
 * row into a placed block, character or coin, with the hero given AddWorldHeroFlows; g_StageStart
 * copies the result last. PlaceWorldChara is the one way characters are placed, and
 * PlacePiercedCrowd adds a load of characters and a gunner to an existing stage.
 */
#include "testing/world_stage.h"

#include "flow/command_table.h"
#include "flow/flow.h"
#include "flow/shot_settings.h"
#include "sample/sample_flows.h"
#include "stagedata/stage_globals.h"

namespace {

// Key-condition lists: 0..9 directions, 10 + n button n.
constexpr int kListLeft = 1, kListRight = 2, kListUpLeft = 5, kListDownLeft = 6;
constexpr int kListUpRight = 7, kListDownRight = 8, kListButton1 = 11;

}  // namespace

void AddWorldHeroFlows(cEdChara& hero) {
  // The diagonal lists are included, so walking goes on while a diagonal is held.
  hero.m_vFlow.push_back(Flow(0, {Keys({kListLeft, kListUpLeft, kListDownLeft}, 1)}, {Walk(2)}, 1));
  hero.m_vFlow.push_back(
      Flow(0, {Keys({kListRight, kListUpRight, kListDownRight}, 1)}, {Walk(3)}, 1));
  // The jump is appended after the counter, so each press counts before the jump command.
  cFlowCommand jump = Command(CMD_JUMP, 0);
  jump.m_Params[0] = 1;  // the height follows the key
  jump.m_Params[2] = 7;  // up to 7 half blocks
  // Stage variable 1 counts the jumps.
  hero.m_vFlow.push_back(
      Flow(0, {Keys({kListButton1}, 0)}, {CountVariable(VARKIND_STAGE, 1), jump}, 0));
}

// The reference points into the stage's character vector, so it must be finished with before the
// next character is placed; positions must fit 16 bits.
cEdChara& PlaceWorldChara(cEdStage& stage, int nKind, size_t x, size_t y) {
  cEdChara& c = stage.m_vPlacedChara.emplace_back();
  c.m_nKind = static_cast<int8_t>(nKind);
  c.m_nGraphic = 1;
  c.m_nTileX = static_cast<int16_t>(x);
  c.m_nTileY = static_cast<int16_t>(y);
  return c;
}

void PlacePiercedCrowd(cEdStage& stage, int nCharas, size_t x, size_t y) {
  // With this cleared, hits do not make the crowd invincible, so every shot keeps hitting.
  stage.m_nComInvincible = 0;
  for (int i = 0; i < nCharas; ++i) {
    // Each member is fully set before the next placement, which may move the vector.
    cEdChara& c = PlaceWorldChara(stage, CHARAKIND_COM, x, y);
    c.m_nFaction = 1;
    c.m_nFly = 1;
    c.m_nActRange = 3;  // active wherever it is
    c.m_nMaxHp = kPiledHp;
    c.m_nPlaceData = -1;  // carries nothing
  }
  cEdChara& gunner = PlaceWorldChara(stage, CHARAKIND_COM, x, y);
  gunner.m_nFaction = 0;
  gunner.m_nFly = 1;
  gunner.m_nActRange = 3;
  gunner.m_nPlaceData = -1;
  cFlowCommand shot = Command(CMD_SHOT, 0);
  // The shot record is created before it is filled in.
  CreateShot(shot.m_pShot);
  cEdShot& s = *shot.m_pShot;
  s.m_nCount = kPiercingVolley;
  s.m_nPattern = 4;  // 爆発: at the gunner's centre
  s.m_nGraphic = 1;
  s.m_bUserFaction = 1;
  s.m_bLife = 1;
  s.m_nLife = kPiercingLife;
  s.m_bThroughBlocks = 1;
  s.m_bPierceChara = 1;
  s.m_nPower = 1;
  s.m_bSpareHero = 1;
  // An always trigger with no conditions fires the volley on every frame.
  gunner.m_vFlow.push_back(Flow(TRIGGER_ALWAYS, {}, {shot}));
}

void BuildWorldStage(const std::vector<std::string>& rows, std::optional<int> nLevel) {
  cEdStage& stage = g_Stage;
  stage.SetDefaults();
  stage.m_nHeight = static_cast<int>(rows.size());
  // Width comes from the first row, and each row is read up to that width, so no row may be
  // shorter; no rows give a 0 by 0 stage.
  stage.m_nWidth = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  if (nLevel) stage.m_nCollisionLevel = *nLevel;
  // The digests follow the time limit as it counts down.
  stage.m_bTimeLimit = 1;
  // Play starts without the 80 frames of the start banner.
  stage.m_bShowStart = 0;
  for (int y = 0; y < stage.m_nHeight; ++y) {
    for (int x = 0; x < stage.m_nWidth; ++x) {
      const char ch = rows[static_cast<size_t>(y)][static_cast<size_t>(x)];
      // For {"H..", "#X#"} the stage is 3 by 2, with the hero at (0, 0) and three blocks on row 1,
      // the middle one fatal; '#' keeps a new block's hit kind.
      if (ch == '#' || ch == 'X') {
        cEdBlock& b = stage.m_vPlacedBlock.emplace_back();
        b.m_nGraphic = ch == '#' ? 1 : 2;
        if (ch == 'X') b.m_nHitKind = BLOCKHIT_FATAL;
        b.m_nTileX = static_cast<int16_t>(x);
        b.m_nTileY = static_cast<int16_t>(y);
      } else if (ch == 'H') {
        cEdChara& hero = PlaceWorldChara(stage, CHARAKIND_PLAYER, size_t(x), size_t(y));
        hero.m_nFaction = 0;  // the hero's, not a computer character's 1
        AddWorldHeroFlows(hero);
      } else if (ch == 'E' || ch == 'L') {
        cEdChara& c = PlaceWorldChara(stage, CHARAKIND_COM, size_t(x), size_t(y));
        if (ch == 'E') {
          AddPacerFlows(c);
        } else {
          c.m_nFly = 1;  // through the map
          c.m_bBlockChara = 1;
          AddLiftFlows(c, 10, 10);
        }
      } else if (ch == '$') {
        cEdItem& coin = stage.m_vPlacedItem.emplace_back();
        coin.m_nGraphic = 1;
        coin.m_vItemCommand.push_back(ItemAddStatus(2, 3, kCoinScore));
        coin.m_nTileX = static_cast<int16_t>(x);
        coin.m_nTileY = static_cast<int16_t>(y);
      }
    }
  }
  // Copied once the stage is complete, so the start record holds the same stage.
  g_StageStart.CopySettingsFrom(stage);
}
