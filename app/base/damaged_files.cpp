/*
 * Keeps one mutex-guarded set of damaged-file notes, keyed by absolute native path. A failed load
 * adds its file and a good load removes it. Before a write, KeepDamagedFile copies a noted file to
 * its first free copy name and drops the note. Only a copy that fails for a reason other than a
 * taken name keeps the note and refuses the write.
 */
#include "app/base/damaged_files.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>

#include "app/base/file_system.h"
#include "app/base/report_log.h"

namespace {

std::mutex s_mutex;
std::set<std::string> s_notes;  // absolute native paths

// The absolute path names the file whatever the working folder is later.
std::string NoteKey(std::string_view storedPath) {
  std::string strKey = NativeAbsolutePath(storedPath);
  // When the absolute path cannot be made, the mapped path serves as the key instead.
  return strKey.empty() ? MapPath(storedPath) : strKey;
}

bool IsFile(std::string_view storedPath) {
  return FileExists(storedPath) && !IsDirectory(storedPath);
}

}  // namespace

void NoteDamagedFile(std::string_view storedPath) {
  if (storedPath.empty() || !IsFile(storedPath)) return;
  std::string strKey = NoteKey(storedPath);
  const std::lock_guard lock(s_mutex);
  s_notes.insert(std::move(strKey));
}

void NoteLoadedFile(std::string_view storedPath) {
  const std::lock_guard lock(s_mutex);
  // The empty check skips mapping the path, which reads the disk, when nothing is noted.
  if (!s_notes.empty()) s_notes.erase(NoteKey(storedPath));
}

std::string DamagedCopyPath(std::string_view storedPath, int n) {
  std::string strPath(storedPath);
  // Copy 1 has no number: for "a.sav", n = 1 gives "a.sav.damaged" and n = 3 gives
  // "a.sav.3.damaged".
  if (n > 1) strPath += "." + std::to_string(n);
  return strPath + std::string(kDamagedSuffix);
}

bool KeepDamagedFile(std::string_view storedPath, std::string* pstrReason) {
  const std::lock_guard lock(s_mutex);
  if (s_notes.empty()) return true;
  const auto it = s_notes.find(NoteKey(storedPath));
  if (it == s_notes.end()) return true;
  const std::string strPath(storedPath);
  // Gone or replaced by a folder since: nothing is written over.
  bool bDone = !IsFile(strPath);
  // Each name of a copy in turn, until one is free; one taken is never
  // replaced.
  for (int n = 1; !bDone && n <= kMaxDamagedCopies; ++n) {
    const std::string strKept = DamagedCopyPath(strPath, n);
    int nError = 0;
    // A taken name fails with EEXIST and the loop tries the next number.
    if (CopyFileToNew(strPath, strKept, &nError)) {
      ReportLog("%s : the damaged file was kept as %s before it is written anew", strPath.c_str(),
                strKept.c_str());
      bDone = true;
    } else if (nError != EEXIST) {
      const char* pszWhy = std::strerror(nError);
      ReportLog("%s : the damaged file is not written over: it could not be kept as %s (%s)",
                strPath.c_str(), strKept.c_str(), pszWhy);
      if (pstrReason != nullptr)
        *pstrReason = "the damaged file could not be kept as " + strKept + " (" + pszWhy + ")";
      return false;
    }
  }
  if (!bDone) {
    ReportLog(
        "%s : the damaged file is written anew without a copy: the %d copies kept before, "
        "%s to %s, stay as they are",
        strPath.c_str(), kMaxDamagedCopies, DamagedCopyPath(strPath, 1).c_str(),
        DamagedCopyPath(strPath, kMaxDamagedCopies).c_str());
  }
  // The note goes after a copy, after all names were found taken, or when the file is gone.
  s_notes.erase(it);
  return true;
}

void ForgetDamagedFiles() {
  const std::lock_guard lock(s_mutex);
  s_notes.clear();
}
