#pragma once
// A whole play scene for tests and benchmarks: the headless play scene of
// testing/play_host.h in a throw-away game folder, with the pictures of the
// play scene written into it and a stage built in code from rows of text
// (testing/world_stage.h, which also gives the stage rows' legend and
// player 1's input words). Every global it touches is put back when it
// goes.

#include <cstdint>
#include <optional>
#include <string>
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

  cTestGameFolder& Folder() { return m_Folder; }

  // The sample game written into the folder and its project loaded as
  // start-up loads it, then a stage of it (stored path under "data\", as
  // the world map names it) loaded for play; false with a report-log line.
  bool LoadSampleStage(const char* pszStage);
};
