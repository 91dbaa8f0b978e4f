// One play frame of a bare stage (the hero on a floor, one sub-step, the
// logic and the drawing into the back buffer, no present) with N small
// pictures (10 x 10) shown until the stage ends, or N small text windows
// ("AB"), all on screen, as a flow that marks each kill with a picture or a
// window where the enemy fell leaves them: what drawing them adds to a
// frame, beside the same frame with none and the frame's budget, 16.7 ms, on
// both back ends. The counts a stage shows at most (kMaxLivePictures,
// kMaxLiveMessages of play/play_scene.h) are chosen from it, so that a stage
// that holds both at their counts still draws its frames in time.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>

#include "app/core/surface_tables.h"
#include "flow/runtime/effect_commands.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "platform/draw/font/font.h"
#include "platform/draw/font/font_raster.h"
#include "records/database.h"
#include "stagedata/stage_globals.h"
#include "testing/play_world.h"

namespace {

constexpr int kFontCell = 8;

// Picture 1 (10 x 10) and font 1 of boxes, in a world of a bare stage.
class cMarkWorld {
 public:
  explicit cMarkWorld(bool bGpu)
      : m_world({.rows = {"#" + std::string(40, '.') + "#", "#.H" + std::string(38, '.') + "#",
                          std::string(42, '#')},
                 .nLevel = 11,
                 .bGpu = bGpu}) {
    m_world.Folder().WriteFile("bmp\\Mark.bmp", WorldBitmap(10, 10, [](int, int) { return 70u; }));
    g_Database.m_Picture.assign(2, cPictureDef());
    g_Database.m_Picture[1].m_strFile = "bmp\\Mark.bmp";
    SetRasterizerFactory(
        [](const std::string&, int nHeight) { return std::make_unique<cBoxRasterizer>(nHeight); });
    g_Fonts[1].Create("ＭＳ ゴシック", 0, 16, kFontCell, 16, 0xFFFFFF, -1, 1, 0, -1, 1);
    g_Stage.m_bTimeLimit = g_StageStart.m_bTimeLimit = 0;
    m_world.Start();
    m_bReady = m_world.m_bStarted && m_world.RunUntilPlay();
  }
  ~cMarkWorld() {
    g_Fonts[1].Release();
    SetRasterizerFactory(nullptr);
  }
  cMarkWorld(const cMarkWorld&) = delete;
  cMarkWorld& operator=(const cMarkWorld&) = delete;

  cPlayWorld m_world;
  bool m_bReady = false;
};

// A picture command of picture 1 at full size, or a message command of
// "AB", shown until the stage ends at screen cell n (of a 20 x 15 screen).
cFlowCommand Mark(bool bPicture, int n) {
  cFlowCommand cmd = MakeCommand(bPicture ? CMD_SHOW_PICTURE : CMD_MESSAGE, 0);
  const int nCellX = n % 20, nCellY = n / 20 % 15;
  if (bPicture) {
    for (const auto& [i, v] :
         {std::pair{0, 1}, {1, 3}, {2, nCellX}, {3, nCellY}, {7, 100}, {8, PICDISPLAY_STAGE}})
      cmd.m_Params.At(i) = v;
  } else {
    for (const auto& [i, v] :
         {std::pair{0, int{MSGPOS_SCREEN_CELL}}, {1, nCellX}, {2, nCellY}, {6, MSGDISPLAY_STAGE}})
      cmd.m_Params.At(i) = v;
    cmd.m_strText = "AB";
  }
  return cmd;
}

void Frame(benchmark::State& state, bool bPictures) {
  const bool bGpu = state.range(0) != 0;
  const auto nMarks = static_cast<int>(state.range(1));
  cMarkWorld w(bGpu);
  if (!w.m_bReady) {
    state.SkipWithError("play did not start");
    return;
  }
  cTestPlayScene& scene = w.m_world.Scene();
  cPlayer& hero = *scene.Hero();
  for (int n = 0; n < nMarks; ++n) {
    if (bPictures)
      DoShowPicture(hero, Mark(true, n));
    else
      DoMessage(hero, Mark(false, n), 0);
  }
  const size_t nListed = bPictures ? scene.m_PictureList.size() : scene.m_MessageList.size();
  if (nListed != static_cast<size_t>(nMarks)) {
    state.SkipWithError("not every mark was shown");
    return;
  }
  for (int i = 0; i < 10; ++i) w.m_world.Frame(0, 0);
  for (auto _ : state) w.m_world.Frame(0, 0);
  state.counters["marks"] = nMarks;
}

void BM_FrameWithSmallPictures(benchmark::State& state) { Frame(state, true); }
BENCHMARK(BM_FrameWithSmallPictures)
    ->ArgNames({"gpu", "n"})
    ->ArgsProduct({{0, 1}, {0, 1024, 8192}})
    ->Unit(benchmark::kMicrosecond);

void BM_FrameWithSmallWindows(benchmark::State& state) { Frame(state, false); }
BENCHMARK(BM_FrameWithSmallWindows)
    ->ArgNames({"gpu", "n"})
    ->ArgsProduct({{0, 1}, {0, 1024, 8192}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
