/*
 * Runs the main thread's side of the shell. Each PumpMainThread pass first turns pending SDL
 * events into messages for g_MainWindow's window procedure. It then serves requests from other
 * threads through HandleShellRequest and presents the newest frame. g_bLoopOver is set when the
 * window procedure sees UIMSG_DESTROY; it skips every later step of that pass and ends the loop. A
 * message box from another thread travels as an MSGBOXREQUEST and is shown by the main thread,
 * falling back to stderr text when no window box answers.
 */
#include "app/main_window.h"

#include <SDL.h>

#include <algorithm>

#include "app/base/close_request.h"
#include "app/base/report_log.h"
#include "app/close_sequence.h"
#include "app/core/game_requests.h"
#include "app/core/main_thread.h"
#include "app/core/shell_state.h"
#include "app/core/thread.h"
#include "app/editor_notify.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_message.h"
#include "platform/draw/present/sdl_presenter.h"
#include "platform/input/input_sdl.h"
#include "platform/input/virtual_keys.h"
#include "platform/sound/audio_output.h"
#include "platform/ui/message_box_window.h"

cMainWindow g_MainWindow;
UIRECT g_rcClientScreen;
cWindowRecord g_WindowRecord;

namespace {

cSdlPresenter* g_pPresenter = nullptr;
bool g_bLoopOver = false;

// A message box asked for by a worker thread, shown by the main thread.
struct MSGBOXREQUEST {
  // These point at the sender's strings rather than copies; the main thread reads them while it
  // serves the request.
  const std::string* pText;
  const std::string* pCaption;
  MsgBoxType type;
};

int ShowBoxHere(const std::string& strText, const std::string& strCaption, MsgBoxType type) {
  // While the program closes at a signal no box waits for an answer: its
  // text goes to stderr and it answers as its close box would.
  if (IsCloseSignalled()) {
    ShowHeadlessMessageBox(strText, strCaption, type);
    return MsgBoxCancelAnswer(type.buttons);
  }
  // In full screen the box shows over the game in dialog-box mode.
  DDSetDialogBoxMode(1);
  const int nAnswer = ShowWindowMessageBox(strText, strCaption, type, g_MainWindow.m_hWnd);
  DDSetDialogBoxMode(0);
  // A window box that answers 0 is replaced by the stderr text and that text's answer.
  return nAnswer != 0 ? nAnswer : ShowHeadlessMessageBox(strText, strCaption, type);
}

void UpdateClientScreenRect() {
  if (g_MainWindow.m_hWnd == nullptr) return;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(g_MainWindow.m_hWnd, &x, &y);
  SDL_GetWindowSize(g_MainWindow.m_hWnd, &w, &h);
  // Position plus size: a window at (100, 50) of 640 x 480 gives {100, 50, 740, 530}.
  g_rcClientScreen = UIRECT{x, y, x + w, y + h};
}

void HandleWindowEvent(const SDL_WindowEvent& e) {
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
      g_MainWindow.WindowProc(UIMSG_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_MOVED:
      g_MainWindow.WindowProc(UIMSG_MOVE, e.data1, e.data2);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      // Width goes in the low 16 bits and height above them: 640 x 480 gives 640 | 480 << 16 =
      // 31457920.
      g_MainWindow.WindowProc(UIMSG_SIZE, 0, static_cast<intptr_t>(e.data1) | e.data2 << 16);
      break;
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_RESTORED:
      // Showing, focus and restoring mark the program active; losing focus or minimising marks it
      // inactive. GameLoop runs frames only while active.
      g_MainWindow.WindowProc(UIMSG_ACTIVATEAPP, 1, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
    case SDL_WINDOWEVENT_MINIMIZED:
      g_MainWindow.WindowProc(UIMSG_ACTIVATEAPP, 0, 0);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      g_MainWindow.WindowProc(UIMSG_PAINT, 0, 0);
      break;
  }
}

void PumpEvents() {
  SDL_Event event;
  // Polling stops as soon as a handled event ends the loop, so nothing after the destroy reaches
  // the window. Every event goes to the input and audio layers before the window sees it.
  while (!g_bLoopOver && SDL_PollEvent(&event)) {
    HandleInputEvent(event);
    HandleAudioEvent(event);
    switch (event.type) {
      case SDL_QUIT:
        g_MainWindow.WindowProc(UIMSG_CLOSE, 0, 0);
        break;
      case SDL_WINDOWEVENT:
        HandleWindowEvent(event.window);
        break;
      case SDL_KEYDOWN:
        g_MainWindow.WindowProc(UIMSG_KEYDOWN, KeyToVirtualKey(event.key.keysym), 0);
        break;
    }
  }
}

}  // namespace

void cWindowRecord::RegisterFields(int) {
  ClearFieldLists();
  AddField(&m_nX);
  AddField(&m_nY);
  AddField(&m_nWidth);
  AddField(&m_nHeight);
  AddField(&m_bMaximized);
}

void cWindowRecord::Load(cRecordReader& file) {
  cRecord::Load(file);
  const std::vector<UIRECT> displays = GetDisplayRects();
  // Kept where a display shows the top-left part of the window (where its
  // caption is grabbed); otherwise put on the nearest edge of the first.
  const int nGrabX = m_nX + 32, nGrabY = m_nY + 8;
  const bool bShown = std::any_of(displays.begin(), displays.end(), [&](const UIRECT& rc) {
    return nGrabX >= rc.left && nGrabX < rc.right && nGrabY >= rc.top && nGrabY < rc.bottom;
  });
  int nMaxW = 0, nMaxH = 0;
  for (const UIRECT& rc : displays) {
    nMaxW = std::max(nMaxW, rc.right - rc.left);
    nMaxH = std::max(nMaxH, rc.bottom - rc.top);
  }
  // Width and height are capped separately, by the widest and the tallest display, not by one
  // display's pair.
  m_nWidth = std::clamp(m_nWidth, 0, nMaxW);
  m_nHeight = std::clamp(m_nHeight, 0, nMaxH);
  if (!bShown) {
    const UIRECT& rc = displays.front();
    m_nX = std::clamp(m_nX, rc.left, std::max(rc.left, rc.right - 64));
    m_nY = std::clamp(m_nY, rc.top, std::max(rc.top, rc.bottom - 64));
  }
  // Any non-zero value is stored as 1.
  m_bMaximized = m_bMaximized != 0 ? 1 : 0;
}

void cWindowRecord::Set(int x, int y, int nWidth, int nHeight, int bMaximized) {
  m_nX = x;
  m_nY = y;
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_bMaximized = bMaximized;
}

intptr_t cMainWindow::WindowProc(uint32_t nMsg, intptr_t wParam, intptr_t lParam) {
  // Create is answered before the base handler runs; every other message goes to HandleMessage
  // first.
  if (nMsg == UIMSG_CREATE) {
    OnCreate();
    return 0;
  }
  HandleMessage(nMsg, wParam, lParam);
  switch (nMsg) {
    case UIMSG_DESTROY:
      TraceLogText("WM_DESTROY");
      if (g_bEditorLaunch) NotifyEditorEnd(1);
      g_bLoopOver = true;
      return 0;
    case UIMSG_MOVE:
      UpdateClientScreenRect();
      return 0;
    case UIMSG_CLOSE:
      CloseSequence();
      return 0;
    case UIMSG_ACTIVATEAPP:
      g_bActive.store(wParam != 0 ? 1 : 0);
      return 0;
    case UIMSG_KEYDOWN:
      // Escape posts a close request instead of closing at once, so the close runs when the pump
      // serves requests.
      if (wParam == vkey::kEscape) PostRequest(SHELLREQ_CLOSE);
      return 0;
  }
  return 0;
}

void cMainWindow::OnPaint() {
  if (g_pPresenter != nullptr) g_pPresenter->ShowLastFrameAgain();
}

cSdlPresenter* MainPresenter() { return g_pPresenter; }
void SetMainPresenter(cSdlPresenter* pPresenter) { g_pPresenter = pPresenter; }

bool PumpMainThread() {
  const bool bPassed = RunAtThreadBoundary("main thread", [] {
    // A pending close signal becomes a close before events are pumped. Each later step is skipped
    // once that close or an event has ended the loop.
    if (TakeCloseSignal() && !g_bLoopOver) g_MainWindow.WindowProc(UIMSG_CLOSE, 0, 0);
    PumpEvents();
    if (!g_bLoopOver) ServeRequests();
    if (!g_bLoopOver && g_pPresenter != nullptr) g_pPresenter->ShowPendingFrame();
  });
  // The close the boundary asked for runs in the next pass; once the close
  // itself has failed, no orderly way is left.
  if (!bPassed && IsShuttingDown() && !g_bLoopOver) EndProcessNow("the close failed");
  return !g_bLoopOver;
}

bool IsMainLoopOver() { return g_bLoopOver; }

intptr_t HandleShellRequest(uint32_t nMsg, intptr_t wParam, intptr_t lParam) {
  switch (nMsg) {
    case SHELLREQ_CLOSE:
      // A close requested after the window is gone is ignored.
      if (!g_bLoopOver) g_MainWindow.WindowProc(UIMSG_CLOSE, 0, 0);
      return 0;
    case SHELLREQ_MESSAGEBOX: {
      const auto* pBox = reinterpret_cast<const MSGBOXREQUEST*>(lParam);
      return ShowBoxHere(*pBox->pText, *pBox->pCaption, pBox->type);
    }
  }
  // Every request that is not the shell's goes to the game.
  return HandleGameRequest(nMsg, wParam, lParam);
}

int ShowShellMessageBox(const std::string& strText, const std::string& strCaption,
                        MsgBoxType type) {
  if (IsMainThread()) return ShowBoxHere(strText, strCaption, type);
  const MSGBOXREQUEST box{&strText, &strCaption, type};
  // lParam carries the address of this local box, and the answer is whatever the main thread
  // returned for it.
  const intptr_t nAnswer = SendRequest(SHELLREQ_MESSAGEBOX, 0, reinterpret_cast<intptr_t>(&box));
  // Shutdown released the request: the box goes to stderr instead.
  return nAnswer != 0 ? static_cast<int>(nAnswer)
                      : ShowHeadlessMessageBox(strText, strCaption, type);
}

void ResetMainWindow() {
  g_bLoopOver = false;
  ResetCloseSignals();
  g_rcClientScreen = UIRECT{};
  g_WindowRecord = cWindowRecord();
}
