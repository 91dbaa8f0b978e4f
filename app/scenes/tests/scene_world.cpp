#include "app/scenes/tests/scene_world.h"

#include <functional>

#include "app/base/message_box.h"
#include "app/core/colour_animation.h"
#include "app/core/game_start.h"
#include "app/core/menu_cursor.h"
#include "app/core/option_data.h"
#include "app/core/surface_tables.h"
#include "app/scenes/front_end.h"
#include "app/scenes/scene_common.h"
#include "app/scenes/tests/stage_stand_in_scene.h"
#include "app/scenes/world_map_scene.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_fade.h"
#include "platform/draw/font/font.h"
#include "platform/draw/surface/dd_transmit.h"
#include "platform/draw/tests/bmp_builder.h"
#include "platform/input/input_state.h"
#include "records/database.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/save_slots.h"
#include "stagedata/progress/world_map.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "testing/progress_guard.h"

namespace {

// Each index gets a different red byte, so IndexAt can recover the index from red alone; for
// example, index 16 gives (16, 239, 128), which is 0x10EF80.
PALENTRY TestColour(int i) {
  return PALENTRY{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 128, 0};
}

// Packs the test colours as 0xRRGGBB, the same packing IndexAt rebuilds when it checks a pixel.
std::vector<uint32_t> TestColourTable() {
  std::vector<uint32_t> colours(256);
  for (int i = 0; i < 256; ++i) {
    const PALENTRY e = TestColour(i);
    colours[static_cast<size_t>(i)] = uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue;
  }
  return colours;
}

// An 8-bit picture painted by a function of the position.
std::string Picture(int nWidth, int nHeight, std::function<uint32_t(int, int)> pixel) {
  BmpDesc desc;
  desc.nWidth = nWidth;
  desc.nHeight = nHeight;
  desc.colours = TestColourTable();
  desc.pixel = std::move(pixel);
  return MakeBmp(desc);
}

// The rectangle is half-open, so a 32-wide cell starting at 0 covers x = 0 to 31.
bool Inside(int x, int y, int x0, int y0, int w, int h) {
  return x >= x0 && y >= y0 && x < x0 + w && y < y0 + h;
}

// Puts back every global the scenes touch.
void ResetWorld() {
  ResetProgressTestGlobals();
  g_OptionData.SetDefaults();
  InitSaveSlotList(g_SaveSlots, kSaveSlotCount);
  ResetMenuCursor();
  ResetColourAnimation();
  ResetInputGlobals();
  InitSurfaceInfoTable();
  InitFontTable();
  InitFontWorkInfo();
  cWorldMapScene::s_nDrawnScrollX = cWorldMapScene::s_nDrawnScrollY = -1;
  cWorldMapScene::s_nHeroAnime = 0;
}

}  // namespace

cSceneWorld::cSceneWorld(bool bGpu) : m_Sounds(24, 8) {
  ResetWorld();
  // Each box's text is recorded and the box answers OK, so code that asks a question carries on as
  // if it were confirmed, and tests read the messages from m_Boxes.
  SetMessageBoxProvider([this](const std::string& strText, const std::string&, MsgBoxType) {
    m_Boxes.push_back(strText);
    return static_cast<int>(kMsgBoxOk);
  });
  DDResetForTests();
  DDResetFadeAngles();
  SetPresenter(&m_Presenter);
  SetFramePacer([](int, int, uint32_t) { return true; });
  SetRasterizerFactory(
      [](const std::string&, int nHeight) { return std::make_unique<cBoxRasterizer>(nHeight); });
  // The working, base and shown palettes all hold the test colours before DDInit, so a drawn index
  // shows as its known RGB value.
  for (int i = 0; i < 256; ++i)
    DDPalette()[i] = DDPaletteBase()[i] = DDPaletteShown()[i] = TestColour(i);
  WriteBitmaps();
  MakeDirectory("user_data");
  MakeDirectory("user_data\\story");
  MakeDirectory("data");
  MakeDirectory("data\\stg4");
  // Fixtures assert on m_bStarted before they use the world.
  m_bStarted = DDInit(bGpu ? 1 : 0, nullptr, 640, 480, 32, 0, 1, 1, 60, 0, g_SurfaceTable,
                      g_SurfaceInfoTable, kSurfaceCount);
  // The colour key is index 0, so pixels the bitmap functions paint as 0 stay transparent when
  // blitted with transparency.
  const PALENTRY key = TestColour(0);
  DDSetTransmit(key.peRed, key.peGreen, key.peBlue);
  for (FONTINFO& info : g_FontTable)
    if (info.nCache == 2) info.nCache = 1;
  CreateFonts(g_Fonts, g_FontTable, kFontCount);
  g_SceneManager.m_nFrameRate = 60;
  g_SceneManager.m_nFadeStep = 10;
  g_InputStates.At(0).SetRepeat(18, 6);
  MakeWorldMap();
  RegisterFrontEndScenes();
  // Stage play is not what these tests look at.
  RegisterScene<cStageStandInScene>(SCENE_PLAY);
}

// The hooks are cleared to nullptr, partly because the message-box hook captures this and must not
// outlive the world.
cSceneWorld::~cSceneWorld() {
  g_SceneManager.Reset();
  ReleaseSceneWork();
  ReleaseFonts();
  DDRelease();
  DDResetForTests();
  DDResetFadeAngles();
  SetRasterizerFactory(nullptr);
  SetPresenter(nullptr);
  SetFramePacer(nullptr);
  SetMessageBoxProvider(nullptr);
  ResetWorld();
}

// Every region is one solid index, so a test can check a whole cell with IsFilled.
void cSceneWorld::WriteBitmaps() {
  cTestGameFolder& folder = m_Shell.m_folder;
  folder.WriteFile("bmp\\Title.bmp", Picture(640, 480, [](int, int) { return kColourTitle; }));
  folder.WriteFile("bmp\\Window.bmp", Picture(640, 480, [](int, int) { return kColourWindow; }));
  folder.WriteFile("bmp\\Symbol.bmp", Picture(64, 64, [](int, int) { return 0u; }));
  folder.WriteFile("bmp\\Accessory.bmp", Picture(128, 128, [](int x, int y) -> uint32_t {
                     if (Inside(x, y, 0, 0, 32, 32)) return kColourCursor;
                     if (Inside(x, y, 64, 0, 16, 16)) return kColourArrow;
                     if (Inside(x, y, 80, 0, 16, 16)) return kColourMark;
                     if (Inside(x, y, 96, 0, 32, 32)) return kColourCleared;
                     if (Inside(x, y, 0, 48, 16, 16)) return kColourLives;
                     // Hero cells: down (0, 64), up (64, 64), left (64, 96),
                     // right (0, 96), each with its step 32 pixels right.
                     if (y >= 64) {
                       const int nRow = (y - 64) / 32, nColumn = x / 32;
                       static constexpr int kFacing[2][4] = {{0, 0, 1, 1}, {3, 3, 2, 2}};
                       return (nColumn % 2 ? kColourHeroStep : kColourHero) +
                              kFacing[nRow][nColumn];
                     }
                     return 0;
                   }));
  // The picture holds 5 columns by 2 rows of 32-pixel chips. Picture n on the first row is drawn
  // as kColourChip + n, which is why the tests expect the wall chip (picture 1) to show
  // kColourChip + 1.
  folder.WriteFile("bmp\\WorldMapChip.bmp", Picture(160, 64, [](int x, int y) {
                     return kColourChip + (y / 32) * 5 + x / 32;
                   }));
  // Icons run down in 32-pixel rows. The left column holds the uncleared look and the right column
  // the cleared look of the same icon.
  folder.WriteFile("bmp\\WorldEvent.bmp", Picture(64, 256, [](int x, int y) {
                     return (x < 32 ? kColourEvent : kColourEventDone) + y / 32;
                   }));
  folder.WriteFile("bmp\\GameMode.bmp",
                   Picture(160, 224, [](int, int y) { return kColourGamemode + y / 32; }));
}

// Every cell uses passable chip 0 and chip 1 is the wall. The tests check the back colour 16 where
// the map has no cells, and they expect the hero to start at (10, 8).
void cSceneWorld::MakeWorldMap() const {
  cEdWorldMap& map = g_WorldMap;
  map.SetSize(kMapWidth, kMapHeight);
  map.m_Chips.resize(2);
  map.m_Chips.At(0).m_nPicture = 0;
  map.m_Chips.At(0).m_bWall = 0;
  map.m_Chips.At(1).m_nPicture = 1;
  map.m_Chips.At(1).m_bWall = 1;
  for (int32_t& cell : map.m_Cells) cell = 0;
  map.m_nStartX = 10;
  map.m_nStartY = 8;
  map.m_nBackColor = 16;
  map.m_Events.clear();
}

// Order matters: input is read first, then any pending scene change is applied, and only then does
// the current scene run once.
void cSceneWorld::Frame() {
  g_SceneManager.ReadInput(g_InputStates);
  g_SceneManager.ChangeScene(g_SceneManager.m_nScene);
  if (cScene* p = Current()) p->Run();
}

// The key is held for one frame and released for the next, so each tap costs two frames and counts
// as a single press.
void cSceneWorld::Tap(int nKey) {
  InputDevices().SetKey(nKey, true);
  Frame();
  InputDevices().SetKey(nKey, false);
  Frame();
}

// The check comes before each frame, so a scene already in the state takes no frames. After 60
// frames without a match the method returns false.
bool cSceneWorld::RunUntilState(int nScene, int nState) {
  for (int i = 0; i < 60; ++i) {
    if (g_SceneManager.m_nScene == nScene && Current() != nullptr && Current()->m_nState == nState)
      return true;
    Frame();
  }
  return false;
}

// Any scene counts as entered once its state is 1.
bool cSceneWorld::Enter(int nScene) { return RunUntilState(nScene, 1); }

// The method returns 0xFFFFFFFF when the buffer cannot be locked or is not 4 bytes per pixel.
// Otherwise it masks off the top byte and keeps the RGB.
uint32_t cSceneWorld::PixelAt(int x, int y) const {
  cSurfaceLock lock(DDBackBufferSD());
  if (!lock.IsLocked() || lock.m_nBytesPerPixel != 4) return 0xFFFFFFFF;
  return lock.Row<uint32_t>(y)[x] & 0xFFFFFF;
}

// The red byte gives a candidate index, and the whole colour must match that index's test colour.
// Any other colour, or a failed read, gives -1.
int cSceneWorld::IndexAt(int x, int y) const {
  const uint32_t c = PixelAt(x, y);
  if (c == 0xFFFFFFFF) return -1;
  const int i = static_cast<int>(c >> 16);
  const PALENTRY e = TestColour(i);
  return c == (uint32_t{e.peRed} << 16 | uint32_t{e.peGreen} << 8 | e.peBlue) ? i : -1;
}

// Every pixel must match, and a rectangle of zero width or height counts as filled.
bool cSceneWorld::IsFilled(int x, int y, int nWidth, int nHeight, int nIndex) const {
  for (int j = y; j < y + nHeight; ++j)
    for (int i = x; i < x + nWidth; ++i)
      if (IndexAt(i, j) != nIndex) return false;
  return true;
}

// The stage holds only a placed hero, which is enough for the map's confirmation to accept it.
void cSceneWorld::WriteStage(const std::string& strPath, const std::string& strName) const {
  cEdStage stage;
  stage.m_strName = strName;
  cEdChara& hero = stage.m_vPlacedChara.emplace_back();
  hero.m_nKind = CHARAKIND_PLAYER;
  hero.m_nGraphic = 1;
  WriteStageFile(stage, strPath, MakeProjectRefs());
}

// The method returns the text the loader is expected to show for each kind of damage. NoHero
// writes an empty stage, and NoEndMark drops the last 4 bytes. The remaining case keeps the first
// half and the last 4 bytes; for a 100-byte file, that is bytes 0 to 49 followed by bytes 96 to
// 99.
std::string cSceneWorld::WriteDamagedStage(const std::string& strPath, eDamage damage) const {
  if (damage == eDamage::NoHero) {
    cEdStage stage;
    WriteStageFile(stage, strPath, MakeProjectRefs());
    return "主人公が配置されていないのでプレイできません！";
  }
  WriteStage(strPath, "壊れたステージ");
  const std::string strWhole = m_Shell.m_folder.ReadFile(strPath);
  const size_t n = strWhole.size();
  if (damage == eDamage::NoEndMark) {
    m_Shell.m_folder.WriteFile(strPath, strWhole.substr(0, n - 4));
    return "ステージファイル " + strPath + " が破損しています！";
  }
  m_Shell.m_folder.WriteFile(strPath, strWhole.substr(0, n / 2) + strWhole.substr(n - 4));
  return "ステージファイル " + strPath + " の読み込みに失敗しました！";
}
