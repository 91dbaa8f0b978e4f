// Start-up and shutdown.
//
// InitGame takes its steps in one fixed order; the functions below are those
// steps, in the order they run: the project's data and records
// (LoadProject), the settings (ReadSettings), the display (StartDisplay),
// what the database tables' sheets will take (CheckSheets), the first
// surfaces, fonts, keys and options (LoadFirstResources), the
// sound (StartSound), the world data (LoadWorldData) and a stage named to
// play at once (StartNamedStage).
//
// Failures. A step that ends start-up writes one report-log line or, where
// the user is told, that line and the same text in an error box (Failed).
// What a callee shows itself (the drawing library's, the 8-bit palette's or
// the stage loader's box) stays its own; start-up adds its line. Either way
// the line goes to stderr as well, with the report log named where no box of
// start-up's own said it (SayStartFailure): the window closes at once. Failures
// start-up goes on after (no System.ini, no sound device, a named stage that
// does not exist) are reported the same way, but not on stderr.
//
// Speed. What runs on which thread during start-up, and why (each measured
// under Xvfb with the start-up benchmark):
// - Until the renderer exists the main thread is the process's only thread.
//   The drawing driver starts about twice as slowly beside other threads (an
//   open audio device, fontconfig); and with a second thread glibc's stdio
//   takes a lock on every character, which SDL's X11 input method reads its
//   large compose table by as the window is made.
// - The renderer is made as soon as the drawing library runs
//   (cSdlPresenter::Prepare). Then fontconfig starts on a thread of its own
//   (StartFontLookup) while the renderer draws once to its back buffer
//   (WarmUp) so that the driver sets up its shaders; the fonts, made later,
//   find fontconfig ready. Started beside the driver's own start instead, it
//   slows that by about as long as it takes. SDL2_ttf and fontconfig are
//   loaded at their first use, and the message boxes' and dialogs' font is
//   looked up when the first one shows.
// - The joysticks open after the warm-up, while fontconfig may still be
//   reading (udev's scan, about 1 ms), rather than on the way to the window.
// - The warm-up comes before the game thread starts: it cannot overlap the
//   title's first frame, which first asks the main thread for its music and
//   waits for the answer.
// - The window shown counts as active at once, as the SHOWN event SDL has
//   queued will say at the main loop's first pump: the game thread makes its
//   first frame meanwhile instead of waiting for that pump.
// - The sound effects are read and converted on a thread of their own
//   (DS_LoadSoundsInBackground) while the first frames are made: no frame
//   before the first key press plays one. A sound played meanwhile never
//   waits for the load (the system sounds come first), and the close stops
//   it where it stands (StopWorkers), so that a large Sound table holds up
//   neither the title nor the close.

#include "app/startup.h"

#include <SDL.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/base/clock.h"
#include "app/base/encoding.h"
#include "app/base/file_system.h"
#include "app/base/format.h"
#include "app/base/path_utils.h"
#include "app/base/random.h"
#include "app/base/report_log.h"
#include "app/close_sequence.h"
#include "app/core/colour_animation.h"
#include "app/core/frame_pace.h"
#include "app/core/game_start.h"
#include "app/core/main_thread.h"
#include "app/core/option_data.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/core/sound_lists.h"
#include "app/core/surface_tables.h"
#include "app/core/thread.h"
#include "app/editor_notify.h"
#include "app/game_dialogs.h"
#include "app/main_window.h"
#include "app/program_icon.h"
#include "app/report_display.h"
#include "flow/flow.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/font/font_raster.h"
#include "platform/draw/present/sdl_presenter.h"
#include "platform/draw/surface/dd_palette.h"
#include "platform/draw/surface/dd_surface.h"
#include "platform/draw/surface/dd_transmit.h"
#include "platform/input/input_sdl.h"
#include "platform/input/input_state.h"
#include "platform/sound/sound_effects.h"
#include "records/data_path.h"
#include "records/database.h"
#include "records/record_file.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/world_map.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"

namespace {

// The folders a game folder needs, made when missing.
constexpr const char* kFolders[] = {"user_data",
                                    "user_data\\story",
                                    "user_data\\challenge",
                                    "user_data\\free",
                                    "user_data\\rpl4",
                                    "data",
                                    "data\\database",
                                    "data\\stg4",
                                    "data\\stg4\\old_ver",
                                    "data\\work",
                                    "data\\plt4",
                                    "bmp",
                                    "bmp\\back",
                                    "bmp\\chara_sp",
                                    "bmp\\effect",
                                    "bmp\\picture",
                                    "bmp\\sword",
                                    "bmp\\convert",
                                    "bmp\\plt",
                                    "bmp\\hbt",
                                    "wave",
                                    "bgm"};

// The desktop's depth: the window shows 32-bit pixels whatever SDL reports.
constexpr int kDesktopBpp = 32;

// The frame size and the frame rate the game is made for.
constexpr int kFrameWidth = 640;
constexpr int kFrameHeight = 480;
constexpr int kFrameRate = 60;

std::unique_ptr<cSdlPresenter> g_pPresenter;

// How a step that ends start-up is reported: always by its report-log line
// (and trace line), and by the same text in an error box where the user is
// told.
enum class eReport { Log, LogAndBox };

// Reports the step's failure; false. Its line says why the program ends: it
// reaches even a report log that is full.
bool Failed(eReport report, const char* pszFormat, ...) PLAYER_PRINTF(2, 3);
bool Failed(eReport report, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  const std::string strText = FormatStringV(kLogTextMax, pszFormat, args);
  va_end(args);
  if (report == eReport::LogAndBox)
    ReportLogBox("%s", strText.c_str());
  else if (ReportLogEnd("%s", strText.c_str()))
    TraceLogText(strText.c_str());
  SayStartFailure(strText, report == eReport::Log);
  return false;
}

// A file of the project refused as more than the game's record files may
// hold: its box, which says why and how large (the reader has written the
// report-log line), and the same on stderr.
bool FailedTooLarge(const std::string& strPath, const std::string& strSize) {
  RecordTooLargeBox(strPath, strSize);
  SayStartFailure(strPath + " は大きすぎて、読み込めません！ " + strSize, false);
  return false;
}

void SetCaption() {
  SDL_SetWindowTitle(g_MainWindow.m_hWnd, Cp932ToUtf8(g_System.m_strTitle).c_str());
}

// ---- the project ----------------------------------------------------------------------------

// The data folder (made from "default\" on a first start) and the folders a
// game needs, the databases and their run-time tables, the System record.
bool LoadProject() {
  g_nDataVersion = DATA_VERSION;
  g_bStripCR = 1;
  if (!CreateDefaultData())
    return Failed(
        eReport::LogAndBox,
        "「data」フォルダの作成に失敗…\n「default」フォルダに問題がある可能性があります。");
  for (const char* pszFolder : kFolders) MakeDirectory(pszFolder);
  if (!g_Database.LoadAll()) return Failed(eReport::LogAndBox, "データベースの読み込みに失敗…");
  BuildDatabaseTables();
  InstallShellDialogs();
  const std::string& strSystem = g_DataPath[DATAPATH_SYSTEM];
  std::string strTooLarge;
  if (!g_System.LoadFromFile(strSystem, &strTooLarge))
    return !strTooLarge.empty()
               ? FailedTooLarge(strSystem, strTooLarge)
               : Failed(eReport::LogAndBox, "%s の読み込みに失敗…", strSystem.c_str());
  SetKeepTestFlows(g_bEditorLaunch != 0 || g_System.m_bKeepMarkedFlows != 0);
  return true;
}

// ---- the settings ---------------------------------------------------------------------------

// System.ini (its defaults when it cannot be read), the back end asked for
// in the main window when System.ini says so, the stage named on the command
// line, the frame rate and the key repeat.
bool ReadSettings(const std::string& strCommandLine) {
  SetSystemIniDefaults(g_SystemIni, g_System.m_IniEntries);
  if (!ReadSystemIni("System.ini", g_SystemIni, g_System.m_IniEntries)) {
    ReportLogBox("System.ini の読み込みに失敗しました！");
    SetSystemIniDefaults(g_SystemIni, g_System.m_IniEntries);
  }
  if (g_SystemIni.Direct3D >= 2) {
    SetCaption();
    SDL_ShowWindow(g_MainWindow.m_hWnd);
    if (!RunStartupChoice()) return Failed(eReport::Log, "start-up choice: the start was stopped");
  }
  if (!strCommandLine.empty()) {
    // Made a stored path in its native form, so that folders whose names
    // CP932 cannot hold still lead to it; one no stored path can name, or
    // too long to keep whole, is refused rather than cut or garbled.
    std::string strStage;
    if (!StoredPathFromOutside(strCommandLine, strStage) || strStage.size() > kMaxPath)
      return Failed(eReport::LogAndBox, "ステージファイル %s の読み込みに失敗しました！",
                    Utf8ToCp932(strCommandLine).c_str());
    std::memset(g_SystemIni.FreeStage, 0, sizeof g_SystemIni.FreeStage);
    std::memcpy(g_SystemIni.FreeStage, strStage.data(), strStage.size());
  }
  g_SceneManager.m_nFrameRate = kFrameRate;
  g_SceneManager.m_nFadeStep = 10;
  for (cInputState& state : g_InputStates) state.SetRepeat(18, 6);
  return true;
}

}  // namespace

// ---- the display ----------------------------------------------------------------------------

bool ChooseDisplayMode(SYSTEMINIDATA& ini, const cSystem& system, int nDesktopBpp,
                       DISPLAYMODE& mode, std::string& strError) {
  const bool bD3D = ini.Direct3D != 0;
  const bool bPaletteBitmaps = system.m_nBitmapFormat == 0;
  mode.bWindowed = ini.WindowMode != 0 ? 1 : 0;
  if (bD3D) {
    if (ini.VSync >= 2) ini.VSync = 1;
  } else if (mode.bWindowed) {
    ini.VSync = 0;
  } else if (ini.VSync >= 2) {
    // Automatic on a current system: off.
    ini.VSync = 0;
  }
  int nBpp = ini.Bpp;
  if (nBpp == 0) {
    if (mode.bWindowed)
      nBpp = nDesktopBpp;
    else if (bD3D)
      nBpp = system.m_nD3DDepth == 1 ? 16 : 32;
    else
      nBpp = system.m_nDDDepth == 1 ? 16 : (system.m_nDDDepth == 2 && bPaletteBitmaps ? 8 : 32);
  }
  ini.Bpp = nBpp;
  const bool bAllowed =
      nBpp == 16 || nBpp == 32 || (nBpp == 8 && !bD3D && bPaletteBitmaps && !mode.bWindowed);
  if (mode.bWindowed && (nBpp == 16 || nBpp == 32) && nBpp != nDesktopBpp) {
    strError =
        "画面モードが不正です！\nウインドウモードではSystem.iniの設定と画面の色の設定を合わせて"
        "下さい！";
    return false;
  }
  if (!bAllowed || (mode.bWindowed && nBpp != nDesktopBpp)) {
    strError = "画面モードが不正です！\nSystem.iniと画面の設定を見直して下さい！";
    return false;
  }
  mode.nBpp = nBpp;
  mode.bVSync = ini.VSync != 0 ? 1 : 0;
  mode.bResizable = bD3D && ini.WindowMode == 2 ? 1 : 0;
  return true;
}

namespace {

// The display mode (its box when System.ini asks for one that cannot run),
// then the window's frame, caption and icon.
bool SetUpWindow(DISPLAYMODE& mode) {
  std::string strError;
  if (!ChooseDisplayMode(g_SystemIni, g_System, kDesktopBpp, mode, strError))
    return Failed(eReport::LogAndBox, "%s", strError.c_str());
  g_nStartBpp = mode.nBpp;
  if (mode.bResizable) g_MainWindow.AddStyle(UISTYLE_THICKFRAME);
  SetCaption();
  SetProgramIcon(g_MainWindow.m_hWnd);
  if (mode.nBpp == 8) g_SystemIni.DD_VideoStretch = 0;
  return true;
}

// The drawing library on the presenter's seams: the back end asked for, or
// the surface back end when the textured one cannot start.
bool StartDrawingLibrary(const DISPLAYMODE& mode) {
  SDL_Window* pWindow = g_MainWindow.m_hWnd;
  g_pPresenter = std::make_unique<cSdlPresenter>(pWindow);
  g_pPresenter->SetFrameSignal(WakeMainThread);
  SetPresenter(g_pPresenter.get());
  SetMainPresenter(g_pPresenter.get());
  SetFramePacer(FramePace);
  auto init = [&] {
    return DDInit(g_SystemIni.Direct3D, pWindow, kFrameWidth, kFrameHeight, g_nStartBpp,
                  mode.bVSync, mode.bWindowed, 1, kFrameRate, mode.bVSync, g_SurfaceTable,
                  g_SurfaceInfoTable, kSurfaceCount, 0);
  };
  if (init()) return true;
  if (g_SystemIni.Direct3D != 0) {
    DDRelease();
    g_SystemIni.Direct3D = 0;
    if (init()) return true;
  }
  return Failed(eReport::Log, "DDInit失敗");
}

// The renderer, fontconfig's thread, the renderer's warm-up and the
// joysticks, in the order the top of this file explains.
void PrepareRenderer() {
  // Only the textured back end presents with vertical sync.
  g_pPresenter->Prepare(kFrameWidth, kFrameHeight, DDIsD3D() && DDVSync() != 0);
  StartFontLookup();
  g_pPresenter->WarmUp();
  OpenInputDevices();
}

// The stored placement of a window (Window.dat): moved, and sized when the
// textured back end runs in a resizable window. True when it was maximised.
bool RestorePlacement(const DISPLAYMODE& mode) {
  if (!mode.bWindowed) return false;
  if (!g_WindowRecord.LoadFromFile(g_DataPath[DATAPATH_WINDOW])) return false;
  g_MainWindow.Move(g_WindowRecord.m_nX, g_WindowRecord.m_nY);
  if (DDIsD3D() && mode.bResizable && g_WindowRecord.m_nWidth >= 100 &&
      g_WindowRecord.m_nHeight >= 100)
    g_MainWindow.SetClientSize(g_WindowRecord.m_nWidth, g_WindowRecord.m_nHeight);
  return g_WindowRecord.m_bMaximized != 0;
}

// The window at its stored placement, shown and counted active at once.
void ShowMainWindow(const DISPLAYMODE& mode) {
  const bool bMaximize = RestorePlacement(mode);
  SDL_ShowWindow(g_MainWindow.m_hWnd);
  if (bMaximize) SDL_MaximizeWindow(g_MainWindow.m_hWnd);
  if ((SDL_GetWindowFlags(g_MainWindow.m_hWnd) & SDL_WINDOW_SHOWN) != 0)
    g_MainWindow.WindowProc(UIMSG_ACTIVATEAPP, 1, 0);
}

// The window and the drawing library, the renderer ready and the window
// shown, the display's lines in the report log.
bool StartDisplay(DISPLAYMODE& mode) {
  if (!SetUpWindow(mode) || !StartDrawingLibrary(mode)) return false;
  if (DDIsD3D()) {
    DDSetAdvice(
        "テクスチャの作成に失敗しました！\nビデオカードの性能が十分ではないかもしれません。\n"
        "System.iniファイルで「Direct3D=0」に変更してDirect3Dを無効にすれば改善される可能性が"
        "あります。");
    LinkSurfaceVariants();
  }
  PrepareRenderer();
  ShowMainWindow(mode);
  ReportDisplayInfo(1);
  TraceLogText("DDInit成功");
  return true;
}

// ---- the first surfaces, fonts, keys and options --------------------------------------------

// The desktop's refresh rate; the frame rate when SDL does not know it.
int DisplayRefreshRate() {
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.refresh_rate <= 0) return kFrameRate;
  return mode.refresh_rate;
}

// The three fonts in the project's face, with the glyph cache System.ini
// sets for the running back end, and their digit surfaces.
bool MakeFonts() {
  const int nFace = g_System.m_nFontFace;
  const std::string& strFace = nFace >= 0 && nFace < kFontFaceCount
                                   ? g_szFontFace[static_cast<size_t>(nFace)]
                                   : g_szFontFace[kDefaultFontFace];
  for (FONTINFO& info : g_FontTable) {
    info.strFace = strFace;
    if (info.nCache == 2)
      info.nCache = DDIsD3D() ? g_SystemIni.D3D_FontCache : g_SystemIni.DD_FontCache;
  }
  if (!CreateFonts(g_Fonts, g_FontTable, kFontCount))
    return Failed(eReport::Log, "CreateFonts failed");
  g_Fonts[1].m_bGlyphImage = g_System.m_bMainFontFlag;
  g_Fonts[1].m_bCenter = g_System.m_nFontSetting;
  if (!CreateDigitSurfaces(g_FontWorkSD, g_FontWorkInfo, kFontCount, g_Fonts, g_FontTable))
    return Failed(eReport::Log, "CreateDigitSurfaces failed");
  return true;
}

}  // namespace

// The palette of the pictures and the transparent colour, in every mode:
// scene fills, window frames and the world map's back colour take palette
// colours on every display.
bool LoadPaletteAndTransparency() {
  if (!DDLoadPaletteFromFile(DDPalette(), g_SurfaceInfoTable, DDWindowMode()))
    return Failed(eReport::Log, "DDLoadPaletteFromFile失敗 (%s)", g_SurfaceInfoTable[0].szFileName);
  std::copy_n(DDPalette(), kPaletteEntries, DDPaletteBase());
  std::copy_n(DDPalette(), kPaletteEntries, DDPaletteShown());
  if (g_System.m_nBitmapFormat != 0 && DDBpp() != 16) {
    DDSetTransmit(g_System.m_cbTransRed, g_System.m_cbTransGreen, g_System.m_cbTransBlue);
    return true;
  }
  if (!DDSetTransmit(g_SurfaceInfoTable))
    return Failed(eReport::Log, "DDSetTransmit失敗 (%s)", g_SurfaceInfoTable[0].szFileName);
  // The 16-bit key, set after the first picture: see platform/draw/surface/dd_transmit.h.
  if (g_System.m_nBitmapFormat != 0)
    DDSetTransmitKey(g_System.m_cbTransRed, g_System.m_cbTransGreen, g_System.m_cbTransBlue);
  return true;
}

namespace {

// The sheets the rows of the database tables make in play, worked out from
// their bitmaps' headers now that the display says what a picture takes: a
// game whose sheets pictures have no room for is refused at once, with the
// box naming the table, rather than when a stage starts.
bool CheckSheets() {
  if (CheckSheetTables()) return true;
  return Failed(eReport::Log, "the sheets of the database tables would take too much memory");
}

// The palette and the transparent colour, how frames are presented, the
// start-up surfaces, the fonts, the key configuration and the user's options
// (with an 8-bit display, their palette).
bool LoadFirstResources(const DISPLAYMODE& mode) {
  if (!LoadPaletteAndTransparency()) return false;
  // The surface back end flips only in full screen with vertical sync on a
  // display at least as fast as the frame rate; elsewhere it blits.
  if (!DDIsD3D())
    g_bBlitPresent = mode.bWindowed || !mode.bVSync || DisplayRefreshRate() < kFrameRate ? 1 : 0;
  if (!DDLoadSurfaceTable(g_SurfaceTable, kStartupSurfaces, 1))
    return Failed(eReport::Log, "the start-up surfaces could not be loaded");
  if (!MakeFonts()) return false;
  for (cInputState& state : g_InputStates) state.InitButtonMasks();
  if (!LoadKeyConfig(kKeyConfigPath, g_KeyConfig)) SetDefaultKeyConfig(g_KeyConfig);
  LoadOptionData();
  if (DDBpp() == 8 && !DDIsD3D() && !LoadHbtPalette(g_OptionData.m_nPalette))
    return Failed(eReport::Log, "the 8-bit palette %d could not be loaded",
                  g_OptionData.m_nPalette);
  return true;
}

// ---- the sound ------------------------------------------------------------------------------

// The music player when music is on, the sound list, the sound output and,
// in the background, the sound effects. Without a sound device the game
// runs without sound effects.
void StartSound() {
  if (g_OptionData.m_bBgm) InitMusicPlayer();
  BuildSoundList();
  if (!DS_Init(g_MainWindow.m_hWnd, 22050, 8, 1)) {
    ReportLogTrace("DS_Init failed: sound effects are off");
    return;
  }
  DS_LoadSoundsInBackground(&g_SoundData, &g_SoundInfo, SeVolumeOfLevel(g_OptionData.m_nSeVolume));
}

// ---- the world data and a named stage -------------------------------------------------------

// The world map and the common palette.
bool LoadWorldData() {
  std::string strTooLarge;
  const std::string& strWorldMap = g_DataPath[DATAPATH_WORLD_MAP];
  if (!g_WorldMap.LoadFromFile(strWorldMap, &strTooLarge))
    return !strTooLarge.empty()
               ? FailedTooLarge(strWorldMap, strTooLarge)
               : Failed(eReport::LogAndBox, "%s のロードに失敗！", strWorldMap.c_str());
  const std::string& strPalette = g_DataPath[DATAPATH_COMMON_PALETTE];
  if (!LoadCommonPalette(strPalette.c_str(), &strTooLarge))
    return !strTooLarge.empty()
               ? FailedTooLarge(strPalette, strTooLarge)
               : Failed(eReport::LogAndBox, "%s のロードに失敗！", strPalette.c_str());
  TraceLogText("4");
  return true;
}

// A stage named on the command line or in System.ini (its newest version):
// played at once, as a test play. One that does not exist is forgotten and
// the title comes.
bool StartNamedStage() {
  if (g_SystemIni.FreeStage[0] == '\0') return true;
  std::string strName = g_SystemIni.FreeStage;
  std::string strNewest;
  if (FindNewestVersion(strNewest, strName, "stg4")) strName = strNewest;
  if (!FileExists(strName)) {
    ReportLogTrace("「%s」の読み込みに失敗しました！", strName.c_str());
    g_SystemIni.FreeStage[0] = '\0';
    return true;
  }
  g_bTestPlay = 1;
  if (!StartStageFile(strName.c_str(), 1, true))
    return Failed(eReport::Log, "the stage %s could not be started", strName.c_str());
  g_PlayData.m_bMultiPart = 0;
  g_SceneManager.m_nGameKind = GAMEKIND_FREE;
  g_bCommandLineStage = 1;
  g_SceneManager.m_bRanking = 1;
  g_SceneManager.m_nTitleChoice = TITLE_FREE_PLAY;
  g_SceneManager.m_nScene = SCENE_PLAY;
  g_SceneManager.m_nPrevScene = SCENE_TITLE;
  return true;
}

}  // namespace

// ---- start-up, the steps in order -----------------------------------------------------------

void SayStartFailure(const std::string& strText, bool bNameReportLog) {
  // Without a report log its lines are on stderr already.
  const std::string strLog = GetReportLogPath();
  if (strLog.empty()) return;
  const std::string strLine = Cp932ToUtf8(strText);
  if (bNameReportLog)
    std::fprintf(stderr, "player: %s (more in %s)\n", strLine.c_str(), strLog.c_str());
  else
    std::fprintf(stderr, "player: %s\n", strLine.c_str());
}

bool InitGame(const std::string& strCommandLine) {
  SeedRand(GetTimeMs());
  if (!LoadProject() || !ReadSettings(strCommandLine)) return false;
  DISPLAYMODE mode;
  if (!StartDisplay(mode) || !CheckSheets() || !LoadFirstResources(mode)) return false;
  StartSound();
  return LoadWorldData() && StartNamedStage();
}

// ---- shutdown -------------------------------------------------------------------------------

void UnInitGame() {
  // A thread let go because it would not stop may still use everything
  // released below: the program ends without the teardown instead.
  if (cThread::LiveThreadCount() > 0) EndProcessNow("a thread still runs at the teardown");
  if (DDIsInitialized()) {
    if (g_Fonts[0].m_lpFastFont_FullAdd != nullptr)
      ReportLog("Font10 : %d", g_Fonts[0].m_lpFastFont_FullAdd->m_nCount);
    if (g_Fonts[1].m_lpFastFont_FullAdd != nullptr)
      ReportLog("Font16 : %d", g_Fonts[1].m_lpFastFont_FullAdd->m_nCount);
  }
  DS_Release();
  g_BgmPlayer.Release();
  g_SceneManager.DeleteScenes();
  ReleaseFonts();
  if (DDWindowMode())
    DDEnd();
  else
    DDRelease();
  RemoveShellDialogs();
  SetPresenter(nullptr);
  SetMainPresenter(nullptr);
  g_pPresenter.reset();
}

// ---- the command line -----------------------------------------------------------------------

std::string CommandLineStage(int argc, char** argv) {
  std::string strLine;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) strLine += ' ';
    strLine += argv[i];
  }
  std::erase(strLine, '"');
  // UTF-8 has no trail byte that could be a backslash.
  std::replace(strLine.begin(), strLine.end(), '\\', '/');
  return strLine;
}
