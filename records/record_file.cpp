#include "records/record_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/base/damaged_files.h"
#include "app/base/format.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"

int g_nDataVersion = DATA_VERSION;
thread_local constinit int g_nFileVersion = DATA_VERSION;
int g_bStripCR = 1;

void ResetRecordGlobals() {
  g_nDataVersion = DATA_VERSION;
  g_nFileVersion = DATA_VERSION;
  g_bStripCR = 1;
}

// ---- cRecordReader --------------------------------------------------------

namespace {

// The room a reader takes at a time: a lock of the account for every
// megabyte counted, and at most that much taken and not used.
constexpr int64_t kRoomStep = int64_t{1} << 20;

}  // namespace

cRecordReader::cRecordReader(cFileBytes data, std::string strName)
    : m_data(std::move(data)), m_strName(std::move(strName)) {}

bool cRecordReader::ShortRead(size_t n) {
  if (!m_bFailed) {
    char szReason[96];
    std::snprintf(szReason, sizeof szReason, "file ends early (%zu bytes wanted, %zu left)", n,
                  Remaining());
    Fail(szReason);
  }
  return false;
}

// A count whose elements cannot fit in the room left: it fails the reader
// and gives 0, so nothing is allocated for it.
uint32_t cRecordReader::RefuseCount(uint32_t n, const char* pszWhat) {
  char szReason[128];
  std::snprintf(szReason, sizeof szReason, "%s %" PRIu32 " does not fit in the %zu bytes left",
                pszWhat, n, Room());
  Fail(szReason);
  return 0;
}

bool cRecordReader::TakeRoom(uint64_t nBytes) {
  if (m_bFailed) return false;
  // A step more than is wanted, or what is wanted when the step does not
  // fit; the account refuses what its budgets do not leave. (A size from a
  // hostile file may be near what an int64 holds: past every budget.)
  const uint64_t nWanted =
      static_cast<uint64_t>(m_nHeld) + nBytes - static_cast<uint64_t>(m_nHoldEnd);
  if (nWanted <= static_cast<uint64_t>(INT64_MAX >> 1)) {
    const auto nMore = static_cast<int64_t>(nWanted);
    const int64_t nStep = std::max(nMore, kRoomStep);
    const int64_t nTaken = m_Room.TryAdd(nStep) ? nStep : m_Room.TryAdd(nMore) ? nMore : 0;
    if (nTaken != 0) {
      m_nHoldEnd += nTaken;
      m_nHeld += static_cast<int64_t>(nBytes);
      return true;
    }
  }
  // The most the count could have reached.
  m_nHoldEnd += std::max<int64_t>(m_Room.Room() - m_Room.Bytes(), 0);
  return RefuseAsTooLarge(nBytes);
}

bool cRecordReader::RefuseAsTooLarge(uint64_t nBytes) {
  if (m_bFailed) return false;
  m_bFailed = true;
  m_bTooLarge = true;
  m_nRefusedAt = m_nHeld + static_cast<int64_t>(std::min<uint64_t>(nBytes, INT64_MAX >> 1));
  ReportLog(
      "%s : too large: its records would take %lld MB (at byte %zu), more than the %lld MB that "
      "the game's record files may still take",
      m_strName.c_str(), static_cast<long long>(HoldMegabytes(m_nRefusedAt)), m_nPos,
      static_cast<long long>(m_nHoldEnd >> 20));
  return false;
}

std::string cRecordReader::TooLargeText() const {
  // What the other record files hold besides this one counts against the
  // budget too: the size said is what all of them would take.
  const int64_t nBudget = HoldBudget(eHold::kRecords);
  const int64_t nBytes = m_nRefusedAt + std::max<int64_t>(nBudget - m_nHoldEnd, 0);
  std::string strText;
  FormatString(strText, "約 %lld MB（上限 %lld MB）", static_cast<long long>(HoldMegabytes(nBytes)),
               static_cast<long long>(nBudget >> 20));
  return strText;
}

void cRecordReader::Fail(const char* pszReason) {
  if (m_bFailed) return;
  m_bFailed = true;
  ReportLog("%s : damaged record file at byte %zu: %s", m_strName.c_str(), m_nPos, pszReason);
}

// ---- cHoldScope -------------------------------------------------------------

cHoldScope::cHoldScope(cRecordReader& file, cRecordHolding& holding)
    : m_File(file), m_Holding(holding), m_nStart(file.m_nHeld) {
  const int64_t nHeld = holding.Bytes();
  file.m_Room.SetFrom(holding.m_Holding, file.m_Room.Bytes() + nHeld);
  if (!file.m_bFailed) file.m_nHoldEnd += nHeld;
}

cHoldScope::~cHoldScope() { m_Holding.m_Holding.SetFrom(m_File.m_Room, m_File.m_nHeld - m_nStart); }

int RecordTooLargeBox(const std::string& strPath, const std::string& strSize) {
  return ErrorBoxf("%s は大きすぎて、読み込めません！\n%s", strPath.c_str(), strSize.c_str());
}

// ---- cRecordWriter --------------------------------------------------------

cRecordWriter::~cRecordWriter() = default;

bool cRecordWriter::Commit() {
  if (m_pFile == nullptr) return false;
  FILE* fp = m_pFile->File();
  errno = 0;
  const bool bWritten =
      fp != nullptr && std::fwrite(m_data.data(), 1, m_data.size(), fp) == m_data.size();
  const int nWriteError = bWritten ? 0 : (errno != 0 ? errno : EIO);
  const bool bOk = m_pFile->Commit() && bWritten;
  // One line for the failure, whichever step failed; the file on disk is
  // still the previous one.
  if (!bOk) {
    m_strFailure = std::strerror(nWriteError != 0 ? nWriteError : m_pFile->Error());
    ReportLog("%s : the file could not be written (%s)", m_strPath.c_str(), m_strFailure.c_str());
  }
  m_pFile.reset();
  return bOk;
}

// ---- File layer -----------------------------------------------------------

bool ReadAndCloseFile(FILE* fp, cFileBytes& data) {
  // One read of the whole file: its size first, then the bytes.
  struct stat st;
  bool bOk = ::fstat(::fileno(fp), &st) == 0 && S_ISREG(st.st_mode);
  if (bOk) {
    const auto nSize = static_cast<size_t>(st.st_size);
    bOk = std::fread(data.Allocate(nSize), 1, nSize, fp) == nSize;
  }
  std::fclose(fp);
  return bOk;
}

std::unique_ptr<cRecordReader> OpenLoadFile(const char* pszPath) {
  std::string strPath = (pszPath == nullptr || *pszPath == '\0') ? "err" : pszPath;
  if (strPath.size() > kMaxPath) return nullptr;
  FILE* fp = OpenFile(strPath, "rb");
  if (fp == nullptr) return nullptr;
  cFileBytes data;
  if (!ReadAndCloseFile(fp, data)) {
    ReportLog("%s : the file could not be read", strPath.c_str());
    return nullptr;
  }
  if (data.size() < 4) {
    ReportLog("%s : damaged record file: %zu bytes, shorter than its version word", strPath.c_str(),
              data.size());
    return nullptr;
  }
  auto pFile = std::make_unique<cRecordReader>(std::move(data), std::move(strPath));
  int32_t nVersion = 0;
  pFile->Read(nVersion);
  g_nFileVersion = nVersion;
  return pFile;
}

std::unique_ptr<cRecordWriter> OpenSaveFile(const char* pszPath, std::string* pstrReason) {
  if (pszPath == nullptr || *pszPath == '\0' ||
      std::char_traits<char>::length(pszPath) > kMaxPath) {
    if (pstrReason != nullptr) *pstrReason = "no file name of at most 259 bytes";
    return nullptr;
  }
  // A damaged file goes aside before anything is written over it; when it
  // cannot, it is not written over (the line is in the log).
  if (!KeepDamagedFile(pszPath, pstrReason)) return nullptr;
  auto pAtomic = std::make_unique<cAtomicFile>();
  if (!pAtomic->Open(pszPath)) {
    const std::string strReason = std::strerror(pAtomic->Error() != 0 ? pAtomic->Error() : EIO);
    ReportLog("%s : the file could not be created (%s)", pszPath, strReason.c_str());
    if (pstrReason != nullptr) *pstrReason = strReason;
    return nullptr;
  }
  auto pFile = std::make_unique<cRecordWriter>();
  pFile->m_pFile = std::move(pAtomic);
  pFile->m_strPath = pszPath;
  pFile->WriteI32(g_nDataVersion);
  return pFile;
}

void CloseFile(std::unique_ptr<cRecordReader>& pFile) { pFile.reset(); }

bool CloseFile(std::unique_ptr<cRecordWriter>& pFile, std::string* pstrReason) {
  if (pFile == nullptr) return false;
  const bool bOk = pFile->Commit();
  if (!bOk && pstrReason != nullptr) *pstrReason = pFile->Failure();
  pFile.reset();
  return bOk;
}
