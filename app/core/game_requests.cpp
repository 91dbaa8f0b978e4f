#include "app/core/game_requests.h"

#include <mutex>
#include <utility>

#include "app/base/report_log.h"
#include "app/core/game_start.h"
#include "app/core/main_thread.h"
#include "app/core/replay_requests.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/core/sound_lists.h"
#include "app/core/sound_table.h"
#include "app/core/system_ini.h"
#include "app/core/thread.h"
#include "platform/draw/dd_blit.h"
#include "records/database.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"

// Each kind of request below: the requester, then what the main thread does
// for it. HandleGameRequest, at the end, maps the message numbers to them.

// ---- sounds ----------------------------------------------------------------------
// The main thread plays the entry of g_SoundData; a bad number is reported by
// the checked access, which asks to close and plays entry 0. A sound is
// handed over without a wait (a play restarts the entry's one buffer, so the
// plays of one sound that meet in the queue are heard as one start).

int PlaySE(int n) {
  PostMergedRequest(WM_GAME_PLAYSE, n);
  return 0;
}

int PlayDatabaseSE(int k) {
  const int nRow = static_cast<int16_t>(k);
  if (nRow == 0) return 0;
  return PlaySE(nRow + kSoundRowBase);
}

// ---- music -----------------------------------------------------------------------
// The music player is made, released and played on the main thread only.

void RequestBgm(int nSlot, int nBgm) { SendRequest(WM_GAME_PLAYBGM, nSlot, nBgm); }

void RequestSceneBgm(int nSlot) {
  const int n = g_System.m_anSceneBgm.At(nSlot);
  if (n != 0 && n == g_SceneManager.m_nBgm) return;
  g_SceneManager.m_nBgm = n;
  RequestBgm(nSlot, 0);
}

int RequestMusicSwitch(int bOn) {
  return static_cast<int>(SendRequest(WM_GAME_MUSICSWITCH, bOn != 0 ? 1 : 0, 0));
}

namespace {

// Slots 0..3 play the System record's Bgm of the slot (the request's nBgm is
// not read); Bgm 0 stops the music and keeps the slot's track. Slot 4 plays
// Bgm row nBgm, kept in the play data; row 0 is set as the track and stops.
// Other slots do nothing.
void HandlePlayBgm(intptr_t nSlot, intptr_t nBgm) {
  if (nSlot >= 0 && nSlot <= 3) {
    const int nSceneSlot = static_cast<int>(nSlot);
    const int n = g_System.m_anSceneBgm.At(nSceneSlot);
    if (n == 0) {
      g_BgmPlayer.Stop();
      return;
    }
    g_BgmPlayer.SetTrack(nSceneSlot, g_Database.m_Bgm.At(n).m_strFile.c_str());
    g_BgmPlayer.Play(0, nSceneSlot, g_System.m_abBgmRepeat.At(nSceneSlot), 0, 1);
  } else if (nSlot == 4) {
    g_PlayData.m_nBgmNo = static_cast<int32_t>(nBgm);
    g_BgmPlayer.SetTrack(4, g_Database.m_Bgm.At(static_cast<int>(nBgm)).m_strFile.c_str());
    if (nBgm == 0)
      g_BgmPlayer.Stop();
    else
      g_BgmPlayer.Play(0, 4, g_PlayData.m_nBgmLoop, 0, 1);
  }
}

int HandleMusicSwitch(intptr_t bOn) {
  if (g_BgmPlayer.m_bInit && bOn == 0) {
    g_BgmPlayer.Release();
    return 1;
  }
  if (!g_BgmPlayer.m_bInit && bOn != 0) {
    g_BgmPlayer.Release();
    InitMusicPlayer();
    return 1;
  }
  return 0;
}

// ---- the dialogs behind the requests ---------------------------------------------
// What the shell installed with SetFileDialogs and SetNameEntryDialog. A
// handler takes its copy under the lock and runs it outside.

std::mutex g_dialogMutex;
FileDialogFn g_openDialog;
FileDialogFn g_saveDialog;
NameDialogFn g_nameDialog;

}  // namespace

void SetFileDialogs(FileDialogFn openDialog, FileDialogFn saveDialog) {
  std::lock_guard lock(g_dialogMutex);
  g_openDialog = std::move(openDialog);
  g_saveDialog = std::move(saveDialog);
}

void SetNameEntryDialog(NameDialogFn dialog) {
  std::lock_guard lock(g_dialogMutex);
  g_nameDialog = std::move(dialog);
}

// ---- name entry --------------------------------------------------------------------
// The main thread closes the workers' gate (SuspendWorkers) while the dialog
// runs, so no frame loop goes on behind it, then sets the done flag.

int RequestNameEntry() {
  g_bNameDone.store(0);
  SendRequest(WM_GAME_NAMEENTRY, 0, 0);
  return g_bNameDone.load();
}

namespace {

void HandleNameEntry() {
  NameDialogFn dialog;
  {
    std::lock_guard lock(g_dialogMutex);
    dialog = g_nameDialog;
  }
  SuspendWorkers();
  if (dialog)
    dialog();
  else
    ReportLog("name entry: no dialog yet; answered as cancelled");
  ResumeWorkers();
  g_bNameDone.store(1);
}

}  // namespace

// ---- file requests ---------------------------------------------------------------
// The requester clears the done flag and the result; the main thread runs the
// dialog, acts on the chosen file and sets the result, then the done flag. A
// request that shutdown released never sets the done flag and reads as 0.

int SendFileRequest(uint32_t nMsg, intptr_t wParam) {
  g_bFileDialogDone.store(0);
  g_bFileDialogResult.store(0);
  SendRequest(nMsg, wParam, 0);
  return g_bFileDialogDone.load() != 0 && g_bFileDialogResult.load() != 0 ? 1 : 0;
}

namespace {

void AnswerFileRequest(int nResult) {
  g_bFileDialogResult.store(nResult);
  g_bFileDialogDone.store(1);
}

}  // namespace

bool RunFileDialog(bool bSave, FILEDIALOGPARAMS& params) {
  FileDialogFn dialog;
  {
    std::lock_guard lock(g_dialogMutex);
    dialog = bSave ? g_saveDialog : g_openDialog;
  }
  if (!dialog) {
    ReportLog("%s: no file dialog yet; answered as cancelled", params.strTitle.c_str());
    return false;
  }
  return dialog(params);
}

FILEDIALOGPARAMS FileDialogParams(std::string strFolder, const char* pszEnglishTitle,
                                  const char* pszTitle, std::string strFilterName,
                                  std::string strFilterPattern, std::string strDefaultExt) {
  FILEDIALOGPARAMS params;
  params.strFolder = std::move(strFolder);
  params.strTitle = g_SystemIni.English ? pszEnglishTitle : pszTitle;
  params.strFilterName = std::move(strFilterName);
  params.strFilterPattern = std::move(strFilterPattern);
  params.strDefaultExt = std::move(strDefaultExt);
  return params;
}

// ---- stage file --------------------------------------------------------------------

int RequestStageFile() { return SendFileRequest(WM_GAME_OPENSTAGE, 0); }

namespace {

int HandleStageFile() {
  FILEDIALOGPARAMS params =
      FileDialogParams("data\\stg4\\", "Load stage file", "ステージファイルの読み込み",
                       "StageFile ( *.stg4_*;*.rpl4_* )", "stg4_*;rpl4_*", "stg4_*;rpl4_*");
  if (!RunFileDialog(false, params)) return 0;
  // Refused as a stage chosen from a menu: a file that cannot be read, is
  // damaged or has no hero shows its box and the program goes on; the title
  // stays where it is. (A stage named on the command line ends the program
  // when it is damaged or has no hero.)
  return StartStageFile(params.strPath.c_str(), 0, false) != 0 ? 1 : 0;
}

}  // namespace

// ---- device reset ------------------------------------------------------------------

void RequestDeviceReset() { SendRequest(WM_GAME_RESETDEVICE, 0, 0); }

// ---- main thread -------------------------------------------------------------------

intptr_t HandleGameRequest(uint32_t nMsg, intptr_t wParam, intptr_t lParam) {
  switch (nMsg) {
    case WM_GAME_PLAYSE:
      DS_Play(g_SoundData.At(static_cast<int>(wParam)), 0);
      return 0;
    case WM_GAME_PLAYBGM:
      HandlePlayBgm(wParam, lParam);
      return 0;
    case WM_GAME_MUSICSWITCH:
      return HandleMusicSwitch(wParam);
    case WM_GAME_NAMEENTRY:
      HandleNameEntry();
      return 0;
    case WM_GAME_OPENSTAGE:
      AnswerFileRequest(HandleStageFile());
      return 0;
    case WM_GAME_OPENREPLAY:
      AnswerFileRequest(HandleReplayLoad());
      return 0;
    case WM_GAME_SAVEREPLAY:
      AnswerFileRequest(HandleReplaySave(wParam));
      return 0;
    case WM_GAME_RESETDEVICE:
      DDRestoreSurface();
      return 0;
  }
  return 0;
}
