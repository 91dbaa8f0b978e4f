// The end of a stage: the clear and its totals and extra lives, what follows
// the stage-clear display, the stage music, and the nested draw-only loop
// that commands which stop play run on the pause thread.

#include <algorithm>
#include <string>

#include "app/base/close_request.h"
#include "app/base/format.h"
#include "app/base/path_utils.h"
#include "app/core/game_requests.h"
#include "app/core/main_thread.h"
#include "app/core/menu_cursor.h"
#include "app/core/option_data.h"
#include "app/core/ranking.h"
#include "app/core/replay_requests.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/core/sound_table.h"
#include "app/core/thread.h"
#include "platform/input/input_state.h"
#include "play/play_scene.h"
#include "records/record_file.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/replay.h"
#include "stagedata/progress/world_map.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"

namespace {

// The cap on lives from extra lives. A player with kInfiniteLives never reaches the grant loop in
// AddClearTotals.
constexpr int kMaxLives = 99;

}  // namespace

// The loop setting goes into the play data before the music is requested, so it is already in
// place when the request is made.
void cPlayScene::RequestStageBgm(int nBgm, int nLoop) {
  g_PlayData.m_nBgmLoop = nLoop;
  RequestBgm(4, nBgm);
}

void cPlayScene::AddClearTotals() {
  cPlayData& data = g_PlayData;
  const int nOldTotal = data.m_nGameScore;
  // The game score is capped at 999999. The old total is kept so that the extra-life thresholds
  // crossed by this clear can be counted.
  data.m_nGameScore = std::min(data.m_nGameScore + data.m_nScore, 999999);
  if (!m_bNoTimeLimit) data.m_nTimeLeftSum += m_nTimeLeft;
  data.m_nClearTimeSum += m_nPlayTime;
  data.m_nHpSum += Hero()->m_nHp;
  data.m_nSpSum += Hero()->m_nSp;

  const int p = g_System.m_nExtraLifeScore;
  // No lives are granted when lives are infinite, when extra lives are off, or when the step is
  // zero or negative. The last check also keeps the division below from dividing by zero.
  if (data.m_nLives == kInfiniteLives || !g_System.m_bExtraLife || p <= 0) return;
  // Each threshold crossed gives one life. For example, with p 10000, an old total of 18500 and a
  // new one of 41200, the count is 4 - 1 = 3 lives, each added up to the cap of 99.
  const int nGranted = data.m_nGameScore / p - nOldTotal / p;
  for (int i = 0; i < nGranted; ++i) {
    data.m_nLives = std::min(data.m_nLives + 1, kMaxLives);
    PlaySE(SE_EXTRA_LIFE);
    // The one-up icon above the hero for the 30 frames of the pause.
    const uint32_t nSerial = AddMessage(MESSAGESETUP{.nKind = MSGKIND_ONEUP,
                                                     .nPosition = MSGPOS_ABOVE_HERO,
                                                     .bFixOnScreen = 1,
                                                     .nDisplayMode = MSGDISPLAY_TIME,
                                                     .nCountdown = 30,
                                                     .bStopsGame = 1,
                                                     .nAnchorId = Hero()->m_nId})
                                 .m_nSerial;
    // Each life stops play for 30 frames in the pause thread's loop, with no delay and no key
    // wait. The icon is removed afterwards.
    m_WaitRequest.Set(WAITKIND_EXTRALIFE, 0, 30, 0);
    RunWaitRequest();
    RemoveMessage(nSerial);
    // A quit during one pause leaves any later lives ungranted.
    if (IsPlayQuitRequested()) {
      RequestChosenClose();  // the close that asked play to quit, passed on
      return;
    }
    WaitWhileInactive();
  }
}

void cPlayScene::FinishClearedStage() {
  PlaySE(SE_STAGE_CLEAR);
  AddClearTotals();
  m_bRegistered = 0;
  m_bRanked = 0;
  // Five slots, one per ranked value. A position of -1 means the value enters no list. This reset
  // means RegisterRanking does nothing unless the lines below find a place.
  m_vRankPos.assign(5, -1);
  m_vRankValue.assign(5, 0);
  // The totals are only gathered for a stage started from the command line, or when ranking is on
  // and no later part of the stage exists.
  if (!g_bCommandLineStage && (!g_SceneManager.m_bRanking || !IsLastPart(m_nNextPart))) return;
  const cPlayData& data = g_PlayData;
  m_vRankValue[0] = data.m_nGameScore;
  m_vRankValue[1] = data.m_nTimeLeftSum;
  m_vRankValue[2] = data.m_nClearTimeSum;
  m_vRankValue[3] = data.m_nHpSum;
  m_vRankValue[4] = data.m_nSpSum;
  // A stage launched from the editor gets its values filled but no positions. m_bRanked therefore
  // stays 0.
  if (g_bEditorLaunch) return;
  // Where each genre that the game kind ranks and the stage shows would enter.
  const cGenreFlags& ranked = g_System.m_RankGenres.At(g_SceneManager.m_nGameKind);
  for (int i = 0; i < kRankGenreCount; ++i) {
    // A genre is skipped unless the game kind ranks it and the stage shows it. FindInsertPos
    // returning -1 means the value does not enter that list.
    if (ranked.m_abGenres.At(i) == 0 || g_Stage.m_vResultItem.At(i) == 0) continue;
    m_vRankPos.At(i) = g_RankTable.m_Lists.At(i).FindInsertPos(m_vRankValue.At(i));
    if (m_vRankPos.At(i) != -1) m_bRanked = 1;
  }
}

void cPlayScene::RegisterRanking() {
  // Registration happens at most once per clear. m_bRegistered is set after the save, and
  // FinishClearedStage clears it again.
  if (!g_SceneManager.m_bRanking || !m_bRanked || m_bRegistered) return;
  const int nMode = g_OptionData.m_nRankMode;
  // Rank modes 1 and 3 use the fixed name from the options. Every other mode asks for the name and
  // keeps the entered one as the next default.
  if (nMode == 1 || nMode == 3) {
    m_strEntryName = g_OptionData.m_strRankName;
  } else {
    // The name last entered is offered; the dialog edits m_strEntryName.
    m_strEntryName = g_PlayData.m_strPlayerName;
    RequestNameEntry();
    g_PlayData.m_strPlayerName = m_strEntryName;
  }
  PlaySE(SE_RANKED);
  for (int i = 0; i < kRankGenreCount; ++i)
    if (m_vRankPos.At(i) != -1)
      g_RankTable.m_Lists.At(i).Insert(m_strEntryName, m_vRankValue.At(i));
  SaveRanking(g_RankTable, g_SceneManager.m_nGameKind, g_PlayData.m_strStageKey);
  m_bRegistered = 1;
  // Registration and the save are already done at this point. If the ranking thread cannot start,
  // only the display is skipped.
  if (!thRanking.Start([this] { return RankingThreadProc(this); })) return;
  thRanking.Join();
}

// The file name is the stage key without its last character, plus "-N.stg4". For example, key
// "forest1" with part 2 gives "forest-2.stg4". The function returns 1 only when FindNewestVersion
// finds a file; otherwise strName is left empty. Note that the check is on m_nNextPart, not nPart.
int cPlayScene::MakePartFileName(std::string& strName, int nPart) {
  strName.clear();
  if (!g_PlayData.m_bMultiPart || m_nNextPart == 0) return 0;
  const std::string& strKey = g_PlayData.m_strStageKey;
  if (strKey.empty()) return 0;
  std::string strPath;
  FormatString(strPath, "%s-%d.stg4", strKey.substr(0, strKey.size() - 1).c_str(), nPart);
  if (!FindNewestVersion(strName, strPath, "stg4")) {
    strName.clear();
    return 0;
  }
  return 1;
}

// The part counts as last whenever no file for it is found. This includes single-file stages and
// the case where m_nNextPart is 0.
int cPlayScene::IsLastPart(int nPart) {
  std::string strName;
  return MakePartFileName(strName, nPart) ? 0 : 1;
}

// Chooses the scene that follows the stage-clear display. A next part that exists and loads always
// wins, except in replay.
int cPlayScene::FinishStage() {
  cPlayData& data = g_PlayData;
  // The hero's status is stored for a later stage that asks to use it.
  if (g_Stage.m_bStoreHeroStatus) {
    // The character effect carried is the one running now, not the
    // definition's.
    const cPlayer& hero = *Hero();
    const cEffectPlayback& effect = hero.m_CharaEffect;
    data.StoreHeroStatus(0, hero.m_Def, hero.m_nHp, hero.m_nSp,
                         static_cast<int16_t>(effect.nEffect), effect.nRunMode,
                         static_cast<int8_t>(effect.bLoop), m_nTimeLeft, data.m_nLives,
                         data.m_nBgmNo);
  }
  const int nPart = data.m_nPartNo;
  // The next part of a stage in several files, when it exists and loads.
  auto nextPart = [&]() {
    std::string strName;
    if (!data.m_bMultiPart || m_nNextPart == 0 || !MakePartFileName(strName, m_nNextPart))
      return false;
    if (!LoadStageForPlay(strName.c_str(), 0, &g_StageStart)) return false;
    m_bSightHoldReported = false;
    data.m_nPartNo = m_nNextPart;
    g_Replay.Clear();
    g_ReplayPrev.Clear();
    return true;
  };
  switch (g_SceneManager.m_nTitleChoice) {
    case TITLE_NEW_STORY:
    case TITLE_CONTINUE: {
      if (nextPart()) return SCENE_PLAY;
      const int nStage = data.m_nStageNo;
      // The stage number is checked against the flag list before it is marked cleared.
      if (nStage >= 0 && static_cast<size_t>(nStage) < data.m_ClearedFlags.size())
        data.m_ClearedFlags[static_cast<size_t>(nStage)] = 1;
      data.UpdateBestScore(data.m_strStageKey, data.m_nGameScore);
      // Without an entry, the next scene is the world map.
      const int nAfter = data.m_pEntry != nullptr ? data.m_pEntry->m_nAfterClear : 0;
      if (nAfter == AFTERCLEAR_TO_TITLE) {
        g_MenuCursor.Current().nRow = g_SceneManager.m_nTitleChoice;
        return SCENE_TITLE;
      }
      if (nAfter == AFTERCLEAR_RESTART_WORLD) data.RestartWorld();
      // The part number goes back to its value from when FinishStage began.
      data.m_nPartNo = nPart;
      return SCENE_WORLDMAP;
    }
    case TITLE_CHALLENGE: {
      if (nextPart()) return SCENE_PLAY;
      // Challenge results start at stage 1, so they are indexed from 0. The best total grows by
      // the improvement only: a best of 300 beaten by 500 adds 200.
      const int k = data.m_nStageNo - 1;
      if (k >= 0 && static_cast<size_t>(k) < data.m_StageResults.size()) {
        cStageClear& entry = data.m_StageResults[static_cast<size_t>(k)];
        entry.m_bCleared = 1;
        if (entry.m_nBest < data.m_nGameScore) {
          data.m_nBestTotal += data.m_nGameScore - entry.m_nBest;
          entry.m_nBest = data.m_nGameScore;
        }
      }
      // The next challenge stage opens, but never beyond the stage count.
      if (data.m_nStageNo >= data.m_nChallengeOpen)
        data.m_nChallengeOpen = std::min(data.m_nStageNo + 1, g_System.m_nStageCount);
      data.SaveChallenge();
      data.m_nPartNo = nPart;
      return SCENE_STAGESELECT;
    }
    case TITLE_FREE_PLAY:
      // A single-file or command-line stage in free play is played again, with the start override
      // cleared.
      if (!data.m_bMultiPart || g_bCommandLineStage) {
        data.m_bStartOverride = 0;
        return SCENE_PLAY;
      }
      if (nextPart()) return SCENE_PLAY;
      data.m_nPartNo = nPart;
      return SCENE_TITLE;
    case TITLE_REPLAY:
      // A replay restores the stage start and plays the same stage again.
      data.RestoreStageStart(1);
      return SCENE_PLAY;
    default:
      return SCENE_STAGESELECT;
  }
}

// ---- The nested loop of the pause thread -------------------------------------------

int PauseThreadProc(cPlayScene* lpScene) {
  cPlayScene& scene = *lpScene;
  // Returns 0 without waiting if play is already quitting.
  if (IsPlayQuitRequested()) return 0;
  // A private copy of the input, so that the game's histories stay as they
  // were when play stopped.
  cInputStateList input(g_InputStates.size());
  for (size_t i = 0; i < input.size(); ++i) input[i] = g_InputStates[i];
  cInputState& first = input.At(0);
  first.ClearHistory();
  first.ClearKeyEvents();
  first.ClearDirection();
  first.ClearButtons();

  WAITREQUEST& request = scene.m_WaitRequest;
  // The loop ends on a quit, a play quit, a new key press during a key wait, or the duration
  // dropping below zero.
  while (!IsQuitRequested()) {
    if (IsPlayQuitRequested()) break;
    if (WaitWhileInactive()) continue;
    WaitFrame();
    if (!g_SceneManager.RestoreLostSurfaces()) RequestClose();
    g_SceneManager.ReadInput(input);
    first.RecordHistory();
    first.LatchButtons(0);
    // A frame the replay keys claim is skipped: nothing is counted and nothing is drawn.
    if (PollReplayKeys() == 1) continue;
    // The delay runs out first. With a delay of 0 and a duration of 30, frames are drawn while the
    // duration falls from 29 to 0, and the next frame breaks, so 30 frames are drawn.
    if (request.nDelay > 0) {
      --request.nDelay;
    } else if (request.bKeyWait) {
      const bool bNow = (first.m_wButtons & 1) != 0;
      const bool bBefore = (first.GetHistoryValue(1, 1) & 1) != 0;
      // Only a press that is new since the previous frame ends the wait; a button held from before
      // does not count.
      if (bNow && !bBefore) {
        PlaySE(request.nKind == WAITKIND_MESSAGE ? SE_MESSAGE_KEY : SE_DECIDE);
        scene.m_bSwallowDecide = 1;
        break;
      }
    } else if (--request.nDuration < 0) {
      break;
    }
    scene.DrawFrame(0, 1, 0, 1);
    g_SceneManager.Flip();
  }
  // Returns 1 however the loop ended.
  return 1;
}

// The rankings after a registration: the list of one genre with the new
// place marked, over the frozen play frame; button 8 steps through the
// genres the game kind ranks, decide leaves. The loop reads the shared
// input, so the press that leaves stays latched for the stage-clear state
// it returns to.
int RankingThreadProc(cPlayScene* lpScene) {
  cPlayScene& scene = *lpScene;
  const int nKind = g_SceneManager.m_nGameKind;
  g_PlayData.StepRankingGenre(nKind, 0);
  cInputState& first = g_InputStates.At(0);
  constexpr uint16_t kDecide = 1;
  constexpr uint16_t kNextGenre = 8;
  while (!IsQuitRequested()) {
    if (IsPlayQuitRequested()) break;
    if (WaitWhileInactive()) continue;
    WaitFrame();
    if (!g_SceneManager.RestoreLostSurfaces()) RequestClose();
    g_SceneManager.ReadInput(g_InputStates);
    first.ApplyRepeat();
    first.LatchButtons(kDecide | kNextGenre);
    if (first.m_wButtons & kDecide) break;
    // The page button steps only when the game kind ranks more than one genre.
    if ((first.m_wButtons & kNextGenre) && g_System.CountRankingGenres(nKind) > 1) {
      PlaySE(SE_RANKING_PAGE);
      g_PlayData.StepRankingGenre(nKind, 1);
    }
    scene.DrawFrame(0, 1, 0, 1);
    const int nGenre = g_PlayData.m_nRankingGenre;
    // The new place is marked with the stored position, or -1 when the value does not enter that
    // genre.
    g_RankTable.Draw(DDBackBufferSD(), 184, 64, nGenre, scene.m_vRankPos.At(nGenre));
    g_SceneManager.Flip();
  }
  // The decide sound plays on any exit, including a quit.
  PlaySE(SE_DECIDE);
  return 1;
}

void cPlayScene::RunWaitRequest() {
  // Runs the pause loop on thPause and blocks until it ends. If the thread fails to start, play
  // does not wait.
  if (!thPause.Start([this] { return PauseThreadProc(this); })) return;
  thPause.Join();
}
