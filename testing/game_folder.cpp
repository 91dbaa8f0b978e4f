/*
 * Sets up a throw-away working folder for a test and reads back the report log written in it. The
 * constructor makes the folder, enters it and resets the log, close-request, failure, message-box,
 * trace-log and damaged-file state; the destructor resets them again, returns to the previous
 * folder and removes the temporary one. The log readers flush first, so lines still pending are
 * read. Line counts fold each "repeated N more time" line into the count of the line above it.
 */
#include "testing/game_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/base/close_request.h"
#include "app/base/damaged_files.h"
#include "app/base/file_system.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"

namespace fs = std::filesystem;

cTestGameFolder::cTestGameFolder() {
  m_strPrevious = fs::current_path().string();
  std::string strTemplate = (fs::temp_directory_path() / "player-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so the template string then holds the new folder's name.
  if (::mkdtemp(strTemplate.data()) == nullptr) ADD_FAILURE() << "cannot make a temporary folder";
  m_strFolder = strTemplate;
  // The working folder changes before the report log opens, so the log's name resolves inside the
  // new folder.
  fs::current_path(m_strFolder);
  OpenReportLog(kReportLogName);
  ResetCloseRequestCount();
  ResetRunFailure();
  SetCloseRequestHandler(nullptr);
  SetMessageBoxProvider(nullptr);
  SetTraceLog(false, kTraceLogName);
  ForgetDamagedFiles();
}

cTestGameFolder::~cTestGameFolder() {
  ForgetDamagedFiles();
  CloseReportLog();
  SetTraceLog(false, kTraceLogName);
  SetMessageBoxProvider(nullptr);
  // The log is closed and the previous folder restored before removal; the error_code overload
  // keeps a failed removal from throwing in a destructor.
  fs::current_path(m_strPrevious);
  std::error_code ec;
  fs::remove_all(m_strFolder, ec);
}

void cTestGameFolder::WriteFile(const std::string& strStoredPath,
                                const std::string& strData) const {
  const fs::path native = MapPath(strStoredPath);
  if (native.has_parent_path()) fs::create_directories(native.parent_path());
  std::ofstream out(native, std::ios::binary);
  out << strData;
}

std::string cTestGameFolder::ReadFile(const std::string& strStoredPath) const {
  cFileBytes data;
  return ReadWholeFile(strStoredPath, data) ? std::string(data.View()) : "<missing>";
}

std::string cTestGameFolder::ReportLogText() const {
  FlushReportLog();
  std::string strText = ReadFile(kReportLogName);
  std::string out;
  // Dropping every CR leaves lines ending in LF alone, so tests compare text without CR LF.
  for (char c : strText)
    if (c != '\r') out.push_back(c);
  return out;
}

void cTestGameFolder::FillReportLog() const {
  // Blocks of whole lines, each line different, enough to pass the bound.
  constexpr size_t kBlockBytes = size_t{16} << 10;
  int nLine = 0;
  // Writing to the bound plus two 16 KiB blocks makes sure the bound is crossed; each line carries
  // its own number, so no two neighbouring lines match and get folded into a repeat count.
  for (size_t nBytes = 0; nBytes < kLogMaxBytes + 2 * kBlockBytes;) {
    std::string strBlock;
    while (strBlock.size() < kBlockBytes)
      strBlock += "line " + std::to_string(nLine++) + " of a game that writes a line every frame\n";
    ReportLogRaw(strBlock);
    nBytes += strBlock.size();
  }
}

std::vector<std::string> cTestGameFolder::LogLinesPastBound(const char* pszLog) const {
  const std::string strFull = "(the log has reached " + std::to_string(kLogMaxBytes) +
                              " bytes: further lines are left out)\r";
  FlushReportLog();
  std::istringstream lines(ReadFile(pszLog));
  std::vector<std::string> past;
  bool bPast = false;
  for (std::string strLine; std::getline(lines, strLine);) {
    // getline splits on LF only, so CRs stay on each line and are trimmed here; that is why
    // strFull keeps its own trailing CR.
    if (bPast) past.push_back(strLine.substr(0, strLine.find_last_not_of('\r') + 1));
    if (strLine == strFull) bPast = true;
  }
  return past;
}

// Opened anew: the log starts as it does at the start of a run.
void cTestGameFolder::ClearReportLog() const { OpenReportLog(kReportLogName); }

int cTestGameFolder::ReportLogLineCount(std::string_view strPart) const {
  std::istringstream lines(ReportLogText());
  int n = 0;
  bool bAboveHolds = false;  // the line a count of repeats stands for
  for (std::string strLine; std::getline(lines, strLine);) {
    int nRepeats = 0;
    if (std::sscanf(strLine.c_str(), "(the line above repeated %d more time", &nRepeats) == 1) {
      if (bAboveHolds) n += nRepeats;
      continue;
    }
    // An empty strPart matches every line. For example, lines "x" and "(the line above repeated 3
    // more times)" count as 4 for "x"; a repeat line after a line that does not match adds
    // nothing.
    bAboveHolds = strLine.find(strPart) != std::string::npos;
    n += bAboveHolds;
  }
  return n;
}

testing::AssertionResult cTestGameFolder::LoggedOneRecordFault() const {
  const int nFaults = ReportLogLineCount("damaged record file");
  const int nChecked = ReportLogLineCount("err V[");
  // Requires exactly one fault line, at most one checked-access line, and no other lines in the
  // log.
  if (nFaults == 1 && nChecked <= 1 && ReportLogLineCount() == nFaults + nChecked)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "report log:\n" << ReportLogText();
}
