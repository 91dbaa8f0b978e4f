#pragma once
// The report log "Report_Game.txt" and the trace log "EC_Game.txt".
//
// Each call opens the file, appends one line and closes it again, so a line is
// on disk when the call returns; nothing is written while the file does not
// exist. Lines end with CR LF on disk.
//
// Neither log grows without end, however a game is written (a flow that
// reports a fault in every frame), and a repeated line costs no file access:
// - A text that repeats the one written before it (whole lines only) is
//   counted, not written. When another text comes, the log is closed or
//   opened anew, or the program ends normally, the count is written as one
//   line, "(the line above repeated N more times)". A program that crashes
//   or ends at once (_Exit) loses only that count; the line itself is on disk.
// - Past kLogMaxBytes on disk in one run (each log starts afresh at every
//   run), one last line says "(the log has reached ... bytes: further lines
//   are left out)", and nothing more is written but the few lines below.
// A text counted or left out so counts as written (the calls return 1, and
// a box is still shown). Each log folds and bounds its own lines; the report
// log's lines sent to the standard error are folded and bounded alike.
//
// A few lines pass the bound: the line of an error box shown with it
// (ReportLogBox, ReportLogWithBox) and a line that says why the program ends
// (ReportLogEnd, and the checked-access fault, which ends it). Once the log
// is full they still reach it, after the line that says further lines are
// left out, so that what a user was told and why the program ended are in
// the log however much a game wrote before. They are few by their nature (a
// box waits for its answer; the program ends once), they are folded like the
// others, and each kind has a room of its own beyond kLogMaxBytes: box lines
// fill at most kLogBoxRoomBytes, so that not even a caller that showed boxes
// in a loop (they answer at once where none can be shown) could flood the
// log, and end lines at most kLogEndRoomBytes, which the boxes cannot take.
// The file never holds more than kLogMaxBytes + kLogBoxRoomBytes +
// kLogEndRoomBytes.

#include <cstdarg>
#include <cstddef>
#include <string>

#include "app/base/budgets.h"
#include "app/base/format.h"
#include "app/base/message_box.h"

inline constexpr const char* kReportLogName = "Report_Game.txt";
inline constexpr const char* kTraceLogName = "EC_Game.txt";
// The longest text of a line (kLogTextMax) and what the logs hold on disk
// (kLogMaxBytes, kLogBoxRoomBytes, kLogEndRoomBytes) are in
// app/base/budgets.h.

// Creates or truncates the report log (a stored path) and remembers its
// absolute native path, so that lines reach it from any working folder. A
// count pending for the log open before is written to it first.
int OpenReportLog(const char* pszPath);
// Writes a pending count and forgets the report log (tests).
void CloseReportLog();
// Writes a pending count now (tests read the log while it is open); the
// next line is then written even if it repeats the one before the count.
void FlushReportLog();
// With no report log open (a game folder that cannot be written), its lines
// go to the standard error instead (UTF-8), so that what failed is still said.
void SendReportLogToStderr(bool bOn);
// Native absolute path of the report log, empty when none.
std::string GetReportLogPath();

int ReportLog(const char* pszFormat, ...) PLAYER_PRINTF(1, 2);
// ReportLog of a va_list, for other printf-style reporters.
int ReportLogV(const char* pszFormat, va_list args);
int ReportLogTrace(const char* pszFormat, ...) PLAYER_PRINTF(1, 2);
// One line to both logs, then the error box with the same text (none when
// the report log cannot be written). The line passes the bound.
int ReportLogBox(const char* pszFormat, ...) PLAYER_PRINTF(1, 2);
// The report-log line of a box that says it in words of its own: the line
// (cut at kLogTextMax, passing the bound), then the box as ShowMessageBox
// shows it, whether or not the line could be written; the box's answer.
int ReportLogWithBox(const std::string& strText, const std::string& strCaption, MsgBoxType type,
                     const char* pszFormat, ...) PLAYER_PRINTF(4, 5);
// A report-log line that says why the program ends, or that it ends (a
// failed start, a checked-access fault, a thread that cannot be stopped, an
// end without teardown): cut at kLogTextMax, it passes the bound.
int ReportLogEnd(const char* pszFormat, ...) PLAYER_PRINTF(1, 2);
// Appends text as written (its own line feeds included) to the report log.
int ReportLogRaw(const std::string& strText);

void SetTraceLog(bool bEnabled, const char* pszPath);
bool IsTraceLogEnabled();
int TraceLog(const char* pszText);
void TraceLogText(const char* pszText);
void TraceLogf(const char* pszFormat, ...) PLAYER_PRINTF(1, 2);
// Trace line (when enabled), then always a close request.
void TraceFatal(const char* pszFormat, ...) PLAYER_PRINTF(1, 2);
