// cPlayScene::SetStage: the loaded stage prepared for an attempt.
//
// SetStage takes its steps in one fixed order; the functions below are those
// steps, in the order they run: the objects emptied, effects, pictures and
// messages among them (ClearObjects, ClearScreenObjects: what they held is
// given back to the play scene's hold before the stage's own is made), the
// settings as at the start of play (RestoreStartSettings), the seed of the
// attempt (SeedOfAttempt), the hero's placement with its carried-over status
// (PrepareHeroPlacement), the music (StartStageMusic), the ids and the
// collision sub-step values, the camera axes, the map grid (BuildMapGrid), the
// hero (PlaceHero) and the camera on it (AimCameraAtHero), the stage
// variables, the placed characters and items (SpawnPlacedCharacters,
// SpawnPlacedItems, charged to the hold's set-up part whatever its room: the
// load admitted the stage with them), the faction lists, the scene's state of
// an attempt (SetEraseSwitches, ResetAttemptCounters), the play data
// (StartAttemptPlayData), the input (ClearInputs), the backgrounds, the
// palette and the frame rate (ResetBackgroundOffsets, ShowLoadedPalette), the
// stage-start trigger (RaiseStageStart) and last the status display and the
// appearance of the objects.
//
// Failures. A stage without its hero placement (reported) and a map grid
// that memory cannot hold (its box) end set-up at once, the rest undone, and
// ask the program to close; SetStage returns 0. An unreadable replay file
// asks the same and set-up goes on with what was read.
//
// Trace lines. "In SetStage", "A", "B", "10", "11", "12", "C", "D" and
// "Out SetStage" are the player's own trace format: written to the trace log
// when it is on (app/base/report_log.h), they tell how far set-up got. Each
// stays as it is written and where it stands, "11" to "D" together.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "app/base/close_request.h"
#include "app/base/message_box.h"
#include "app/base/random.h"
#include "app/base/report_log.h"
#include "app/core/attempt_seed.h"
#include "app/core/menu_cursor.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "flow/command_table.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_fade.h"
#include "platform/input/input_state.h"
#include "play/map_cells.h"
#include "play/play_scene.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/replay.h"
#include "stagedata/stage_globals.h"

namespace {

constexpr int kNoTimeLimit = 999;

// The settings as at the start of play, copied back from the start-of-play
// copy; in replay playback the replay file is read again first (the stage
// keeps the path it was loaded from).
void RestoreStartSettings() {
  if (g_SceneManager.IsReplay()) {
    const std::string strPath = g_Stage.m_strLoadPath;
    cEdStage scratch;
    if (!g_Replay.LoadReplayFile(strPath.c_str(), &g_Stage, &scratch, &g_PlayData)) RequestClose();
    g_Stage.m_strLoadPath = strPath;
  }
  g_Stage.CopySettingsFrom(g_StageStart);
}

// The seed of the attempt: in replay playback the replay's own (its cursors
// back at the start); when replays are recorded a new one, kept in the
// replay, the last attempt becoming the previous one; otherwise nSeed, the
// last attempt's, again.
uint32_t SeedOfAttempt(uint32_t nSeed) {
  if (g_SceneManager.IsReplay()) {
    g_Replay.ResetCursors();
    return static_cast<uint32_t>(g_Replay.m_nSeed);
  }
  if (!g_System.m_bReplay) return nSeed;
  g_PlayDataPrev = g_PlayDataStart;
  g_PlayDataStart = g_PlayData;
  g_ReplayPrev = g_Replay;
  g_Replay.Clear();
  nSeed = NewAttemptSeed();
  g_Replay.m_nSeed = static_cast<int32_t>(nSeed);
  return nSeed;
}

// The hero placement of the stage, given back the hero's status carried over
// from the last stage when the stage says so; null (with a report) when the
// stage has none.
cEdChara* PrepareHeroPlacement() {
  cCheckedVector<cEdChara>& placed = g_Stage.m_vPlacedChara;
  if (placed.empty()) {
    ReportLog("ステージに主人公がいません");
    RequestClose();
    return nullptr;
  }
  cEdChara& placement = placed.At(g_Stage.FindHero());
  if (g_Stage.m_bUseHeroStatus) g_PlayData.RestoreHeroStatus(0, placement, &g_Stage);
  return &placement;
}

// Play data of the attempt: no stage score; a replay, and a stage the
// editor started from the command line, count from nothing; then the copy
// of the play data at the stage start.
void StartAttemptPlayData() {
  g_PlayData.m_nScore = 0;
  if (g_SceneManager.IsReplay() || (g_bEditorLaunch && g_bCommandLineStage))
    g_PlayData.ClearStageCounters();
  g_PlayData.SaveStageStart();
}

// No key history or key event of the last attempt, and the menu cursor
// reset.
void ClearInputs() {
  for (cInputState& input : g_InputStates) {
    input.ClearHistory();
    input.ClearKeyEvents();
  }
  ResetMenuCursor();
}

// The backgrounds' autoscroll back at their start.
void ResetBackgroundOffsets() {
  for (cEdBgLayer& layer : g_Stage.m_vBgLayer) layer.m_dOffsetX = layer.m_dOffsetY = 0.0;
}

// In an 8-bit display the loaded palette shown again, without a screen
// colour's tint.
void ShowLoadedPalette() {
  if (DDIsD3D() || DDBpp() != 8) return;
  std::copy_n(DDPalette(), kPaletteEntries, DDPaletteBase());
  std::copy_n(DDPalette(), kPaletteEntries, DDPaletteShown());
  DDShowPaletteEntries(DDPaletteShown(), 0, 255);
}

// While it lives, the set-up's charges take the room the stage in play took
// when it was loaded (cSetUpRoom): what the attempt before gives back goes to
// that room, which is then filled again, so that nothing else takes it
// between the two. In play, what set-up made gives its room to the account
// when it goes.
class cSetUpCharges {
 public:
  explicit cSetUpCharges(cPlayHold& hold) : m_Hold(hold) {
    m_Hold.UseSetUpRoom(&g_Stage.m_SetUpRoom);
  }
  ~cSetUpCharges() { m_Hold.UseSetUpRoom(nullptr); }
  cSetUpCharges(const cSetUpCharges&) = delete;
  cSetUpCharges& operator=(const cSetUpCharges&) = delete;

 private:
  cPlayHold& m_Hold;
};

}  // namespace

int cPlayScene::SetStage(int bRestore, int bRestartBgm) {
  TraceLog("In SetStage");
  m_nFrame = 0;
  if (!bRestore) m_bSightHoldReported = false;
  const cSetUpCharges setUp(m_Hold);
  ClearObjects();
  g_Stage.m_SetUpRoom.Refill();
  ClearScreenObjects();
  if (bRestore) RestoreStartSettings();
  m_nSeed = SeedOfAttempt(m_nSeed);
  SeedRand(m_nSeed);
  cEdChara* lpHeroPlacement = PrepareHeroPlacement();
  if (lpHeroPlacement == nullptr) return 0;
  StartStageMusic(bRestartBgm);
  m_nNextId = m_nNextItemId = m_nNextShotId = 0;
  g_Stage.SetCollisionLevel(g_Stage.m_nCollisionLevel);
  // The camera's positions stay as they are until AimCameraAtHero.
  SetupScrollAxes(g_Stage, m_ScrollX, m_ScrollY);
  if (!BuildMapGrid()) return 0;

  m_nPlayers = 1;  // one hero, P1
  Player.assign(1, cPlayer());
  TraceLog("A");
  PlaceHero(*lpHeroPlacement);
  TraceLog("B");
  AimCameraAtHero();
  ResetFlowState();  // the stage variables and the flows' requests
  TraceLog("10");
  const std::vector<uint8_t> carried = SpawnPlacedCharacters();
  SpawnPlacedItems(carried);
  TraceLog("11");
  TraceLog("12");
  TraceLog("C");
  TraceLog("D");
  // The hero first in its faction's list; the characters are in theirs, in
  // list order, as AddCharacter put them there.
  ListHero();

  SetEraseSwitches();
  ResetAttemptCounters();
  StartAttemptPlayData();
  ClearInputs();
  ResetBackgroundOffsets();
  ShowLoadedPalette();
  g_SceneManager.m_nFrameRate = g_Stage.m_nFrameRate;
  RaiseStageStart();
  m_bShowStatus = g_Stage.m_bShowStatus;
  UpdateAppearance();
  DDSetVirBackBuffer(0);  // no screen effect draws through the virtual back buffer
  TraceLog("Out SetStage");
  return 1;
}

void cPlayScene::ClearObjects() {
  ClearShots();
  ClearCharacters();
  ClearItems();
  m_Hold.ResetReports();
}

void cPlayScene::StartStageMusic(int bRestartBgm) {
  const int nStage = g_Stage.m_nBgm;
  const int nPlaying = g_PlayData.m_nBgmNo;
  if (bRestartBgm) {
    if (!g_Stage.m_bBgmContinue || nPlaying != nStage)
      RequestStageBgm(nStage, g_Stage.m_nBgmOption);
    else if (nStage == 0 && nPlaying == 0)
      RequestStageBgm(0, g_Stage.m_nBgmOption);
  } else if (nPlaying != nStage) {
    RequestStageBgm(nStage, g_Stage.m_nBgmOption);
  }
  // The front-end scenes start their music again after the stage.
  g_SceneManager.m_nBgm = 0;
}

bool cPlayScene::BuildMapGrid() {
  if (!BuildMapCells(g_Stage)) {
    ErrorBoxf("メモリ不足により、ステージの初期設定に失敗しました！");
    RequestClose();
    return false;
  }
  m_vChangedCells.clear();
  return true;
}

void cPlayScene::PlaceHero(cEdChara& placement) {
  const bool bOverride = g_PlayData.m_bStartOverride != 0;
  if (bOverride) placement.m_nDir = static_cast<int8_t>(g_PlayData.m_nStartOverrideDir);
  cPlayer& hero = Player.front();
  hero.Init(NewCharaId(), &placement, (placement.m_nTileX + kMapBorderCells) * 32 + 16,
            (placement.m_nTileY + kMapBorderCells) * 32 + 16);
  if (bOverride) {
    placement.m_nTileX = static_cast<int16_t>(g_PlayData.m_nStartOverrideX);
    placement.m_nTileY = static_cast<int16_t>(g_PlayData.m_nStartOverrideY);
  }
  hero.SetTile(placement.m_nTileX, placement.m_nTileY);
  hero.ShiftBy(placement.GetOffsetX(0, hero.m_nFacing), placement.GetOffsetY(0, hero.m_nFacing));
  if (g_Stage.m_bUseHeroStatus) g_PlayData.RestoreHeroExtra(0, &hero.m_nHp, &hero.m_nSp);
  hero.m_Anime.SetPattern(hero.m_bFly ? 2 : 0, 1);
}

void cPlayScene::AimCameraAtHero() {
  cPlayer& hero = Player.front();
  m_ScrollX.m_dPos = hero.m_dX - 320 + hero.m_nBoxW / 2;
  m_ScrollX.Clamp();
  m_ScrollY.m_dPos = hero.m_dY - 240 + hero.m_nBoxH / 2;
  m_ScrollY.Clamp();
  hero.UpdateScreenRect();
  if (hero.HasLimitedSight()) CreateSightSurfaces();
}

std::vector<uint8_t> cPlayScene::SpawnPlacedCharacters() {
  std::vector<uint8_t> carried(g_Stage.m_vPlacedItem.size(), 0);
  for (const cEdChara& placement : g_Stage.m_vPlacedChara) {
    if (placement.m_nKind != CHARAKIND_COM) continue;
    const cEdItem* lpItem = g_Stage.GetCarriedItem(placement);
    if (lpItem == nullptr) {
      SpawnStageCharacters(placement.m_nTileX, placement.m_nTileY, placement);
      continue;
    }
    cItem item;
    item.Init(m_nNextItemId++, *lpItem, 1);
    SpawnStageCharacters(placement.m_nTileX, placement.m_nTileY, placement, &item);
    carried[static_cast<size_t>(placement.m_nPlaceData)] = 1;
  }
  return carried;
}

void cPlayScene::SpawnPlacedItems(const std::vector<uint8_t>& carried) {
  for (size_t k = 0; k < g_Stage.m_vPlacedItem.size(); ++k) {
    if (carried[k]) continue;
    const cEdItem& placement = g_Stage.m_vPlacedItem[k];
    SpawnStageItems(placement.m_nTileX, placement.m_nTileY, placement);
  }
}

void cPlayScene::SetEraseSwitches() {
  auto anySide = [](const cEdEraseArea& a) {
    return (a.m_bLeft || a.m_bRight || a.m_bTop || a.m_bBottom) ? 1 : 0;
  };
  m_bEraseChara = anySide(g_Stage.m_EraseChara);
  m_bEraseBlockChara = anySide(g_Stage.m_EraseBlockChara);
  m_bEraseItem = anySide(g_Stage.m_EraseItem);
}

void cPlayScene::ClearScreenObjects() {
  m_EffectList.clear();
  m_MessageList.clear();
  m_ScrEffect.Reset();
  m_ScreenColor = SCREENCOLOR{};
  m_WaitRequest.nLast = 0;
  ClearPictures();
}

void cPlayScene::ResetAttemptCounters() {
  m_vHitSubStep = BuildHitSchedule(g_Stage.m_nSubStep, g_Stage.m_nHitSteps);
  m_nEndRequest = 0;
  m_nBannerCount = m_nStartBannerCount = 0;
  if (g_Stage.m_bTimeLimit) {
    m_bNoTimeLimit = 0;
    m_nTimeLeft = g_Stage.m_nTimeLimit;
  } else {
    m_nTimeLeft = kNoTimeLimit;
    m_bNoTimeLimit = 1;
  }
  m_nSecondCount = 0;
  m_nPlayFrames = m_nPlayTime = 0;
  m_vGroupActive.assign(kActivationGroups, 0);
  m_nNextPart = m_nSubStepNo = m_nSubStepTotal = 0;
}

void cPlayScene::RaiseStageStart() {
  Hero()->RaiseTrigger(TRIGGER_STAGE_START);
  for (auto it = m_CharaList.begin(); it != m_CharaList.end();) {
    cChara& chara = **it;
    chara.RaiseTrigger(TRIGGER_STAGE_START);
    // Its stage-start flows have run: one that vanished or died in them is
    // gone before the first frame. Deleting one of its own flows is no
    // reason to leave.
    if (chara.m_bVanish) {
      it = RemoveCharacter(it);
    } else if (chara.m_nHp < 1) {
      HandleCharaDeath(chara);
      it = RemoveCharacter(it);
    } else {
      ++it;
    }
  }
}
