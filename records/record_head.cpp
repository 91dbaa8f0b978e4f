#include "records/record_head.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/damaged_files.h"
#include "app/base/file_system.h"
#include "app/base/report_log.h"
#include "records/record.h"

namespace {

// A file read at increasing positions through a piece of it held in memory,
// every read and step checked against the file's size; the first fault is
// logged once, as cRecordReader logs it, and fails every later read.
class cHeadReader {
 public:
  cHeadReader(int fd, uint64_t nSize, const std::string& strPath)
      : m_fd(fd), m_nSize(nSize), m_strPath(strPath) {}

  bool Failed() const { return m_bFailed; }
  uint64_t Remaining() const { return m_nSize - m_nPos; }

  bool Read(void* pDest, size_t n) {
    if (m_bFailed || n > Remaining()) return ShortRead(n);
    if (m_nPos < m_nPieceStart || m_nPos - m_nPieceStart + n > m_Piece.size()) {
      // The piece from here on, as much of it as the file holds.
      m_Piece.resize(
          static_cast<size_t>(std::min<uint64_t>(std::max(kPieceBytes, n), Remaining())));
      if (!ReadAt(m_nPos, m_Piece.data(), m_Piece.size())) return false;
      m_nPieceStart = m_nPos;
    }
    std::memcpy(pDest, m_Piece.data() + (m_nPos - m_nPieceStart), n);
    m_nPos += n;
    return true;
  }
  bool Skip(uint64_t n) {
    if (m_bFailed || n > Remaining()) return ShortRead(n);
    m_nPos += n;
    return true;
  }

  void Fail(const char* pszReason) {
    if (m_bFailed) return;
    m_bFailed = true;
    ReportLog("%s : damaged record file at byte %" PRIu64 ": %s", m_strPath.c_str(), m_nPos,
              pszReason);
  }

 private:
  bool ShortRead(uint64_t n) {
    if (!m_bFailed) {
      char szReason[96];
      std::snprintf(szReason, sizeof szReason,
                    "file ends early (%" PRIu64 " bytes wanted, %" PRIu64 " left)", n, Remaining());
      Fail(szReason);
    }
    return false;
  }
  // n bytes at nPos, which the file's size says are there.
  bool ReadAt(uint64_t nPos, void* pDest, size_t n) {
    size_t nDone = 0;
    while (nDone < n) {
      const ssize_t nRead = ::pread(m_fd, static_cast<char*>(pDest) + nDone, n - nDone,
                                    static_cast<off_t>(nPos + nDone));
      if (nRead > 0) {
        nDone += static_cast<size_t>(nRead);
      } else if (nRead == 0 || errno != EINTR) {
        // Cut or failing under the reader: the file could not be read.
        m_bFailed = true;
        ReportLog("%s : the file could not be read", m_strPath.c_str());
        return false;
      }
    }
    return true;
  }

  int m_fd;
  uint64_t m_nSize;
  const std::string& m_strPath;
  uint64_t m_nPos = 0;
  bool m_bFailed = false;
  // The bytes of the file from m_nPieceStart on that were read last; most
  // heads lie in the first piece.
  static constexpr size_t kPieceBytes = 4096;
  std::vector<char> m_Piece;
  uint64_t m_nPieceStart = 0;
};

// A count of the file beyond what the class registers at its version.
void FailSurplus(cHeadReader& file, const char* pszWhat, uint32_t nInFile, size_t nRegistered) {
  char szReason[128];
  std::snprintf(szReason, sizeof szReason, "%" PRIu32 " %s in the file, %zu registered", nInFile,
                pszWhat, nRegistered);
  file.Fail(szReason);
}

// Steps over the base part as cRecord::Load reads it (its counts, then the
// fields' bytes and each string), reading only the counts and lengths.
void SkipBasePart(cHeadReader& file, const cRecordLayout& layout) {
  uint32_t n = 0;
  if (file.Read(&n, 4) && n != 0) {
    if (n > layout.vFields.size())
      FailSurplus(file, "fields", n, layout.vFields.size());
    else
      file.Skip(layout.vFields[n - 1].nEnd);
  }
  uint32_t m = 0;
  if (!file.Read(&m, 4)) return;
  if (m > layout.vStrings.size()) return FailSurplus(file, "strings", m, layout.vStrings.size());
  for (uint32_t i = 0; i < m; ++i) {
    // u32 length + 1, then unless that is 1 the characters and a NUL.
    uint32_t nLength = 0;
    if (!file.Read(&nLength, 4)) return;
    if (nLength <= 1) continue;
    if (nLength > file.Remaining()) {
      char szReason[96];
      std::snprintf(szReason, sizeof szReason,
                    "string length %" PRIu32 " runs past the end (%" PRIu64 " left)", nLength - 1,
                    file.Remaining());
      return file.Fail(szReason);
    }
    file.Skip(nLength);
  }
}

// The head of an open file; the file stays open.
bool ReadHead(FILE* fp, const std::string& strPath, cRecord& record, void* pDest, size_t nBytes) {
  struct stat st;
  if (::fstat(::fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) {
    ReportLog("%s : the file could not be read", strPath.c_str());
    return false;
  }
  const auto nSize = static_cast<uint64_t>(st.st_size);
  if (nSize < 4) {
    ReportLog("%s : damaged record file: %" PRIu64 " bytes, shorter than its version word",
              strPath.c_str(), nSize);
    return false;
  }
  cHeadReader file(::fileno(fp), nSize, strPath);
  int32_t nVersion = 0;
  if (!file.Read(&nVersion, 4)) return false;
  SkipBasePart(file, record.StoredLayout(nVersion));
  return file.Read(pDest, nBytes);
}

}  // namespace

bool ReadRecordHead(const char* pszPath, cRecord& record, void* pDest, size_t nBytes) {
  if (pszPath == nullptr || *pszPath == '\0' || std::strlen(pszPath) > kMaxPath) return false;
  const std::string strPath = pszPath;
  FILE* fp = OpenFile(strPath, "rb");
  bool bRead = false;
  if (fp != nullptr) {
    bRead = ReadHead(fp, strPath, record, pDest, nBytes);
    std::fclose(fp);
  }
  // As a failed load: a file that is there but cannot be read is damaged.
  if (!bRead) NoteDamagedFile(strPath);
  return bRead;
}
