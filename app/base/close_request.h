#pragma once
// The close request: "post WM_CLOSE to the main window". The main window
// installs its handler at start-up; until then requests are only counted.

#include <functional>

// Asks the program to close through its normal close path because something
// failed, as nearly every request does (a checked-access fault, a file, a
// picture or a font that could not be made, a refusal after its box, an
// exception at a thread's boundary): the run then ends with a failure
// status. Safe from any thread.
void RequestClose();
// Asks for the same close as the run's chosen end (the title's quit, the
// quit of a stage's menu, a close passed on from the window's close box):
// no failure.
void RequestChosenClose();

// Whether the run failed decides the process's exit status, in one place
// whatever path the run ended by: a failing close request notes it, and so
// does an end that makes none (a start-up that fails, an end without the
// teardown) through NoteRunFailure.
void NoteRunFailure();
// 1 once the run noted a failure, else 0.
int RunExitStatus();
// Forgets a failure noted (tests).
void ResetRunFailure();

// Installs the handler called by RequestClose (empty: none).
void SetCloseRequestHandler(std::function<void()> handler);

// A close asked for from outside the program (SIGTERM, SIGINT): the signal
// handler notes it (async-signal-safe). It stays noted, for the program is
// ending: from then on every open message box, dialog and file browser ends
// as cancelled, and a new one answers so at once, so that nothing holds up
// the close.
void NoteCloseSignal();
bool IsCloseSignalled();
// Forgets it (tests).
void ResetCloseSignal();

// Number of close requests made since start or the last reset (tests).
int GetCloseRequestCount();
void ResetCloseRequestCount();
