// What stage play holds is one share of the hold account: summons, shots
// and the lists of whom they hit, effects, pictures, messages, animations
// and flows all charge it, so that a stage whose flows push every one of
// them without end stays within what play may hold, each part left out
// with one report-log line once there is no room, and the heap follows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow/runtime/effect_commands.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "flow/shot_settings.h"
#include "play/tests/effect_world.h"
#include "records/anime_db.h"
#include "stagedata/setup_size.h"
#include "stagedata/stage_globals.h"
#include "testing/heap_peak.h"
#include "testing/hold_guard.h"

namespace {

cFlowCommand Command(int nType, std::initializer_list<std::pair<int, int>> params) {
  cFlowCommand cmd = MakeCommand(nType, 0);
  for (const auto& [i, v] : params) cmd.m_Params.At(i) = v;
  return cmd;
}

// A flow of n waits.
cFlow Waits(int n) { return MakeFlow(0, std::vector<cFlowCommand>(n, MakeCommand(CMD_WAIT, 1))); }

// Every round a flow summons a character and an item, fires a piercing shot
// into the crowd of those summoned (which notes whom it hit), starts an
// effect and a looping animation, shows a picture without an ID until the
// stage ends, and the hero takes an item that pops up its icon and appends a
// flow to the hero's; then a frame is played, in which effects and icons
// end. Play may hold 1 MB: once it is full, every part is left out with one
// line, what ends makes room for what comes, and neither the account nor
// the heap goes past it. The last rounds play no frame, so that every part
// meets a full hold. (The hit lists meet it here when the shots reach the
// crowd while it is full, and always in ShotHitsTest.)
TEST(PlayHoldTest, EveryPartPushedAtOnceStaysWithinWhatPlayMayHold) {
  const cHoldBudgetGuard budgets;
  cEffectWorld w;
  ASSERT_TRUE(w.m_bReady);
  const cRequestLog sounds;  // the world has none
  cTestPlayScene& scene = w.Scene();
  cPlayer& hero = w.Hero();
  g_Stage.m_nComInvincible = 0;
  g_Database.m_Anime.resize(2);
  g_Database.m_Anime[1].m_Frames.resize(100);
  BuildAnimePatterns(g_AnimePatterns);

  cEdChara chara;
  chara.m_nGraphic = 1;
  chara.m_nFly = 1;
  chara.m_nMaxHp = 1000000;
  chara.m_vFlow.push_back(Waits(100));
  cEdItem item;
  item.m_nGraphic = 1;
  item.m_vItemCommand.resize(10);
  cEdShotPtr lpSettings;
  CreateShot(lpSettings);
  cEdShot settings = *lpSettings;
  settings.m_nPower = 1;
  settings.m_bPierceChara = 1;
  settings.m_nFaction = 0;
  cItem taken;
  taken.m_Def.m_nGraphic = taken.m_nGraphic = 3;
  taken.m_Def.m_bShowTaken = 1;
  taken.m_bAppeared = 1;
  cFlowCommand append = MakeItemCommand(ITEMCMD_CHANGE_FLOWS);
  append.m_Flows.push_back(Waits(10));
  const cFlowCommand anime = MakeCommand(CMD_RUN_ANIME, 0, false, {1});
  const cFlowCommand effect = Command(CMD_RUN_EFFECT, {{0, 1}, {1, 3}, {6, 100}});
  const cFlowCommand picture =
      Command(CMD_SHOW_PICTURE, {{0, 2}, {1, 3}, {7, 100}, {8, PICDISPLAY_STAGE}});

  constexpr int64_t kRoom = int64_t{1} << 20;
  const int64_t nBudget = Held(eHold::kPlay) + kRoom;
  SetHoldBudget(eHold::kPlay, nBudget);
  const cHeapPeak peak;
  int64_t nMost = 0;
  for (int n = 0; n < 200; ++n) {
    const int64_t nChara = CharaSetUpBytes(chara, nullptr);
    // World positions: the stage's top-left cell lies at (320, 320).
    scene.SpawnCharacterAt(720, 320, 1, 0, settings, chara, nChara);
    scene.SpawnItemAt(1120, 320, settings, item, ItemSetUpBytes(item));
    SHOTSPAWN spawn;
    // Into the crowd.
    spawn.nX = 728;
    spawn.nY = 328;
    cShot shot;
    shot.Init(scene.NextShotId(), hero, kShotCommand, settings, spawn);
    scene.AddShot(shot);
    DoRunEffect(hero, effect);
    DoRunAnime(hero, anime, 1);
    DoShowPicture(hero, picture);
    ApplyItemToHero(&taken, hero);
    hero.RunItemCommands({append});
    // The last rounds play no frame: nothing ends to make room.
    if (n < 100) w.m_world.Frame(0, 0);
    nMost = std::max(nMost, Held(eHold::kPlay));
  }
  EXPECT_LE(nMost, nBudget);
  EXPECT_GT(nMost, nBudget - kRoom / 8);
  // Beside what is held, the frames' own lists (the hit walk's pairs).
  EXPECT_LT(peak.Bytes(), static_cast<size_t>(kRoom + kRoom / 4));
  const cTestGameFolder& folder = w.m_world.Folder();
  for (const char* pszPart : {"further summons are left out", "further shots are left out",
                              "further effects are left out", "further pictures are left out",
                              "further messages are left out", "further animations are left out",
                              "further flows are left out"}) {
    SCOPED_TRACE(pszPart);
    EXPECT_EQ(folder.ReportLogLineCount(pszPart), 1) << folder.ReportLogText();
  }
  const int nHitLists =
      folder.ReportLogLineCount("further hits of a sword or a piercing shot end it");
  EXPECT_LE(nHitLists, 1);
  EXPECT_EQ(folder.ReportLogLineCount("stage play would hold more than the"), 7 + nHitLists)
      << folder.ReportLogText();
}

}  // namespace
