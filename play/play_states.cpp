// cPlayScene: construction, the state machine, the menus and the banners.

#include "app/base/close_request.h"
#include "app/base/sjis.h"
#include "app/core/game_requests.h"
#include "app/core/game_start.h"
#include "app/core/menu_cursor.h"
#include "app/core/menu_text.h"
#include "app/core/option_data.h"
#include "app/core/ranking.h"
#include "app/core/replay_requests.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/core/sound_table.h"
#include "app/core/surface_tables.h"
#include "objects/draw_source.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_fade.h"
#include "platform/draw/dd_pattern.h"
#include "platform/input/input_devices.h"
#include "platform/input/input_state.h"
#include "platform/input/virtual_keys.h"
#include "play/play_scene.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/replay.h"
#include "stagedata/stage_globals.h"

namespace {

// Surface index of the sheet that holds the menu cursor sprite; DrawMenu copies its 16x16 cell at
// (64, 0).
constexpr int kAccessorySheet = 49;
// Surface index of the sheet the stage-number, start, replay, clear and game-over banners are
// copied from, each from its own cell.
constexpr int kWordSheet = 51;
// Button bits in cInputState::m_wButtons; MenuInput latches both together, and the menus test them
// with &.
constexpr uint16_t kDecide = 1;
constexpr uint16_t kCancel = 2;

// The play scene's surfaces: 2 to 47, 49, 50, 51 and 55 to 70.
constexpr int kPlaySurfaces[] = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35,
                                 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 49, 50, 51, 55, 56,
                                 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70};
// 46 surfaces from 2 to 47, 3 from 49 to 51 and 16 from 55 to 70 make 65; the assert keeps the
// list and this count in step.
static_assert(std::size(kPlaySurfaces) == 65);
// The eight background surfaces; they are the only ones Init loads when the previous scene was
// also the play scene.
constexpr int kBackgroundSurfaces[] = {55, 56, 57, 58, 59, 60, 61, 62};

DDSURFACEDATA* Sheet(int n) { return &g_SurfaceTable[n]; }

// Player 1's input for a menu frame: key repeat, decide and cancel one-shot.
cInputState& MenuInput() {
  // Menus read only the first input state, so only player 1 can drive them.
  cInputState& input = g_InputStates.At(0);
  input.ApplyRepeat();
  input.LatchButtons(kDecide | kCancel);
  return input;
}

// A vertical menu of System texts nFirst.. at (x, 272) with its cursor.
void DrawMenu(int x, int nFirst, int nCount) {
  // Draws nCount System texts from nFirst upward, one per row, starting at y 272; the cursor drawn
  // next is placed by MoveGridCursor against the same x and row spacing.
  DrawSystemTextBlock(g_Fonts[1], x, 272, nFirst, nCount, 1);
  const MENUCURSOR& cursor = g_MenuCursor.Current();
  DDBlt(DDBackBufferSD(), cursor.x, cursor.y, 16, 16, Sheet(kAccessorySheet), 64, 0, 1);
}

}  // namespace

// Set by the scene creator and cleared by the destructor, so other code can reach the live play
// scene or see that none exists.
cPlayScene* g_lpPlayScene = nullptr;

void RegisterPlayScene() {
  // Each creation replaces g_lpPlayScene with the newest instance.
  SetSceneCreator(SCENE_PLAY, []() -> cScene* {
    cPlayScene* p = new cPlayScene;
    g_lpPlayScene = p;
    return p;
  });
}

// The activation-group flags start at 0, the per-faction lists get one slot per faction, and the
// BGM number is reset for the new scene.
cPlayScene::cPlayScene()
    : m_vGroupActive(kActivationGroups, 0), m_vFactionChara(kFactions), m_vFactionShot(kFactions) {
  g_PlayData.m_nBgmNo = 0;
}

cPlayScene::~cPlayScene() {
  // The pointer is cleared only if it still names this object, so a scene created later keeps its
  // registration.
  if (g_lpPlayScene == this) g_lpPlayScene = nullptr;
  ClearPictures();
  m_MessageList.clear();
  // Releases every play surface, backgrounds included, then the character, sword and effect
  // surface vectors together with their info lists.
  for (const int n : kPlaySurfaces) DDReleaseSurface(&g_SurfaceTable[n]);
  DDReleaseSurfaceVector(g_CharaExcSD);
  g_CharaExcSD.clear();
  g_CharaExcSDInfo.clear();
  DDReleaseSurfaceVector(g_SwordSD);
  g_SwordSD.clear();
  g_SwordSDInfo.clear();
  DDReleaseSurfaceVector(g_EffectSD);
  g_EffectSD.clear();
  g_EffectSDInfo.clear();
  // Stages may change the frame rate; leaving the scene restores 60.
  if (g_SceneManager.m_nFrameRate != 60) g_SceneManager.m_nFrameRate = 60;
}

// ---- States ----------------------------------------------------------------------

void cPlayScene::Run() {
  // In the order of the state numbers.
  static void (cPlayScene::*const kStates[])() = {
      &cPlayScene::FadeIn,    &cPlayScene::ShowStageStart, &cPlayScene::PlayFrame,
      &cPlayScene::PauseMenu, &cPlayScene::StageClear,     &cPlayScene::RetryMenu,
      &cPlayScene::GameOver,  &cPlayScene::FadeOut};
  // The table is indexed by state number, so its order must match the state enum, with one entry
  // for each state up to STATE_FADEOUT.
  static_assert(std::size(kStates) == STATE_FADEOUT + 1);
  RunStates(kStates);
}

void cPlayScene::Init() {
  // Five ranking slots: the positions read by the clear screen's hint test and result panel, and
  // their values.
  m_vRankPos.assign(5, 0);
  m_vRankValue.assign(5, 0);
  m_bRefused = false;
  FillBackgroundSlots();
  // A refusal has shown its box; the program closes.
  bool bMade = true;
  // On a fresh entry every surface and sheet is loaded and the play data is reset with one life
  // taken. When the play scene follows itself, only the backgrounds are loaded, and lives and
  // score carry over.
  if (g_SceneManager.m_nPrevScene != SCENE_PLAY) {
    bMade = DDLoadSurfaceTable(g_SurfaceTable, kPlaySurfaces,
                               static_cast<int>(std::size(kPlaySurfaces)));
    if (bMade) PrepareShotSheets();
    // The && skips LoadSheets once an earlier load has failed.
    bMade = bMade && LoadSheets();
    if (bMade) {
      ResetPlayState();
      TakeLife(g_PlayData);
    }
  } else {
    bMade = DDLoadSurfaceTable(g_SurfaceTable, kBackgroundSurfaces,
                               static_cast<int>(std::size(kBackgroundSurfaces)));
  }
  // On a load failure m_bRefused makes FadeIn do nothing while the close request is carried out.
  if (!bMade) {
    m_bRefused = true;
    RequestClose();
    return;
  }
  // SetStage asks for the close itself.
  if (!SetStage(g_SceneManager.m_nPrevScene == SCENE_PLAY ? 1 : 0, 1)) m_bRefused = true;
  ResetMenuCursor();
  m_nSubState = 0;
}

void cPlayScene::ResetPlayState() {
  cPlayData& data = g_PlayData;
  data.m_nLives = data.m_nStartLives;
  data.m_nScore = data.m_nGameScore = 0;
  data.m_nTimeLeftSum = data.m_nClearTimeSum = data.m_nHpSum = data.m_nSpSum = 0;
  data.m_bStartOverride = 0;
  m_ScrollX.m_dPos = m_ScrollY.m_dPos = 0.0;
  m_nSubState = m_nBannerCount = m_nStartBannerCount = 0;
  m_bSwallowDecide = m_nTimeLeft = m_bRegistered = 0;
  // A replay keeps its recorded input; only live play clears both replay buffers.
  if (!g_SceneManager.IsReplay()) {
    g_Replay.Clear();
    g_ReplayPrev.Clear();
  }
  // A stage started from the command line always begins at part 1.
  if (g_bCommandLineStage) data.m_nPartNo = 1;
  if (g_SceneManager.m_bRanking)
    LoadRanking(g_RankTable, g_SceneManager.m_nGameKind, data.m_strStageKey);
}

// Returns 1 when play may go on. Command-line stages and infinite lives cost nothing; otherwise
// one life is spent while any remain. For example, 1 life becomes 0 and returns 1, while 0 lives
// returns 0.
int cPlayScene::TakeLife(cPlayData& data) {
  if (g_bCommandLineStage) return 1;
  if (data.m_nLives == kInfiniteLives) return 1;
  if (data.m_nLives >= 1) {
    --data.m_nLives;
    return 1;
  }
  return 0;
}

int cPlayScene::CheckPauseKey() {
  if (!InputDevices().IsKeyDown(vkey::kSpace)) return 0;
  PlaySE(SE_MENU);
  // Remembers where play was, so that Continue or Cancel in the pause menu can return to the exact
  // state and sub-state.
  m_nPausedState = m_nState;
  m_nPausedSubState = m_nSubState;
  return 1;
}

void cPlayScene::FadeIn() {
  if (m_bRefused) return;
  DrawFrame(0, 1, 0, 1);
  // The fade returns nonzero once it is complete, and only then do the banners start.
  if (DDFadeIn(DDPaletteShown(), 0, 255, 0, 0, 0, g_SceneManager.m_nFadeStep, DDPaletteBase(), 0))
    m_nState = STATE_START_BANNER;
}

void cPlayScene::FadeOut() {
  DrawFrame(0, 1, 0, 1);
  if (!DDFadeOut(DDPaletteShown(), 0, 255, 0, 0, 0, g_SceneManager.m_nFadeStep, DDPaletteBase(), 0))
    return;
  // Fills the back buffer with palette colour 16, so the next scene starts from a cleared screen.
  DDPalFillSurface(DDBackBufferSD(), 16);
  if (g_SceneManager.m_nTitleChoice == TITLE_FREE_PLAY && !g_PlayData.m_bMultiPart) {
    // A single stage file is read again for the next attempt: the file
    // itself, which the stage key (its path cut after the stem) does not
    // name.
    if (!StartStageFile(g_Stage.m_strLoadPath.c_str(), 0)) RequestClose();
  }
  g_SceneManager.m_nFrameRate = 60;
  // Hands over to the chosen next scene. STATE_INIT makes the next entry to this scene start from
  // the top again.
  g_SceneManager.m_nScene = g_SceneManager.m_nNextScene;
  g_SceneManager.m_nPrevScene = SCENE_PLAY;
  m_nState = STATE_INIT;
}

void cPlayScene::ShowStageStart() {
  DrawFrame(0, 1, 0, 1);
  DDSURFACEDATA* lpWord = Sheet(kWordSheet);
  // A stage tested from the editor through the command line skips every banner and starts playing
  // at once.
  const bool bEditorTest = g_bEditorLaunch && g_bCommandLineStage;
  if (!bEditorTest) {
    if (g_SceneManager.IsReplay()) {
      // The replay banner shows for 79 frames; on the 80th the count reaches 80 and play begins.
      if (++m_nBannerCount < 80) {
        DDBlt(DDBackBufferSD(), 256, 224, 128, 32, lpWord, 0, 32, 1);
        return;
      }
    } else {
      // The stage-number banner comes first, then the start banner, each for 79 frames on its own
      // counter. A hidden banner does not advance its counter.
      if (g_Stage.m_bShowStageNo && ++m_nBannerCount < 80) {
        DDBlt(DDBackBufferSD(), 256, 224, 128, 32, lpWord, 0, 0, 1);
        DDBltNumber(DDBackBufferSD(), 384, 224, 32, 32, lpWord, 0, 128, 1, g_PlayData.m_nPartNo, 1,
                    0);
        return;
      }
      if (g_Stage.m_bShowStart && ++m_nStartBannerCount < 80) {
        DDBlt(DDBackBufferSD(), 280, 224, 80, 32, lpWord, 160, 0, 1);
        return;
      }
    }
  }
  cPlayer& hero = *Hero();
  // The hero starts on pattern 2 while flying and pattern 0 otherwise.
  hero.m_Anime.SetPattern(hero.m_bFly ? 2 : 0, 1);
  m_nBannerCount = 0;
  m_nState = STATE_PLAY;
}

void cPlayScene::PauseMenu() {
  // A result of 1 from the replay keys takes over this frame.
  if (PollReplayKeys() == 1) return;
  const int nKind = g_SceneManager.m_nGameKind;
  const int nStageNo = g_PlayData.m_nStageNo;
  // Free play always offers the third item (retry). In story and challenge modes it is offered
  // only when the system option is on and the stage (story) or the previous result (challenge) is
  // cleared; indices outside their vectors leave the default.
  bool bRetry = nKind == GAMEKIND_FREE;
  if (nKind == GAMEKIND_STORY && g_System.m_bPauseRetryStory && nStageNo >= 0 &&
      static_cast<size_t>(nStageNo) < g_PlayData.m_ClearedFlags.size())
    bRetry = g_PlayData.m_ClearedFlags[static_cast<size_t>(nStageNo)] != 0;
  if (nKind == GAMEKIND_CHALLENGE && g_System.m_bPauseRetryChallenge && nStageNo >= 1 &&
      static_cast<size_t>(nStageNo - 1) < g_PlayData.m_StageResults.size())
    bRetry = g_PlayData.m_StageResults[static_cast<size_t>(nStageNo - 1)].m_bCleared != 0;
  const int nItems = bRetry ? 3 : 2;
  if (m_nSubState == 0) {
    // On entry the cursor starts on row 1, the item that resumes play.
    g_MenuCursor.Current().nRow = 1;
    m_nSubState = 1;
  }
  cInputState& input = MenuInput();
  const int x = CenterSystemTextBlock(320, 19, nItems, 1);
  MoveGridCursor(input.m_wDir, x, 272, 0, 16, 1, nItems);
  PlayCursorSE(input.m_wDir, kCursorAxisVertical, SE_CURSOR);
  if (input.m_wButtons & kDecide) {
    PlaySE(SE_DECIDE);
    // Row 0 leaves to the title (or closes a command-line stage), row 1 resumes, and row 2
    // restores the stage start and replays it from the banners.
    switch (g_MenuCursor.Current().nRow) {
      case 0:
        m_nState = STATE_FADEOUT;
        if (nItems == 3 && g_bCommandLineStage) {
          RequestChosenClose();
          return;
        }
        g_SceneManager.m_nNextScene = SCENE_TITLE;
        // Puts the cursor back on the title choice, so the title menu opens on it.
        g_MenuCursor.Current().nRow = g_SceneManager.m_nTitleChoice;
        m_nSubState = 0;
        return;
      case 1:
        m_bSwallowDecide = 1;
        m_nState = m_nPausedState;
        m_nSubState = m_nPausedSubState;
        return;
      default:
        m_bSwallowDecide = 1;
        g_PlayData.RestoreStageStart(1);
        SetStage(1, 0);
        m_nSubState = 0;
        m_nState = STATE_START_BANNER;
        return;
    }
  }
  if (input.m_wButtons & kCancel) {
    PlaySE(SE_CANCEL);
    m_bSwallowDecide = 1;
    m_nState = m_nPausedState;
    // With the retry item shown, Cancel restores the paused sub-state; with two items it resets it
    // to 0.
    m_nSubState = nItems == 3 ? m_nPausedSubState : 0;
    return;
  }
  DrawFrame(0, 1, 0, 1);
  DrawMenu(x, 19, nItems);
}

void cPlayScene::StageClear() {
  // An auto-clear stage has no pause, replay keys or F3 registration, and it leaves on its own
  // once the banner has finished.
  const bool bAuto = g_Stage.m_bAutoClear != 0;
  if (!bAuto) {
    if (CheckPauseKey()) {
      m_nSubState = 0;
      m_nState = STATE_PAUSE_MENU;
      return;
    }
    PollReplayKeys();
    if (g_OptionData.m_nRankMode <= 1 && InputDevices().IsKeyDown(vkey::kF1 + 2)) RegisterRanking();
  }
  if (m_nSubState == 0) {
    m_nBannerCount = 0;
    m_nSubState = 1;
  }
  cInputState& input = MenuInput();
  const bool bDecide = (input.m_wButtons & kDecide) != 0;
  // Leaving needs a count of 200. With the clear banner shown the count grows by 4 a frame: it
  // fades in through the interlace up to 96, then reaches 200 after 50 frames. Without the banner
  // the count is set straight to 200, so the next frame may leave.
  if (m_nBannerCount >= 200 && (bAuto || bDecide)) {
    if (bDecide) {
      // In rank modes 2 and up, Decide registers the ranked result in place of the decide sound.
      if (m_bRanked && g_OptionData.m_nRankMode >= 2)
        RegisterRanking();
      else
        PlaySE(SE_DECIDE);
    }
    g_SceneManager.m_nNextScene = FinishStage();
    m_nBannerCount = 0;
    m_nSubState = 0;
    m_nState = STATE_FADEOUT;
    return;
  }
  // With a result to register by F3, the hint replaces the status display.
  const bool bHint = !bAuto && !m_bRegistered && g_OptionData.m_nRankMode <= 1 &&
                     m_vRankPos.CountValue(-1) < static_cast<int>(m_vRankPos.size());
  if (bHint) {
    DrawFrame(0, 1, 0, 0);
    const std::string& strHint = g_System.m_Texts.At(27);
    // Centres the hint at 16 pixels per character; 10 characters start it at x 240.
    g_Fonts[1].Draw(DDBackBufferSD(), 320 - 16 * CountChars(strHint.c_str()) / 2, 456,
                    strHint.c_str(), 0);
  } else {
    DrawFrame(0, 1, 0, 1);
  }
  if (g_Stage.m_bShowClear) {
    m_nBannerCount += 4;
    if (m_nBannerCount < 100)
      DDBltInterlace(DDBackBufferSD(), 256, 192, 128, 32, 4, 100 - m_nBannerCount,
                     Sheet(kWordSheet), 0, 64, 1, 0);
    else
      DDBlt(DDBackBufferSD(), 256, 192, 128, 32, Sheet(kWordSheet), 0, 64, 1);
  } else {
    m_nBannerCount = 200;
  }
  if (m_nBannerCount >= 200 && g_SceneManager.m_bRanking && !bAuto)
    DrawResultPanel(DDBackBufferSD(), 336, 224, m_vRankPos);
}

void cPlayScene::RetryMenu() {
  if (PollReplayKeys() == 1) return;
  if (m_nSubState == 0) {
    // The retry menu opens on row 0, Retry.
    g_MenuCursor.Current().nRow = 0;
    m_nSubState = 1;
  }
  cInputState& input = MenuInput();
  const int x = CenterSystemTextBlock(320, 22, 2, 1);
  MoveGridCursor(input.m_wDir, x, 272, 0, 16, 1, 2);
  PlayCursorSE(input.m_wDir, kCursorAxisVertical, SE_CURSOR);
  if (input.m_wButtons & kDecide) {
    PlaySE(SE_DECIDE);
    if (g_MenuCursor.Current().nRow == 0) {
      // Retrying here sets the stage up again without taking a life.
      SetStage(1, 0);
      m_nState = STATE_START_BANNER;
    } else {
      // Leaving marks the stage as left and goes to the world map.
      g_PlayData.m_bLeftStage = 1;
      g_SceneManager.m_nNextScene = SCENE_WORLDMAP;
      g_MenuCursor.Current().nRow = g_SceneManager.m_nTitleChoice;
      m_nSubState = 0;
      m_nState = STATE_FADEOUT;
    }
    return;
  }
  DrawFrame(0, 1, 0, 1);
  DrawMenu(x, 22, 2);
}

void cPlayScene::GameOver() {
  // Game over can still be paused, and that check comes before the replay keys and Decide.
  if (CheckPauseKey()) {
    m_nSubState = 0;
    m_nState = STATE_PAUSE_MENU;
    return;
  }
  if (PollReplayKeys() == 1) return;
  cInputState& input = MenuInput();
  if (input.m_wButtons & kDecide) {
    PlaySE(SE_DECIDE);
    g_SceneManager.m_nNextScene = SCENE_TITLE;
    m_nState = STATE_FADEOUT;
    return;
  }
  DrawFrame(0, 1, 0, 1);
  if (g_Stage.m_bShowGameOver)
    DDBlt(DDBackBufferSD(), 248, 224, 144, 32, Sheet(kWordSheet), 0, 96, 1);
}
