#pragma once
// A whole play scene for tests and benchmarks: the headless play scene of
// testing/play_host.h in a throw-away game folder, with the pictures of the
// play scene written into it and a stage built in code from rows of text
// (testing/world_stage.h, which also gives the stage rows' legend and
// player 1's input words). Every global it touches is put back when it
// goes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "testing/game_folder.h"
#include "testing/play_host.h"
#include "testing/world_stage.h"

struct PLAYWORLDOPTIONS {
  std::vector<std::string> rows;
  std::optional<int> nLevel = {};  // collision level; a new stage's when not given
  bool bGpu = false;               // the textured back end instead of the surface one
  int nBpp = 32;                   // the display's bits per pixel (8: full screen)
  uint32_t nSeed = 12345;
};

// The program inactive for a while, as when its window loses the focus:
// inactive from the call of Start, active again nMs milliseconds later (a
// thread of its own, joined by the destructor). What must not happen while
// the program is inactive can then be looked for in that time.
class cInactiveSpell {
 public:
  explicit cInactiveSpell(int nMs) : m_nMs(nMs) {}
  ~cInactiveSpell();
  cInactiveSpell(const cInactiveSpell&) = delete;
  cInactiveSpell& operator=(const cInactiveSpell&) = delete;
  void Start();

 private:
  int m_nMs;
  std::thread m_thread;
};

// The folder is a base before the play host, so that it is made first and
// removed last.
struct WORLDFOLDER {
  cTestGameFolder m_Folder;
};

class cPlayWorld : private WORLDFOLDER, public cPlayHost {
 public:
  explicit cPlayWorld(const PLAYWORLDOPTIONS& options);

  // Presents the frame drawn last, as the scene manager does after every
  // frame, and returns the checksum of what the presenter was given (golden
  // files of drawn frames hold it).
  uint64_t PresentChecksum();
  // nFrames frames, frame n (from 1) with the direction and button words
  // fnInput(n) gives, each presented; every nEvery-th gives the line
  // "frame n <checksum>" of a golden file.
  std::vector<std::string> GoldenFrames(
      int nFrames, int nEvery,
      const std::function<std::pair<uint16_t, uint16_t>(int nFrame)>& fnInput);

  cTestGameFolder& Folder() { return m_Folder; }

  // The sample game written into the folder and its project loaded as
  // start-up loads it, then a stage of it (stored path under "data\", as
  // the world map names it) loaded for play; false with a report-log line.
  bool LoadSampleStage(const char* pszStage);
};
