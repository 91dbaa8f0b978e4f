// A stage played: the stage file loaded for play against the project's
// database and common palette, as the stage target loads it, then played in
// free play on the headless drawing library with the key presses that follow
// it, every frame drawn. The nested draw-only loops of commands that stop
// the game (messages, waits, effects, pictures) take their keys from the
// same presses.
//
// The input's layout is in fuzz/play_keys.h. Play lasts as long as the
// key steps, at most kMaxFrames frames counted in the play scene and in its
// nested loops together, and fewer when the stage is crowded (kMaxWork); a
// nested loop that is still running when the steps or the frames run out is
// ended as the close box ends it. Play ends earlier when the scene leaves
// the play scene, or when the game asked to close (a bad index does), as the
// program would end there.
//
// Each input starts from the same state: the headless play scene (its
// drawing library, globals and project) is made for it and put back after
// it, with the same seed every time.

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>

#include "app/base/clock.h"
#include "app/base/close_request.h"
#include "app/base/timing.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/core/sound_lists.h"
#include "fuzz/fuzz_project.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/play_keys.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "testing/play_host.h"

namespace {

constexpr const char* kPath = "data\\stg4\\fuzz.stg4_695";
constexpr int kMaxFrames = 240;
// The work of the frames played, counted as the sub-steps times what a
// sub-step works on (one for the frame, each character, item and shot, and
// the pairs of active characters that the hit tests may meet: an eighth of
// their square, as crowded on one spot every pair meets), the pixels drawn
// in units of 1024, and the bytes allocated in units of 64 (characters
// summoned and dying by the dozen a frame copy their definitions, flows and
// all; a plain frame allocates nothing). A stage crowded up to the limits
// (kMaxCharas characters on one spot, a hundred sub-steps a frame, giant
// sprites, summons without end) plays fewer frames, so that no input comes
// near afl-fuzz's time limit on a loaded machine; the stress stage plays
// about 40 frames of it.
constexpr int64_t kMaxWork = 200000;
constexpr int64_t kAllocatedBytesPerWork = 64;
// The map grid's budget of cells (8 bytes each).
constexpr int64_t kFuzzMapGridBudget = int64_t{1} << 18;
// Computer characters a fuzzed stage holds at most, placed and summoned
// alike (the program makes every placement and lets summons add thousands):
// a sub-step of a full stage crowded on one spot stays within the work of
// a frame, and its characters with their flows within the heap limit.
constexpr size_t kMaxCharas = 256;

int64_t SubStepWork(const cPlayScene& scene) {
  int64_t nActive = 0;
  for (const auto& lpChara : scene.CharaList()) nActive += lpChara->IsActive() != 0;
  const size_t nObjects =
      1 + scene.CharaList().size() + scene.ItemList().size() + scene.ShotList().size();
  return static_cast<int64_t>(nObjects) + nActive * nActive / 8;
}

// The pixels of the object's sprite on the screen.
int64_t ScreenPixels(const cGameObject& o) {
  const SCREENRECT& rc = o.m_rcScreen;
  const int64_t w = std::clamp(rc.right, 0, 640) - std::clamp(rc.left, 0, 640);
  const int64_t h = std::clamp(rc.bottom, 0, 480) - std::clamp(rc.top, 0, 480);
  return std::max<int64_t>(w, 0) * std::max<int64_t>(h, 0);
}

// What a frame draws in units of 1024 pixels: every sprite cut to the
// screen, and a giant character's cell drawn into a work surface (1024
// pixels square) before its effect transforms it.
int64_t DrawWork(const cPlayScene& scene) {
  int64_t nPixels = 0;
  for (const auto& lpChara : scene.CharaList()) {
    const cComChara& c = *lpChara;
    nPixels += ScreenPixels(c);
    if (c.m_Def.m_nGiant > 1)
      nPixels += int64_t{std::clamp(c.m_nSpriteW, 0, 1024)} * std::clamp(c.m_nSpriteH, 0, 1024);
  }
  for (const cItem& item : scene.ItemList()) nPixels += ScreenPixels(item);
  for (const cShot& shot : scene.ShotList()) nPixels += ScreenPixels(shot);
  return nPixels / 1024;
}

// Keys of player 1's buttons 1..8 and directions, as the fixed layout reads them.
constexpr int kButtonKeys[8] = {vkey::kZ, vkey::kX, vkey::kC, vkey::kV,
                                vkey::kA, vkey::kS, vkey::kD, vkey::kF};
constexpr int kDirKeys[4] = {vkey::kLeft, vkey::kRight, vkey::kUp, vkey::kDown};

// The key steps of an input, one frame after another.
class cKeyScript {
 public:
  explicit cKeyScript(std::string_view steps) : m_steps(steps) { Load(); }

  bool Done() const { return m_nFrames >= kMaxFrames || m_nStep * 2 + 1 >= m_steps.size(); }
  uint16_t Dir() const { return m_wDir; }
  uint16_t Buttons() const { return m_wButtons; }

  // The keys of this frame, also on the keyboard for the loops that read it.
  void Press() const {
    cInputDevices& dev = InputDevices();
    for (int i = 0; i < 8; ++i) dev.SetKey(kButtonKeys[i], (m_wButtons >> i) & 1);
    for (int i = 0; i < 4; ++i) dev.SetKey(kDirKeys[i], (m_wDir >> i) & 1);
    dev.SetKey(vkey::kSpace, m_bPause);
  }

  // On to the next frame.
  void Next() {
    ++m_nFrames;
    if (--m_nLeft > 0) return;
    ++m_nStep;
    Load();
  }

 private:
  void Load() {
    const size_t n = m_nStep * 2;
    if (n + 1 >= m_steps.size()) {
      m_wButtons = m_wDir = 0;
      m_bPause = false;
      return;
    }
    const auto more = static_cast<uint8_t>(m_steps[n + 1]);
    m_wButtons = static_cast<uint8_t>(m_steps[n]);
    m_wDir = more & 0xF;
    m_bPause = (more & kPlayKeyPause) != 0;
    m_nLeft = 1 + (more >> 5);
  }

  std::string_view m_steps;
  size_t m_nStep = 0;
  int m_nLeft = 0;
  int m_nFrames = 0;
  uint16_t m_wButtons = 0;
  uint16_t m_wDir = 0;
  bool m_bPause = false;
};

cKeyScript* g_lpScript = nullptr;  // the input's, while it plays
int g_nCloses = 0;                 // close requests made before it

// The clock the frame pacing of the nested loops reads: each reading is a
// frame later, so that no loop waits.
std::atomic<uint32_t> g_nClock{0};

// A frame of a nested loop has been presented: the keys move on for the
// next one, and a loop that outlasts the keys, or runs after a close
// request, is ended.
void OnNestedFrame(int) {
  cKeyScript& script = *g_lpScript;
  script.Next();
  if (script.Done() || GetCloseRequestCount() != g_nCloses) {
    RequestPlayQuit();
    return;
  }
  script.Press();
}

// The pictures the fuzz project's database names, beside the play scene's.
void WriteProjectBitmaps() {
  auto write = [](const std::string& strPath, const std::string& strData) {
    WriteFuzzInput(strPath, reinterpret_cast<const uint8_t*>(strData.data()), strData.size());
  };
  // Sheets of 128 pixels: four cells a row, the rest of a cell rectangle
  // outside (and reading them takes a quarter of the time).
  WriteWorldBitmaps(write, 128);
  auto cells = [](int nWidth, int nHeight) {
    return WorldBitmap(nWidth, nHeight, [](int x, int y) {
      return static_cast<uint32_t>(60 + (x / 16 + y / 16) % 8);
    });
  };
  for (int i = 0; i < 8; ++i) write("bmp\\chara" + std::to_string(i) + ".bmp", cells(64, 64));
  write("bmp\\sword_l.bmp", cells(64, 32));
  write("bmp\\sword_r.bmp", cells(64, 32));
  write("bmp\\effect.bmp", cells(96, 48));
  write("pic\\p.bmp", cells(40, 30));
}

}  // namespace

void FuzzTargetSetUp() {
  // A grid of play's own budget would outgrow the heap limit and take long
  // to build: inputs play maps of up to a 2 MB grid, larger ones are refused.
  SetMapGridBudget(kFuzzMapGridBudget);
  WriteProjectBitmaps();
  SetClockSource([] { return g_nClock += 17; });
}

void FuzzOneInput(const uint8_t* lpData, size_t nSize) {
  const std::string_view input(reinterpret_cast<const char*>(lpData), nSize);
  const size_t nMarker = input.rfind(kPlayKeysMarker);
  const std::string_view stage = input.substr(0, nMarker);
  std::string_view keys;
  if (nMarker != std::string_view::npos) keys = input.substr(nMarker + kPlayKeysMarker.size());
  const int nDisplay = keys.empty() ? PLAYDISPLAY_SURFACE : static_cast<uint8_t>(keys[0]) % 3;
  if (!keys.empty()) keys.remove_prefix(1);

  WriteFuzzInput(kPath, reinterpret_cast<const uint8_t*>(stage.data()), stage.size());
  g_nClock = 0;
  ResetTimingState();
  {
    cPlayHost host({.bGpu = nDisplay == PLAYDISPLAY_TEXTURED,
                    .nBpp = nDisplay == PLAYDISPLAY_SURFACE8 ? 8 : 32,
                    .nSeed = 1});
    SetUpFuzzProject();
    // The sound list as start-up makes it (without a sound device the
    // sounds stay silent).
    BuildSoundList();
    // Fades take a frame, so that the keys reach play.
    g_SceneManager.m_nFadeStep = 255;
    // Reading the stage is the stage target's part: an input that only
    // reaches another fault of the file is nothing new here.
    PauseFuzzCoverage(true);
    const bool bLoaded = LoadStageForPlay(kPath, 0, &g_StageStart) == 1;
    PauseFuzzCoverage(false);
    if (host.m_bStarted && bLoaded) {
      cKeyScript script(keys);
      g_lpScript = &script;
      host.Presenter().m_onPresent = OnNestedFrame;
      host.Start();
      host.Scene().m_nCharaCap = kMaxCharas;
      int64_t nWork = 0;
      bool bSetUp = false;  // the first frame sets the scene up
      g_nCloses = GetCloseRequestCount();
      while (!script.Done() && nWork < kMaxWork && g_SceneManager.m_nScene == SCENE_PLAY &&
             !IsPlayQuitRequested() && GetCloseRequestCount() == g_nCloses) {
        script.Press();
        const int64_t nAllocated = FuzzAllocatedBytes();
        host.Frame(script.Dir(), script.Buttons());
        script.Next();
        const cPlayScene& scene = host.Scene();
        nWork += SubStepWork(scene) * g_Stage.m_nSubStep + DrawWork(scene);
        if (bSetUp) nWork += (FuzzAllocatedBytes() - nAllocated) / kAllocatedBytesPerWork;
        bSetUp = true;
      }
      host.Presenter().m_onPresent = nullptr;
      g_lpScript = nullptr;
    }
  }
}
