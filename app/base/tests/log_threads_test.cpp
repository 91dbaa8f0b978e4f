// The report and trace logs written from several threads at once, as the
// game, loader, pause and main threads write them: run under
// ThreadSanitizer too.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "testing/game_folder.h"

namespace {

constexpr int kThreads = 4;
constexpr int kLinesPerThread = 6000;
// Lines of about 250 bytes: the threads write some 6 MB to each log.
const std::string kPadding(220, 'x');
// Every 600th line a thread also shows a box and writes an end line.
constexpr int kPassEvery = 600;

// Thread t's line i of each kind is written 1 + i % 3 times in a row.
int Repeats(int i) { return 1 + i % 3; }

// "both": to both logs; "trace": to the trace log.
std::string OwnLine(const std::string& strKind, int t, int i) {
  return strKind + " " + std::to_string(t) + " " + std::to_string(i) + " " + kPadding;
}

void WriteLines(int t) {
  for (int i = 0; i < kLinesPerThread; ++i) {
    for (int r = 0; r < Repeats(i); ++r) ReportLogTrace("%s", OwnLine("both", t, i).c_str());
    for (int r = 0; r < Repeats(i); ++r) TraceLogf("%s", OwnLine("trace", t, i).c_str());
    // The same text from every thread: each one's repeats break the others'.
    for (int r = 0; r < Repeats(i); ++r) ReportLog("shared");
    if (i % kPassEvery == 0) {
      ReportLogBox("box %d %d", t, i);
      ReportLogEnd("end %d %d", t, i);
    }
  }
}

// What one log holds, read line by line and checked as it goes.
struct LOGCHECK {
  std::vector<std::string> faults;
  // The lines of each kind of text and their repeats, before the bound.
  std::map<std::tuple<std::string, int, int>, int> own;  // (kind, thread, line) -> times
  int nShared = 0;
  std::set<std::string> pass;  // box and end lines, before the bound and past it
  size_t nBytesBeforeFull = 0;
  int nFullLines = 0;
};

// Reads the log: every line whole and of a form a thread wrote, a count
// only after a line it can count (before the bound any, past it only one
// that passed it), each thread's lines in the order it wrote them.
LOGCHECK CheckLog(const std::string& strDisk, const std::set<std::string>& kinds) {
  const std::string strFull = "(the log has reached " + std::to_string(kLogMaxBytes) +
                              " bytes: further lines are left out)";
  LOGCHECK check;
  std::istringstream in(strDisk);
  std::map<std::pair<std::string, int>, int> last;  // (kind, thread) -> line
  enum class eAbove { None, Own, Shared, Pass } above = eAbove::None;
  std::tuple<std::string, int, int> aboveOwn;
  size_t nBytes = 0;
  for (std::string strLine; std::getline(in, strLine);) {
    nBytes += strLine.size() + 1;
    const auto fault = [&](const char* pszWhat) {
      if (check.faults.size() < 10) check.faults.push_back(pszWhat + (": " + strLine));
    };
    if (strLine.empty() || strLine.back() != '\r') {
      fault("a line without CR LF");
      continue;
    }
    strLine.pop_back();
    const bool bPast = check.nFullLines > 0;
    int t = -1, i = -1, n = 0, nEnd = 0;
    char szKind[8] = {};
    if (strLine == strFull) {
      ++check.nFullLines;
      check.nBytesBeforeFull = nBytes;
      above = eAbove::None;
    } else if (std::sscanf(strLine.c_str(), "(the line above repeated %d more time%n", &n, &nEnd) ==
                   1 &&
               nEnd > 0) {
      const std::string strWant = "(the line above repeated " + std::to_string(n) +
                                  (n == 1 ? " more time)" : " more times)");
      if (strLine != strWant || n < 1) fault("a broken count");
      if (above == eAbove::None || (bPast && above != eAbove::Pass)) fault("a count of nothing");
      if (above == eAbove::Own) check.own[aboveOwn] += n;
      if (above == eAbove::Shared) check.nShared += n;
      if (above == eAbove::Pass) fault("a box or end line counted as repeated");
      above = eAbove::None;
    } else if (strLine == "shared") {
      if (bPast) fault("an ordinary line past the bound");
      ++check.nShared;
      above = eAbove::Shared;
    } else if (std::sscanf(strLine.c_str(), "%7s %d %d", szKind, &t, &i) == 3 &&
               (std::string(szKind) == "box" || std::string(szKind) == "end") &&
               strLine == std::string(szKind) + " " + std::to_string(t) + " " + std::to_string(i)) {
      if (!check.pass.insert(strLine).second) fault("a box or end line twice");
      above = eAbove::Pass;
    } else if (std::sscanf(strLine.c_str(), "%7s %d %d", szKind, &t, &i) == 3 &&
               kinds.contains(szKind) && strLine == OwnLine(szKind, t, i)) {
      if (bPast) fault("an ordinary line past the bound");
      const auto [it, bNew] = last.try_emplace({szKind, t}, i);
      if (i < it->second) fault("a thread's lines out of order");
      it->second = i;
      aboveOwn = {szKind, t, i};
      ++check.own[aboveOwn];
      above = eAbove::Own;
    } else {
      fault("a line no thread wrote whole");
    }
  }
  return check;
}

// Several threads write both logs at once, past their bound, with lines
// repeated (their own, and one that all of them write), boxes and end lines.
// Each log holds its bound, every line in it is whole, each thread's lines
// keep their order, a line written N times is there N times (as lines and
// counts) when the thread's next line made it, and every box and end line
// is there once, before the bound or after it.
TEST(LogThreads, ThreadsWritingBothLogsPastTheBoundKeepEveryLineWhole) {
  cTestGameFolder folder;
  std::atomic<int> nBoxes{0};
  SetMessageBoxProvider([&](const std::string&, const std::string&, MsgBoxType) {
    ++nBoxes;
    return static_cast<int>(kMsgBoxOk);
  });
  SetTraceLog(true, kTraceLogName);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(WriteLines, t);
  for (std::thread& thread : threads) thread.join();
  SetTraceLog(false, kTraceLogName);
  CloseReportLog();

  constexpr int kPassLines = kThreads * (kLinesPerThread / kPassEvery);
  EXPECT_EQ(nBoxes.load(), kPassLines);
  const struct {
    const char* pszLog;
    std::set<std::string> kinds;  // of the threads' own lines
    size_t nPass;                 // box and end lines it takes
  } logs[] = {{kReportLogName, {"both"}, 2 * kPassLines},
              {kTraceLogName, {"both", "trace"}, kPassLines}};
  for (const auto& log : logs) {
    SCOPED_TRACE(log.pszLog);
    const std::string strDisk = folder.ReadFile(log.pszLog);
    const LOGCHECK check = CheckLog(strDisk, log.kinds);
    EXPECT_EQ(check.faults, std::vector<std::string>{});
    EXPECT_EQ(check.nFullLines, 1);
    EXPECT_LE(check.nBytesBeforeFull, kLogMaxBytes);
    EXPECT_GT(check.nBytesBeforeFull, kLogMaxBytes - 600);
    EXPECT_LE(strDisk.size(), kLogMaxBytes + kLogBoxRoomBytes + kLogEndRoomBytes);
    EXPECT_EQ(check.pass.size(), log.nPass);
    for (const auto& [key, n] : check.own) {
      const auto& [strKind, t, i] = key;
      const bool bNextThere = check.own.contains({strKind, t, i + 1});
      if (bNextThere ? n != Repeats(i) : n > Repeats(i)) {
        ADD_FAILURE() << strKind << " " << t << " " << i << ": " << n << " times";
        break;
      }
    }
    EXPECT_GT(check.own.size(), 5000u);
    EXPECT_LE(check.nShared, kThreads * kLinesPerThread * 3);
  }
}

}  // namespace
