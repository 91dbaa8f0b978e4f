/*
 * Runs the challenge stage list. It shows up to ten stages at a time, each with a cleared mark, a
 * best score and an optional ranking window for the stage under the cursor. The list is drawn into
 * a full-screen work surface that is redrawn when the cursor moves or the ranking view changes,
 * and blitted each frame with the cursor on top. Moving the cursor selects that stage's path and
 * loads its ranking. Deciding loads the stage and fills the play data for a challenge run. The
 * cursor row and list top go into the scene manager so a later visit resumes there.
 */
#include "app/scenes/stage_select_scene.h"

#include <algorithm>

#include "app/base/format.h"
#include "app/base/message_box.h"
#include "app/base/sjis.h"
#include "app/core/colour_animation.h"
#include "app/core/game_requests.h"
#include "app/core/game_start.h"
#include "app/core/menu_cursor.h"
#include "app/core/ranking.h"
#include "app/core/sound_table.h"
#include "app/core/surface_tables.h"
#include "app/scenes/scene_common.h"
#include "app/scenes/title_scene.h"
#include "platform/draw/font/font.h"
#include "platform/input/input_state.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"

namespace {

constexpr int kListRows = 10;
constexpr int kRowsY = 160;
constexpr int kRowHeight = 32;
constexpr int kCursorX = 32;
// The ranking window of the stage under the cursor.
constexpr int kRankingX = 292;
constexpr int kRankingY = 108;

}  // namespace

cStageSelectScene::~cStageSelectScene() {
  ReleaseSceneSurfaces(kStageSelectSurfaces);
  ReleaseSceneWork();
}

void cStageSelectScene::Run() {
  static constexpr void (cStageSelectScene::*kHandlers[])() = {
      &cStageSelectScene::FadeIn, &cStageSelectScene::List, &cStageSelectScene::FadeOut};
  ReadMenuInput(kButton1 | kButton2 | kButton3 | kButton4);
  RunStates<cStageSelectScene>(kHandlers);
}

int cStageSelectScene::StageCount() {
  // The list holds either every stage or only the stages opened so far.
  return g_System.m_bSelectAllStages ? g_System.m_nStageCount : g_PlayData.m_nChallengeOpen;
}

void cStageSelectScene::Init() {
  RequestSceneBgm(2);
  LoadSceneSurfaces(kStageSelectSurfaces);
  ResetMenuCursor();
  // The row and top saved by the last decided stage are restored, so returning from play shows the
  // same place in the list.
  g_MenuCursor.Current().nRow = g_SceneManager.m_nSelectCursor;
  m_nFirst = g_SceneManager.m_nSelectTop;
  m_nStageCount = StageCount();
  // Rows count from 0 and stages from 1, so row r selects stage r + 1.
  SelectStage(g_MenuCursor.Current().nRow + 1);
  ReleaseSceneWork();
  m_lpList = CreateSceneWork(640, 480, 0);
  DrawList();
  m_nSubState = 0;
}

void cStageSelectScene::FadeIn() {
  if (IsPaletteDisplay()) DrawList();
  DrawScreen();
  if (SceneFadeIn()) m_nState = STATE_LIST;
}

void cStageSelectScene::FadeOut() {
  if (!SceneFadeOut()) return;
  FinishSceneFadeOut(SCENE_STAGESELECT);
}

void cStageSelectScene::SelectStage(int nStage) {
  g_PlayData.SetStagePath(ChallengeStagePath(nStage).c_str());
  if (g_SceneManager.m_bRanking)
    LoadRanking(g_RankTable, g_SceneManager.m_nGameKind, g_PlayData.m_strStageKey);
}

void cStageSelectScene::List() {
  const cInputState& input = g_InputStates.At(0);
  cSceneManager& manager = g_SceneManager;
  // The count is read again every frame, in case the opened stage count changes while the list is
  // shown.
  m_nStageCount = StageCount();
  // With 13 stages and the top at 3, ten rows are shown; with the top at 8, only five.
  m_nVisible = std::min(kListRows, m_nStageCount - m_nFirst);
  MoveListCursor(input.m_wDir, 1, m_nFirst, kRowsY, kRowHeight, kCursorX, m_nVisible, m_nStageCount,
                 1);
  PlayCursorSE(input.m_wDir, kCursorAxisBoth, SE_CURSOR);
  const int nRow = g_MenuCursor.Current().nRow;
  if (input.m_wDir != 0) {
    SelectStage(nRow + 1);
    // A direction press may have moved the cursor, so the selected stage and its ranking are
    // loaded again and the page is redrawn.
    DrawList();
  }
  if (input.m_wButtons & kButton1) {
    const std::string strPath = ChallengeStagePath(nRow + 1);
    // A stage that cannot be played is refused here; the list goes on.
    if (!LoadStageForPlay(strPath.c_str(), 1, &g_StageStart, false)) {
      PlaySE(SE_REFUSED);
      ErrorBoxf("ステージファイル %s が読み込めません！", strPath.c_str());
      return;
    }
    PlaySE(SE_DECIDE);
    cPlayData& data = g_PlayData;
    // The play data takes its path from the stage that loaded, not from the path that was asked
    // for.
    data.SetStagePath(g_Stage.m_strLoadPath.c_str());
    data.m_nPartNo = 1;
    data.m_nStageNo = nRow + 1;
    SetStartLives(data, PLAYMODE_CHALLENGE);
    data.m_bMultiPart = 1;
    // The cursor row and list top are kept so that Init can restore them on the next visit.
    manager.m_nSelectCursor = nRow;
    manager.m_nSelectTop = m_nFirst;
    manager.m_nNextScene = SCENE_PLAY;
    manager.m_nPrevScene = SCENE_STAGESELECT;
    m_nState = STATE_FADEOUT;
    return;
  }
  if (input.m_wButtons & kButton2) {
    PlaySE(SE_CANCEL);
    manager.m_nNextScene = SCENE_TITLE;
    manager.m_nPrevScene = SCENE_STAGESELECT;
    m_nState = STATE_FADEOUT;
    return;
  }
  const int bRanking = g_System.m_RankGenres.At(PLAYMODE_CHALLENGE).m_bEnabled;
  if (input.m_wButtons & kButton3) {
    if (bRanking) {
      PlaySE(SE_RANKING_PAGE);
      // Button 3 toggles the ranking window, which replaces the score heading; when rankings are
      // off, the window is forced off instead.
      g_PlayData.m_bShowRanking = g_PlayData.m_bShowRanking ? 0 : 1;
      DrawList();
    } else {
      g_PlayData.m_bShowRanking = 0;
    }
  } else if ((input.m_wButtons & kButton4) && bRanking) {
    // The genre advances only when there are at least two to step through; the page is redrawn
    // either way.
    if (g_System.CountRankingGenres(manager.m_nGameKind) >= 2) {
      PlaySE(SE_RANKING_PAGE);
      g_PlayData.StepRankingGenre(manager.m_nGameKind, 1);
    }
    DrawList();
  }
  DrawScreen();
  // The list cursor is the 32-pixel cell at the accessory sheet's origin.
  DrawAccessory(0, 0, 32, 32, g_MenuCursor.Current().x, g_MenuCursor.Current().y);
}

void cStageSelectScene::DrawScreen() {
  if (TakeLostFlag(m_lpList)) DrawList();
  if (m_lpList != nullptr) DDBlt(BackBuffer(), 0, 0, 640, 480, m_lpList, 0, 0, DDBLT_OPAQUE);
  AnimateColours();
}

void cStageSelectScene::DrawList() {
  if (m_lpList == nullptr) return;
  Font& heading = SceneFont(2);
  Font& font = SceneFont(1);
  heading.DrawWindow(m_lpList, 1, 1, 638, 478);
  const std::string& strHeading = g_System.m_TitleMenu.At(TITLE_CHALLENGE).m_strCaption;
  heading.Printf(m_lpList, 320 - 16 * CountChars(strHeading.c_str()), 32, "%s", strHeading.c_str());

  const cPlayData& data = g_PlayData;
  if (g_System.m_bSelectShowsTotal && data.m_nBestTotal > 0) {
    const std::string& strLabel = g_System.m_Texts.At(4);
    // The width counts label characters plus digits at 16 pixels each: a 5-character label with a
    // total of 1234 gives 144, so x = 248.
    const int w = 16 * (CountChars(strLabel.c_str()) + CountDigits(data.m_nBestTotal));
    font.Printf(m_lpList, 320 - w / 2, 88, "%s%d", strLabel.c_str(), data.m_nBestTotal);
  }
  if (!data.m_bShowRanking && g_System.m_bSelectShowsScores)
    heading.Printf(m_lpList, 32, 128, "         %s", g_System.m_Texts.At(3).c_str());

  const std::string& strStage = g_System.m_Texts.At(0);
  const int g = CountChars(strStage.c_str());
  // This is the same visible count that List computes, so the drawn rows match the cursor's range.
  const int nRows = std::min(kListRows, m_nStageCount - m_nFirst);
  for (int i = 0; i < nRows; ++i) {
    const int s = m_nFirst + i + 1;
    const int y = kRowsY + kRowHeight * i;
    heading.Printf(m_lpList, 64, y, "%s%d", strStage.c_str(), s);
    const cStageClear& result = data.m_StageResults.At(s - 1);
    // The mark sits four 32-pixel cells past the stage label: a 3-character label puts it at x =
    // 224, and the score at 32 * 3 + 192 = 288.
    if (result.m_bCleared) DrawAccessory(96, 0, 32, 32, (g + 4) * 32, y, m_lpList);
    if (g_System.m_bSelectShowsScores)
      heading.Printf(m_lpList, 32 * g + 192, y, "%d", result.m_nBest);
  }
  // The ranking is drawn last, over the rows it overlaps.
  if (g_System.m_RankGenres.At(PLAYMODE_CHALLENGE).m_bEnabled && data.m_bShowRanking)
    g_RankTable.Draw(m_lpList, kRankingX, kRankingY, data.m_nRankingGenre, -1);
}
