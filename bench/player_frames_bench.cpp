// Frames a second of the real player, headless, on stages that crowd play:
// the sample's first stage with a pile of 100 or 500 characters under as
// many piercing shots as a stage holds (PlacePiercedCrowd of
// testing/world_stage.h, the stage play_frame_bench measures a frame of),
// named on the command line. The player runs until its frames have gone
// past kWarmUpFrames of play (the shots reach 8,192 in some 410 of them) or
// kWarmUpMs have passed, whichever comes first; then its frames are counted
// over kCountMs, from the figures it writes to its stats file, and it is
// asked to close. Beside them the same count on the sample's own first
// stage: the pace of the player, 60 frames a second. The goals: 50 frames
// a second or more with 100 characters, 10 or more with 500.
//
// The counters: fps, the frames a second counted; warm, 1 when the count
// began after the warm-up frames (0: it began when kWarmUpMs had passed).

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/base/clock.h"
#include "app/core/scene.h"
#include "app/tests/e2e/player_session.h"
#include "bench/player_process.h"
#include "stagedata/stage.h"
#include "testing/world_stage.h"

namespace {

constexpr uint32_t kWarmUpFrames = 450;
constexpr uint32_t kWarmUpMs = 120000;
constexpr uint32_t kCountMs = 20000;
constexpr uint32_t kCloseMs = 10000;

// The first line of the stats file, "" when there is none yet.
std::string StatsLine(const std::string& strStats) {
  std::ifstream in(strStats);
  std::string strLine;
  std::getline(in, strLine);
  return strLine;
}

// The sample game in a folder of its own, with the stage "pierced": its
// first stage with a pile of nCharas under piercing shots (none: the stage
// as it is).
class cCrowdFolder {
 public:
  explicit cCrowdFolder(int nCharas) : m_strPath(MakeSampleGameFolder()) {
    if (m_strPath.empty()) return;
    m_bReady = WriteStageVariant(m_strPath, "pierced", [nCharas](cEdStage& stage) {
      if (nCharas > 0) PlacePiercedCrowd(stage, nCharas, 10, 5);
      stage.m_bTimeLimit = 0;
      return true;
    });
  }
  ~cCrowdFolder() {
    if (!m_strPath.empty()) RemoveFolder(m_strPath);
  }
  cCrowdFolder(const cCrowdFolder&) = delete;
  cCrowdFolder& operator=(const cCrowdFolder&) = delete;

  std::string m_strPath;
  bool m_bReady = false;
};

// Waits for the stats line to satisfy done, up to the deadline: the line
// then (or the last one read).
template <class Done>
std::string WaitForStats(const std::string& strStats, uint32_t dwDeadline, Done done) {
  std::string strLine;
  while (true) {
    strLine = StatsLine(strStats);
    if (done(strLine) || static_cast<int32_t>(GetTimeMs() - dwDeadline) >= 0) return strLine;
    SleepMs(20);
  }
}

// Asks the player to close and waits for it, then ends it if it would not.
void Close(pid_t pid) {
  ::kill(pid, SIGTERM);
  const uint32_t dwDeadline = GetTimeMs() + kCloseMs;
  int nStatus = 0;
  while (::waitpid(pid, &nStatus, WNOHANG) == 0) {
    if (static_cast<int32_t>(GetTimeMs() - dwDeadline) >= 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &nStatus, 0);
      return;
    }
    SleepMs(20);
  }
}

void PlayerFrames(benchmark::State& state) {
  const cCrowdFolder folder(static_cast<int>(state.range(0)));
  if (!folder.m_bReady) {
    state.SkipWithError("the game folder could not be written");
    return;
  }
  const std::string strStats = folder.m_strPath + "/stats.txt";
  const std::vector<std::string> env = {"SDL_VIDEODRIVER=" + BenchVideoDriver(),
                                        "SDL_AUDIODRIVER=dummy", "PLAYER_STATS_FILE=" + strStats,
                                        "PLAYER_LOCK_DIR=" + folder.m_strPath};
  double dFps = 0.0, dWarm = 0.0;
  for (auto _ : state) {
    std::remove(strStats.c_str());
    const pid_t pid =
        StartProgram(folder.m_strPath, BenchPlayer(), env, {"data\\stg4\\pierced.stg4"});
    if (pid < 0) {
      state.SkipWithError("the player did not start");
      return;
    }
    const uint32_t dwStart = GetTimeMs();
    const std::string strPlay =
        WaitForStats(strStats, dwStart + kWarmUpMs, [](const std::string& s) {
          return StatsValue(s, "scene") == SCENE_PLAY && StatsValue(s, "frames") > 0;
        });
    if (StatsValue(strPlay, "scene") != SCENE_PLAY) {
      Close(pid);
      state.SkipWithError("the player did not come to play");
      return;
    }
    const uint32_t nWarm = StatsValue(strPlay, "frames") + kWarmUpFrames;
    const std::string strFrom =
        WaitForStats(strStats, dwStart + kWarmUpMs,
                     [nWarm](const std::string& s) { return StatsValue(s, "frames") >= nWarm; });
    const uint32_t dwFrom = GetTimeMs();
    const std::string strTo =
        WaitForStats(strStats, dwFrom + kCountMs, [](const std::string&) { return false; });
    Close(pid);
    const uint32_t nFrames = StatsValue(strTo, "frames") - StatsValue(strFrom, "frames");
    const uint32_t dwMs = StatsValue(strTo, "ms") - StatsValue(strFrom, "ms");
    if (dwMs == 0) {
      state.SkipWithError("the player wrote no figures");
      return;
    }
    dFps = nFrames * 1000.0 / dwMs;
    dWarm = StatsValue(strFrom, "frames") >= nWarm ? 1.0 : 0.0;
    state.SetIterationTime(dwMs / 1000.0);
  }
  state.counters["fps"] = dFps;
  state.counters["warm"] = dWarm;
}

BENCHMARK(PlayerFrames)
    ->Name("BM_PlayerFramesUnderPiercingShots")
    ->ArgName("charas")
    ->Arg(0)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
