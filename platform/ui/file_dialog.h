#pragma once
// File dialogs: OpenFileDialog chooses one or several existing files (a stage
// or a replay to load), SaveFileDialog a file name to write (a replay). Both
// run a file browser (cFileBrowser): the folders and the files that the
// filter lets through of any folder the program can read, reached by going
// up from the game folder, by a place (the game folder, home, the root, a
// removable drive) or by a path typed in; the default extension added to a
// name typed without one, a word when a name names no file to open or no
// folder to save in, and on saving a question before a file is replaced.
// Paths are stored paths (CP932, backslashes): relative to the game folder
// inside it, absolute elsewhere. A folder or file whose name CP932 cannot
// hold, or whose path is longer than kMaxPath, is not offered or is refused,
// as the program could not name it again.
//
// The browser is run by the file-dialog host: the real one draws it over the
// game (dialog_host.h); tests install one that chooses by script. Without a
// host every file dialog is cancelled with a report-log line, so nothing
// waits on a dialog that nobody sees. A cancelled dialog always reads as
// cancelled.

#include <functional>
#include <string>
#include <vector>

#include "app/base/file_system.h"

class cWindow;

// One filter: its description and its patterns ("*.rpl4_695", or several
// separated by ';'). A pattern without a dot stands for the extension:
// "rpl4_*" lets "a.rpl4_695" through.
struct FILEFILTER {
  std::string strName;
  std::string strPattern;
};

// One entry of the shown folder.
using FILEENTRY = DIRENTRY;

// A place to jump to (EnterPlace): its name as shown and the folder, an
// absolute native path, so that it leads there from any folder shown.
struct FILEPLACE {
  std::string strName;
  std::string strNative;
};

class cFileBrowser {
 public:
  bool m_bSave = false;
  bool m_bMultiSelect = false;
  std::string m_strTitle;
  std::vector<FILEFILTER> m_Filters;
  int m_nFilter = 0;
  std::string m_strDefaultExt;
  // The folder shown: "" the game folder itself, a path relative to it inside
  // it, an absolute one ("\\" the root) elsewhere; no trailing backslash.
  std::string m_strFolder;
  // The name field: the suggested name of a save.
  std::string m_strName;
  // The chosen paths, once chosen.
  std::vector<std::string> m_Chosen;

  // The entries of the shown folder: its folders (with "..", but at the
  // root), then the files the current filter lets through, by name; hidden
  // ones (a name starting with '.') left out.
  std::vector<FILEENTRY> List() const;
  bool Matches(const std::string& strName) const;
  // The shown folder as a native path (UTF-8), to show where the browser is.
  std::string NativeFolder() const;
  // Opens a folder: one of the list ("..": the one above), or a path
  // relative to the shown folder or absolute. False when it is no folder the
  // program can read and name.
  bool EnterFolder(const std::string& strName);
  // The game folder, the home folder, the root and the removable drives
  // mounted for the user; only those that can be read and named.
  static std::vector<FILEPLACE> Places();
  // Opens a place (one inside the game folder is shown by its relative
  // path); false when it can no longer be read.
  bool EnterPlace(const FILEPLACE& place);
  // Chooses names of the shown folder, or paths typed (relative to it, or
  // absolute); several when multi-select is on, else the first only.
  // Opening: every name must be an existing file; one that names none is
  // told in a message box. Saving: the default extension is added to a name
  // without one, the folder must exist (one that does not is told in a
  // message box), and an existing file is replaced only when the user agrees
  // (a yes-no message box). False, and nothing chosen, when a name is
  // refused.
  bool Choose(const std::vector<std::string>& names);
};

// Runs a browser until the user chose (true, with m_Chosen filled) or
// cancelled (false).
using FileDialogHost = std::function<bool(cFileBrowser& browser)>;
void SetFileDialogHost(FileDialogHost host);

// The filter list of the platform's form: description and pattern texts,
// each ended by a NUL, and a second NUL at the end.
std::vector<FILEFILTER> ParseFilterList(const std::string& strFilter);

// Chooses existing files. 1 when chosen: the first path in strBuffer, and
// with a result list every chosen path appended to it; 0 when cancelled, the
// list unchanged.
int OpenFileDialog(cWindow* lpOwner, std::string& strBuffer, const std::string& strInitialDir,
                   const std::string& strTitle, const std::string& strFilter,
                   const std::string& strDefaultExt, int bMultiSelect,
                   std::vector<std::string>* lpResult);
// Chooses a name to write. With bKeep the buffer's text is the suggested
// name (without it the buffer is cleared first). 1 when chosen, the path in
// the buffer; 0 when cancelled.
int SaveFileDialog(cWindow* lpOwner, std::string& strBuffer, const std::string& strInitialDir,
                   const std::string& strTitle, const std::string& strFilter,
                   const std::string& strDefaultExt, int bKeep);
