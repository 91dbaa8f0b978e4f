#pragma once
// Figures of the running player for the end-to-end tests and benchmarks:
// when PLAYER_STATS_FILE names a file, a thread of its own rewrites it as soon as a
// frame has run or been shown or a key was taken, and otherwise every 100 ms,
// with one line
//   ms=<clock> frames=<frames run> shown=<frames shown> scene=<current scene>
//   active=<0|1> title=<clock when the first title frame was shown, 0 before>
//   handed=<frames handed over to be shown> showing=<number of the last one shown>
//   keys=<presses and releases of keys taken from the window>
// (one line, clock in ms of the monotonic clock; frames handed over are
// numbered from 1, and a frame whose number is at most showing has reached
// the window, so that a reader can wait until what was drawn is on screen). With
// PLAYER_QUIT_ON_TITLE set as well, the program closes once the first title frame was shown (the
// start-up benchmark). Nothing is written without the variables.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

class cStatsFile {
 public:
  cStatsFile();
  ~cStatsFile() { Stop(); }
  cStatsFile(const cStatsFile&) = delete;
  cStatsFile& operator=(const cStatsFile&) = delete;

  // Looks at the figures every millisecond on a thread of its own, while
  // the main thread runs its loop or a dialog's (when a file is named). Stop
  // before the presenter goes.
  void Start();
  void Stop();
  // One look: writes when a frame has run or been shown or a key was taken
  // since the last write, when that is 100 ms old, or at once when the first
  // title frame was shown.
  void Update();

 private:
  void Write(uint32_t dwNow);

  std::string m_strPath;  // stored
  bool m_bQuitOnTitle = false;
  uint32_t m_dwLast = 0;
  int m_nLastFrames = 0;  // the figures of the last write
  uint64_t m_nLastShowing = 0;
  unsigned long long m_nLastKeys = 0;
  bool m_bWritten = false;
  // The title's first frame: the frames handed over while the title was not
  // yet seen running; the next one shown is the title's (at start-up, where
  // nothing ran before it, exactly its first).
  bool m_bTitleRunning = false;
  uint64_t m_nQueuedBeforeTitle = 0;
  uint32_t m_dwTitleShown = 0;

  std::thread m_thread;
  std::atomic<bool> m_bStop{false};
};
