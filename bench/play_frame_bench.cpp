// One play frame of the sample game's first stage (the play logic and the
// drawing into the back buffer, no present) on both back ends, at one and at
// twenty sub-steps a frame. The hero walks back and forth and jumps, so the
// camera, the backgrounds and the map cells move. The budget of a frame is
// 16.7 ms; the goal is under 0.5 ms with no allocation in steady play.
// Beside it the frame of a stage of one floor row with a new stage's plain
// background: what the sample's pictures and map add.
//
// A crowd under piercing shots on the sample's first stage: 100 or 500
// characters piled up out of the hero's reach (PlacePiercedCrowd of
// testing/world_stage.h), and a gunner among them that fires piercing shots
// in every frame until the stage holds as many as it may (8,192), each
// hitting every character of the pile once as it comes; then one frame of
// that (logic and drawing) per iteration, against the budgets of 60 and 10
// frames a second and beside the same stage with the pile and no gunner.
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
#include "objects/shot.h"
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

// The sample's first stage with a pile of nCharas right of the hero and
// above it, fired upon with bShots, started and played until the stage
// holds every shot it may (with bShots); false, with the error set, when it
// did not get there.
bool StartPiercedCrowd(benchmark::State& state, cPlayWorld& world, int nCharas, bool bShots) {
  if (!world.m_bStarted || !world.LoadSampleStage("data\\stg4\\w01-1.stg4")) {
    state.SkipWithError("the sample stage did not load");
    return false;
  }
  PlacePiercedCrowd(g_Stage, nCharas, 10, 5);
  if (!bShots) g_Stage.m_vPlacedChara.pop_back();  // the gunner
  g_StageStart.m_nComInvincible = g_Stage.m_nComInvincible;
  g_Stage.m_bTimeLimit = g_StageStart.m_bTimeLimit = 0;
  world.Start();
  if (!world.RunUntilPlay()) {
    state.SkipWithError("play did not start");
    return false;
  }
  const cTestPlayScene& scene = world.Scene();
  for (int i = 0; bShots && scene.ShotList().size() < kMaxLiveShots && i < 2000; ++i)
    world.Frame(0, 0);
  int nPiled = 0;
  for (const auto& lpChara : scene.CharaList()) nPiled += lpChara->m_Def.m_nMaxHp == kPiledHp;
  if (scene.m_nState != cPlayScene::STATE_PLAY || nPiled != nCharas) {
    state.SkipWithError("the pile was not placed");
    return false;
  }
  if (bShots && scene.ShotList().size() != kMaxLiveShots) {
    state.SkipWithError(
        ("the stage holds " + std::to_string(scene.ShotList().size()) + " shots, not 8,192")
            .c_str());
    return false;
  }
  return true;
}

void PiercedCrowdFrame(benchmark::State& state, bool bShots) {
  const int nCharas = static_cast<int>(state.range(0));
  cPlayWorld world({.rows = {"H."}});
  if (!StartPiercedCrowd(state, world, nCharas, bShots)) return;
  cTestPlayScene& scene = world.Scene();
  const cChara* lpPiled = nullptr;  // one of the pile
  for (const auto& lpChara : scene.CharaList())
    if (lpChara->m_Def.m_nMaxHp == kPiledHp) lpPiled = lpChara.get();
  const int64_t nHpBefore = lpPiled != nullptr ? lpPiled->m_nHp : 0;
  for (auto _ : state) world.Frame(0, 0);
  if (scene.m_nState != cPlayScene::STATE_PLAY || (bShots && scene.ShotList().size() < 8000)) {
    state.SkipWithError("play did not go on under the shots");
    return;
  }
  // The hits of a frame on one character of the pile.
  state.counters["hits_a_frame"] = benchmark::Counter(
      static_cast<double>(nHpBefore - (lpPiled != nullptr ? lpPiled->m_nHp : 0)) /
      static_cast<double>(state.iterations()));
}

void BM_PiercedCrowdFrame(benchmark::State& state) { PiercedCrowdFrame(state, true); }
BENCHMARK(BM_PiercedCrowdFrame)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_CrowdWithoutShotsFrame(benchmark::State& state) { PiercedCrowdFrame(state, false); }
BENCHMARK(BM_CrowdWithoutShotsFrame)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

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
