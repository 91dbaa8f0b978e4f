/*
 * Splits, resolves and rewrites paths whose separators may be '\' or '/'. It steps over two-byte
 * characters with IsDoubleByte, so a trail byte is never taken for a separator and never
 * lower-cased. Most operations have two forms: a std::string form that does the work, and a
 * char-buffer form. The buffer form reads at most kMaxPath + 1 bytes through FromBuffer, calls the
 * string form, and writes back through StoreInBuffer, which returns 0 instead of writing a result
 * that is too long. Absolute and relative conversion both split the path and the folder from
 * GetCurrentFolder into components and rebuild them with backslashes. Extension work uses the last
 * '.' of the whole path.
 */
#include "app/base/path_utils.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "app/base/file_system.h"
#include "app/base/format.h"
#include "app/base/sjis.h"

namespace {

// Components of a stored path, split at separators that are not trail bytes.
std::vector<std::string> SplitComponents(const std::string& strPath) {
  std::vector<std::string> parts;
  std::string strCurrent;
  for (size_t i = 0; i < strPath.size(); ++i) {
    // A lead byte and its trail byte go into the component together, and i skips the trail, so a
    // trail byte equal to '\' stays inside the name.
    if (IsDoubleByte(strPath.c_str() + i)) {
      strCurrent.append(strPath, i, 2);
      ++i;
    } else if (strPath[i] == '\\' || strPath[i] == '/') {
      // Empty components are dropped, so doubled, leading or trailing separators add nothing:
      // "\a//b\" gives a and b.
      if (!strCurrent.empty()) parts.push_back(std::move(strCurrent));
      strCurrent.clear();
    } else {
      strCurrent.push_back(strPath[i]);
    }
  }
  if (!strCurrent.empty()) parts.push_back(std::move(strCurrent));
  return parts;
}

// Lower-cases single-byte letters only; the trail byte of a double-byte
// character may look like an ASCII letter and must stay as it is.
std::string FoldCase(std::string s) {
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsDoubleByte(s.c_str() + i))
      ++i;
    else
      s[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
  }
  return s;
}

// Copies a string result into a 260-byte buffer; 0 when it does not fit.
int StoreInBuffer(char* pszOut, const std::string& strValue) {
  if (strValue.size() > kMaxPath) return 0;
  std::memcpy(pszOut, strValue.c_str(), strValue.size() + 1);
  return 1;
}

std::string FromBuffer(const char* psz) {
  // strnlen stops after kMaxPath + 1 bytes, so a buffer with no terminator is not read past that;
  // a null pointer gives an empty string.
  return psz == nullptr ? std::string() : std::string(psz, strnlen(psz, kMaxPath + 1));
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  // Sizes are compared first so that strings which cannot match are not folded; folding keeps the
  // length, so this does not change the result.
  return a.size() == b.size() && FoldCase(a) == FoldCase(b);
}

}  // namespace

size_t FindLastSeparator(const std::string& strPath) {
  size_t nLast = std::string::npos;
  for (size_t i = 0; i < strPath.size(); ++i) {
    if (IsDoubleByte(strPath.c_str() + i))
      ++i;
    else if (strPath[i] == '\\' || strPath[i] == '/')
      nLast = i;
  }
  return nLast;
}

int ToAbsolutePath(std::string& strPath) {
  // An absolute path is kept as given, with any '.' or '..' in it left unresolved.
  if (IsAbsoluteStoredPath(strPath)) return 1;
  std::string strFolder;
  if (!GetCurrentFolder(strFolder)) return 0;
  std::vector<std::string> parts;
  for (auto& part : SplitComponents(strFolder + "\\" + strPath)) {
    if (part == ".") continue;
    // A '..' at the top is dropped instead of failing: with folder "\game", the path "..\..\x"
    // pops game, ignores the second '..', and gives "\x".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(std::move(part));
  }
  std::string strResult;
  for (const auto& part : parts) {
    strResult += '\\';
    strResult += part;
  }
  // When every component cancels out, the root "\" remains.
  if (strResult.empty()) strResult.assign(1, '\\');
  strPath = strResult;
  return 1;
}

int ToAbsolutePath(char* pszPath) {
  std::string strPath = FromBuffer(pszPath);
  if (ToAbsolutePath(strPath) == 0) return 0;
  return StoreInBuffer(pszPath, strPath);
}

int ToRelativePath(std::string& strPath) {
  if (!IsAbsoluteStoredPath(strPath)) return 1;
  std::string strFolder;
  if (!GetCurrentFolder(strFolder)) return 0;
  const std::vector<std::string> from = SplitComponents(strFolder);
  const std::vector<std::string> to = SplitComponents(strPath);
  if (to.empty()) return 0;
  // The file name itself is never part of the common prefix.
  size_t nCommon = 0;
  // Folder "\game\save" and "\GAME\a.bmp" stop at nCommon 1, because 'to' must keep its last
  // component, giving "..\a.bmp". Folder "\game" and "\game\data\a.bmp" reach the folder's end and
  // give ".\data\a.bmp".
  while (nCommon < from.size() && nCommon + 1 < to.size() &&
         EqualIgnoringCase(from[nCommon], to[nCommon]))
    ++nCommon;
  std::string strResult;
  if (nCommon == from.size()) {
    strResult = ".";
  } else {
    // One ".." is written per folder component beyond the common prefix, joined by backslashes,
    // with no leading one.
    for (size_t i = nCommon; i < from.size(); ++i) strResult += i == nCommon ? ".." : "\\..";
  }
  for (size_t i = nCommon; i < to.size(); ++i) {
    strResult += '\\';
    strResult += to[i];
  }
  // The string form refuses a result longer than kMaxPath too, even though no buffer is involved.
  if (strResult.size() > kMaxPath) return 0;
  strPath = strResult;
  return 1;
}

int ToRelativePath(char* pszPath) {
  std::string strPath = FromBuffer(pszPath);
  if (ToRelativePath(strPath) == 0) return 0;
  return StoreInBuffer(pszPath, strPath);
}

void StripDirectory(std::string& strPath) {
  const size_t nSep = FindLastSeparator(strPath);
  if (nSep != std::string::npos) strPath.erase(0, nSep + 1);
}

void StripDirectory(char* pszPath) {
  std::string strPath = FromBuffer(pszPath);
  StripDirectory(strPath);
  StoreInBuffer(pszPath, strPath);
}

int ChangeExtension(std::string& strOut, const std::string& strPath, const char* pszExt) {
  strOut = strPath;
  const size_t nDot = strOut.rfind('.');  // '.' is never a trail byte
  if (nDot == std::string::npos) return 0;
  // With pszExt the '.' stays and only the text after it is replaced; without pszExt the '.' goes
  // as well: "a.bmp" gives "a.png" or "a".
  strOut.resize(pszExt != nullptr ? nDot + 1 : nDot);
  if (pszExt != nullptr) strOut += pszExt;
  return 1;
}

int ChangeExtension(char* pszOut, const char* pszPath, const char* pszExt) {
  std::string strOut;
  const int nResult = ChangeExtension(strOut, FromBuffer(pszPath), pszExt);
  // Even when there was no '.', the unchanged copy is stored in the buffer, and the 0 from the
  // string form is still returned.
  if (StoreInBuffer(pszOut, strOut) == 0) return 0;
  return nResult;
}

int StripExtension(std::string& strPath) {
  const size_t nDot = strPath.rfind('.');
  if (nDot == std::string::npos) return 0;
  strPath.resize(nDot);
  return 1;
}

int StripExtension(char* pszPath) {
  std::string strPath = FromBuffer(pszPath);
  if (StripExtension(strPath) == 0) return 0;
  return StoreInBuffer(pszPath, strPath);
}

int GetExtension(std::string& strOut, const std::string& strPath) {
  const size_t nDot = strPath.rfind('.');
  if (nDot == std::string::npos) return 0;
  strOut = strPath.substr(nDot + 1);
  return 1;
}

int GetExtension(char* pszOut, const char* pszPath) {
  std::string strOut;
  if (GetExtension(strOut, FromBuffer(pszPath)) == 0) return 0;
  return StoreInBuffer(pszOut, strOut);
}

int AddNumberSuffix(std::string& strOut, const std::string& strPath, int a, int b) {
  const size_t nDot = strPath.rfind('.');
  // Single digits keep the suffix at two characters: "a.bmp" with 1 and 2 gives "a_12.bmp".
  if (nDot == std::string::npos || a < 0 || a > 9 || b < 0 || b > 9) return 0;
  std::string strSuffix;
  FormatString(strSuffix, "_%d%d", a, b);
  strOut = strPath.substr(0, nDot) + strSuffix + strPath.substr(nDot);
  return 1;
}

int AddNumberSuffix(char* pszOut, const char* pszPath, int a, int b) {
  std::string strOut;
  if (AddNumberSuffix(strOut, FromBuffer(pszPath), a, b) == 0) return 0;
  return StoreInBuffer(pszOut, strOut);
}

int FindNewestVersion(std::string& strOut, const std::string& strPath, const char* pszExt) {
  std::string strBase;
  ChangeExtension(strBase, strPath, pszExt);  // without a '.', the path as it is

  // One listing of the folder instead of a thousand lookups.
  const size_t nSep = FindLastSeparator(strBase);
  const std::string strFolder = nSep == std::string::npos ? std::string() : strBase.substr(0, nSep);
  const std::string strStem = nSep == std::string::npos ? strBase : strBase.substr(nSep + 1);
  // Names are folded so that lookups ignore single-byte case. A path such as "\x", with nothing
  // before its separator, lists the root "\".
  std::unordered_set<std::string> names;
  for (const auto& name :
       ListDirectory(strFolder.empty() && nSep != std::string::npos ? "\\" : strFolder))
    names.insert(FoldCase(name));

  // Counting down from 999 makes the first hit the highest number. For example, "save.txt" with
  // "dat", when save.dat_003 and save.dat_010 are both listed, gives "save.dat_010".
  for (int h = 9; h >= 0; --h)
    for (int t = 9; t >= 0; --t)
      for (int u = 9; u >= 0; --u) {
        std::string strName;
        FormatString(strName, "%s_%d%d%d", strStem.c_str(), h, t, u);
        if (names.count(FoldCase(strName)) != 0) {
          // The result keeps the base's own case and folder, not the spelling found in the
          // listing.
          FormatString(strOut, "%s_%d%d%d", strBase.c_str(), h, t, u);
          return 1;
        }
      }
  return 0;
}

int FindNewestVersion(char* pszOut, const char* pszPath, const char* pszExt) {
  std::string strOut;
  if (FindNewestVersion(strOut, FromBuffer(pszPath), pszExt) == 0) return 0;
  return StoreInBuffer(pszOut, strOut);
}
