#include "app/core/replay_requests.h"

#include <string>

#include "app/base/report_log.h"
#include "app/core/game_requests.h"
#include "app/core/main_thread.h"
#include "app/core/scene.h"
#include "app/core/sound_table.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/replay.h"
#include "stagedata/stage_globals.h"

// ---- load --------------------------------------------------------------------------
// Asked for by the title's replay choice. A file that cannot be loaded shows
// its box; the program goes on and the title stays.

int RequestReplayLoad() { return SendFileRequest(WM_GAME_OPENREPLAY, 0); }

int HandleReplayLoad() {
  FILEDIALOGPARAMS params =
      FileDialogParams("user_data\\rpl4", "Load replay file", "リプレイファイルの読み込み",
                       "ReplayFile ( *.rpl4_* )", "rpl4_*", "rpl4_*");
  if (!RunFileDialog(false, params)) return 0;
  std::string strTooLarge;
  if (!g_Replay.LoadReplayFile(params.strPath.c_str(), &g_Stage, &g_StageStart, &g_PlayData,
                               &strTooLarge)) {
    if (!strTooLarge.empty())
      RecordTooLargeBox(params.strPath, strTooLarge);
    else
      ReportLogBox("リプレイファイル %s の読み込みに失敗しました！", params.strPath.c_str());
    return 0;
  }
  g_Stage.m_strLoadPath = params.strPath;
  return 1;
}

// ---- save --------------------------------------------------------------------------
// Asked for by the replay keys. The dialog proposes a free name after the
// play data's stage key (none without a key); a save that fails shows its
// box and play goes on.

int RequestReplaySave(int nWhich) { return SendFileRequest(WM_GAME_SAVEREPLAY, nWhich); }

int HandleReplaySave(intptr_t nWhich) {
  const std::string strExt = ReplayExtension();
  FILEDIALOGPARAMS params =
      FileDialogParams("user_data\\rpl4\\", "Save replay file", "リプレイファイルの保存",
                       "ReplayFile ( *." + strExt + " )", "*." + strExt, strExt);
  params.strPath = ProposeReplayFileName(g_PlayData.m_strStageKey);
  if (!RunFileDialog(true, params)) return 0;
  cReplayData& replay = nWhich == 0 ? g_Replay : g_ReplayPrev;
  cPlayData& play = nWhich == 0 ? g_PlayDataStart : g_PlayDataPrev;
  if (!replay.SaveReplayFile(params.strPath.c_str(), &g_Stage, &g_StageStart, &play)) {
    ReportLogBox("リプレイファイル %s の保存に失敗しました！", params.strPath.c_str());
    return 0;
  }
  return 1;
}

// ---- the replay keys -----------------------------------------------------------------
// Nothing during a replay's playback, nor while the System record switches
// recording off. F1 wins over F2. A key whose attempt holds no frame sounds
// the refusal (system sound 3) at most once per 60 polls; otherwise it sounds
// the decision (sound 1) and asks for the save, again on every frame the key
// stays held.

int g_nReplayKeyWait = 0;

int PollReplayKeys() {
  if (g_SceneManager.IsReplay() || g_System.m_bReplay == 0) return 0;
  if (g_nReplayKeyWait > 0) --g_nReplayKeyWait;
  int nWhich;
  if (InputDevices().IsKeyDown(vkey::kF1))
    nWhich = 0;
  else if (InputDevices().IsKeyDown(vkey::kF1 + 1))
    nWhich = 1;
  else
    return 0;
  const cReplayData& target = nWhich == 0 ? g_Replay : g_ReplayPrev;
  if (target.m_vValueA.empty()) {
    if (g_nReplayKeyWait <= 0) {
      PlaySE(SE_REFUSED);
      g_nReplayKeyWait = 60;
    }
    return 0;
  }
  PlaySE(SE_DECIDE);
  RequestReplaySave(nWhich);
  return 1;
}
