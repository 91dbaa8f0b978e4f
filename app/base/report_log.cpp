#include "app/base/report_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

#include "app/base/close_request.h"
#include "app/base/encoding.h"
#include "app/base/file_system.h"
#include "app/base/message_box.h"

namespace {

// Lines come from every thread; one lock keeps each line whole.
std::recursive_mutex g_logMutex;
std::string g_strReportPath;     // native
bool g_bStderrFallback = false;  // SendReportLogToStderr
bool g_bTraceEnabled = false;
std::string g_strTracePath = kTraceLogName;
bool g_bTraceStarted = false;

// Text files end their lines with CR LF on disk.
std::string ToDiskText(const std::string& strText) {
  std::string out;
  out.reserve(strText.size() + 8);
  for (char c : strText) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

size_t DiskSize(const std::string& strText) {
  return strText.size() + static_cast<size_t>(std::count(strText.begin(), strText.end(), '\n'));
}

// Appends to a file opened with "r+b", so only to one that exists, and
// closes it.
bool AppendToFile(FILE* fp, const std::string& strText) {
  if (fp == nullptr) return false;
  std::fseek(fp, 0, SEEK_END);
  const std::string strDisk = ToDiskText(strText);
  std::fwrite(strDisk.data(), 1, strDisk.size(), fp);
  std::fclose(fp);
  return true;
}

// The last line of a log that has reached kLogMaxBytes.
const std::string g_strFullLine = "(the log has reached " + std::to_string(kLogMaxBytes) +
                                  " bytes: further lines are left out)\n";

// Whether a line passes the bound of its log, and which room beyond it it
// takes (see the header).
enum class ePast { No, Box, End };

// The repeats folded and the size bound of one log (see the header), in
// front of the function that writes a text to it and says whether the text
// reached it.
class cLogBound {
 public:
  using WriteFn = bool (*)(const std::string& strText);
  explicit cLogBound(WriteFn fnWrite) : m_fnWrite(fnWrite) {}

  // False when the text did not reach the log. A text that passes the bound
  // is still written once the log is full, within the room of its kind.
  bool Add(const std::string& strText, ePast past = ePast::No) {
    if (m_bFull && past == ePast::No) return true;
    // Past the bound the line written last is one that passed it.
    if (!strText.empty() && strText.back() == '\n' && strText == m_strLast) {
      ++m_nRepeats;
      return true;
    }
    Flush();
    const ePut put = Put(strText, past);
    if (put == ePut::Written) {
      m_strLast = strText;
      m_LastPast = past;
    } else {
      m_strLast.clear();
    }
    return put != ePut::Failed;
  }
  // Writes the count of the repeats not written yet; a repeat after it is
  // written again, as "the line above" would be the count. The count of a
  // line that passed the bound passes it too, in the same room.
  void Flush() {
    if (m_nRepeats == 0) return;
    const int64_t n = std::exchange(m_nRepeats, 0);
    m_strLast.clear();
    Put("(the line above repeated " + std::to_string(n) +
            (n == 1 ? " more time)\n" : " more times)\n"),
        m_LastPast);
  }
  // A new file: nothing in it, nothing pending.
  void Restart() { *this = cLogBound(m_fnWrite); }

 private:
  enum class ePut { Written, LeftOut, Failed };

  ePut Put(const std::string& strText, ePast past) {
    const size_t nSize = DiskSize(strText);
    if (!m_bFull && m_nBytes + nSize + DiskSize(g_strFullLine) > kLogMaxBytes) {
      m_bFull = true;
      if (m_fnWrite(g_strFullLine)) m_nBytes += DiskSize(g_strFullLine);
    }
    size_t* pnRoomUsed = nullptr;  // of the line's room, once the log is full
    if (m_bFull) {
      if (past == ePast::No) return ePut::LeftOut;
      const bool bBox = past == ePast::Box;
      pnRoomUsed = bBox ? &m_nBoxRoomUsed : &m_nEndRoomUsed;
      if (*pnRoomUsed + nSize > (bBox ? kLogBoxRoomBytes : kLogEndRoomBytes)) return ePut::LeftOut;
    }
    if (!m_fnWrite(strText)) return ePut::Failed;
    m_nBytes += nSize;
    if (pnRoomUsed != nullptr) *pnRoomUsed += nSize;
    return ePut::Written;
  }

  WriteFn m_fnWrite;
  std::string m_strLast;         // the text written last
  ePast m_LastPast = ePast::No;  // whether it passes the bound
  int64_t m_nRepeats = 0;        // of it since, not written
  size_t m_nBytes = 0;           // on disk in this file
  bool m_bFull = false;
  size_t m_nBoxRoomUsed = 0;  // past the bound, by box lines
  size_t m_nEndRoomUsed = 0;  // and by end lines
};

bool WriteReport(const std::string& strText) {
  if (g_strReportPath.empty() && g_bStderrFallback) {
    const std::string strUtf8 = Cp932ToUtf8(strText);
    std::fwrite(strUtf8.data(), 1, strUtf8.size(), stderr);
    return true;
  }
  return AppendToFile(OpenNativeFile(g_strReportPath, "r+b"), strText);
}

bool WriteTrace(const std::string& strText) {
  if (g_bTraceStarted) return AppendToFile(OpenFile(g_strTracePath, "r+b"), strText);
  // The first line of a run starts the file afresh.
  FILE* fp = OpenFile(g_strTracePath, "wb");
  if (fp == nullptr) return false;
  const std::string strDisk = ToDiskText(strText);
  std::fwrite(strDisk.data(), 1, strDisk.size(), fp);
  std::fclose(fp);
  g_bTraceStarted = true;
  return true;
}

cLogBound g_ReportBound(WriteReport);
cLogBound g_TraceBound(WriteTrace);

// At the program's end a pending count reaches its log (defined after the
// globals it uses, so it is destroyed before them).
struct LOGFLUSHATEXIT {
  ~LOGFLUSHATEXIT() {
    std::lock_guard lock(g_logMutex);
    g_ReportBound.Flush();
    g_TraceBound.Flush();
  }
} g_FlushAtExit;

std::string FormatLimited(const char* pszFormat, va_list args) {
  return FormatStringV(kLogTextMax, pszFormat, args);
}

}  // namespace

int OpenReportLog(const char* pszPath) {
  std::lock_guard lock(g_logMutex);
  if (pszPath == nullptr) return 0;
  g_ReportBound.Flush();
  FILE* fp = OpenFile(pszPath, "wb");
  if (fp == nullptr) return 0;
  std::fclose(fp);
  // Native: the folders above the game folder may hold characters that the
  // stored form cannot.
  g_strReportPath = NativeAbsolutePath(pszPath);
  g_ReportBound.Restart();
  return 1;
}

void CloseReportLog() {
  std::lock_guard lock(g_logMutex);
  g_ReportBound.Flush();
  g_strReportPath.clear();
  g_ReportBound.Restart();
}

void FlushReportLog() {
  std::lock_guard lock(g_logMutex);
  g_ReportBound.Flush();
}

std::string GetReportLogPath() {
  std::lock_guard lock(g_logMutex);
  return g_strReportPath;
}

int ReportLogRaw(const std::string& strText) {
  std::lock_guard lock(g_logMutex);
  return g_ReportBound.Add(strText) ? 1 : 0;
}

namespace {

// A line of ReportLogBox, ReportLogWithBox (ePast::Box) or ReportLogEnd
// (ePast::End).
bool ReportPastBound(const std::string& strText, ePast past) {
  std::lock_guard lock(g_logMutex);
  return g_ReportBound.Add(strText + "\n", past);
}

bool TracePastBound(const std::string& strText, ePast past) {
  std::lock_guard lock(g_logMutex);
  return g_bTraceEnabled && g_TraceBound.Add(strText + "\n", past);
}

}  // namespace

void SendReportLogToStderr(bool bOn) {
  std::lock_guard lock(g_logMutex);
  g_bStderrFallback = bOn;
}

int ReportLogV(const char* pszFormat, va_list args) {
  return ReportLogRaw(FormatStringV(-1, pszFormat, args) + "\n");
}

int ReportLog(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  const int r = ReportLogV(pszFormat, args);
  va_end(args);
  return r;
}

namespace {

// One line to the report log and the same text to the trace log; nothing to
// either when the report log cannot be opened. A line that passes the bound
// passes it in both.
bool ReportAndTrace(const std::string& strText, ePast past = ePast::No) {
  std::lock_guard lock(g_logMutex);
  if (past != ePast::No) {
    if (!ReportPastBound(strText, past)) return false;
    TracePastBound(strText, past);
    return true;
  }
  if (ReportLogRaw(strText + "\n") == 0) return false;
  TraceLog(strText.c_str());
  return true;
}

}  // namespace

int ReportLogTrace(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  const std::string strText = FormatLimited(pszFormat, args);
  va_end(args);
  return ReportAndTrace(strText) ? 1 : 0;
}

int ReportLogBox(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  const std::string strText = FormatLimited(pszFormat, args);
  va_end(args);
  if (!ReportAndTrace(strText, ePast::Box)) return 0;
  // The text is shown as it is; a '%' in it is not interpreted again.
  ErrorBox(strText);
  return 1;
}

int ReportLogWithBox(const std::string& strText, const std::string& strCaption, MsgBoxType type,
                     const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  const std::string strLine = FormatLimited(pszFormat, args);
  va_end(args);
  ReportPastBound(strLine, ePast::Box);
  return ShowMessageBox(strText, strCaption, type);
}

int ReportLogEnd(const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  const std::string strLine = FormatLimited(pszFormat, args);
  va_end(args);
  return ReportPastBound(strLine, ePast::End) ? 1 : 0;
}

void SetTraceLog(bool bEnabled, const char* pszPath) {
  std::lock_guard lock(g_logMutex);
  g_TraceBound.Flush();
  g_TraceBound.Restart();
  g_bTraceEnabled = bEnabled;
  g_strTracePath = pszPath != nullptr ? pszPath : "";
  g_bTraceStarted = false;
}

bool IsTraceLogEnabled() {
  std::lock_guard lock(g_logMutex);
  return g_bTraceEnabled;
}

int TraceLog(const char* pszText) {
  std::lock_guard lock(g_logMutex);
  if (!g_bTraceEnabled || pszText == nullptr) return 0;
  return g_TraceBound.Add(std::string(pszText) + "\n") ? 1 : 0;
}

void TraceLogText(const char* pszText) { TraceLog(pszText); }

void TraceLogf(const char* pszFormat, ...) {
  if (!IsTraceLogEnabled()) return;
  va_list args;
  va_start(args, pszFormat);
  const std::string strText = FormatStringV(kFormatStringMax, pszFormat, args);
  va_end(args);
  TraceLog(strText.c_str());
}

void TraceFatal(const char* pszFormat, ...) {
  if (IsTraceLogEnabled()) {
    va_list args;
    va_start(args, pszFormat);
    const std::string strText = FormatStringV(kFormatStringMax, pszFormat, args);
    va_end(args);
    TraceLog(strText.c_str());
  }
  RequestClose();
}
