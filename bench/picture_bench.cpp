// Pictures made from large bitmaps: a surface made from a 4,096 x 4,096
// file of 1, 4, 8 and 24 bits a pixel on each back end and display depth,
// beside memcpy of as many bytes as the surface holds and beside writing
// them into a block allocated for them, as a new surface's are (allocated,
// filled, freed: in memory new to the program, a page fault every 4 KB,
// which on a machine where a fault is slow costs more than the copy); and
// the picture command of a flow
// asked for such a file when the stage has no room for it, or when a
// picture of that file is shown already, beside the same command of a
// 10 x 10 picture. The heap keeps what is freed as the program's does
// (KeepFreedMemory: blocks of up to 32 MB), so a surface of 64 MB is new
// memory every time, one of 16 or 32 MB is not.

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/base/heap_policy.h"
#include "flow/runtime/effect_commands.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/surface/dd_image.h"
#include "platform/draw/tests/bmp_builder.h"
#include "records/database.h"
#include "testing/game_folder.h"
#include "testing/play_world.h"

namespace {

constexpr int kSide = 4096;

// A kSide x kSide bitmap of the depth, its pixels a pattern that changes
// every pixel, with a colour table of every index for 1, 4 and 8 bits.
std::string LargeBitmap(int nBitCount) {
  BmpDesc desc;
  desc.nWidth = desc.nHeight = kSide;
  desc.nBitCount = nBitCount;
  if (nBitCount <= 8)
    for (uint32_t i = 0; i < (1u << nBitCount); ++i) desc.colours.push_back(i * 0x010305u);
  const uint32_t nMask = nBitCount <= 8 ? (1u << nBitCount) - 1 : 0xFFFFFFu;
  desc.pixel = [nMask](int x, int y) {
    return (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) & nMask;
  };
  return MakeBmp(desc);
}

struct DISPLAY {
  int bD3D;
  int nBpp;
};
constexpr DISPLAY kDisplays[] = {{0, 8}, {0, 16}, {0, 32}, {1, 16}, {1, 32}};

// The drawing library started full screen at a display, in a game folder
// that holds the bitmap.
class cLargeBitmapScreen {
 public:
  cLargeBitmapScreen(const DISPLAY& display, int nBitCount) {
    m_folder.WriteFile("bmp\\large.bmp", LargeBitmap(nBitCount));
    DDResetForTests();
    m_bStarted =
        DDInit(display.bD3D, nullptr, 640, 480, display.nBpp, 0, 0, 1, 60, 0, nullptr, nullptr, 0);
  }
  ~cLargeBitmapScreen() {
    DDRelease();
    DDResetForTests();
  }
  cLargeBitmapScreen(const cLargeBitmapScreen&) = delete;
  cLargeBitmapScreen& operator=(const cLargeBitmapScreen&) = delete;

  cTestGameFolder m_folder;
  bool m_bStarted = false;
};

// Args: bits a pixel of the file, display (an index of kDisplays).
void BM_PictureFromLargeBitmap(benchmark::State& state) {
  KeepFreedMemory();
  const auto nBitCount = static_cast<int>(state.range(0));
  const DISPLAY& display = kDisplays[state.range(1)];
  cLargeBitmapScreen screen(display, nBitCount);
  if (!screen.m_bStarted) {
    state.SkipWithError("the display did not start");
    return;
  }
  int64_t nBytes = 0;
  for (auto _ : state) {
    DDSURFACEDATA sd;
    const int nResult =
        DDCreateSurfaceFromFile(&sd, "bmp\\large.bmp", 1, display.nBpp, 1, 0, 0, 0, 0, 0, 0);
    if (nResult != DDIMAGE_OK || sd.nWidth != kSide) {
      state.SkipWithError("the picture was not made");
      break;
    }
    nBytes = int64_t{kSide} * kSide * (display.nBpp / 8);
    DDReleaseSurface(&sd);
  }
  state.SetBytesProcessed(state.iterations() * nBytes);
}
BENCHMARK(BM_PictureFromLargeBitmap)
    ->ArgNames({"bits", "display"})
    ->ArgsProduct({{1, 4, 8, 24}, {0, 1, 2, 3, 4}})
    ->Unit(benchmark::kMillisecond);

// The peer: a copy of a surface's bytes at 1, 2 and 4 bytes a pixel.
void BM_MemcpyLargeSurface(benchmark::State& state) {
  const size_t nBytes = size_t{kSide} * kSide * static_cast<size_t>(state.range(0));
  std::vector<uint8_t> a(nBytes, 1), b(nBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), nBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(nBytes));
}
BENCHMARK(BM_MemcpyLargeSurface)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The other peer: the bytes written into a block allocated for them.
void BM_AllocateAndWriteLargeSurface(benchmark::State& state) {
  KeepFreedMemory();
  const size_t nBytes = size_t{kSide} * kSide * static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[nBytes]);
    std::memset(bytes.get(), 1, nBytes);
    benchmark::DoNotOptimize(bytes.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(nBytes));
}
BENCHMARK(BM_AllocateAndWriteLargeSurface)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// A bare stage whose Picture table names four large 1-bit bitmaps (rows 1
// to 4), a fifth (row 5) and a 10 x 10 one (row 6).
class cLargePictureWorld {
 public:
  explicit cLargePictureWorld(bool bGpu)
      : m_world({.rows = {"#" + std::string(40, '.') + "#", "#.H" + std::string(38, '.') + "#",
                          std::string(42, '#')},
                 .nLevel = 11,
                 .bGpu = bGpu}) {
    const std::string strLarge = LargeBitmap(1);
    g_Database.m_Picture.assign(7, cPictureDef());
    for (int n = 1; n <= 5; ++n) {
      const std::string strFile = "bmp\\large" + std::to_string(n) + ".bmp";
      m_world.Folder().WriteFile(strFile, strLarge);
      g_Database.m_Picture[static_cast<size_t>(n)].m_strFile = strFile;
    }
    m_world.Folder().WriteFile("bmp\\small.bmp", WorldBitmap(10, 10, [](int, int) { return 70u; }));
    g_Database.m_Picture[6].m_strFile = "bmp\\small.bmp";
    m_world.Start();
    m_bReady = m_world.m_bStarted && m_world.RunUntilPlay();
  }

  cPlayWorld m_world;
  bool m_bReady = false;
};

// A picture command of a row shown until the stage ends, with an ID when
// one is given (a picture of that ID is replaced).
cFlowCommand ShowPicture(int nPicture, int nId = 0) {
  cFlowCommand cmd = MakeCommand(CMD_SHOW_PICTURE, 0);
  for (const auto& [i, v] : {std::pair{0, nPicture},
                             {1, 3},
                             {7, 100},
                             {8, PICDISPLAY_STAGE},
                             {12, nId != 0 ? 1 : 0},
                             {13, nId}})
    cmd.m_Params.At(i) = v;
  return cmd;
}

// Args: the back end (1 textured), what the command is asked for: 0 a
// large picture when the pictures the stage shows hold their share, 1 a
// large picture whose file a picture shows already, 2 the 10 x 10 one.
void BM_PictureCommand(benchmark::State& state) {
  KeepFreedMemory();
  const bool bGpu = state.range(0) != 0;
  const auto nKind = static_cast<int>(state.range(1));
  cLargePictureWorld w(bGpu);
  if (!w.m_bReady) {
    state.SkipWithError("play did not start");
    return;
  }
  cTestPlayScene& scene = w.m_world.Scene();
  cPlayer& hero = *scene.Hero();
  int nPicture = 6;
  if (nKind == 0) {
    for (int n = 1; n <= 4; ++n) DoShowPicture(hero, ShowPicture(n));
    nPicture = 5;
  } else if (nKind == 1) {
    DoShowPicture(hero, ShowPicture(1));
    nPicture = 1;
  }
  const size_t nListed = scene.m_PictureList.size();
  // The picture of ID 1 replaces the one before it, so the list keeps its
  // length.
  const cFlowCommand cmd = ShowPicture(nPicture, 1);
  for (auto _ : state) DoShowPicture(hero, cmd);
  const size_t nNow = scene.m_PictureList.size();
  if ((nKind == 0 && nNow != nListed) || (nKind != 0 && nNow != nListed + 1))
    state.SkipWithError("the pictures listed are not those expected");
  state.counters["listed"] = static_cast<double>(nNow);
}
BENCHMARK(BM_PictureCommand)
    ->ArgNames({"gpu", "kind"})
    ->ArgsProduct({{0, 1}, {0, 1, 2}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
