#include "testing/play_host.h"

#include "app/base/message_box.h"
#include "app/core/attempt_seed.h"
#include "app/core/colour_animation.h"
#include "app/core/menu_cursor.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/core/sound_lists.h"
#include "app/core/surface_tables.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_fade.h"
#include "platform/draw/surface/dd_transmit.h"
#include "platform/draw/tests/bmp_builder.h"
#include "platform/input/input_state.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/replay.h"
#include "testing/stage_guard.h"

namespace {

// Red is the index itself, so the red byte of a drawn pixel gives its index back; index 20 is
// 0x14EB80.
PALENTRY TestColour(int i) {
  return PALENTRY{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 128, 0};
}

// Every global the scene reads is made new, so one host leaves nothing behind for the next; the
// play data copies are taken after its Reset so all three match.
void ResetWorld() {
  ResetStageTestGlobals();
  ResetInputGlobals();
  ResetShellState();
  ResetSoundLists();
  ResetMenuCursor();
  ResetColourAnimation();
  InitSurfaceInfoTable();
  g_PlayData.Reset();
  g_PlayDataStart = g_PlayData;
  g_PlayDataPrev = g_PlayData;
  g_Replay.Clear();
  g_ReplayPrev.Clear();
  g_SceneManager.Reset();
  g_lpPlayScene = nullptr;
}

}  // namespace

// Packs the palette entry as 0xRRGGBB, so it can be compared with BackBufferRgb.
uint32_t WorldRgb(int n) {
  const PALENTRY e = TestColour(n);
  return uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue;
}

// All 256 entries go in, so any index a pixel callback returns has a colour.
std::string WorldBitmap(int nWidth, int nHeight, const std::function<uint32_t(int, int)>& pixel) {
  BmpDesc desc;
  desc.nWidth = nWidth;
  desc.nHeight = nHeight;
  for (int i = 0; i < 256; ++i) desc.colours.push_back(WorldRgb(i));
  desc.pixel = pixel;
  return MakeBmp(desc);
}

// The mask drops the top byte of a 32-bit pixel, so a real pixel never equals the 0xFFFFFFFF
// returned for an unlocked surface, another depth or a point outside it.
uint32_t BackBufferRgb(int x, int y) {
  cSurfaceLock lock(DDBackBufferSD());
  if (!lock.IsLocked() || lock.m_nBytesPerPixel != 4 || x < 0 || y < 0 || x >= lock.m_nWidth ||
      y >= lock.m_nHeight)
    return 0xFFFFFFFFu;
  return lock.Row<uint32_t>(y)[x] & 0xFFFFFFu;
}

// The lock is released when this returns, so the indices are copied out first.
std::vector<int> BackBufferIndices() {
  std::vector<int> indices;
  cSurfaceLock lock(DDBackBufferSD());
  if (!lock.IsLocked() || (lock.m_nBytesPerPixel != 1 && lock.m_nBytesPerPixel != 4))
    return indices;
  indices.reserve(static_cast<size_t>(lock.m_nWidth) * static_cast<size_t>(lock.m_nHeight));
  for (int y = 0; y < lock.m_nHeight; ++y)
    for (int x = 0; x < lock.m_nWidth; ++x)
      indices.push_back(lock.m_nBytesPerPixel == 1
                            ? lock.Row<uint8_t>(y)[x]
                            : static_cast<int>(lock.Row<uint32_t>(y)[x] >> 16 & 0xFF));
  return indices;
}

void WriteWorldBitmaps(
    const std::function<void(const std::string& strStoredPath, const std::string& strData)>& write,
    int nSheetSide) {
  // Each sheet in a colour of its own; blocks 1 and 2 in two colours.
  auto sheet = [nSheetSide](int nColour) {
    return WorldBitmap(nSheetSide, nSheetSide,
                       [nColour](int, int) { return static_cast<uint32_t>(nColour); });
  };
  // Rows 0 to 31 are index 0, the transparent key; rows 32 to 63 are index 20 and every row below
  // is 21.
  write("bmp\\Block.bmp", WorldBitmap(64, 480, [](int, int y) -> uint32_t {
          return y < 32 ? 0u : (y < 64 ? 20u : 21u);
        }));
  // Character sheets 1 to 8 take colours 31 to 38.
  for (int k = 1; k <= 8; ++k) write("bmp\\Character" + std::to_string(k) + ".bmp", sheet(30 + k));
  write("bmp\\Shot.bmp", sheet(40));
  write("bmp\\Item.bmp", sheet(41));
  write("bmp\\Item_Mini.bmp", sheet(42));
  write("bmp\\Mark.bmp", sheet(43));
  write("bmp\\Window.bmp", sheet(45));
  write("bmp\\StatusWindow.bmp", sheet(46));
  write("bmp\\Title.bmp", sheet(47));
  write("bmp\\Accessory.bmp", sheet(49));
  write("bmp\\Symbol.bmp", sheet(50));
  write("bmp\\Word.bmp", sheet(51));
}

// Each global is reset before any hook is installed, and the palette is set before DDInit so the
// library starts with the world colours.
cPlayHost::cPlayHost(const PLAYHOSTOPTIONS& options) {
  ResetWorld();
  g_bActive.store(1);  // the window has the focus while the stage plays
  // Every message box answers OK at once, so no dialog waits for a user.
  SetMessageBoxProvider([](const std::string&, const std::string&, MsgBoxType) {
    return static_cast<int>(kMsgBoxOk);
  });
  DDResetForTests();
  DDResetFadeAngles();
  SetPresenter(&m_Presenter);
  SetFramePacer([](int, int, uint32_t) { return true; });
  for (int i = 0; i < 256; ++i)
    DDPalette()[i] = DDPaletteBase()[i] = DDPaletteShown()[i] = TestColour(i);
  m_bStarted =
      DDInit(options.bGpu ? 1 : 0, nullptr, 640, 480, options.nBpp, 0, options.nBpp == 8 ? 0 : 1, 1,
             60, 0, g_SurfaceTable, g_SurfaceInfoTable, kSurfaceCount);
  if (options.bGpu) LinkSurfaceVariants();
  DDShowPaletteEntries(DDPaletteShown(), 0, 255);
  // Colour 0 is the transmit key, matching index 0 in the sheets.
  const PALENTRY key = TestColour(0);
  DDSetTransmit(key.peRed, key.peGreen, key.peBlue);
  g_SceneManager.m_nFrameRate = 60;
  g_SceneManager.m_nFadeStep = 10;
  g_System.m_bReplay = 1;
  const uint32_t nSeed = options.nSeed;
  SetAttemptSeedSource([nSeed] { return nSeed; });
  g_PlayData.m_nStartLives = 3;
  g_PlayData.m_nLives = 3;
}

cPlayHost::~cPlayHost() {
  // The scene is destroyed first, while the drawing library it used is still running, and the
  // global no longer points at it.
  m_lpScene.reset();
  g_lpPlayScene = nullptr;
  DDRelease();
  DDResetForTests();
  DDResetFadeAngles();
  SetAttemptSeedSource(nullptr);
  SetPresenter(nullptr);
  SetFramePacer(nullptr);
  SetMessageBoxProvider(nullptr);
  ResetWorld();
}

void cPlayHost::Start(bool bReplay) {
  g_SceneManager.m_nTitleChoice = bReplay ? TITLE_REPLAY : TITLE_FREE_PLAY;
  g_SceneManager.m_nGameKind = bReplay ? GAMEKIND_REPLAY : GAMEKIND_FREE;
  g_SceneManager.m_nScene = SCENE_PLAY;
  g_SceneManager.m_nPrevScene = SCENE_TITLE;
  // The old scene is destroyed before the new one is made, so only one lives at a time.
  m_lpScene.reset();
  g_lpPlayScene = nullptr;
  m_lpScene = std::make_unique<cTestPlayScene>();
  g_lpPlayScene = m_lpScene.get();
}

void cPlayHost::Frame(uint16_t wDir, uint16_t wButtons) {
  // Only player 1's input slot is written; the keypad direction is derived from the direction
  // word.
  cInputState& input = g_InputStates.At(0);
  input.m_wDir = wDir;
  input.m_wButtons = wButtons;
  input.m_nKeypad = cInputState::GetKeypadDirection(wDir);
  m_lpScene->Run();
}

bool cPlayHost::RunUntilPlay() {
  // The state is checked before each frame, so a scene already playing returns true without
  // running one.
  for (int i = 0; i < 200; ++i) {
    if (m_lpScene->m_nState == cPlayScene::STATE_PLAY) return true;
    Frame(0, 0);
  }
  return false;
}
