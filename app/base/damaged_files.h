#pragma once
// Damaged files are kept before they are written over.
//
// A user file (a ranking, the challenge progress, a save slot, the options,
// the start-up choice, the window placement) that exists but fails to load
// is damaged: the program goes on with what a new user has and later writes
// the file anew, which would destroy whatever could still be recovered from
// it. So a failed load is noted here, and before the first write over the
// file it is copied beside itself as "<name>.damaged", with one report-log
// line naming both. A missing file, or a folder where the file should be, is
// not damaged. A copy that exists (from an earlier damage) is never
// replaced: a later damaged file is kept under the first free numbered name,
// "<name>.2.damaged" to "<name>.10.damaged", so that up to
// kMaxDamagedCopies copies of each file are kept, the first ones. Past those
// the damaged file is written over without a copy, with a line naming the
// file and saying so. A later good load forgets the note.
//
// The record layer calls these for every record file (cRecord::LoadFromFile,
// OpenSaveFile), so every writer of a user file keeps what it writes over.
// Notes are kept by the file's absolute path; any thread may call them.

#include <string>
#include <string_view>

#include "app/base/budgets.h"

// Extension of a kept damaged file.
inline constexpr std::string_view kDamagedSuffix = ".damaged";
// The name of the nth copy (1 to kMaxDamagedCopies) of a file:
// "<path>.damaged", then "<path>.<n>.damaged".
std::string DamagedCopyPath(std::string_view storedPath, int n);

// A load of the file failed: noted when a file (not a folder) is there.
void NoteDamagedFile(std::string_view storedPath);
// The file loaded: its note, if any, is forgotten.
void NoteLoadedFile(std::string_view storedPath);

// Called before the file is written over. When it was noted damaged and
// still exists, copies it to the first free name of its copies (none when
// all kMaxDamagedCopies are taken), logs either case in one line and forgets
// the note. False only when the copy could not be made (the line says why,
// pstrReason too when given): the file must then not be written over, and
// stays noted.
bool KeepDamagedFile(std::string_view storedPath, std::string* pstrReason = nullptr);

// Forgets every note (tests, fuzz targets).
void ForgetDamagedFiles();
