#include "app/stage_loader.h"

#include <atomic>
#include <memory>

#include "app/base/clock.h"
#include "app/core/main_thread.h"
#include "app/core/thread.h"
#include "app/main_window.h"
#include "stagedata/stage_file.h"

bool RunStageLoad(const std::function<void()>& read) {
  auto pDone = std::make_shared<std::atomic<bool>>(false);
  // The loader runs a copy of the read, which owns what it works on.
  if (!thLoad.Start([read, pDone] {
        read();
        pDone->store(true);
        return 1;
      })) {
    // No loader thread: the caller reads itself.
    read();
    return !IsQuitRequested();
  }
  // The caller waits, serving the main thread's pump meanwhile when it is
  // the main thread, until the read is over or the caller is asked to stop
  // (the close): then the read goes on alone, and the close waits for the
  // loader as for every thread.
  const bool bMain = IsMainThread();
  while (!pDone->load() && !IsQuitRequested()) {
    if (bMain && !IsMainLoopOver()) {
      PumpMainThread();
      WaitForRequests(1);
    } else {
      SleepMs(1);
    }
  }
  if (!pDone->load()) return false;
  thLoad.Join();
  return !IsQuitRequested();
}

void InstallStageLoadRunner() { SetStageLoadRunner(RunStageLoad); }
