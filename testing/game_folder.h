#pragma once
// A throw-away game folder for tests: a fresh temporary folder that becomes
// the working folder for the test's lifetime, with a report log opened in it
// and the close-request count, the run's failure, message-box provider and
// damaged-file notes reset. Everything is put back and removed when the object goes.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/base/report_log.h"

class cTestGameFolder {
 public:
  cTestGameFolder();
  ~cTestGameFolder();
  cTestGameFolder(const cTestGameFolder&) = delete;
  cTestGameFolder& operator=(const cTestGameFolder&) = delete;

  // Native path of the folder.
  const std::string& NativePath() const { return m_strFolder; }

  // Writes a file (stored path, relative to the folder), creating its folders.
  void WriteFile(const std::string& strStoredPath, const std::string& strData) const;
  // Contents of a file, or "<missing>".
  std::string ReadFile(const std::string& strStoredPath) const;
  // The report log's lines without their CR LF, with the count of a
  // repeated line that was still pending.
  std::string ReportLogText() const;
  // Empties the report log, so that the lines of one load can be counted.
  void ClearReportLog() const;
  // Fills the report log to its bound with different lines, as a game that
  // writes a line every frame does: it ends in the line that says further
  // lines are left out.
  void FillReportLog() const;
  // The lines of a log (the report log's pending count written) after the
  // one that says further lines are left out; none while that has not come.
  std::vector<std::string> LogLinesPastBound(const char* pszLog = kReportLogName) const;
  // Lines in the report log; with a text given, the lines that hold it. A
  // count of repeats stands for that many lines like the one above it.
  int ReportLogLineCount(std::string_view strPart = {}) const;
  // The report log holds one refusal of a record file: one "damaged record
  // file" line, after at most the checked-access line ("err V[...]") of a
  // count beyond the registered list.
  testing::AssertionResult LoggedOneRecordFault() const;

 private:
  std::string m_strFolder;
  std::string m_strPrevious;
};
