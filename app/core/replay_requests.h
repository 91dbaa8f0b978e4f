#pragma once
// The replay's requests to the main thread (loading one for playback, saving
// an attempt) and the replay keys that ask for a save during play. The
// requests follow the file-request protocol of game_requests.h.

#include <cstdint>

// ---- load --------------------------------------------------------------------------
// Open-file dialog for a replay, loaded into g_Replay, g_Stage, g_StageStart
// and g_PlayData; 1 when one was loaded.
int RequestReplayLoad();

// ---- save --------------------------------------------------------------------------
// Save dialog and save of the current (0) or previous (1) attempt's replay;
// 1 when it was saved.
int RequestReplaySave(int nWhich);

// ---- the replay keys -----------------------------------------------------------------
// F1 / F2 during play: saves the current or previous attempt's replay. 1
// when a save was asked for this frame. Called once per frame by whichever
// thread runs play (the game thread, or the pause thread's nested loop).
int PollReplayKeys();

// Frames left before the "nothing recorded" sound may repeat.
extern int g_nReplayKeyWait;

// ---- main thread (HandleGameRequest) ---------------------------------------------
// The handlers of the two requests; 1 when the replay was loaded or saved.
int HandleReplayLoad();
int HandleReplaySave(intptr_t nWhich);
