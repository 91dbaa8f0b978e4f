#pragma once
// Start-up and shutdown of the game: from an empty main window to a running
// title menu (or straight into play when a stage is named), and back.

#include <string>

#include "app/core/system_ini.h"
#include "records/system.h"

// The display that start-up hands to the drawing library.
struct DISPLAYMODE {
  int bWindowed = 1;
  int nBpp = 32;
  int bVSync = 0;
  int bResizable = 0;  // textured back end in a resizable window
};

// Decides window or full screen, depth and vertical sync from the settings
// (which take the chosen depth and sync back) and the project's depths.
// False with the error text when the combination cannot run.
bool ChooseDisplayMode(SYSTEMINIDATA& ini, const cSystem& system, int nDesktopBpp,
                       DISPLAYMODE& mode, std::string& strError);

// The step of start-up that takes the palette from the first picture of the
// surface table and sets the transparent colour, from that picture or, with
// full-colour pictures, from the project (g_System). Needs a running drawing
// library. False, with a report-log line, when the picture cannot be used.
bool LoadPaletteAndTransparency();

// Runs on the main thread before any worker starts. The command line is the
// path of a stage to play at once (native, as CommandLineStage gives it; may
// be empty). False when the program must end: every failure has its
// report-log line and its line on stderr (SayStartFailure), and the one the
// user should see has been shown.
bool InitGame(const std::string& strCommandLine);
// A failure that ends the start, said on stderr beside the report log: the
// window closes at once, and a user who started the program in a terminal
// looks there. With bNameReportLog the report log's path follows, for a
// failure no box explained. Nothing when there is no report log (its lines
// go to stderr already).
void SayStartFailure(const std::string& strText, bool bNameReportLog);
// Releases what start-up made, after every worker has stopped; tolerates a
// start-up that failed part-way. While a thread still runs (one let go by
// cThread::Exit) nothing is released: the process ends (EndProcessNow).
void UnInitGame();

// The command line as the program takes it: the arguments joined with
// spaces, quotes removed, '\' a separator as '/' (as stored paths write it);
// native (UTF-8).
std::string CommandLineStage(int argc, char** argv);
