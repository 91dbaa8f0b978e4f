#pragma once
// The game's requests to the main thread, each kind with its handler.
//
// A requester runs on whichever thread runs game logic (or on the main thread
// itself) and sends one of the private messages of main_thread.h; it returns
// once the main thread has run the handler, but for the sounds, which are
// only queued, in their place among the other requests, so that a sound
// costs the game next to nothing. HandleGameRequest serves them all.
// The dialog requests answer through the done flags and g_bFileDialogResult
// of shell_state.h, and a request that shutdown released reads as cancelled.
// The replay's requests and the replay keys are in replay_requests.h.
//
// No handler blocks on a worker thread (the third rule of main_thread.h): the
// name entry only closes the workers' gate, and a stage file's load waits for
// the loader thread while it goes on serving the main loop.

#include <cstdint>
#include <functional>
#include <string>

// ---- sounds ----------------------------------------------------------------------
// Plays run-time sound n (sound_table.h: a system sound SE_*, or Sound row k
// as k + kSoundRowBase): the main thread starts it after the requests queued
// before it; the call returns 0 without waiting for that (PostMergedRequest,
// main_thread.h: plays of one sound asked for until the main thread takes
// them start it once). Run at once from the main thread or while no thread
// serves the queue (start-up, tests).
int PlaySE(int n);
// Plays Sound row k (taken as a signed 16-bit number); 0 plays nothing.
int PlayDatabaseSE(int k);

// ---- music -----------------------------------------------------------------------
// Music slot request: slot 0 title, 1 world map, 2 challenge, 3 options with
// the System record's Bgm of the slot; 4 stage with Bgm row nBgm (0 stops).
void RequestBgm(int nSlot, int nBgm);
// A scene's music on entry: sends slot nSlot (0..3) when its Bgm is 0 or
// differs from the scene manager's m_nBgm, which then takes it.
void RequestSceneBgm(int nSlot);
// The music switch of the options: releases the music player when bOn is 0
// and it runs, starts it when bOn is set and it does not. 1 when it was
// started or released (the next scene asks for its music again).
int RequestMusicSwitch(int bOn);

// ---- name entry --------------------------------------------------------------------
// The name-entry dialog, run while the worker threads are held; 1 when it ran
// (the entered name is where the dialog stores it).
int RequestNameEntry();

// ---- stage file --------------------------------------------------------------------
// Open-file dialog for a stage file, started with StartStageFile as a stage
// chosen from a menu; 1 when a stage was chosen and started.
int RequestStageFile();

// ---- device reset ------------------------------------------------------------------
// Recovery of the lost textured device.
void RequestDeviceReset();

// ---- main thread -------------------------------------------------------------------
// Serves one game request (the WM_GAME_* numbers); 0 for other numbers.
intptr_t HandleGameRequest(uint32_t nMsg, intptr_t wParam, intptr_t lParam);

// ---- the dialogs behind the requests ---------------------------------------------
// Installed by the shell, run on the main thread. Each file dialog fills
// strPath and returns true, or returns false when cancelled.
struct FILEDIALOGPARAMS {
  std::string strFolder;  // initial folder, stored form
  std::string strTitle;
  std::string strFilterName;
  std::string strFilterPattern;
  std::string strDefaultExt;
  std::string strPath;  // save: the proposed name on entry; the chosen path on return
};
using FileDialogFn = std::function<bool(FILEDIALOGPARAMS& params)>;
using NameDialogFn = std::function<void()>;
// Until the dialogs exist each answers "cancelled" with one report-log line.
// Empty functions put that back.
void SetFileDialogs(FileDialogFn openDialog, FileDialogFn saveDialog);
void SetNameEntryDialog(NameDialogFn dialog);

// The two sides of every file request (the stage file here, the replays in
// replay_requests.h). Requester: sends the request and reads its answer, 1
// when a file was chosen and acted on. Main thread: runs the open (bSave
// false) or save dialog, true when a file was chosen.
int SendFileRequest(uint32_t nMsg, intptr_t wParam);
bool RunFileDialog(bool bSave, FILEDIALOGPARAMS& params);
// The parameters of a file request's dialog, in the order of their fields;
// the title is the English one when System.ini asks for English.
FILEDIALOGPARAMS FileDialogParams(std::string strFolder, const char* pszEnglishTitle,
                                  const char* pszTitle, std::string strFilterName,
                                  std::string strFilterPattern, std::string strDefaultExt);
