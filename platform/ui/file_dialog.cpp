#include "platform/ui/file_dialog.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "app/base/encoding.h"
#include "app/base/file_system.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"

namespace fs = std::filesystem;

namespace {

std::mutex g_hostMutex;
FileDialogHost g_host;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// '*' any run, '?' one byte; letters without regard to case.
bool WildMatch(const char* p, const char* s) {
  if (*p == '\0') return *s == '\0';
  if (*p == '*') {
    for (const char* t = s;; ++t) {
      if (WildMatch(p + 1, t)) return true;
      if (*t == '\0') return false;
    }
  }
  if (*s == '\0') return false;
  if (*p != '?' && Lower(*p) != Lower(*s)) return false;
  return WildMatch(p + 1, s + 1);
}

std::string Join(const std::string& strFolder, const std::string& strName) {
  if (strFolder.empty()) return strName;
  return strFolder == "\\" ? strFolder + strName : strFolder + "\\" + strName;
}

// An absolute native path without "." and ".." and without a trailing
// separator (but for the root).
std::string NormalNative(const fs::path& absolute) {
  fs::path native = absolute.lexically_normal();
  if (!native.has_filename() && native.has_relative_path()) native = native.parent_path();
  return native.string();
}

// The absolute native path of a browser path (stored form: relative to the
// game folder, "" the game folder itself, or absolute), as NormalNative.
std::string NativeOf(const std::string& strStored) {
  return NormalNative(NativeAbsolutePath(strStored.empty() ? "." : strStored));
}

// The browser path of an absolute native path: relative inside the game
// folder ("" the game folder itself), absolute elsewhere. False when CP932
// cannot hold it, so that the program could not name it again.
bool BrowserPathOf(const std::string& strNative, std::string& strOut) {
  const std::string strGame = NativeOf("");
  std::string strPart = strNative;
  if (!strGame.empty() && strNative == strGame) {
    strPart.clear();
  } else if (!strGame.empty()) {
    const std::string strPrefix = strGame.back() == '/' ? strGame : strGame + "/";
    if (strNative.compare(0, strPrefix.size(), strPrefix) == 0)
      strPart = strNative.substr(strPrefix.size());
  }
  return ToExactStoredPath(strPart, strOut);
}

// The browser path of a folder that can be shown: one the program can name
// and read.
bool ShownFolderOf(const std::string& strNative, std::string& strOut) {
  std::string strFolder;
  if (!BrowserPathOf(strNative, strFolder) ||
      !IsReadableDirectory(strFolder.empty() ? "." : strFolder))
    return false;
  strOut = strFolder;
  return true;
}

// The folder a dialog starts in: the one asked for, or the game folder when
// it cannot be shown.
std::string StartFolder(const std::string& strInitialDir) {
  std::string strFolder;
  return ShownFolderOf(NativeOf(strInitialDir), strFolder) ? strFolder : std::string();
}

// The folder part of a name given to the browser (CP932), as it was given:
// what comes before its last separator; for a plain name, the folder it
// lies in (native), in full.
std::string GivenFolder(const std::string& strGiven, const std::string& strNativeFolder) {
  // Decoded first: the second byte of a double-byte character may be 0x5C.
  std::string strUtf8 = Cp932ToUtf8(strGiven);
  while (!strUtf8.empty() && (strUtf8.back() == '\\' || strUtf8.back() == '/')) strUtf8.pop_back();
  const size_t nSeparator = strUtf8.find_last_of("\\/");
  if (nSeparator == std::string::npos) return ToStoredPath(strNativeFolder);
  return Utf8ToCp932(strUtf8.substr(0, nSeparator == 0 ? 1 : nSeparator));
}

bool RunBrowser(cFileBrowser& browser) {
  FileDialogHost host;
  {
    std::lock_guard lock(g_hostMutex);
    host = g_host;
  }
  if (!host) {
    ReportLog("%s: no display to show the file dialog on; cancelled", browser.m_strTitle.c_str());
    return false;
  }
  browser.m_Chosen.clear();
  return host(browser) && !browser.m_Chosen.empty();
}

}  // namespace

bool cFileBrowser::Matches(const std::string& strName) const {
  if (m_Filters.empty()) return true;
  const FILEFILTER& filter = m_Filters[static_cast<size_t>(
      std::clamp(m_nFilter, 0, static_cast<int>(m_Filters.size()) - 1))];
  size_t nStart = 0;
  while (nStart <= filter.strPattern.size()) {
    size_t nEnd = filter.strPattern.find(';', nStart);
    if (nEnd == std::string::npos) nEnd = filter.strPattern.size();
    std::string strPattern = filter.strPattern.substr(nStart, nEnd - nStart);
    nStart = nEnd + 1;
    if (strPattern.empty()) continue;
    if (strPattern.find('.') == std::string::npos && strPattern != "*")
      strPattern = "*." + strPattern;
    if (WildMatch(strPattern.c_str(), strName.c_str())) return true;
  }
  return false;
}

std::vector<FILEENTRY> cFileBrowser::List() const {
  std::vector<FILEENTRY> folders, files;
  if (NativeOf(m_strFolder) != "/") folders.push_back({"..", true});
  // One read of the folder; a name the program could not name again is not
  // in it.
  for (FILEENTRY& entry : ReadDirectory(m_strFolder.empty() ? "." : m_strFolder)) {
    // Hidden entries are left out, as file managers do; a typed path still
    // reaches them.
    if (entry.strName.empty() || entry.strName[0] == '.') continue;
    if (entry.bFolder)
      folders.push_back(std::move(entry));
    else if (Matches(entry.strName))
      files.push_back(std::move(entry));
  }
  folders.insert(folders.end(), files.begin(), files.end());
  return folders;
}

std::string cFileBrowser::NativeFolder() const { return NativeOf(m_strFolder); }

bool cFileBrowser::EnterFolder(const std::string& strName) {
  if (strName.empty()) return false;
  std::string strNative;
  if (strName == "..") {
    const std::string strHere = NativeOf(m_strFolder);
    if (strHere == "/") return false;
    strNative = fs::path(strHere).parent_path().string();
  } else {
    strNative = NativeOf(IsAbsoluteStoredPath(strName) ? strName : Join(m_strFolder, strName));
  }
  return ShownFolderOf(strNative, m_strFolder);
}

bool cFileBrowser::EnterPlace(const FILEPLACE& place) {
  return ShownFolderOf(place.strNative, m_strFolder);
}

std::vector<FILEPLACE> cFileBrowser::Places() {
  std::vector<FILEPLACE> places;
  auto add = [&](const std::string& strName, const std::string& strNative) {
    std::string strFolder;
    if (ShownFolderOf(strNative, strFolder)) places.push_back({strName, strNative});
  };
  add("Game", NativeOf(""));
  if (const char* pszHome = std::getenv("HOME"); pszHome != nullptr && pszHome[0] == '/')
    add("Home", NormalNative(pszHome));
  add("/", "/");
  // Removable drives, where desktops mount them for the user.
  if (const char* pszUser = std::getenv("USER"); pszUser != nullptr && pszUser[0] != '\0') {
    for (const std::string& strMounts :
         {std::string("/media/") + pszUser, std::string("/run/media/") + pszUser}) {
      for (const std::string& strDrive : ListDirectory(ToStoredPath(strMounts)))
        add(strDrive, strMounts + "/" + Cp932ToUtf8(strDrive));
    }
  }
  return places;
}

bool cFileBrowser::Choose(const std::vector<std::string>& names) {
  std::vector<std::string> chosen;
  for (const std::string& strGiven : names) {
    if (strGiven.empty()) return false;
    // A name of the shown folder, or a path typed (relative to it, or
    // absolute).
    fs::path native =
        NativeOf(IsAbsoluteStoredPath(strGiven) ? strGiven : Join(m_strFolder, strGiven));
    if (!native.has_filename() || native == "/") return false;
    if (m_bSave) {
      // A name without an extension takes the default one.
      if (native.filename().string().find('.') == std::string::npos && !m_strDefaultExt.empty() &&
          m_strDefaultExt.find_first_of("*?;") == std::string::npos)
        native += "." + Cp932ToUtf8(m_strDefaultExt);
    }
    std::string strPath;
    if (!BrowserPathOf(native.string(), strPath)) return false;
    // Paths are kept in buffers of kMaxPath bytes: a longer one is refused,
    // never cut.
    if (strPath.size() > kMaxPath) {
      ReportLogWithBox("パスが長すぎます。\n" + strPath, m_strTitle,
                       {MsgBoxButtons::Ok, MsgBoxIcon::Error},
                       "%s: the path is longer than %d bytes: %s", m_strTitle.c_str(),
                       static_cast<int>(kMaxPath), strPath.c_str());
      return false;
    }
    if (IsDirectory(strPath)) return false;
    if (m_bSave) {
      // The folder of a typed path must be there to write in; one that is
      // not is told as it was given.
      const std::string strNativeFolder = native.parent_path().string();
      std::string strFolder;
      if (!BrowserPathOf(strNativeFolder, strFolder)) return false;
      if (strFolder.empty()) strFolder = ".";
      if (!IsDirectory(strFolder)) {
        ShowMessageBox(GivenFolder(strGiven, strNativeFolder) +
                           " が見つかりません。\nフォルダ名を確認してください。",
                       m_strTitle, {MsgBoxButtons::Ok, MsgBoxIcon::Warning});
        return false;
      }
      if (!IsReadableDirectory(strFolder)) return false;
      if (FileExists(strPath)) {
        const std::string strName = ToStoredPath(native.filename().string());
        std::string strText = strName + " は既に存在します。\n上書きしますか？";
        if (ShowMessageBox(strText, m_strTitle, {MsgBoxButtons::YesNo, MsgBoxIcon::Warning}) !=
            kMsgBoxYes)
          return false;
      }
    } else if (!FileExists(strPath)) {
      // Opening takes existing files only: the name as it was given is told.
      ShowMessageBox(strGiven + " が見つかりません。\nファイル名を確認してください。", m_strTitle,
                     {MsgBoxButtons::Ok, MsgBoxIcon::Warning});
      return false;
    }
    chosen.push_back(strPath);
    if (!m_bMultiSelect) break;
  }
  if (chosen.empty()) return false;
  m_Chosen = std::move(chosen);
  m_strName = names.front();
  return true;
}

void SetFileDialogHost(FileDialogHost host) {
  std::lock_guard lock(g_hostMutex);
  g_host = std::move(host);
}

std::vector<FILEFILTER> ParseFilterList(const std::string& strFilter) {
  std::vector<FILEFILTER> filters;
  std::vector<std::string> texts;
  size_t nStart = 0;
  while (nStart < strFilter.size()) {
    const size_t nEnd = strFilter.find('\0', nStart);
    const std::string strText =
        strFilter.substr(nStart, (nEnd == std::string::npos ? strFilter.size() : nEnd) - nStart);
    if (strText.empty()) break;
    texts.push_back(strText);
    if (nEnd == std::string::npos) break;
    nStart = nEnd + 1;
  }
  for (size_t i = 0; i + 1 < texts.size(); i += 2) filters.push_back({texts[i], texts[i + 1]});
  return filters;
}

int OpenFileDialog(cWindow*, std::string& strBuffer, const std::string& strInitialDir,
                   const std::string& strTitle, const std::string& strFilter,
                   const std::string& strDefaultExt, int bMultiSelect,
                   std::vector<std::string>* lpResult) {
  strBuffer.clear();
  cFileBrowser browser;
  browser.m_bMultiSelect = bMultiSelect != 0;
  browser.m_strTitle = strTitle;
  browser.m_Filters = ParseFilterList(strFilter);
  browser.m_strDefaultExt = strDefaultExt;
  browser.m_strFolder = StartFolder(strInitialDir);
  if (!RunBrowser(browser)) return 0;
  strBuffer = browser.m_Chosen.front();
  if (lpResult != nullptr)
    lpResult->insert(lpResult->end(), browser.m_Chosen.begin(), browser.m_Chosen.end());
  return 1;
}

int SaveFileDialog(cWindow*, std::string& strBuffer, const std::string& strInitialDir,
                   const std::string& strTitle, const std::string& strFilter,
                   const std::string& strDefaultExt, int bKeep) {
  if (!bKeep) strBuffer.clear();
  cFileBrowser browser;
  browser.m_bSave = true;
  browser.m_strTitle = strTitle;
  browser.m_Filters = ParseFilterList(strFilter);
  browser.m_strDefaultExt = strDefaultExt;
  browser.m_strFolder = StartFolder(strInitialDir);
  browser.m_strName = strBuffer;
  if (!RunBrowser(browser)) return 0;
  strBuffer = browser.m_Chosen.front();
  return 1;
}
