// One play frame of the sample game's first stage (the play logic and the
// drawing into the back buffer, no present) on both back ends, at one and at
// twenty sub-steps a frame. The hero walks back and forth and jumps, so the
// camera, the backgrounds and the map cells move. The budget of a frame is
// 16.7 ms; the goal is under 0.5 ms with no allocation in steady play.
// Beside it the frame of a stage of one floor row with a new stage's plain
// background: what the sample's pictures and map add.
//
// Entering play in a game whose Bmp_CharaExc table has 200 rows, each naming
// a sheet of its own (320 x 240), on both back ends: the scene's set-up with
// its surfaces and sheets, beside decoding the 200 bitmaps once (the floor of
// making anything of them). Its counter "faults" gives the fresh pages an
// entry took: whether the C library gave the pictures' pages of the scene
// before back to the system, or kept them for the next, weighs more than
// the making on a machine where a fault is slow. The heap keeps them, as the
// program's does (KeepFreedMemory).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "app/base/heap_policy.h"
#include "bench/alloc_count.h"
#include "platform/draw/surface/bmp_file.h"
#include "records/database.h"
#include "stagedata/stage_globals.h"
#include "testing/play_world.h"

namespace {

constexpr int kPeriod = 120;  // frames of walking right, then left again

void PlayFrame(benchmark::State& state, bool bSample) {
  const bool bGpu = state.range(0) != 0;
  const int nLevel = static_cast<int>(state.range(1)) == 1 ? 11 : 20;  // 1 or 20 sub-steps
  cPlayWorld world({.rows = {"#.........................................#",
                             "#.........................................#",
                             "#.........................................#",
                             "#.........................................#",
                             "#.........................................#",
                             "#.H.......................................#",
                             "###########################################"},
                    .bGpu = bGpu});
  if (!world.m_bStarted) {
    state.SkipWithError("the drawing library did not start");
    return;
  }
  if (bSample && !world.LoadSampleStage("data\\stg4\\w01-1.stg4")) {
    state.SkipWithError("the sample stage did not load");
    return;
  }
  g_Stage.m_nCollisionLevel = g_StageStart.m_nCollisionLevel = nLevel;
  // No time limit: the measuring may run longer than the stage's time.
  g_Stage.m_bTimeLimit = g_StageStart.m_bTimeLimit = 0;
  world.Start();
  if (!world.RunUntilPlay()) {
    state.SkipWithError("play did not start");
    return;
  }
  int nFrame = 0;
  auto frame = [&] {
    const int t = nFrame++ % (2 * kPeriod);
    const uint16_t wDir = t < kPeriod ? kKeyRight : kKeyLeft;
    const uint16_t wButtons = (t % 40) < 10 ? kButtonJump : 0;
    world.Frame(wDir, wButtons);
    return world.Scene().m_nState == cPlayScene::STATE_PLAY;
  };
  // Into steady play: a whole period, every flow and surface used once.
  for (int i = 0; i < 2 * kPeriod; ++i) {
    if (!frame()) {
      state.SkipWithError("play did not go on");
      return;
    }
  }
  const long long nBefore = g_nBenchAllocs.load();
  for (auto _ : state) {
    if (!frame()) {
      state.SkipWithError("play did not go on");
      return;
    }
  }
  ReportAllocs(state, nBefore);
}

void BM_SampleStageFrame(benchmark::State& state) { PlayFrame(state, true); }
BENCHMARK(BM_SampleStageFrame)
    ->ArgNames({"gpu", "substeps"})
    ->ArgsProduct({{0, 1}, {1, 20}})
    ->Unit(benchmark::kMicrosecond);

void BM_BareStageFrame(benchmark::State& state) { PlayFrame(state, false); }
BENCHMARK(BM_BareStageFrame)
    ->ArgNames({"gpu", "substeps"})
    ->ArgsProduct({{0, 1}, {1, 20}})
    ->Unit(benchmark::kMicrosecond);

constexpr int kSheetRows = 200;

// The pages the process has been given since it started.
long MinorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

std::string SheetPath(int nRow) { return "bmp\\ex\\sheet" + std::to_string(nRow) + ".bmp"; }

// Rows 1 to 200 of Bmp_CharaExc, each naming a sheet of its own written into
// the world's folder.
void WriteSheetRows(cPlayWorld& world) {
  g_Database.m_BmpCharaExc.resize(kSheetRows + 1);
  for (int r = 1; r <= kSheetRows; ++r) {
    world.Folder().WriteFile(SheetPath(r), WorldBitmap(320, 240, [r](int x, int y) {
                               return static_cast<uint32_t>(1 + (x / 32 + y / 32 + r) % 200);
                             }));
    g_Database.m_BmpCharaExc[r].m_strBitmap = SheetPath(r);
  }
}

void BM_EnterPlayWith200SheetRows(benchmark::State& state) {
  KeepFreedMemory();
  cPlayWorld world({.rows = {"H."}, .bGpu = state.range(0) != 0});
  if (!world.m_bStarted) {
    state.SkipWithError("the drawing library did not start");
    return;
  }
  WriteSheetRows(world);
  const long nFaults = MinorFaults();
  for (auto _ : state) {
    // The scene before goes with its sheets: not what is measured.
    state.PauseTiming();
    world.Start();
    state.ResumeTiming();
    world.Frame(0, 0);
  }
  state.counters["faults"] = benchmark::Counter(static_cast<double>(MinorFaults() - nFaults),
                                                benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EnterPlayWith200SheetRows)
    ->ArgNames({"gpu"})
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_Decode200SheetBitmaps(benchmark::State& state) {
  cPlayWorld world({.rows = {"H."}});
  WriteSheetRows(world);
  for (auto _ : state) {
    for (int r = 1; r <= kSheetRows; ++r) {
      cBmpImage image;
      benchmark::DoNotOptimize(LoadBmpFile(SheetPath(r), image));
    }
  }
}
BENCHMARK(BM_Decode200SheetBitmaps)->Unit(benchmark::kMillisecond);

}  // namespace
