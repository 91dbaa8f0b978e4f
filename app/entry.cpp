#include "app/entry.h"

#include <SDL.h>

#include <cstdio>

#include "app/base/clock.h"
#include "app/base/close_request.h"
#include "app/base/heap_policy.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "app/close_sequence.h"
#include "app/core/main_thread.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/core/thread.h"
#include "app/editor_notify.h"
#include "app/main_window.h"
#include "app/scenes/front_end.h"
#include "app/single_instance.h"
#include "app/stage_loader.h"
#include "app/startup.h"
#include "app/stats_file.h"
#include "app/version.h"
#include "platform/draw/font/font_raster.h"
#include "platform/input/input_sdl.h"
#include "platform/ui/display.h"
#include "platform/ui/message_box_window.h"

namespace {

constexpr uint32_t kMainStyle =
    UISTYLE_POPUP | UISTYLE_CAPTION | UISTYLE_SYSMENU | UISTYLE_MINIMIZEBOX | UISTYLE_MAXIMIZEBOX;

// What ends a run that failed once the window exists.
int EndFailedRun() {
  NoteRunFailure();
  UnInitGame();
  if (g_bEditorLaunch) NotifyEditorEnd(0);
  g_MainWindow.DestroyNativeWindow();
  CloseInputDevices();
  SDL_Quit();
  return RunExitStatus();
}

// SDL's video on a display that shows the game; false, said on stderr, when
// there is none. A display that goes away later ends the program
// (EndForLostDisplay).
bool StartVideo() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    ReportLogEnd("SDL_Init: %s", SDL_GetError());
    ErrorBox("ウインドウが生成出来ません！");
    std::fprintf(stderr, "player: no display: %s\n", SDL_GetError());
    return false;
  }
  if (IsDisplayMissing()) {
    // SDL fell back to a driver that shows nothing.
    const char* pszDriver = SDL_GetCurrentVideoDriver();
    ReportLogEnd("SDL: no display (the video driver %s shows nothing)", pszDriver);
    std::fprintf(stderr,
                 "player: no display can be reached (check DISPLAY); to run without one, set "
                 "SDL_VIDEODRIVER=%s\n",
                 pszDriver);
    SDL_Quit();
    return false;
  }
  SetDisplayLostHandler(EndForLostDisplay);
  return true;
}

}  // namespace

int GameLoop() {
  for (;;) {
    if (IsQuitRequested()) {
      TraceLogText("GameLoop WM_QUIT!");
      return 1;
    }
    if (g_bActive.load() == 0) {
      SleepMs(1);
      continue;
    }
    if (!g_SceneManager.RunFrame()) {
      RequestClose();
      return 1;
    }
  }
}

int RunPlayer(int argc, char** argv) {
  KeepFreedMemory();
  SetTraceLog(false, kTraceLogName);
  if (!OpenReportLog(kReportLogName)) {
    // A game folder that cannot be written (a read-only file system) still
    // plays: what cannot be written is said on the standard error.
    std::fprintf(stderr, "player: the report log %s cannot be written here; its lines follow\n",
                 kReportLogName);
    SendReportLogToStderr(true);
  }
  WriteReportLogHead();
  g_bEditorLaunch = IsEditorLaunch() ? 1 : 0;

  // The main thread serves the other threads' requests from here on; boxes
  // show with SDL, and a close request is a posted request.
  BecomeRequestServer();
  SetRequestHandler(HandleShellRequest);
  SetMessageBoxFontFinder([] { return FindFontFile("ＭＳ Ｐゴシック"); });
  SetMessageBoxProvider(ShowShellMessageBox);
  SetCloseRequestHandler([] { PostRequest(SHELLREQ_CLOSE); });
  InstallCloseSignals();

  // The display first: without one the program ends here, before it asks
  // anything that nobody would see.
  if (!StartVideo()) {
    NoteRunFailure();
    return RunExitStatus();
  }
  cSingleInstance instance;
  if (!CheckSingleInstance(instance)) {
    SDL_Quit();
    return RunExitStatus();
  }

  g_MainWindow.SetCreateParams(640, 480, 100, 100, 640, 480, kMainStyle, 0, 0, 0, 0, 0);
  if (!g_MainWindow.CreateNativeWindow("")) {
    ReportLogBox("ウインドウが生成出来ません！");
    SayStartFailure("ウインドウが生成出来ません！", true);
    SDL_Quit();
    NoteRunFailure();
    return RunExitStatus();
  }
  g_MainWindow.WindowProc(UIMSG_CREATE, 0, 0);
  g_MainWindow.CenterOnDesktop();
  if (g_bEditorLaunch) NotifyEditorStart();

  RegisterFrontEndScenes();
  InstallStageLoadRunner();
  bool bStarted = false;
  RunAtThreadBoundary("start-up", [&] { bStarted = InitGame(CommandLineStage(argc, argv)); });
  if (!bStarted) return EndFailedRun();
  g_bInitDone.store(1);
  if (!thGame.Start(GameLoop)) {
    ReportLogEnd("the game thread could not be started");
    std::fprintf(stderr, "player: the game thread could not be started\n");
    return EndFailedRun();
  }
  cStatsFile stats;
  stats.Start();
  while (PumpMainThread()) {
    instance.TakeWhenFree();
    // Wakes at once for a request or a finished frame.
    WaitForRequests(g_bActive.load() ? 1 : 10);
  }
  stats.Stop();
  UnInitGame();
  TraceLogText("UnInitGame後");
  CloseInputDevices();
  SDL_Quit();
  // Whatever ended the run: a close that something failed asked for (a
  // checked-access fault, a refusal after its box, an exception at a
  // thread's boundary) fails it, the user's close does not.
  return RunExitStatus();
}
