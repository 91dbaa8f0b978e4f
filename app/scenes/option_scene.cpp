/*
 * Runs the options screen, where the player picks a setting from a list and steps its value. Init
 * loads surfaces, collects the shown menu items into m_anRows and draws the whole page once into a
 * full-screen work surface. Each frame then blits that surface and overlays cursors. Run reads the
 * input and dispatches to fade-in, the options handler or fade-out through m_nState. Inside the
 * options state, m_nSubState moves from setup to choosing a row, and from choosing into changing
 * one value and back. Changed values are saved only once the fade-out ends.
 */
#include "app/scenes/option_scene.h"

#include <algorithm>

#include "app/base/sjis.h"
#include "app/core/colour_animation.h"
#include "app/core/game_requests.h"
#include "app/core/menu_cursor.h"
#include "app/core/option_data.h"
#include "app/core/sound_table.h"
#include "app/core/surface_tables.h"
#include "app/scenes/scene_common.h"
#include "app/scenes/title_scene.h"
#include "platform/draw/font/font.h"
#include "platform/input/input_state.h"
#include "records/system.h"

namespace {

constexpr int kRowsX = 48;
constexpr int kRowsY = 96;
constexpr int kValueX = 208;

}  // namespace

cOptionScene::~cOptionScene() {
  ReleaseSceneSurfaces(kOptionSurfaces);
  ReleaseSceneWork();
}

void cOptionScene::Run() {
  // The handler table follows the state order fade-in, options, fade-out, so its entries must stay
  // in step with the STATE_ constants.
  static constexpr void (cOptionScene::*kHandlers[])() = {
      &cOptionScene::FadeIn, &cOptionScene::Options, &cOptionScene::FadeOut};
  // Only decide and cancel are made one-shot, so holding them does not repeat the action, while
  // the directions keep the menu key repeat.
  ReadMenuInput(kButton1 | kButton2);
  RunStates<cOptionScene>(kHandlers);
}

void cOptionScene::Init() {
  RequestSceneBgm(3);
  LoadSceneSurfaces(kOptionSurfaces);
  ResetMenuCursor();
  // m_anRows maps each screen row to an item number, so hidden items keep their meaning; the count
  // is at least 1, because an empty list yields item 0.
  m_nRowCount = CollectShownItems(g_System.m_OptionMenu, m_anRows, kOptionItems);
  // Freeing the old work surfaces first leaves the new surface as the only one in the shared list.
  ReleaseSceneWork();
  // This may be null after a close request; DrawOptions and DrawScreen both check for that.
  m_lpOptions = CreateSceneWork(640, 480, 0);
  DrawOptions();
  m_nSubState = SUB_SETUP;
}

void cOptionScene::FadeIn() {
  // On an 8-bit display the page is drawn again before each fade step, as the header requires.
  if (IsPaletteDisplay()) DrawOptions();
  DrawScreen();
  if (SceneFadeIn()) m_nState = STATE_OPTIONS;
}

void cOptionScene::FadeOut() {
  if (!SceneFadeOut()) return;
  DDPalFillSurface(BackBuffer(), kSceneFillColour);
  ApplyMusicSwitch();
  // The options are saved after the fade completes; a failed save only shows its box, and the
  // scene still changes.
  SaveUserOptions();
  FinishSceneFadeOut(SCENE_OPTION);
}

void cOptionScene::ApplyMusicSwitch() {
  // A nonzero answer from the music switch clears the scene manager's current BGM number.
  if (RequestMusicSwitch(g_OptionData.m_bBgm) != 0) g_SceneManager.m_nBgm = 0;
}

void cOptionScene::Options() {
  if (m_nSubState == SUB_SETUP) {
    // The first frame of the options state resets the cursor to its defaults before the row choice
    // begins.
    g_MenuCursor.Current() = MENUCURSOR();
    m_nSubState = SUB_CHOOSE;
  }
  if (m_nSubState == SUB_CHOOSE)
    Choose();
  else
    Change();
}

void cOptionScene::Choose() {
  const cInputState& input = g_InputStates.At(0);
  MoveGridCursor(input.m_wDir, kRowsX, kRowsY, 0, 16, 1, m_nRowCount);
  PlayCursorSE(input.m_wDir, kCursorAxisVertical, SE_CURSOR);
  const MENUCURSOR& cursor = g_MenuCursor.Current();
  if (input.m_wButtons & kButton1) {
    PlaySE(SE_DECIDE);
    // The clamp keeps the index inside m_anRows even when the cursor row lies outside the shown
    // rows.
    m_nItem = m_anRows[std::clamp(cursor.nRow, 0, m_nRowCount - 1)];
    switch (m_nItem) {
      case OPTION_PALETTE:
      case OPTION_MUSIC:
      case OPTION_SE_VOLUME:
      case OPTION_RANK_MODE: {
        static constexpr int kMax[] = {kPaletteNumberMax, 1, kSeVolumeLevelMax, kRankModeMax};
        int32_t* const apnValue[] = {&g_OptionData.m_nPalette, &g_OptionData.m_bBgm,
                                     &g_OptionData.m_nSeVolume, &g_OptionData.m_nRankMode};
        // Both tables are indexed by the item number, so their entries must follow the order of
        // the OPTION_ constants.
        m_pnValue = apnValue[m_nItem];
        m_nMin = 0;
        m_nMax = kMax[m_nItem];
        // The old value is kept so that cancel can restore it, since every step takes effect at
        // once.
        m_nSaved = *m_pnValue;
        // The list cursor is pushed so that Change can read it back through Previous, to mark the
        // chosen row.
        PushMenuCursor(0);
        m_nSubState = SUB_CHANGE;
        return;
      }
      case OPTION_RANK_NAME:
        RequestNameEntry();
        // The name may have changed, so the page is redrawn and shown on this frame.
        DrawOptions();
        DrawScreen();
        DrawArrowCursor(cursor.x, cursor.y);
        return;
      case OPTION_BACK:
        g_SceneManager.m_nNextScene = SCENE_TITLE;
        // Resetting the sub-state makes the next visit start with a fresh cursor.
        m_nSubState = SUB_SETUP;
        m_nState = STATE_FADEOUT;
        return;
      default:
        return;
    }
  }
  if (input.m_wButtons & kButton2) {
    PlaySE(SE_CANCEL);
    g_SceneManager.m_nNextScene = SCENE_TITLE;
    m_nSubState = SUB_SETUP;
    m_nState = STATE_FADEOUT;
    return;
  }
  DrawScreen();
  DrawArrowCursor(cursor.x, cursor.y);
}

void cOptionScene::ApplyValue() {
  if (m_nItem == OPTION_PALETTE) LoadHbtPalette(*m_pnValue);
  if (m_nItem == OPTION_SE_VOLUME) ApplySeVolume(*m_pnValue);
}

void cOptionScene::Change() {
  const cInputState& input = g_InputStates.At(0);
  int32_t& nValue = *m_pnValue;
  // Values wrap around: for music, with range 0..1, stepping up from 1 gives 2, which is past the
  // maximum and wraps to 0, while stepping down from 0 wraps to 1.
  auto change = [&](int nDelta) {
    nValue += nDelta;
    if (nValue < m_nMin)
      nValue = m_nMax;
    else if (nValue > m_nMax)
      nValue = m_nMin;
    // The palette and SE volume take effect while the value changes, which lets the player hear or
    // see each step before deciding.
    ApplyValue();
    DrawOptions();
  };
  if (input.m_wDir & kDirUp) change(1);
  if (input.m_wDir & kDirDown) change(-1);
  PlayCursorSE(input.m_wDir, kCursorAxisVertical, SE_CURSOR);
  if (input.m_wButtons & kButton1) {
    PlaySE(SE_DECIDE);
    PopMenuCursor(1);
    m_nSubState = SUB_CHOOSE;
    return;
  }
  if (input.m_wButtons & kButton2) {
    PlaySE(SE_CANCEL);
    nValue = m_nSaved;
    // The restored value is applied again, to undo the live preview of the palette or volume.
    ApplyValue();
    PopMenuCursor(1);
    m_nSubState = SUB_CHOOSE;
    DrawOptions();
    return;
  }
  DrawScreen();
  const MENUCURSOR* lpParent = g_MenuCursor.Previous();
  // Without the parent cursor there is no row to mark, so only the page is shown.
  if (lpParent == nullptr) return;
  DrawChosenMark(lpParent->x, lpParent->y);
  // The arrow sits one 16-pixel cell to the left of the value column.
  DrawArrowCursor(kValueX - 16, lpParent->y);
}

void cOptionScene::DrawScreen() {
  // A restored work surface has lost its picture, so the page is redrawn before it is blitted.
  if (TakeLostFlag(m_lpOptions)) DrawOptions();
  if (m_lpOptions != nullptr) DDBlt(BackBuffer(), 0, 0, 640, 480, m_lpOptions, 0, 0, DDBLT_OPAQUE);
  AnimateColours();
}

void cOptionScene::DrawOptions() {
  if (m_lpOptions == nullptr) return;
  Font& heading = SceneFont(2);
  Font& font = SceneFont(1);
  heading.DrawWindow(m_lpOptions, 1, 1, 638, 478);
  const std::string& strHeading = g_System.m_TitleMenu.At(TITLE_OPTIONS).m_strCaption;
  // The heading font has 32-pixel cells, so 16 times the character count is half the width; 4
  // characters give x = 256, centring the text on 320.
  heading.Printf(m_lpOptions, 320 - 16 * CountChars(strHeading.c_str()), 32, "%s",
                 strHeading.c_str());
  const cOptionData& options = g_OptionData;
  for (int i = 0; i < m_nRowCount; ++i) {
    // Rows are 16 pixels apart, starting at kRowsY, the same values Choose passes to the grid
    // cursor.
    const int y = kRowsY + 16 * i;
    const int nItem = m_anRows[i];
    font.Printf(m_lpOptions, 64, y, "%s", g_System.m_OptionMenu.At(nItem).m_strCaption.c_str());
    switch (nItem) {
      case OPTION_PALETTE:
        font.Printf(m_lpOptions, kValueX, y, "%d", options.m_nPalette);
        break;
      case OPTION_MUSIC:
        font.Printf(m_lpOptions, kValueX, y, "%s", options.m_bBgm ? "ON" : "OFF");
        break;
      case OPTION_SE_VOLUME:
        font.Printf(m_lpOptions, kValueX, y, "%d", options.m_nSeVolume);
        break;
      case OPTION_RANK_MODE:
        font.Printf(m_lpOptions, kValueX, y, "%s",
                    g_System.m_RankModeNames.At(options.m_nRankMode).c_str());
        break;
      case OPTION_RANK_NAME:
        font.Printf(m_lpOptions, kValueX, y, "%s", options.m_strRankName.c_str());
        break;
      default:
        break;
    }
  }
}
