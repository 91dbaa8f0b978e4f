// The real dialog host, drawing into a window of SDL's dummy driver; the
// user's typing and keys are events put into SDL's queue at given frames.

#include "platform/ui/dialog_host.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/close_request.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "testing/game_folder.h"
#include "testing/message_box_log.h"

namespace {

constexpr int kResource = 901;
constexpr int kNameResource = 902;
constexpr int kEditId = 1003, kOkId = 1000;

class cCloseDialog : public cDialog {
 public:
  cCloseDialog() { Init(kResource, nullptr, 1, nullptr); }
  intptr_t WindowProc(uint32_t nMsg, intptr_t wParam, intptr_t lParam) override {
    const int r = HandleMessage(nMsg, wParam, lParam);
    if (nMsg == UIMSG_CLOSE) {
      ++m_nCloses;
      Close(0);
      return 1;
    }
    return r != 0 ? 1 : 0;
  }
  int m_nCloses = 0;
};

// A name entry: an edit box of three characters bound to m_strName, focused
// with its text selected at every opening; OK (the default button) stores.
class cNameDialog : public cDialog {
 public:
  cNameDialog() {
    SetEditParams(m_params, kEditId, &m_strName, 3, 1);
    Init(kNameResource, nullptr, 1, nullptr);
  }
  intptr_t WindowProc(uint32_t nMsg, intptr_t wParam, intptr_t lParam) override {
    const int r = HandleMessage(nMsg, wParam, lParam);
    if (nMsg == UIMSG_CLOSE) {
      Close(0);
      return 1;
    }
    return r != 0 ? 1 : 0;
  }
  void OnInitDialog(intptr_t wParam, intptr_t lParam) override {
    cDialog::OnInitDialog(wParam, lParam);
    m_edit.Attach(this, m_params);
    AddControl(&m_edit);
    LoadControls();
    Box()->SetFocusItem(kEditId);
    SetEditSelection(Box(), kEditId, 0, -1);
    m_bInitialized = 1;
  }
  void OnCommand(intptr_t wParam, intptr_t lParam) override {
    cDialog::OnCommand(wParam, lParam);
    if ((wParam & 0xFFFF) == kOkId) {
      SaveControls();
      Close(1);
    }
  }
  EDITPARAMS m_params;
  cEditControl m_edit;
  std::string m_strName = "abc";
};

// What the user does while a dialog runs: each step put into SDL's queue
// once the dialog has drawn its frame nFrame (counted from 1 in each
// dialog), so the dialog meets it in the next frame. A frame of the host
// takes 10 ms or more.
//
// The user's first step comes kFirstStep frames in, over 0.4 s, as typing
// would: later than a key held in the dialog begins to repeat (0.275 s).
constexpr int kFirstStep = 40;
struct USERSTEP {
  int nFrame;
  const char* pszText;  // typed text (UTF-8), or null for a key or a click
  SDL_Scancode key = SDL_SCANCODE_UNKNOWN;
  bool bDown = true;
  SDL_Point click = {-1, -1};  // where the left button is clicked, if anywhere
};

// A click of the left button at a point of the window.
USERSTEP ClickAt(int nFrame, int x, int y) { return {nFrame, nullptr, {}, true, {x, y}}; }

void PushStep(const USERSTEP& step, SDL_Window* pWindow) {
  SDL_Event e{};
  if (step.click.x >= 0) {
    // The pointer moves there; the button goes down in one frame and, no
    // button being held, up in the next.
    SDL_WarpMouseInWindow(pWindow, step.click.x, step.click.y);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = SDL_PRESSED;
    e.button.clicks = 1;
    e.button.x = step.click.x;
    e.button.y = step.click.y;
  } else if (step.pszText != nullptr) {
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, step.pszText, sizeof e.text.text);
  } else {
    e.type = step.bDown ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = step.bDown ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = step.key;
    e.key.keysym.sym = SDL_GetKeyFromScancode(step.key);
  }
  SDL_PushEvent(&e);
}

class RealDialogHost : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0);
    m_pWindow = SDL_CreateWindow("", 0, 0, 640, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(m_pWindow, nullptr);
    DIALOGHOSTSETUP setup;
    setup.pWindow = m_pWindow;
    InstallDialogHost(setup);
    DLGTEMPLATE tmpl;
    tmpl.nResource = kResource;
    tmpl.cx = 110;
    tmpl.cy = 65;
    tmpl.items = {{1000, DlgItemKind::DefButton, "OK", 30, 35, 50, 18}};
    RegisterDialogTemplate(tmpl);
    tmpl.nResource = kNameResource;
    tmpl.items = {{kEditId, DlgItemKind::Edit, "", 75, 12, 24, 14},
                  {kOkId, DlgItemKind::DefButton, "OK", 30, 35, 50, 18}};
    RegisterDialogTemplate(tmpl);
  }
  void TearDown() override {
    ResetCloseSignal();
    RemoveDialogHost();
    if (m_pRenderer != nullptr) SDL_DestroyRenderer(m_pRenderer);
    if (m_pWindow != nullptr) SDL_DestroyWindow(m_pWindow);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Installs the host drawing on a renderer of the window, whose every
  // frame plays the steps of the running dialog that are due.
  void InstallScriptedHost() {
    m_pRenderer = SDL_CreateRenderer(m_pWindow, -1, SDL_RENDERER_SOFTWARE);
    ASSERT_NE(m_pRenderer, nullptr) << SDL_GetError();
    SDL_RenderSetLogicalSize(m_pRenderer, 640, 480);
    DIALOGHOSTSETUP setup;
    setup.pWindow = m_pWindow;
    setup.renderer = [this] { return m_pRenderer; };
    setup.drawBackdrop = [this] {
      ++m_nFrame;
      for (const USERSTEP& step : m_steps)
        if (step.nFrame == m_nFrame) PushStep(step, m_pWindow);
      // A dialog that missed its steps ends as its close box would.
      if (m_nFrame > kFirstStep + 100) NoteCloseSignal();
    };
    InstallDialogHost(setup);
  }
  // The steps of the next dialog.
  void Script(std::vector<USERSTEP> steps) {
    m_steps = std::move(steps);
    m_nFrame = 0;
  }

  cTestGameFolder m_folder;
  SDL_Window* m_pWindow = nullptr;
  SDL_Renderer* m_pRenderer = nullptr;
  std::vector<USERSTEP> m_steps;
  int m_nFrame = 0;
};

}  // namespace

// The dialogs' font is looked up when the first dialog shows, once.
TEST_F(RealDialogHost, TheFontIsLookedUpWhenTheFirstDialogShowsAndOnlyThen) {
  int nLookups = 0;
  DIALOGHOSTSETUP setup;
  setup.pWindow = m_pWindow;
  setup.findFontFile = [&] {
    ++nLookups;
    return std::string();
  };
  InstallDialogHost(setup);
  EXPECT_EQ(nLookups, 0);
  NoteCloseSignal();  // each dialog closes at once
  for (int i = 0; i < 2; ++i) {
    cCloseDialog dialog;
    EXPECT_EQ(dialog.DoModal(0), 0);
  }
  EXPECT_EQ(nLookups, 1);
}

// A close asked for from outside while a dialog or the file browser shows
// ends it as its close box would: the dialog closed, the file cancelled.
TEST_F(RealDialogHost, ACloseSignalEndsTheDialogAndTheFileBrowserAsCancelled) {
  NoteCloseSignal();
  cCloseDialog dialog;
  EXPECT_EQ(dialog.DoModal(0), 0);
  EXPECT_EQ(dialog.m_nCloses, 1);

  m_folder.WriteFile("data\\stg4\\a.stg4_695", "s");
  std::string strPath = "data\\stg4\\a.stg4_695";
  EXPECT_EQ(OpenFileDialog(nullptr, strPath, "data\\stg4", "", "", "", 0, nullptr), 0);
}

// Each opening of a name entry in one run starts as the first did: the
// name selected and the edit box taking typing, whichever key ended the
// last one (its release comes after it); Escape inside leaves the focus in
// the box.
TEST_F(RealDialogHost, EveryOpeningOfANameEntryTakesTyping) {
  InstallScriptedHost();
  const SDL_Scancode kReturn = SDL_SCANCODE_RETURN, kEscape = SDL_SCANCODE_ESCAPE;
  const int n = kFirstStep;
  struct Round {
    std::vector<USERSTEP> steps;
    const char* pszName;
  } const rounds[] = {
      {{{n, "Zed"}, {n + 3, nullptr, kReturn}}, "Zed"},
      {{{n, "Bo"}, {n + 3, nullptr, kReturn}}, "Bo"},
      {{{n, "ab"},
        {n + 1, nullptr, kEscape},
        {n + 2, nullptr, kEscape, false},
        {n + 3, "c"},
        {n + 5, nullptr, kReturn}},
       "abc"},
      {{{n, "xy"}, {n + 3, nullptr, kReturn}}, "xy"},
  };
  cNameDialog dialog;
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.pszName);
    Script(round.steps);
    EXPECT_EQ(dialog.DoModal(0), 1);
    EXPECT_EQ(dialog.m_strName, round.pszName);
  }
}

// Each file browser of a run takes the typed name, whichever key ended the
// last one: the first is left with Escape, the others chosen with Return,
// one after a folder entered by its typed name and Return.
TEST_F(RealDialogHost, EveryFileBrowserOfARunTakesTheTypedName) {
  InstallScriptedHost();
  m_folder.WriteFile("data\\stg4\\a.stg4_695", "s");
  m_folder.WriteFile("data\\stg4\\sub\\b.stg4_695", "s");
  const SDL_Scancode kReturn = SDL_SCANCODE_RETURN;
  const int n = kFirstStep;
  struct Round {
    std::vector<USERSTEP> steps;
    const char* pszChosen;  // null: cancelled
  } const rounds[] = {
      {{{n, "zz"}, {n + 3, nullptr, SDL_SCANCODE_ESCAPE}}, nullptr},
      {{{n, "a.stg4_695"}, {n + 3, nullptr, kReturn}}, "data\\stg4\\a.stg4_695"},
      {{{n, "sub"},
        {n + 3, nullptr, kReturn},
        {n + 4, nullptr, kReturn, false},
        {n + 6, "b.stg4_695"},
        {n + 9, nullptr, kReturn}},
       "data\\stg4\\sub\\b.stg4_695"},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.steps.front().pszText);
    Script(round.steps);
    std::string strPath;
    const int bChosen = OpenFileDialog(nullptr, strPath, "data\\stg4", "", "", "", 0, nullptr);
    EXPECT_EQ(bChosen, round.pszChosen != nullptr ? 1 : 0);
    if (round.pszChosen != nullptr) {
      EXPECT_EQ(strPath, round.pszChosen);
    }
  }
}

// Typing goes to the browser's name field after any click, and Return
// chooses what the field holds: after a click on the place shown (the game
// folder), after a click on a file, which puts the file's name in the field
// selected, and after a name to save in a folder that is not there was
// refused with a box, which leaves the name selected.
TEST_F(RealDialogHost, TypingAfterAClickOrARefusedNameGoesToTheBrowsersNameField) {
  InstallScriptedHost();
  cMessageBoxLog boxes;
  m_folder.WriteFile("a.stg4_695", "s");
  m_folder.WriteFile("data\\stg4\\a.stg4_695", "s");
  m_folder.WriteFile("data\\stg4\\b.stg4_695", "s");
  const SDL_Scancode kReturn = SDL_SCANCODE_RETURN;
  const int n = kFirstStep;
  // The places' first button, "Game", is at (88, 87); the list's rows, ".."
  // first, begin at (88, 129), 17 pixels apart.
  struct Round {
    const char* pszFolder;  // where the browser starts
    bool bSave;
    std::vector<USERSTEP> steps;
    const char* pszChosen;
    std::vector<std::string> boxes;
  } const rounds[] = {
      {"",
       false,
       {ClickAt(n, 100, 93), {n + 6, "a.stg4_695"}, {n + 9, nullptr, kReturn}},
       "a.stg4_695",
       {}},
      {"data\\stg4",
       false,
       {ClickAt(n, 120, 152), {n + 6, "b.stg4_695"}, {n + 9, nullptr, kReturn}},
       "data\\stg4\\b.stg4_695",
       {}},
      {"data\\stg4",
       true,
       {{n, "nowhere\\mine"},
        {n + 3, nullptr, kReturn},
        {n + 8, "mine"},
        {n + 11, nullptr, kReturn}},
       "data\\stg4\\mine.rpl4_695",
       {"nowhere が見つかりません。\nフォルダ名を確認してください。"}},
  };
  for (const Round& round : rounds) {
    SCOPED_TRACE(round.pszChosen);
    ResetCloseSignal();  // that ended a round which missed its steps
    Script(round.steps);
    boxes.m_Texts.clear();
    std::string strPath;
    const int bChosen =
        round.bSave ? SaveFileDialog(nullptr, strPath, round.pszFolder, "save", "", "rpl4_695", 0)
                    : OpenFileDialog(nullptr, strPath, round.pszFolder, "open", "", "", 0, nullptr);
    EXPECT_EQ(bChosen, 1);
    EXPECT_EQ(strPath, round.pszChosen);
    EXPECT_EQ(boxes.m_Texts, round.boxes);
  }
}
