// The hits of one sub-step (HitGroups), the walk that play uses beside the
// plain walk, which tries every pair in turn (m_bPlainHits).
//
// A crowd on one spot under piercing shots: 100 or 500 characters of one
// faction stand on one spot, and 8,192 shots of the hero (as many as a
// stage holds) lie over them, each piercing characters with a power of 1.
// No character is made invincible by a hit and none has hit points enough
// to die, so every shot hits every character once: every row of the walk
// does damage, and the plain walk does no more than the hits themselves.
// Each iteration starts from the same state: hit points, hit lists and
// invincibility are put back outside the timing.
//
// A scattered fight: 400 characters of the 8 factions over a screen and
// 1,000 shots of two of them, harmless, so that every pair that touches
// only raises triggers and nothing changes from one iteration to the next:
// the common case, in which the plain walk tries 400 x 400 / 2 and
// 1,000 x 350 pairs to find a few hundred.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "app/core/main_thread.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "flow/shot_settings.h"
#include "objects/shot.h"
#include "play/play_scene.h"
#include "stagedata/stage_globals.h"
#include "testing/play_fixture.h"
#include "testing/test_random.h"

namespace {

constexpr int kCrowdShots = static_cast<int>(kMaxLiveShots);
constexpr int32_t kCrowdHp = 1000000;
constexpr int kFightCharas = 400;
constexpr int kFightShots = 1000;

// A running stage whose sounds play nowhere.
class cHitStage {
 public:
  cHitStage() {
    SetRequestHandler([](uint32_t, intptr_t, intptr_t) -> intptr_t { return 0; });
    m_Fixture.AddHero(100, 100);
    Scene().ListHero();
  }
  ~cHitStage() { SetRequestHandler(nullptr); }
  cHitStage(const cHitStage&) = delete;
  cHitStage& operator=(const cHitStage&) = delete;

  cTestPlayScene& Scene() { return m_Fixture.Scene(); }

  // A character of a faction at (x, y), 16 x 24, on screen, whose boxes are
  // its size.
  cChara& AddChara(int x, int y, int nFaction, int32_t nHp) {
    cTestChara& c = m_Fixture.AddChara(x, y, 16, 24, nFaction);
    c.m_nHp = c.m_Def.m_nMaxHp = nHp;
    c.m_bAppeared = c.m_bOnScreen = 1;
    for (HITBOX* lpBox : {&c.m_BoxA, &c.m_BoxB}) {
      lpBox->nWidth = 16;
      lpBox->nHeight = 24;
    }
    c.UpdateBoxX();
    c.UpdateBoxY();
    return c;
  }

  // A shot of the shooter's standing at (x, y), appeared and on screen.
  void Fire(const cChara& shooter, const cEdShot& settings, int x, int y) {
    SHOTSPAWN spawn;
    spawn.nX = x;
    spawn.nY = y;
    cShot shot;
    shot.Init(Scene().NextShotId(), shooter, kShotCommand, settings, spawn);
    cShot& listed = *Scene().AddShot(shot);
    listed.m_bAppeared = listed.m_bOnScreen = 1;
  }

 private:
  cFlowFixture m_Fixture;
};

class cPiercedCrowd : public cHitStage {
 public:
  explicit cPiercedCrowd(int nCharas) {
    g_Stage.m_nComInvincible = 0;
    for (int i = 0; i < nCharas; ++i) AddChara(400, 400, 1, kCrowdHp);
    cEdShotPtr lpSettings;
    CreateShot(lpSettings);
    lpSettings->m_nPower = 1;
    lpSettings->m_bPierceChara = 1;
    for (int i = 0; i < kCrowdShots; ++i)
      Fire(*Scene().Hero(), *lpSettings, 400 + i % 8, 400 + i / 8 % 16);
  }

  // Puts back what the hits change; the pairs of the sub-step.
  int64_t Reset() {
    int64_t nCharas = 0;
    for (const auto& lpChara : Scene().CharaList()) {
      lpChara->m_nHp = kCrowdHp;
      lpChara->m_nInvincible = 0;
      ++nCharas;
    }
    for (const cShot& shot : Scene().ShotList()) const_cast<cShot&>(shot).m_HitIds.Clear();
    return nCharas * static_cast<int64_t>(Scene().ShotList().size());
  }

  // The hits the shots hold.
  int64_t Hits() {
    int64_t nHits = 0;
    for (const cShot& shot : Scene().ShotList())
      nHits += static_cast<int64_t>(shot.m_HitIds.Size());
    return nHits;
  }
};

void PiercedCrowd(benchmark::State& state, bool bPlain) {
  cPiercedCrowd crowd(static_cast<int>(state.range(0)));
  crowd.Scene().m_bPlainHits = bPlain ? 1 : 0;
  int64_t nPairs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    nPairs = crowd.Reset();
    state.ResumeTiming();
    const int r = crowd.Scene().HitGroups();
    state.PauseTiming();
    const int64_t nHits = crowd.Hits();
    state.ResumeTiming();
    if (r != 0 || nHits != nPairs) {
      state.SkipWithError("not every shot hit every character once");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations() * nPairs);
}

void BM_PiercingShotsOnACrowd(benchmark::State& state) { PiercedCrowd(state, false); }
BENCHMARK(BM_PiercingShotsOnACrowd)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_PiercingShotsOnACrowdPlain(benchmark::State& state) { PiercedCrowd(state, true); }
BENCHMARK(BM_PiercingShotsOnACrowdPlain)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond);

class cScatteredFight : public cHitStage {
 public:
  cScatteredFight() {
    cTestRandom rnd(2026);
    const cChara* lpShooters[2] = {};
    for (int i = 0; i < kFightCharas; ++i) {
      const cChara& c = AddChara(rnd.Between(100, 1100), rnd.Between(100, 500), i % kFactions, 100);
      if (i % kFactions == 1 || i % kFactions == 2) lpShooters[i % kFactions - 1] = &c;
    }
    cEdShotPtr lpSettings;
    CreateShot(lpSettings);
    for (int i = 0; i < kFightShots; ++i)
      Fire(*lpShooters[i % 2], *lpSettings, rnd.Between(100, 1100), rnd.Between(100, 500));
  }
};

void ScatteredFight(benchmark::State& state, bool bPlain) {
  cScatteredFight fight;
  fight.Scene().m_bPlainHits = bPlain ? 1 : 0;
  for (auto _ : state) {
    if (fight.Scene().HitGroups() != 0) {
      state.SkipWithError("the hits ended the sub-step");
      return;
    }
  }
}

void BM_ScatteredFight(benchmark::State& state) { ScatteredFight(state, false); }
BENCHMARK(BM_ScatteredFight)->Unit(benchmark::kMicrosecond);

void BM_ScatteredFightPlain(benchmark::State& state) { ScatteredFight(state, true); }
BENCHMARK(BM_ScatteredFightPlain)->Unit(benchmark::kMicrosecond);

}  // namespace
