// The Dear ImGui lifetime of the dialog host: the font, built once from the
// dialogs' TrueType face, and for each dialog one run (cHostRun): a context
// of its own and ImGui's back ends over the main window.

#include "platform/ui/dialog_host.h"

#include "app/base/close_request.h"
#include "app/base/report_log.h"
#include "imgui_impl_sdl.h"
#include "imgui_impl_sdlrenderer.h"
#include "platform/input/input_sdl.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_host_run.h"
#include "platform/ui/file_dialog.h"

namespace {

DIALOGHOSTSETUP g_setup;
// The dialogs' font, built once from their TrueType face and shared by the
// context of every run.
ImFontAtlas* g_pFonts = nullptr;

ImFontAtlas* DialogFonts() {
  if (g_pFonts != nullptr) return g_pFonts;
  g_pFonts = IM_NEW(ImFontAtlas)();
  ImFont* pFont = nullptr;
  const std::string strFontFile = g_setup.findFontFile ? g_setup.findFontFile() : std::string();
  if (!strFontFile.empty())
    pFont = g_pFonts->AddFontFromFileTTF(strFontFile.c_str(), kDialogFontSize, nullptr,
                                         g_pFonts->GetGlyphRangesJapanese());
  if (pFont == nullptr) {
    ReportLog("dialogs: font %s not usable; Japanese text shows as boxes", strFontFile.c_str());
    g_pFonts->AddFontDefault();
  }
  return g_pFonts;
}

void FreeDialogFonts() {
  if (g_pFonts != nullptr) IM_DELETE(g_pFonts);
  g_pFonts = nullptr;
}

// Escape and Enter are the dialog box's and the browser's, taken from the
// events: ImGui's edit box would take them as the end of its edit and let
// the keyboard focus go, so that typing reached nothing.
bool IsKeyKeptFromImGui(const SDL_Event& e) {
  if (e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) return false;
  const SDL_Scancode code = e.key.keysym.scancode;
  return code == SDL_SCANCODE_ESCAPE || code == SDL_SCANCODE_RETURN ||
         code == SDL_SCANCODE_KP_ENTER;
}

}  // namespace

cHostRun::cHostRun()
    : m_pPrevious(ImGui::GetCurrentContext()), m_pContext(ImGui::CreateContext(DialogFonts())) {
  // A context of its own for every run: nothing of the last dialog (a key
  // it ended with, which is let go after it, its edit box still active with
  // its text) reaches this one, which starts with no key or button held.
  ImGui::SetCurrentContext(m_pContext);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  ImGui::StyleColorsLight();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowRounding = 0.0f;
  style.FrameBorderSize = 1.0f;
  style.WindowPadding = ImVec2(0.0f, 0.0f);
  m_pRenderer = g_setup.renderer ? g_setup.renderer() : nullptr;
  if (m_pRenderer == nullptr) {
    m_pRenderer = SDL_CreateRenderer(g_setup.pWindow, -1, 0);
    m_bOwnRenderer = m_pRenderer != nullptr;
    if (m_pRenderer != nullptr) SDL_RenderSetLogicalSize(m_pRenderer, 640, 480);
  }
  m_bReady = m_pRenderer != nullptr && ImGui_ImplSDL2_InitForSDLRenderer(g_setup.pWindow) &&
             ImGui_ImplSDLRenderer_Init(m_pRenderer);
  if (!m_bReady) ReportLog("dialogs: cannot draw in the main window: %s", SDL_GetError());
  SDL_StartTextInput();
}

cHostRun::~cHostRun() {
  SDL_StopTextInput();
  if (m_bReady) {
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
  }
  ImGui::DestroyContext(m_pContext);
  ImGui::SetCurrentContext(m_pPrevious);
  if (m_bOwnRenderer) SDL_DestroyRenderer(m_pRenderer);
  // A quit, and the window's moves, focus and activation that came during
  // the dialog, are the main window's to handle.
  for (SDL_Event& e : m_deferred) SDL_PushEvent(&e);
}

bool cHostRun::Pump(cDialogBox* lpBox) {
  // A close asked for from outside ends the dialog as its close box would.
  bool bOpen = !IsCloseSignalled();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)) {
      m_deferred.push_back(e);
      bOpen = false;
      continue;
    }
    if (e.type == SDL_WINDOWEVENT) m_deferred.push_back(e);
    // The game's input follows the mouse and every release, so that a key
    // held when the dialog opened is not held for ever after it.
    if (e.type == SDL_MOUSEMOTION || e.type == SDL_MOUSEBUTTONDOWN || e.type == SDL_MOUSEBUTTONUP ||
        e.type == SDL_KEYUP || e.type == SDL_JOYBUTTONUP)
      HandleInputEvent(e);
    if (e.type == SDL_TEXTEDITING) m_bComposing = e.edit.text[0] != '\0';
    if (e.type == SDL_TEXTINPUT) m_bComposing = false;
    if (!IsKeyKeptFromImGui(e)) ImGui_ImplSDL2_ProcessEvent(&e);
    if (lpBox != nullptr && (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)) {
      const int nKey = KeyToVirtualKey(e.key.keysym);
      if (nKey != 0) m_keys.push_back({nKey, e.type == SDL_KEYDOWN, m_bComposing});
    }
    // A press and its release may come within one frame: the keys the
    // browser acts on are taken from the events.
    if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE) m_bEscape = true;
    if (e.type == SDL_KEYDOWN && !m_bComposing &&
        (e.key.keysym.scancode == SDL_SCANCODE_RETURN ||
         e.key.keysym.scancode == SDL_SCANCODE_KP_ENTER))
      m_bEnter = true;
  }
  return bOpen;
}

void cHostRun::BeginFrame() {
  ImGui_ImplSDLRenderer_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  // The dialogs live in the 640 x 480 logical area the game's frame is
  // scaled to; the mouse comes in window pixels.
  ImGuiIO& io = ImGui::GetIO();
  int mx = 0, my = 0;
  const Uint32 buttons = SDL_GetMouseState(&mx, &my);
  io.DisplaySize = ImVec2(kDialogClientWidth, kDialogClientHeight);
  io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
  // Mapped as the renderer maps its logical area (letterboxed in a window,
  // by a whole factor in full screen).
  float fx = static_cast<float>(mx), fy = static_cast<float>(my);
  SDL_RenderWindowToLogical(m_pRenderer, mx, my, &fx, &fy);
  io.MousePos = ImVec2(fx, fy);
  io.MouseDown[0] = io.MouseDown[0] || (buttons & SDL_BUTTON_LMASK) != 0;
  ImGui::NewFrame();
}

void cHostRun::EndFrame() {
  ImGui::Render();
  SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
  SDL_RenderClear(m_pRenderer);
  if (!m_bOwnRenderer && g_setup.drawBackdrop) g_setup.drawBackdrop();
  ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
  SDL_RenderPresent(m_pRenderer);
  SDL_Delay(10);
}

void InstallDialogHost(const DIALOGHOSTSETUP& setup) {
  g_setup = setup;
  FreeDialogFonts();
  SetDialogHost(RunDialogBox);
  SetFileDialogHost(RunFileBrowser);
}

void RemoveDialogHost() {
  SetDialogHost(nullptr);
  SetFileDialogHost(nullptr);
  FreeDialogFonts();
  g_setup = DIALOGHOSTSETUP();
}
