/*
 * Runs the flow commands that show effects and pictures and colour the character or the screen. An
 * effect and a picture are each placed by EffectPosition, from a position mode, cell and dot
 * offsets and a size scaled by a percentage, and then added to the scene's effect or picture list.
 * When either one stops the game, the command sets the scene's wait request and runs it at once. A
 * picture that stops the game is removed when that wait returns. The character effect, screen
 * effect and screen colour commands pass their parameters on to the character or the scene.
 */
#include "flow/runtime/effect_commands.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "app/base/checked_containers.h"
#include "app/base/close_request.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "app/core/shell_state.h"
#include "app/core/system_ini.h"
#include "flow/flow.h"
#include "flow/runtime/flow_runner.h"
#include "objects/chara.h"
#include "objects/effect_object.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/surface/dd_surface.h"
#include "play/play_scene.h"
#include "records/database.h"

namespace {

// Position modes, shared by effects and pictures through EffectPosition.
enum : int {
  POS_SCREEN_CENTRE = 0,
  POS_CHARA_CENTRE = 1,
  POS_HERO_CENTRE = 2,
  POS_SCREEN_CELL = 3,
  POS_STAGE_CELL = 4,
};

// Parameters of エフェクトの実行.
enum : int {
  EFFPARAM_EFFECT = 0,
  EFFPARAM_POSITION = 1,
  EFFPARAM_CELL_X = 2,
  EFFPARAM_CELL_Y = 3,
  EFFPARAM_DOT_X = 4,
  EFFPARAM_DOT_Y = 5,
  EFFPARAM_SIZE = 6,
  EFFPARAM_STOP_GAME = 7,
};

// Parameters of ピクチャーの表示.
enum : int {
  PICPARAM_PICTURE = 0,
  PICPARAM_POSITION = 1,
  PICPARAM_CELL_X = 2,
  PICPARAM_CELL_Y = 3,
  PICPARAM_DOT_X = 4,
  PICPARAM_DOT_Y = 5,
  PICPARAM_LAYER = 6,
  PICPARAM_SIZE = 7,
  PICPARAM_DISPLAY = 8,
  PICPARAM_TIME = 9,  // tenths
  PICPARAM_STOP_GAME = 10,
  PICPARAM_FIX_ON_SCREEN = 11,
  PICPARAM_HAS_ID = 12,
  PICPARAM_ID = 13,
};

// A size scaled by a percentage, to the nearest pixel with halves away from
// zero, kept within the int range whatever the stored values.
int ScaledSize(int32_t nPercent, int32_t nSize) {
  // Example: 150 percent of 33 is 49.5, which rounds to 50. Clamping before the conversion matters
  // because converting an out-of-range double to int is undefined behaviour.
  const double d = std::round(static_cast<double>(nPercent) * nSize * 0.01);
  return static_cast<int>(std::clamp(d, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

void EffectPosition(double& x, double& y, int w, int h, const cChara& chara, int nMode, int cx,
                    int cy, int dx, int dy) {
  // Needs a play scene; both callers return early when there is none.
  const cPlayScene& scene = *g_lpPlayScene;
  const double sx = scene.m_ScrollX.m_dPos;
  const double sy = scene.m_ScrollY.m_dPos;
  // The hero mode falls back to the given character when the player list is empty.
  const bool bHero = nMode == POS_HERO_CENTRE && !scene.Player.empty();
  const cChara* lpCentre = bHero ? &scene.Player.front() : &chara;
  switch (nMode) {
    case POS_SCREEN_CENTRE:
      // The box is centred on the point (scroll + 320, scroll + 240), then offset by dots. A width
      // of 64 puts its left edge at sx + 288 + dx.
      x = sx + 320 - w / 2 + dx;
      y = sy + 240 - h / 2 + dy;
      break;
    case POS_HERO_CENTRE:
    case POS_CHARA_CENTRE:
      // The sprite's screen centre plus the scroll gives stage coordinates. The integer halves
      // truncate, so odd sizes lean up and to the left.
      x = lpCentre->m_rcScreen.left + lpCentre->m_nSpriteW / 2 + sx - w / 2 + dx;
      y = lpCentre->m_rcScreen.top + lpCentre->m_nSpriteH / 2 + sy - h / 2 + dy;
      break;
    case POS_SCREEN_CELL:
      // Cells are 32 dots, counted from the view's top-left corner.
      x = sx + 32.0 * cx + dx;
      y = sy + 32.0 * cy + dy;
      break;
    case POS_STAGE_CELL:
      // Cells are counted in the stage, shifted by the scroll's margin, which is also in cells. An
      // unknown mode puts the box at 0, 0.
      x = 32.0 * (static_cast<double>(cx) + scene.m_ScrollX.m_nMargin) + dx;
      y = 32.0 * (static_cast<double>(cy) + scene.m_ScrollY.m_nMargin) + dy;
      break;
    default:
      x = y = 0.0;
      break;
  }
}

void DoRunEffect(cChara& chara, const cFlowCommand& cmd) {
  if (g_lpPlayScene == nullptr || IsPlayQuitRequested()) return;
  cPlayScene& scene = *g_lpPlayScene;
  const int nEffect = cmd.Param(EFFPARAM_EFFECT);
  // Effect 0 removes every effect that is showing.
  if (nEffect == 0) {
    scene.m_EffectList.clear();
    return;
  }
  // The low 16 bits name the row. A row that is not there is reported and
  // shows nothing, as row 0, which has no frames.
  const int nRow = static_cast<int16_t>(nEffect);
  if (nRow < 0 || static_cast<size_t>(nRow) >= g_Database.m_Effect.size()) {
    ReportBadIndex('V', nRow, g_Database.m_Effect.size(),
                   ReportedElementSize<cEffectAnimDef>::value);
    return;
  }
  const cEffectAnimDef& row = g_Database.m_Effect[static_cast<size_t>(nRow)];
  const int w = ScaledSize(cmd.Param(EFFPARAM_SIZE), row.m_nCellWidth);
  const int h = ScaledSize(cmd.Param(EFFPARAM_SIZE), row.m_nCellHeight);
  double x, y;
  EffectPosition(x, y, w, h, chara, cmd.Param(EFFPARAM_POSITION), cmd.Param(EFFPARAM_CELL_X),
                 cmd.Param(EFFPARAM_CELL_Y), cmd.Param(EFFPARAM_DOT_X), cmd.Param(EFFPARAM_DOT_Y));
  const int bStopsGame = cmd.Param(EFFPARAM_STOP_GAME) != 0 ? 1 : 0;
  // An effect left out holds nothing.
  if (scene.AddEffect(nEffect, x, y, w, h, bStopsGame) == nullptr) return;
  if (bStopsGame) {
    // The wait lasts the effect's length in frames and runs now, so the command does not return
    // until it ends.
    scene.m_WaitRequest.Set(WAITKIND_EFFECT, 0, cEffectObject::Length(nEffect), 0);
    scene.RunWaitRequest();
  }
}

void CmdRunEffect(cChara& chara, COMMANDSTATE& state) { DoRunEffect(chara, *state.m_lpCommand); }

void DoCharaEffect(cChara& chara, const cFlowCommand& cmd) {
  chara.m_CharaEffect.StartCharaEffect(cmd.Param(0), cmd.Param(1), cmd.Param(2));
}

void CmdCharaEffect(cChara& chara, COMMANDSTATE& state) {
  DoCharaEffect(chara, *state.m_lpCommand);
}

void DoScreenEffect(cChara& chara, const cFlowCommand& cmd) {
  (void)chara;
  if (g_lpPlayScene == nullptr) return;
  cEffectPlayback& effect = g_lpPlayScene->m_ScrEffect;
  effect.StartScrEffect(cmd.Param(0), cmd.Param(1), cmd.Param(2));
  // If the screen effect is not running once started, any virtual back buffer in use is switched
  // off.
  if (!effect.IsRunning() && DDIsVirBackBuffer()) DDSetVirBackBuffer(0);
}

void CmdScreenEffect(cChara& chara, COMMANDSTATE& state) {
  DoScreenEffect(chara, *state.m_lpCommand);
}

void DoScreenColor(cChara&, const cFlowCommand& cmd) {
  if (g_lpPlayScene == nullptr) return;
  g_lpPlayScene->SetScreenColor(cmd.Param(0), cmd.Param(1), cmd.Param(2), cmd.Param(3),
                                cmd.Param(4), cmd.Param(5), cmd.Param(6), cmd.Param(7));
}

void CmdScreenColor(cChara& chara, COMMANDSTATE& state) {
  DoScreenColor(chara, *state.m_lpCommand);
}

void DoShowPicture(cChara& chara, const cFlowCommand& cmd) {
  if (g_lpPlayScene == nullptr || IsPlayQuitRequested()) return;
  cPlayScene& scene = *g_lpPlayScene;
  const int nPicture = cmd.Param(PICPARAM_PICTURE);
  const bool bHasId = cmd.Param(PICPARAM_HAS_ID) != 0;
  // Picture 0 with no ID clears every picture. Picture 0 with an ID removes only that ID's
  // picture.
  if (nPicture == 0 && !bHasId) {
    scene.ClearPictures();
    return;
  }
  // A picture of the same ID goes; the new one takes its place (and, when
  // it shows the same file, the surface the old one showed).
  auto where = scene.m_PictureList.end();
  // pReplaced keeps the old surface alive until the new picture is added, and where keeps the old
  // picture's place in the list.
  std::shared_ptr<cPictureSurface> pReplaced;
  if (bHasId) {
    const int nId = cmd.Param(PICPARAM_ID);
    const auto it = std::ranges::find_if(scene.m_PictureList, [nId](const cPictureObject& p) {
      return p.m_bHasId && p.m_nId == nId;
    });
    if (it != scene.m_PictureList.end()) {
      pReplaced = it->m_Shown;
      where = scene.m_PictureList.erase(it);
    }
    if (nPicture == 0) return;
  }

  // Scaled pictures of the surface back end stretch from system memory
  // unless the settings keep them in video memory.
  const int nSize = cmd.Param(PICPARAM_SIZE);
  // Worked out before the range check, so it is read even for a picture that is then reported.
  const int nDDMemory = !DDUseD3D() && nSize != 100 && !g_SystemIni.DD_VideoStretch ? 1 : 0;
  // A picture that is not in the table is reported and none is shown.
  if (nPicture < 0 || static_cast<size_t>(nPicture) >= g_Database.m_Picture.size()) {
    ReportBadIndex('V', nPicture, g_Database.m_Picture.size(),
                   ReportedElementSize<cPictureDef>::value);
    return;
  }
  const std::string& strFile = g_Database.m_Picture[static_cast<size_t>(nPicture)].m_strFile;
  // A different file cannot reuse the old surface, so it is dropped here.
  if (pReplaced && pReplaced->m_strFile != strFile) pReplaced.reset();
  cPlayScene::PICTUREROOM room;
  // A picture left out returns silently. A picture too large or unreadable shows a message, logs
  // it and requests that play close.
  switch (scene.TakePictureRoom(strFile, nDDMemory, room)) {
    case cPlayScene::ePictureRoom::kReady:
      break;
    case cPlayScene::ePictureRoom::kLeftOut:
      return;
    case cPlayScene::ePictureRoom::kTooLarge:
      DDTooLargeBitmapBox(strFile);
      TraceLogf("%s 読み込み失敗！", strFile.c_str());
      RequestClose();
      return;
    case cPlayScene::ePictureRoom::kUnreadable:
      ErrorBoxf("%s 読み込み失敗！", strFile.c_str());
      TraceLogf("%s 読み込み失敗！", strFile.c_str());
      RequestClose();
      return;
  }

  const DDSURFACEDATA& surface = room.pSurface->m_Surface;
  PICTURESETUP setup{.nPicture = nPicture,
                     .nWidth = ScaledSize(nSize, surface.nWidth),
                     .nHeight = ScaledSize(nSize, surface.nHeight),
                     .bFixOnScreen = cmd.Param(PICPARAM_FIX_ON_SCREEN),
                     .nLayer = cmd.Param(PICPARAM_LAYER),
                     .nSizePercent = nSize,
                     .nDisplayMode = cmd.Param(PICPARAM_DISPLAY),
                     .nCountdown = TenthsToFrames(cmd.Param(PICPARAM_TIME)),
                     .bStopsGame = cmd.Param(PICPARAM_STOP_GAME),
                     .bHasId = cmd.Param(PICPARAM_HAS_ID),
                     .nId = cmd.Param(PICPARAM_ID)};
  EffectPosition(setup.dX, setup.dY, setup.nWidth, setup.nHeight, chara,
                 cmd.Param(PICPARAM_POSITION), cmd.Param(PICPARAM_CELL_X),
                 cmd.Param(PICPARAM_CELL_Y), cmd.Param(PICPARAM_DOT_X), cmd.Param(PICPARAM_DOT_Y));
  // AddPicture receives where, so a replacement takes the old picture's place in the list.
  const cPictureObject* lpPicture = &scene.AddPicture(setup, std::move(room), nDDMemory, where);
  // The old surface goes only after AddPicture has had the chance to take it.
  pReplaced.reset();
  if (!setup.bStopsGame) return;

  // A picture shown until the stage ends would hold the game for good: while
  // it stops the game it waits for the key as one shown until the key does.
  if (setup.nDisplayMode == PICDISPLAY_TIME)
    scene.m_WaitRequest.Set(WAITKIND_PICTURE, 0, setup.nCountdown, 0);
  else
    scene.m_WaitRequest.Set(WAITKIND_PICTURE, 1, 0, 0);
  // The picture is removed by its serial, which is read before the wait runs.
  const uint32_t nSerial = lpPicture->m_nSerial;
  scene.RunWaitRequest();
  scene.RemovePicture(nSerial);
}

void CmdShowPicture(cChara& chara, COMMANDSTATE& state) {
  DoShowPicture(chara, *state.m_lpCommand);
}
