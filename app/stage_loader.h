#pragma once
// The stage loader thread (thLoad): how the program runs the reading of a
// stage file (LoadStageForPlay, stagedata/stage_file.h). The thread only
// reads the file's bytes; the stage is made from them on the caller's thread.

#include <functional>

// Reads on the loader thread while the caller keeps the main thread's pump
// running (or, on a worker, waits). The wait ends early, with false, when
// the caller is asked to stop. RunStageLoad is the runner
// InstallStageLoadRunner installs (tests wrap it).
bool RunStageLoad(const std::function<void()>& read);
void InstallStageLoadRunner();
