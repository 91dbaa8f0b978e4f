#pragma once
// Reading only the head of a record file: what a list of many files shows of
// each (the story slots' save times), read without the rest of the file.
//
// The head is the version word, the base part of the file's record (see
// records/record.h) and the bytes right after it. The base part is stepped
// over as cRecord::Load reads it at the file's version, its counts and
// string lengths checked as Load checks them, but nothing is made: the field
// bytes and the characters are skipped, never read. The file is read in
// small pieces at the positions those sizes give, never whole, so that the
// cost does not grow with the file, and nothing past the head is looked at:
// a head read whole says nothing of the rest, which only a load finds
// damaged or too large.

#include <cstddef>

class cRecord;

// Reads the head of the record file at pszPath (a stored path) whose record
// is of record's class (only its class is used): the nBytes after the base
// part go to pDest. True when the head was there whole. A head that is not
// is one report-log line in the reader's words ("<path> : damaged record
// file at byte N: ...") and is noted damaged (app/base/damaged_files.h), as
// a failed load notes it; a missing file is neither. A head read whole
// leaves the notes as they are.
bool ReadRecordHead(const char* pszPath, cRecord& record, void* pDest, size_t nBytes);
