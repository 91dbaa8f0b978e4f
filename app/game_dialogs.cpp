/*
 * Builds the two dialogs the game draws inside the main window: the name entry and the start-up
 * choice of drawing mode. It also supplies the open and save file dialogs. InstallGameDialogs
 * registers both templates by resource number, then hands the name entry to SetNameEntryDialog and
 * the file dialogs to SetFileDialogs. Each dialog binds its controls to outside values when
 * constructed, attaches them in OnInitDialog and writes them back in OnCommand when the default
 * button, 1000, is pressed. g_lpDialogParent is every dialog's parent and the window the cursor is
 * warped in, so InstallShellDialogs sets it first and RemoveShellDialogs clears it last.
 */
#include "app/game_dialogs.h"

#include <SDL.h>

#include "app/base/close_request.h"
#include "app/base/message_box.h"
#include "app/core/game_requests.h"
#include "app/core/option_data.h"
#include "app/core/scene.h"
#include "app/core/system_ini.h"
#include "app/main_window.h"
#include "platform/draw/dd_message.h"
#include "platform/draw/font/font_raster.h"
#include "platform/draw/present/sdl_presenter.h"
#include "platform/ui/dialog_host.h"
#include "platform/ui/display.h"
#include "platform/ui/file_dialog.h"
#include "play/play_scene.h"
#include "records/data_path.h"
#include "records/system.h"

// Each constructor points its global at the live dialog, and each destructor clears it only while
// it still points at that dialog.
cNameDialog* g_lpNameDialog = nullptr;
cBootDialog* g_lpBootDialog = nullptr;
// The boot dialog's radios and check box read and write this record directly; RunStartupChoice
// fills it from the file first.
cBootRecord g_BootRecord;

namespace {

// These numbers tie the templates registered below to the dialogs built from them.
constexpr int kNameResource = 102;
constexpr int kBootResource = 103;

cWindow* g_lpDialogParent = nullptr;
// The window registry every dialog is given; the program registers nothing.
cWindowList g_WindowList;

// Moves the mouse cursor to a point of the main window's 640 x 480 client
// area, as the dialogs do to put it over their first choice.
void MoveCursorTo(int x, int y) {
  // Nothing happens before a parent exists, while SDL's video is down, or for a window with no
  // size to scale to.
  if (g_lpDialogParent == nullptr || g_lpDialogParent->m_hWnd == nullptr ||
      SDL_WasInit(SDL_INIT_VIDEO) == 0)
    return;
  int w = 0, h = 0;
  SDL_GetWindowSize(g_lpDialogParent->m_hWnd, &w, &h);
  if (w <= 0 || h <= 0) return;
  // The 640 x 480 point is scaled to the window's current size: at 1280 x 960 the name dialog's
  // (320, 285) lands at (640, 570).
  SDL_WarpMouseInWindow(g_lpDialogParent->m_hWnd, x * w / 640, y * h / 480);
}

// The window procedure both dialogs share.
template <class Dialog>
intptr_t GameDialogProc(Dialog& dialog, uint32_t nMsg, intptr_t wParam, intptr_t lParam) {
  // The base handler always runs first. Destroy and close are then reported as handled whatever it
  // returned, and a close ends the dialog with 0, the same result as a cancel.
  const int r = dialog.cDialog::HandleMessage(nMsg, wParam, lParam);
  if (nMsg == UIMSG_DESTROY) return 1;
  if (nMsg == UIMSG_CLOSE) {
    dialog.Close(0);
    return 1;
  }
  return r != 0 ? 1 : 0;
}

}  // namespace

void SetDialogParentWindow(cWindow* lpParent) { g_lpDialogParent = lpParent; }

// Each item is an id, a kind, a caption, a position and a size. The ids are the ones the controls
// attach to and OnCommand switches on.
void RegisterGameDialogTemplates() {
  DLGTEMPLATE name;
  name.nResource = kNameResource;
  name.cx = 110;
  name.cy = 65;
  name.items = {{1075, DlgItemKind::Picture, "", 7, 7, 20, 21},
                {1003, DlgItemKind::Edit, "", 75, 12, 24, 14},
                {1000, DlgItemKind::DefButton, "OK", 30, 35, 50, 18},
                {1007, DlgItemKind::Text, "登録名(3文字まで)", 15, 15, 56, 16}};
  RegisterDialogTemplate(name);

  DLGTEMPLATE boot;
  boot.nResource = kBootResource;
  boot.bCaption = true;
  boot.cx = 222;
  boot.cy = 171;
  boot.items = {{1075, DlgItemKind::Picture, "", 7, 7, 20, 21},
                {1000, DlgItemKind::DefButton, "ゲーム開始", 80, 105, 50, 25},
                {1001, DlgItemKind::PushButton, "ゲーム中止", 80, 140, 50, 18},
                {1006, DlgItemKind::GroupBox, "描画モード", 15, 15, 190, 55},
                {1002, DlgItemKind::Radio, "Direct3D", 20, 30, 42, 10},
                {1003, DlgItemKind::Radio, "DirectDraw", 80, 30, 45, 10},
                {1005, DlgItemKind::Text,
                 "詳細な設定は環境設定ファイル「System.ini」で行って下さい。", 20, 50, 177, 12},
                {1004, DlgItemKind::Check, "次回からこのダイアログを表示しない", 50, 85, 120, 10}};
  RegisterDialogTemplate(boot);
}

// ---- name entry ------------------------------------------------------------------------------

cNameDialog::cNameDialog(int nResource, cWindow* lpParent, int nDerived, cWindowList* lpRegistry) {
  Init(nResource, lpParent, nDerived, lpRegistry);
  g_lpNameDialog = this;
  SetCreateParams(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0, 0);
  // The dialog sits at (240, 220) of the main window's client area, in a
  // window and in full screen alike (it is drawn inside the main window).
  m_nInitX = 240;
  m_nInitY = 220;
  // The cursor starts 80 across and 65 down from the dialog's corner, at (320, 285) in the client
  // area.
  MoveCursorTo(240 + 80, 220 + 65);
  std::string* lpText = nullptr;
  // The edited string depends on where the dialog was asked from. From the options title choice it
  // is the rank name in the option data; otherwise it is a running play scene's entry name. With
  // neither, no edit is bound.
  if (g_SceneManager.m_nTitleChoice == TITLE_OPTIONS)
    lpText = &g_OptionData.m_strRankName;
  else if (g_lpPlayScene != nullptr)
    lpText = &g_lpPlayScene->m_strEntryName;
  if (lpText != nullptr) {
    EDITENTRY entry;
    SetEditParams(entry.params, 1003, lpText, 3, 1);
    m_Entries.push_back(entry);
  }
}

cNameDialog::~cNameDialog() {
  m_Entries.clear();
  if (g_lpNameDialog == this) g_lpNameDialog = nullptr;
}

intptr_t cNameDialog::WindowProc(uint32_t nMsg, intptr_t wParam, intptr_t lParam) {
  return GameDialogProc(*this, nMsg, wParam, lParam);
}

void cNameDialog::OnInitDialog(intptr_t wParam, intptr_t lParam) {
  cDialog::OnInitDialog(wParam, lParam);
  for (EDITENTRY& entry : m_Entries) {
    entry.control.Attach(this, entry.params);
    AddControl(&entry.control);
  }
  // LoadControls runs only after every control is attached, so the edit box shows the bound
  // string's current text.
  LoadControls();
  // Typing replaces the old name. Without a bound text there is no entry and
  // the empty box keeps the focus it has.
  if (!m_Entries.empty()) {
    const int nId = m_Entries.At(0).params.nId;
    Box()->SetFocusItem(nId);
    SetEditSelection(Box(), nId, 0, -1);
  }
  // Only the label changes for English; the rest of the template stays as registered.
  if (g_SystemIni.English) SetDlgItemString(Box(), 1007, "     Name");
  m_bInitialized = 1;
}

void cNameDialog::OnCommand(intptr_t wParam, intptr_t lParam) {
  switch (wParam & 0xFFFF) {
    case 1000:
      // SaveControls writes the edit text back into the bound string before Close(1) ends DoModal.
      SaveControls();
      Close(1);
      break;
    case 1001:
      Close(0);
      break;
    default:
      cDialog::OnCommand(wParam, lParam);
      break;
  }
}

void RunNameEntryDialog() {
  DDSetDialogBoxMode(1);
  {
    cNameDialog dialog(kNameResource, g_lpDialogParent, 1, &g_WindowList);
    dialog.DoModal(0);
  }
  DDSetDialogBoxMode(0);
}

// ---- start-up choice ------------------------------------------------------------------------

void cBootRecord::RegisterFields(int) {
  // Clearing first lets RegisterFields run again without listing the same fields twice.
  ClearFieldLists();
  AddField(&m_nDrawMode);
  AddField(&m_bNoAsk);
}

cBootDialog::cBootDialog(int nResource, cWindow* lpParent, int nDerived, cWindowList* lpRegistry) {
  Init(nResource, lpParent, nDerived, lpRegistry);
  g_lpBootDialog = this;
  SetCreateParams(0, 0, 100, 100, 640, 480, 0, 0, 0, 0, 0, 0);
  // Centred on the main window's client area as the dialog's frame was.
  const int x = static_cast<int>(320 - 187.0);
  const int y = static_cast<int>(240 - 136.0);
  m_nInitX = x;
  m_nInitY = y;
  MoveCursorTo(static_cast<int>(x + 181.9), static_cast<int>(y + 198.9));
  // Both radios write the same field: 1002 stores 1 and 1003 stores 0 into m_nDrawMode.
  // RunStartupChoice turns that value into Direct3D on or off.
  m_Radios.push_back({cRadioControl(), 1002, &g_BootRecord.m_nDrawMode, 1});
  m_Radios.push_back({cRadioControl(), 1003, &g_BootRecord.m_nDrawMode, 0});
  m_Checks.push_back({cCheckControl(), 1004, &g_BootRecord.m_bNoAsk});
  m_Statics.push_back({cStaticControl(), 1005});
}

cBootDialog::~cBootDialog() {
  m_Radios.clear();
  m_Checks.clear();
  m_Statics.clear();
  if (g_lpBootDialog == this) g_lpBootDialog = nullptr;
}

intptr_t cBootDialog::WindowProc(uint32_t nMsg, intptr_t wParam, intptr_t lParam) {
  return GameDialogProc(*this, nMsg, wParam, lParam);
}

// Matches on the low 16 bits of the id, as OnCommand does with wParam. An id not present shows a
// debug box, asks the program to close and returns null, so callers must test the result.
cCheckControl* FindControl(std::vector<cBootDialog::CHECKENTRY>& entries, unsigned nId) {
  for (cBootDialog::CHECKENTRY& entry : entries)
    if ((static_cast<unsigned>(entry.nId) & 0xFFFF) == (nId & 0xFFFF)) return &entry.control;
  DebugBoxf("コントロールID 【%u】 が見つかりません！", nId & 0xFFFF);
  RequestClose();
  return nullptr;
}

void cBootDialog::OnInitDialog(intptr_t wParam, intptr_t lParam) {
  cDialog::OnInitDialog(wParam, lParam);
  // The window caption comes from the system data's title rather than the template.
  Box()->m_strCaption = g_System.m_strTitle;
  for (RADIOENTRY& entry : m_Radios) {
    entry.control.Attach(this, entry.nId);
    entry.control.m_lpValue = entry.lpValue;
    entry.control.m_nValue = entry.nValue;
    AddControl(&entry.control);
  }
  for (CHECKENTRY& entry : m_Checks) {
    entry.control.Attach(this, entry.nId);
    entry.control.m_lpValue = entry.lpValue;
    AddControl(&entry.control);
  }
  for (STATICENTRY& entry : m_Statics) {
    entry.control.Attach(this, entry.nId);
    AddControl(&entry.control);
  }
  // LoadControls shows the values already in g_BootRecord, so a loaded file preselects the radio
  // and the check box.
  LoadControls();
  if (g_SystemIni.English) {
    SetDlgItemString(Box(), 1006, "Drawing mode");
    SetDlgItemString(Box(), 1000, "Start");
    SetDlgItemString(Box(), 1001, "Cancel");
    cStaticControl* lpHint = nullptr;
    // The hint is found by id among m_Statics and the check box through FindControl. Either one
    // missing closes the program after its debug box.
    for (STATICENTRY& entry : m_Statics)
      if (entry.nId == 1005) lpHint = &entry.control;
    if (lpHint != nullptr)
      lpHint->SetText("Configure the detail settings at \"System.ini\".");
    else {
      DebugBoxf("コントロールID 【%u】 が見つかりません！", 1005u);
      RequestClose();
    }
    if (cCheckControl* lpCheck = FindControl(m_Checks, 1004))
      lpCheck->SetText("Do not ask this dialog again");
  }
  m_bInitialized = 1;
}

void cBootDialog::OnCommand(intptr_t wParam, intptr_t lParam) {
  switch (wParam & 0xFFFF) {
    case 1000:
      // SaveControls stores the radio and check values into g_BootRecord before it is written out.
      SaveControls();
      // A choice that cannot be stored still applies to this run.
      g_BootRecord.SaveToFile(g_DataPath[DATAPATH_BOOT]);
      Close(1);
      break;
    case 1001:
      Close(0);
      break;
    default:
      cDialog::OnCommand(wParam, lParam);
      break;
  }
}

bool RunStartupChoice() {
  // Values below 2 are a fixed choice and nothing is asked. Once a choice is made below, Direct3D
  // is 0 or 1, so a later call returns here.
  if (g_SystemIni.Direct3D < 2) return true;
  // A missing or damaged file leaves the defaults: the textured back end,
  // and ask.
  cBootRecord loaded;
  // The file is read into a separate record, so a failed load leaves g_BootRecord untouched.
  if (loaded.LoadFromFile(g_DataPath[DATAPATH_BOOT])) g_BootRecord.CopyFrom(loaded);
  if (g_BootRecord.m_bNoAsk == 0) {
    cBootDialog dialog(kBootResource, g_lpDialogParent, 1, &g_WindowList);
    // Only "ゲーム開始" starts: a dialog that could not be shown (no template,
    // -1, reported by DoModal) is no choice.
    if (dialog.DoModal(0) != 1) return false;
  }
  // Draw mode 1, from the 1002 radio, turns Direct3D on; any other value turns it off.
  g_SystemIni.Direct3D = g_BootRecord.m_nDrawMode == 1 ? 1 : 0;
  return true;
}

// ---- the main window's requests -----------------------------------------------------------

namespace {

// Builds a double-terminated name and pattern list: name "Data" and pattern "*.dat" give
// "Data\0*.dat\0\0".
std::string FilterList(const FILEDIALOGPARAMS& params) {
  std::string strFilter = params.strFilterName;
  strFilter.push_back('\0');
  strFilter += params.strFilterPattern;
  strFilter.push_back('\0');
  strFilter.push_back('\0');
  return strFilter;
}

bool OpenDialog(FILEDIALOGPARAMS& params) {
  DDSetDialogBoxMode(1);
  std::string strPath;
  const int bChosen = OpenFileDialog(g_lpDialogParent, strPath, params.strFolder, params.strTitle,
                                     FilterList(params), params.strDefaultExt, 0, nullptr);
  DDSetDialogBoxMode(0);
  // params.strPath is overwritten only when a file was chosen, so a cancel keeps the caller's
  // path.
  if (bChosen) params.strPath = strPath;
  return bChosen != 0;
}

bool SaveDialog(FILEDIALOGPARAMS& params) {
  DDSetDialogBoxMode(1);
  // The save dialog starts from the caller's current path.
  std::string strPath = params.strPath;
  const int bChosen = SaveFileDialog(g_lpDialogParent, strPath, params.strFolder, params.strTitle,
                                     FilterList(params), params.strDefaultExt, 1);
  DDSetDialogBoxMode(0);
  if (bChosen) params.strPath = strPath;
  return bChosen != 0;
}

}  // namespace

// The templates are registered before any handler that can open a dialog is installed.
void InstallGameDialogs() {
  RegisterGameDialogTemplates();
  SetNameEntryDialog(RunNameEntryDialog);
  SetFileDialogs(OpenDialog, SaveDialog);
}

void InstallShellDialogs() {
  SetDialogParentWindow(&g_MainWindow);
  InstallGameDialogs();
  // Without a real display (SDL's dummy and off-screen drivers) the dialogs
  // answer as closed and the file dialogs as cancelled.
  if (g_MainWindow.m_hWnd == nullptr || IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver())) return;
  // The renderer and backdrop callbacks look up the presenter at each call. A presenter set after
  // this still reaches the dialogs, and a null presenter gives a null renderer and no backdrop.
  DIALOGHOSTSETUP setup;
  setup.pWindow = g_MainWindow.m_hWnd;
  setup.renderer = []() -> SDL_Renderer* {
    cSdlPresenter* lpPresenter = MainPresenter();
    return lpPresenter != nullptr ? lpPresenter->Renderer() : nullptr;
  };
  setup.drawBackdrop = [] {
    if (cSdlPresenter* lpPresenter = MainPresenter()) lpPresenter->DrawLastFrame();
  };
  setup.findFontFile = [] { return FindFontFile("ＭＳ Ｐゴシック"); };
  InstallDialogHost(setup);
}

// Undoes InstallShellDialogs in reverse order, with the parent cleared last.
void RemoveShellDialogs() {
  RemoveDialogHost();
  cHook::UnhookAll();
  SetFileDialogs(nullptr, nullptr);
  SetNameEntryDialog(nullptr);
  SetDialogParentWindow(nullptr);
}
