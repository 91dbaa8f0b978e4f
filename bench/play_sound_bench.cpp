// Ten thousand sounds a frame: one play frame of a bare stage on which 20
// characters each run 500 sound commands (効果音の再生) a frame, while a
// main thread serves the game's requests as the player's main loop does,
// with the sounds loaded on an output that nothing pulls. Beside it the
// same frame with commands that do nothing in their place: what asking for
// the sounds adds to a frame. Its counter "started" gives the sounds the
// main thread started a frame (each asked-for sound that plays restarts the
// sound's one buffer).
//
// Beside those, one sound asked for from the game thread (PlaySE) and
// served by the main thread, and the same sound started on the main thread
// itself (DS_Play): what a sound costs the thread that asks for it.

#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/core/game_requests.h"
#include "app/core/main_thread.h"
#include "app/core/sound_lists.h"
#include "app/core/sound_table.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "platform/sound/sound_effects.h"
#include "platform/sound/tests/sound_test_support.h"
#include "records/database.h"
#include "stagedata/stage_globals.h"
#include "testing/play_world.h"

namespace {

constexpr int kCharas = 20;
constexpr int kSoundCommands = 500;  // each character's, every frame
constexpr int kSoundRows = 4;        // Sound rows 1..4, one file

// The requests' main thread: a thread that serves the queue as the main
// loop does, from its start to its end, counting the sounds it starts.
class cMainLoop {
 public:
  cMainLoop() {
    SetRequestHandler([this](uint32_t nMsg, intptr_t w, intptr_t l) {
      if (nMsg == WM_GAME_PLAYSE) m_nStarted.fetch_add(1, std::memory_order_relaxed);
      return HandleGameRequest(nMsg, w, l);
    });
    m_thread = std::thread([this] {
      BecomeRequestServer();
      m_bServing.store(true);
      while (!m_bStop.load()) {
        WaitForRequests(1);
        ServeRequests();
      }
      ServeRequests();
    });
    while (!m_bServing.load()) std::this_thread::yield();
  }
  ~cMainLoop() {
    m_bStop.store(true);
    m_thread.join();
    ResetRequestQueue();
  }
  cMainLoop(const cMainLoop&) = delete;
  cMainLoop& operator=(const cMainLoop&) = delete;

  long long Started() const { return m_nStarted.load(); }

 private:
  std::atomic<long long> m_nStarted{0};
  std::atomic<bool> m_bServing{false}, m_bStop{false};
  std::thread m_thread;
};

// Sound rows 1..kSoundRows of the database, each naming one tenth of a
// second of 8-bit sound at 22,050 Hz, made into the sound list and loaded
// on an output that nothing pulls.
class cLoadedSounds {
 public:
  explicit cLoadedSounds(cTestGameFolder& folder) {
    std::string pcm(2205, '\0');
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<char>(96 + i % 64);
    folder.WriteFile("wave\\se.wav", soundtest::PcmWav(22050, 1, 8, pcm));
    g_Database.m_Sound.assign(kSoundRows + 1, cSoundDef());
    for (int k = 1; k <= kSoundRows; ++k) g_Database.m_Sound[k].m_strFile = "wave\\se.wav";
    BuildSoundList();
    m_bLoaded = DS_Init(nullptr, 22050, 8, 1) &&
                DS_LoadSounds(&g_SoundData, &g_SoundInfo, 0) != 0 &&
                g_SoundData.At(kSoundRowBase + 1).lpBuffers != nullptr;
  }
  ~cLoadedSounds() { DS_Release(); }
  cLoadedSounds(const cLoadedSounds&) = delete;
  cLoadedSounds& operator=(const cLoadedSounds&) = delete;

  bool m_bLoaded = false;

 private:
  soundtest::cPulledOutput m_Output;
};

// Each computer character of the stage runs, every frame, kSoundCommands
// parallel commands of no time: sound commands over Sound rows 1..4 in
// turn, or waits.
void GiveSoundFlows(bool bSounds) {
  int n = 0;
  for (cEdChara& c : g_Stage.m_vPlacedChara) {
    if (c.m_nKind != CHARAKIND_COM) continue;
    std::vector<cFlowCommand> commands;
    for (int i = 0; i < kSoundCommands; ++i) {
      commands.push_back(bSounds ? MakeCommand(CMD_PLAY_SOUND, 0, true, {1 + (n + i) % kSoundRows})
                                 : MakeCommand(CMD_WAIT, 0, true));
    }
    c.m_vFlow.clear();
    c.m_vFlow.push_back(MakeFlow(0, std::move(commands)));
    ++n;
  }
}

void BM_SoundCommandsFrame(benchmark::State& state) {
  const bool bSounds = state.range(0) != 0;
  // The characters stand on two floors around the hero, all on its screen.
  cPlayWorld world({.rows = {"################################################",
                             "#..............................................#",
                             "#.......EEEEEEEEEE.............................#",
                             "#......############............................#",
                             "#.......EEEEHEEEEEE............................#",
                             "################################################"},
                    .nLevel = 11});  // one sub-step a frame
  if (!world.m_bStarted) {
    state.SkipWithError("the drawing library did not start");
    return;
  }
  cLoadedSounds sounds(world.Folder());
  if (!sounds.m_bLoaded) {
    state.SkipWithError("the sounds did not load");
    return;
  }
  GiveSoundFlows(bSounds);
  g_Stage.m_bTimeLimit = g_StageStart.m_bTimeLimit = 0;
  world.Start();
  if (!world.RunUntilPlay()) {
    state.SkipWithError("play did not start");
    return;
  }
  cMainLoop mainLoop;
  for (int i = 0; i < 10; ++i) world.Frame(0, 0);
  const long long nStarted = mainLoop.Started();
  for (auto _ : state) {
    world.Frame(0, 0);
    if (world.Scene().m_nState != cPlayScene::STATE_PLAY) {
      state.SkipWithError("play did not go on");
      return;
    }
  }
  state.counters["started"] = benchmark::Counter(static_cast<double>(mainLoop.Started() - nStarted),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SoundCommandsFrame)->ArgName("sounds")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// One sound, asked for from this thread while another serves the queue
// (bAsked), or started on the serving thread itself.
void OneSound(benchmark::State& state, bool bAsked) {
  cPlayWorld world({.rows = {"H."}});
  cLoadedSounds sounds(world.Folder());
  if (!sounds.m_bLoaded) {
    state.SkipWithError("the sounds did not load");
    return;
  }
  if (!bAsked) {
    for (auto _ : state) DS_Play(g_SoundData.At(kSoundRowBase + 1), 0);
    return;
  }
  cMainLoop mainLoop;
  for (auto _ : state) PlaySE(kSoundRowBase + 1);
}

void BM_PlaySEServedByTheMainThread(benchmark::State& state) { OneSound(state, true); }
BENCHMARK(BM_PlaySEServedByTheMainThread);

void BM_DS_PlayOnTheMainThread(benchmark::State& state) { OneSound(state, false); }
BENCHMARK(BM_DS_PlayOnTheMainThread);

}  // namespace
