// Report and trace logs, message boxes and the close request.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/base/close_request.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "testing/game_folder.h"

namespace {

struct RecordedBox {
  std::string text, caption;
};

// Installs a provider that records every box and answers with nAnswer.
std::vector<RecordedBox>& RecordBoxes(int nAnswer = kMsgBoxOk) {
  static std::vector<RecordedBox> boxes;
  boxes.clear();
  SetMessageBoxProvider([nAnswer](const std::string& t, const std::string& c, MsgBoxType) {
    boxes.push_back({t, c});
    return nAnswer;
  });
  return boxes;
}

TEST(ReportLog, WritesCrLfLinesOnlyWhileTheFileExists) {
  cTestGameFolder folder;
  EXPECT_EQ(ReportLog("line %d", 1), 1);
  EXPECT_EQ(folder.ReadFile(kReportLogName), "line 1\r\n");

  std::filesystem::remove(kReportLogName);
  auto& boxes = RecordBoxes();
  EXPECT_EQ(ReportLog("lost"), 0);
  EXPECT_EQ(ReportLogBox("lost too"), 0);
  EXPECT_TRUE(boxes.empty());  // no box without a report log
  EXPECT_FALSE(std::filesystem::exists(kReportLogName));
}

// The log remembers where it is in native form: lines reach it from another
// working folder even when the folders above it hold names CP932 cannot
// (an accent, simplified Chinese) or names it can (Japanese).
TEST(ReportLog, LinesReachTheLogWhateverTheFoldersAboveItAreCalled) {
  cTestGameFolder folder;
  for (const char8_t* pszName : {u8"café", u8"这个游戏", u8"ゲーム"}) {
    const std::filesystem::path game = std::filesystem::path(folder.NativePath()) / pszName;
    SCOPED_TRACE(game.string());
    std::filesystem::create_directory(game);
    std::filesystem::current_path(game);
    ASSERT_EQ(OpenReportLog(kReportLogName), 1);
    std::filesystem::current_path(folder.NativePath());
    EXPECT_EQ(ReportLog("after start-up"), 1);
    EXPECT_TRUE(std::filesystem::equivalent(GetReportLogPath(), game / kReportLogName));
    std::ifstream in(game / kReportLogName, std::ios::binary);
    const std::string strText((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    EXPECT_EQ(strText, "after start-up\r\n");
  }
}

TEST(ReportLog, BoxTextIsWrittenAndShownUnchangedAndCutAt1023) {
  cTestGameFolder folder;
  auto& boxes = RecordBoxes();
  const std::string strPath = "bmp\\100%s_%d.bmp";
  EXPECT_EQ(ReportLogBox("%s の読み込みに失敗しました", strPath.c_str()), 1);
  const std::string strExpected = strPath + " の読み込みに失敗しました";
  EXPECT_EQ(folder.ReportLogText(), strExpected + "\n");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, strExpected);
  EXPECT_EQ(boxes[0].caption, "エラー");

  // 1,022 single bytes and then a double-byte character: the cut keeps 1,022.
  ReportLogTrace("%s%s", std::string(1022, 'a').c_str(), "ア");
  ReportLogBox("%s", std::string(2000, 'b').c_str());
  const std::string strLog = folder.ReportLogText();
  EXPECT_NE(strLog.find("\n" + std::string(1022, 'a') + "\n"), std::string::npos);
  EXPECT_NE(strLog.find("\n" + std::string(1023, 'b') + "\n"), std::string::npos);
  EXPECT_EQ(boxes.back().text, std::string(1023, 'b'));
}

// A line that repeats the one before it is counted, and the count is written
// as one line when another line comes, the log is closed or the program ends.
// The trace log folds its own lines the same way.
TEST(ReportLog, ALineThatRepeatsTheOneBeforeIsCountedInOneLine) {
  struct Case {
    std::vector<std::string> lines;
    std::string strExpected;
  } const cases[] = {
      {{"a", "a", "a", "b"}, "a\n(the line above repeated 2 more times)\nb\n"},
      {{"a", "b", "a", "b"}, "a\nb\na\nb\n"},
      {{"a", "a"}, "a\n(the line above repeated 1 more time)\n"},
      {{"a", "b", "b", "b", "b", "a", "a"},
       "a\nb\n(the line above repeated 3 more times)\na\n(the line above repeated 1 more time)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.lines));
    cTestGameFolder folder;
    SetTraceLog(true, kTraceLogName);
    for (const std::string& strLine : c.lines) ReportLogTrace("%s", strLine.c_str());
    CloseReportLog();
    SetTraceLog(false, kTraceLogName);
    EXPECT_EQ(folder.ReportLogText(), c.strExpected);
    std::string strTrace;
    for (char ch : folder.ReadFile(kTraceLogName))
      if (ch != '\r') strTrace.push_back(ch);
    EXPECT_EQ(strTrace, c.strExpected);
  }
  // Text written as it is folds only as whole lines.
  cTestGameFolder folder;
  ReportLogRaw("part ");
  ReportLogRaw("part ");
  ReportLogRaw("of a line\n");
  EXPECT_EQ(folder.ReportLogText(), "part part of a line\n");
}

// A count still pending when the program ends reaches the log.
TEST(ReportLog, TheProgramsEndWritesAPendingCount) {
  GTEST_FLAG_SET(death_test_style, "fast");  // the child writes to this test's folder
  cTestGameFolder folder;
  EXPECT_EXIT(
      {
        ReportLog("over");
        ReportLog("over");
        ReportLog("over");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(folder.ReportLogText(), "over\n(the line above repeated 2 more times)\n");
}

// However many lines a game writes, the log stops below kLogMaxBytes with
// one last line that says so: the lines before it are whole and in order,
// and nothing comes after it. The trace log has the same limit.
TEST(ReportLog, ALogStopsAtItsLimitWithOneLastLine) {
  cTestGameFolder folder;
  SetTraceLog(true, kTraceLogName);
  constexpr int kLines = 100000;
  for (int i = 0; i < kLines; ++i)
    ReportLogTrace("line %d of a game that writes a different line in every frame", i);
  for (const char* pszLog : {kReportLogName, kTraceLogName}) {
    SCOPED_TRACE(pszLog);
    const std::string strDisk = folder.ReadFile(pszLog);
    EXPECT_LE(strDisk.size(), kLogMaxBytes);
    EXPECT_GT(strDisk.size(), kLogMaxBytes - 200);
    std::istringstream in(strDisk);
    std::vector<std::string> lines;
    for (std::string strLine; std::getline(in, strLine);) lines.push_back(strLine);
    ASSERT_GT(lines.size(), 2u);
    ASSERT_LT(lines.size(), static_cast<size_t>(kLines));
    EXPECT_EQ(lines.back(), "(the log has reached " + std::to_string(kLogMaxBytes) +
                                " bytes: further lines are left out)\r");
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      const std::string strWant =
          "line " + std::to_string(i) + " of a game that writes a different line in every frame\r";
      if (lines[i] != strWant) {
        ADD_FAILURE() << "line " << i << ": " << lines[i];
        break;
      }
    }
  }
  const std::string strFull = folder.ReadFile(kReportLogName);
  EXPECT_EQ(ReportLog("after the limit"), 1);
  EXPECT_EQ(folder.ReadFile(kReportLogName), strFull);
}

// A game that filled the log (a line in every frame) still leaves in it what
// its error boxes said and why the program ended: those lines come after the
// one that says further lines are left out, and no other line does. A box's
// line repeated is folded as before, and the trace log takes its copy of a
// box's line the same way.
TEST(ReportLog, TheLinesOfBoxesAndOfTheEndStillReachAFullLog) {
  cTestGameFolder folder;
  auto& boxes = RecordBoxes();
  SetTraceLog(true, kTraceLogName);
  folder.FillReportLog();
  for (size_t nBytes = 0, nLine = 0; nBytes <= kLogMaxBytes;) {
    std::string strBlock;
    while (strBlock.size() < 16000)
      strBlock += "trace line " + std::to_string(nLine++) + " of a game\n";
    strBlock.pop_back();
    TraceLogText(strBlock.c_str());
    nBytes += strBlock.size();
  }
  ReportLogTrace("an ordinary line");
  ReportLogBox("%s の読み込みに失敗しました", "bmp\\a.bmp");
  ReportLogBox("%s の読み込みに失敗しました", "bmp\\a.bmp");
  ReportLog("another ordinary line");
  ReportLogWithBox("パスが長すぎます。", "save", {MsgBoxButtons::Ok, MsgBoxIcon::Error},
                   "save: the path is longer than %d bytes", 259);
  ReportLogEnd("a thread did not stop: the program ends without releasing anything");
  TraceLogText("an ordinary trace line");
  SetTraceLog(false, kTraceLogName);
  const std::vector<std::string> report = {
      "bmp\\a.bmp の読み込みに失敗しました",
      "(the line above repeated 1 more time)",
      "save: the path is longer than 259 bytes",
      "a thread did not stop: the program ends without releasing anything",
  };
  EXPECT_EQ(folder.LogLinesPastBound(), report);
  const std::vector<std::string> trace = {report[0], report[1]};
  EXPECT_EQ(folder.LogLinesPastBound(kTraceLogName), trace);
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[2].text, "パスが長すぎます。");
  EXPECT_EQ(boxes[2].caption, "save");
}

// The lines that pass the bound cannot flood the log in their turn, and the
// boxes cannot take the room of the lines that say why the program ends:
// where boxes answer at once (no display), thousands of them shown at once
// fill the log only to kLogBoxRoomBytes beyond the bound, end lines (a new
// text every time) after them still reach it, to kLogEndRoomBytes beyond
// that; each kind in whole lines and in order.
TEST(ReportLog, BoxLinesAndEndLinesEachFillARoomOfTheirOwn) {
  cTestGameFolder folder;
  RecordBoxes();
  folder.FillReportLog();
  const size_t nFull = folder.ReadFile(kReportLogName).size();
  ASSERT_LE(nFull, kLogMaxBytes);
  constexpr int kLines = 20000;
  for (int i = 0; i < kLines; ++i) ReportLogBox("bmp\\picture%d.bmp の読み込みに失敗しました", i);
  for (int i = 0; i < kLines; ++i) ReportLogEnd("end %d", i);
  const size_t nPast = folder.ReadFile(kReportLogName).size() - nFull;
  EXPECT_LE(nPast, kLogBoxRoomBytes + kLogEndRoomBytes);
  EXPECT_GT(nPast, kLogBoxRoomBytes + kLogEndRoomBytes - 100);
  const std::vector<std::string> past = folder.LogLinesPastBound();
  size_t nBoxes = 0;
  while (nBoxes < past.size() &&
         past[nBoxes] == "bmp\\picture" + std::to_string(nBoxes) + ".bmp の読み込みに失敗しました")
    ++nBoxes;
  EXPECT_GT(nBoxes, 1000u);
  EXPECT_LT(nBoxes, static_cast<size_t>(kLines));
  ASSERT_GT(past.size(), nBoxes + 1000);
  ASSERT_LT(past.size(), nBoxes + kLines);
  for (size_t i = nBoxes; i < past.size(); ++i) {
    if (past[i] != "end " + std::to_string(i - nBoxes)) {
      ADD_FAILURE() << "line " << i << " past the bound: " << past[i];
      break;
    }
  }
}

TEST(TraceLog, DisabledWritesNothingButTraceFatalStillCloses) {
  cTestGameFolder folder;
  auto& boxes = RecordBoxes();
  EXPECT_EQ(TraceLog("x"), 0);
  EXPECT_EQ(DebugBoxf("debug %d", 1), 0);
  EXPECT_TRUE(boxes.empty());
  TraceFatal("fatal %d", 2);
  EXPECT_EQ(GetCloseRequestCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(kTraceLogName));
}

TEST(TraceLog, FirstLineOfARunStartsTheFileAfresh) {
  cTestGameFolder folder;
  folder.WriteFile(kTraceLogName, "from an earlier run\r\n");
  SetTraceLog(true, kTraceLogName);
  TraceLogf("step %d", 1);
  TraceLogText("step 2");
  ReportLogTrace("both %s", "logs");
  EXPECT_EQ(folder.ReadFile(kTraceLogName), "step 1\r\nstep 2\r\nboth logs\r\n");
  EXPECT_EQ(folder.ReportLogText(), "both logs\n");
}

TEST(MessageBoxes, NoMemoryErrorShowsItsBoxThenRequestsClose) {
  cTestGameFolder folder;
  int nClosedByHandler = 0;
  SetCloseRequestHandler([&] { ++nClosedByHandler; });
  auto& boxes = RecordBoxes();
  NoMemoryError();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "メモリが不足しています！");
  EXPECT_EQ(nClosedByHandler, 1);
  SetCloseRequestHandler(nullptr);
}

TEST(MessageBoxes, HeadlessProviderAnswersFromTheScriptedList) {
  cTestGameFolder folder;
  ::setenv("PLAYER_MSGBOX_ANSWERS", "no,yes", 1);
  SetMessageBoxProvider(nullptr);
  const MsgBoxType yesNo{MsgBoxButtons::YesNo, MsgBoxIcon::Question};
  EXPECT_EQ(ShowMessageBox("q1", "c", yesNo), kMsgBoxNo);
  EXPECT_EQ(ShowMessageBox("q2", "c", yesNo), kMsgBoxYes);
  EXPECT_EQ(ShowMessageBox("q3", "c", yesNo), kMsgBoxYes);  // list used up: first button
  EXPECT_EQ(ErrorBox("e"), kMsgBoxOk);
  ::unsetenv("PLAYER_MSGBOX_ANSWERS");
}

}  // namespace
