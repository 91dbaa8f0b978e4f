/*
 * Holds the helpers the menu scenes share. They read player 1's menu input and look up surfaces
 * and fonts with out-of-range numbers clamped. They also load, create and release surfaces, asking
 * the program to close when that fails, and run palette fades at the scene manager's speed. A
 * fade-out ends by handing control to the next scene. The save wrappers turn a failed story or
 * options save into an error box naming the file and the reason.
 */
#include "app/scenes/scene_common.h"

#include <string>

#include "app/base/close_request.h"
#include "app/base/message_box.h"
#include "app/core/menu_cursor.h"
#include "app/core/option_data.h"
#include "app/core/surface_tables.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_fade.h"
#include "platform/input/input_state.h"
#include "records/data_path.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/save_slots.h"

cInputState& ReadMenuInput(int nButtonMask) {
  cInputState& input = g_InputStates.At(0);
  input.ApplyRepeat();
  input.LatchButtons(nButtonMask);
  return input;
}

DDSURFACEDATA* SceneSurface(int nNumber) {
  // An out-of-range number falls back to surface 0 rather than indexing past the table.
  if (nNumber < 0 || nNumber >= kSurfaceCount) nNumber = 0;
  return &g_SurfaceTable[nNumber];
}

DDSURFACEDATA* BackBuffer() { return DDBackBufferSD(); }

// An out-of-range font number falls back to font 1.
Font& SceneFont(int n) { return g_Fonts[n < 0 || n >= kFontCount ? 1 : n]; }

bool LoadSceneSurfaces(std::span<const int> group) {
  if (DDLoadSurfaceTable(g_SurfaceTable, group.data(), static_cast<int>(group.size()))) return true;
  // The loader has already reported the failure; the close request lets the frame loop end while
  // the scene carries on.
  RequestClose();
  return false;
}

void ReleaseSceneSurfaces(std::span<const int> group) {
  for (int n : group) DDReleaseSurface(SceneSurface(n));
}

void ReleaseSceneWork() {
  DDReleaseSurfaceVector(g_SceneSD);
  // Both lists are emptied together so that each surface keeps its matching info entry.
  g_SceneSD.clear();
  g_SceneSDInfo.clear();
}

DDSURFACEDATA* CreateSceneWork(int nWidth, int nHeight, int bColorKey) {
  if (!DDCreateSurfaceInVector(g_SceneSD, g_SceneSDInfo, nWidth, nHeight, bColorKey, 1,
                               DTMEMORYTYPE_VIDEO_RT, 0)) {
    RequestClose();
    return nullptr;
  }
  return &g_SceneSD.back();
}

bool SceneFadeIn() {
  return DDFadeIn(DDPaletteShown(), 0, 255, 0, 0, 0, g_SceneManager.m_nFadeStep, DDPaletteBase(),
                  0);
}

bool SceneFadeOut() {
  return DDFadeOut(DDPaletteShown(), 0, 255, 0, 0, 0, g_SceneManager.m_nFadeStep, DDPaletteBase(),
                   0);
}

void FinishSceneFadeOut(int nSelf) {
  DDPalFillSurface(BackBuffer(), kSceneFillColour);
  ResetMenuCursor();
  // The scene that is ending becomes the previous scene, and the requested next scene becomes
  // current for the scene manager.
  g_SceneManager.m_nPrevScene = nSelf;
  g_SceneManager.m_nScene = g_SceneManager.m_nNextScene;
}

void DrawAccessory(int sx, int sy, int nWidth, int nHeight, int x, int y, DDSURFACEDATA* lpTarget) {
  DDBlt(lpTarget != nullptr ? lpTarget : BackBuffer(), x, y, nWidth, nHeight,
        SceneSurface(SURFACE_ACCESSORY), sx, sy, DDBLT_TRANSPARENT);
}

bool TakeLostFlag(DDSURFACEDATA* lpSD) {
  if (lpSD == nullptr || lpSD->bLost == 0) return false;
  // The flag is cleared so the picture is redrawn only once after each loss.
  lpSD->bLost = 0;
  return true;
}

bool IsPaletteDisplay() { return !DDIsD3D() && DDBpp() == 8; }

namespace {

void ShowSaveFailure(const std::string& strPath, const std::string& strReason) {
  ErrorBoxf("%s の保存に失敗しました！\n%s", strPath.c_str(), strReason.c_str());
}

}  // namespace

bool SaveStorySlot(int n) {
  std::string strReason;
  if (g_PlayData.SaveSlot(n, &strReason)) return true;
  // The path is built only for the failure message, in a buffer of 260 characters.
  char szPath[260];
  MakeSlotPath(szPath, n);
  ShowSaveFailure(szPath, strReason);
  return false;
}

bool SaveUserOptions() {
  std::string strReason;
  if (SaveOptionData(&strReason)) return true;
  ShowSaveFailure(g_DataPath[DATAPATH_OPTION], strReason);
  return false;
}
