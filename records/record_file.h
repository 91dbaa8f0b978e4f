#pragma once
// The byte streams under every record file.
//
// A record file is read into memory whole and parsed from there; every read is
// checked against the bytes that are left, and the first failure is written
// to the report log once and makes every later read fail as well (a "sticky"
// failure), so that a record's Load may read on without testing each step and
// its caller asks Failed() at the end. Counts that decide an allocation are
// read with ReadCount, which refuses a count whose elements cannot fit in the
// room the record being read still has (see Room).
//
// Every list of records is read through cListReader: elements are made as
// they are read, and each element's room leaves out what the elements after
// it need at least, so a list nested in an element cannot claim bytes that
// the rest of the enclosing list holds. Memory therefore follows the bytes
// actually present, however deeply lists nest.
//
// A record file is written into memory and reaches the disk in one piece
// through cAtomicFile when it is closed, so a failed save never leaves a
// half-written file behind. A file that exists but failed to load is copied
// aside before the first write over it (app/base/damaged_files.h).
//
// A record that stores no field takes 8 bytes in a file and may be an object
// of hundreds of bytes, so the bytes a file holds do not bound what its lists
// make. The reader counts what they make as they are read, before each is
// made (Hold), as the heap takes it: each list's block of storage (its
// elements' objects, as many as it has room for), each string too long to be
// kept inside its object, each settings object, the copies linked entries
// take, every block with the allocator's rounding (HeapBlockBytes). A file
// may make what the hold account's record budget (app/base/hold_account.h)
// leaves besides what the game holds already; one that would make more is
// refused as too large, with one report-log line, before the list that
// passes it is made. What the reader counts is in the account while it
// reads: it takes the room a step at a time as the count grows, so that no
// other holder (the sounds load on a thread of their own) can take the room
// it counted on; the counting itself is an addition and a comparison. The
// record that keeps what a file made (the database tables, the common
// palette, a stage, the world map, System) holds it in the account through a
// cRecordHolding, handed over from the reader's room at the end of the
// file's read (cHoldScope); what the reader took and nothing kept goes back
// when it ends.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "app/base/file_system.h"
#include "app/base/hold_account.h"

// The bytes the C library's heap takes for a block of n bytes: the block and
// the word before it, rounded up to 16 bytes, never less than 32 (glibc on a
// 64-bit system); nothing for no block.
constexpr uint64_t HeapBlockBytes(uint64_t n) {
  return n == 0 ? 0 : std::max<uint64_t>((n + 8 + 15) & ~uint64_t{15}, 32);
}

class cRecordReader {
 public:
  // A reader over the bytes of a file read whole, or over a copy of bytes in
  // memory; strName names them in the log.
  explicit cRecordReader(cFileBytes data, std::string strName = "<memory>");
  explicit cRecordReader(std::string_view data, std::string strName = "<memory>")
      : cRecordReader(cFileBytes(data), std::move(strName)) {}
  cRecordReader(const cRecordReader&) = delete;
  cRecordReader& operator=(const cRecordReader&) = delete;

  const std::string& Name() const { return m_strName; }
  size_t Size() const { return m_data.size(); }
  size_t Position() const { return m_nPos; }
  size_t Remaining() const { return m_data.size() - m_nPos; }
  bool AtEnd() const { return m_nPos == m_data.size(); }
  bool Failed() const { return m_bFailed; }
  // Bytes the record being read may still take: the rest of the file, less
  // what the later elements of every list it is part of need at least.
  size_t Room() const { return m_nEnd > m_nPos ? m_nEnd - m_nPos : 0; }

  // Copies n bytes; on a short file the destination is untouched and the
  // reader fails.
  bool ReadBytes(void* pDest, size_t n) {
    if (m_bFailed || n > Remaining()) return ShortRead(n);
    if (n != 0) std::memcpy(pDest, m_data.data() + m_nPos, n);
    m_nPos += n;
    return true;
  }
  bool Skip(size_t n) {
    if (m_bFailed || n > Remaining()) return ShortRead(n);
    m_nPos += n;
    return true;
  }
  // Pointer to the next n bytes, consumed; null (and failed) when short.
  const char* Take(size_t n) {
    if (m_bFailed || n > Remaining()) {
      ShortRead(n);
      return nullptr;
    }
    const char* p = m_data.data() + m_nPos;
    m_nPos += n;
    return p;
  }

  // A plain value as stored (little-endian, raw bytes). The value is left
  // unchanged when the file is short.
  template <class T>
  bool Read(T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return ReadBytes(&value, sizeof(T));
  }
  uint32_t ReadU32() {
    uint32_t n = 0;
    Read(n);
    return n;
  }
  int32_t ReadI32() {
    int32_t n = 0;
    Read(n);
    return n;
  }

  // The u32 count of a vector whose elements take at least nMinElementBytes
  // bytes each in the file. A count that cannot fit in the room left (Room)
  // fails the reader and gives 0, so nothing is allocated for it.
  uint32_t ReadCount(size_t nMinElementBytes, const char* pszWhat = "element count") {
    uint32_t n = 0;
    if (!Read(n)) return 0;
    size_t nBytes;
    if (__builtin_mul_overflow(size_t{n}, nMinElementBytes, &nBytes) || nBytes > Room())
        [[unlikely]]
      return RefuseCount(n, pszWhat);
    return n;
  }

  // Fails the reader with a reason, logged once as
  // "<name> : damaged record file at byte <pos>: <reason>".
  void Fail(const char* pszReason);
  // Fails without a further log line (the caller has logged the fault).
  void FailQuietly() { m_bFailed = true; }

  // ---- What the lists make (see the top of this file) ----
  // The bytes counted so far.
  int64_t Held() const { return m_nHeld; }
  // Counts nBytes about to be made (as the heap takes them: HeapBlockBytes).
  // When they do not fit in the room the account leaves, the file is
  // refused as too large (one report-log line, the reader fails) and nothing
  // is counted; false then, and after any other fault, so that the caller
  // makes nothing.
  bool Hold(uint64_t nBytes) {
    if (m_bFailed || nBytes > static_cast<uint64_t>(m_nHoldEnd - m_nHeld)) [[unlikely]]
      return TakeRoom(nBytes);
    m_nHeld += static_cast<int64_t>(nBytes);
    return true;
  }
  // A block of nCount things of nBytesEach bytes.
  bool Hold(uint64_t nCount, uint64_t nBytesEach) {
    // Counts are 32-bit and elements far below 2^31 bytes: no overflow.
    return Hold(HeapBlockBytes(nCount * nBytesEach));
  }
  // Whether the file was refused as too large.
  bool TooLarge() const { return m_bTooLarge; }
  // The size line of the box that refuses it, "約 N MB（上限 M MB）": N what the
  // game's record files would take with it, M their budget.
  std::string TooLargeText() const;

 private:
  friend class cListReader;
  friend class cHoldScope;
  bool ShortRead(size_t n);
  uint32_t RefuseCount(uint32_t n, const char* pszWhat);
  // Hold beyond the room taken: takes more, or refuses the file.
  bool TakeRoom(uint64_t nBytes);
  bool RefuseAsTooLarge(uint64_t nBytes);

  cFileBytes m_data;
  std::string m_strName;
  size_t m_nPos = 0;
  // End of the room of the record being read (see Room); the file's end
  // outside every list.
  size_t m_nEnd = m_data.size();
  bool m_bFailed = false;
  bool m_bTooLarge = false;
  int64_t m_nHeld = 0;
  // The room taken from the account for what is counted and not yet handed
  // to a record's holding (cHoldScope). m_nHeld may reach m_nHoldEnd without
  // taking more; once the file is refused, m_nHoldEnd is the most it could
  // have reached, and m_nRefusedAt what the refused list would have brought
  // it to.
  cHolding m_Room{eHold::kRecords};
  int64_t m_nHoldEnd = 0;
  int64_t m_nRefusedAt = 0;
};

// Reads one list into a vector v: its u32 count (ReadCount), counted as the
// block of storage v will have once it holds that many elements (Hold; the
// block it has when that is larger, for its storage serves again), then,
// one Next() at a time, the elements, each bounded to the room the elements
// after it do not need:
//   cListReader list(file, kMinFooBytes, v, "foo count");
//   v.clear();
//   ReserveForRecords(v, list.Count());
//   while (list.Next()) EmplaceForLoad(v).Load(file);
// Next() is false once every element was started or the reader failed.
class cListReader {
 public:
  template <class Vec>
  cListReader(cRecordReader& file, size_t nMinElementBytes, const Vec& v, const char* pszWhat)
      : m_File(file),
        m_nMinElementBytes(nMinElementBytes),
        m_nCount(file.ReadCount(nMinElementBytes, pszWhat)),
        m_nListEnd(file.m_nEnd) {
    const uint64_t nElements = std::max<uint64_t>(m_nCount, v.capacity());
    if (nElements != 0 && !file.Hold(nElements, sizeof(typename Vec::value_type))) m_nCount = 0;
  }
  ~cListReader() { m_File.m_nEnd = m_nListEnd; }
  cListReader(const cListReader&) = delete;
  cListReader& operator=(const cListReader&) = delete;

  // The count the file gives (0 when it was refused).
  uint32_t Count() const { return m_nCount; }
  // The element the last Next() started.
  uint32_t Index() const { return m_nNext - 1; }
  // The number of elements started so far.
  uint32_t Started() const { return m_nNext; }

  bool Next() {
    if (m_nNext >= m_nCount || m_File.Failed()) {
      m_File.m_nEnd = m_nListEnd;
      return false;
    }
    // ReadCount made sure that the count's minimum fits in the list's room.
    m_File.m_nEnd = m_nListEnd - size_t{m_nCount - 1 - m_nNext} * m_nMinElementBytes;
    ++m_nNext;
    return true;
  }

 private:
  cRecordReader& m_File;
  size_t m_nMinElementBytes;
  uint32_t m_nCount;
  uint32_t m_nNext = 0;
  size_t m_nListEnd;
};

// Keeps, in the hold account, what the lists of a file made for a record
// that holds them past the read. A copy holds what its original holds (its
// lists are copies of the original's); a move takes the share along.
class cRecordHolding {
 public:
  cRecordHolding() = default;
  cRecordHolding(const cRecordHolding& other) { m_Holding.Set(other.Bytes()); }
  cRecordHolding& operator=(const cRecordHolding& other) {
    if (&other != this) m_Holding.Set(other.Bytes());
    return *this;
  }
  cRecordHolding(cRecordHolding&&) noexcept = default;
  cRecordHolding& operator=(cRecordHolding&&) noexcept = default;
  ~cRecordHolding() = default;

  int64_t Bytes() const { return m_Holding.Bytes(); }
  void Set(int64_t nBytes) { m_Holding.Set(nBytes); }

 private:
  friend class cHoldScope;
  cHolding m_Holding{eHold::kRecords};
};

// While it lives, what the reader counts is the holding's: what the holding
// holds now goes to the reader's room (the record is read anew, its old
// lists replaced as it goes), and when it ends the holding takes from that
// room what was counted meanwhile, whether the read went well or not, in one
// step. A record that holds what its file made opens one around its Load.
class cHoldScope {
 public:
  cHoldScope(cRecordReader& file, cRecordHolding& holding);
  ~cHoldScope();
  cHoldScope(const cHoldScope&) = delete;
  cHoldScope& operator=(const cHoldScope&) = delete;

 private:
  cRecordReader& m_File;
  cRecordHolding& m_Holding;
  int64_t m_nStart;
};

class cRecordWriter {
 public:
  cRecordWriter() = default;  // writes into memory only
  cRecordWriter(const cRecordWriter&) = delete;
  cRecordWriter& operator=(const cRecordWriter&) = delete;
  ~cRecordWriter();  // a file that was not closed is discarded

  void WriteBytes(const void* pSrc, size_t n) { m_data.append(static_cast<const char*>(pSrc), n); }
  template <class T>
  void Write(const T& value) {
    static_assert(std::is_trivially_copyable_v<T>);
    WriteBytes(&value, sizeof(T));
  }
  void WriteU32(uint32_t n) { Write(n); }
  void WriteI32(int32_t n) { Write(n); }

  const std::string& Data() const { return m_data; }
  std::string& Data() { return m_data; }

  // Writers made by OpenSaveFile: writes the bytes to the file in one piece
  // and replaces it atomically. False when the file could not be written; the
  // previous file is then untouched and Failure() says why.
  bool Commit();
  const std::string& Failure() const { return m_strFailure; }
  bool HasFile() const { return m_pFile != nullptr; }

 private:
  friend std::unique_ptr<cRecordWriter> OpenSaveFile(const char* pszPath, std::string* pstrReason);
  std::string m_data;
  std::unique_ptr<cAtomicFile> m_pFile;
  std::string m_strPath;
  std::string m_strFailure;
};

// The current data version of the program, written at the head of every file.
inline constexpr int DATA_VERSION = 695;

// Version used for every re-registration and written into every file.
extern int g_nDataVersion;
// Version word of the record file this thread opened for reading most
// recently: the layout the Loads it runs read by. Each thread has its own, so
// the loader thread and the main thread may read records at the same time.
extern thread_local constinit int g_nFileVersion;
// When non-zero, strings loaded from record files lose their carriage returns.
extern int g_bStripCR;

// Restores the three globals to their start-up values (tests; the file
// version of the calling thread).
void ResetRecordGlobals();

// Reads an open file whole, with one read of the size the file has, and
// closes it. False when it is no regular file or the read came up short.
bool ReadAndCloseFile(FILE* fp, cFileBytes& data);

// Opens a record file for reading: reads it whole, takes its 4-byte version
// word into this thread's g_nFileVersion and returns a reader positioned after it. A null
// or empty path opens the name "err". Null (g_nFileVersion unchanged) when the
// file cannot be read or is shorter than its version word; the latter case
// is logged.
std::unique_ptr<cRecordReader> OpenLoadFile(const char* pszPath);

// Opens a record file for writing and puts g_nDataVersion at its head. Null,
// with a report-log line and the reason in pstrReason when given, when the
// file cannot be created, or when it failed to load and cannot be kept first
// (KeepDamagedFile). The bytes reach the disk at CloseFile.
std::unique_ptr<cRecordWriter> OpenSaveFile(const char* pszPath, std::string* pstrReason = nullptr);

// The box that refuses a record file as too large: "<path> は大きすぎて、読み込め
// ません！" and on a second line the size, strSize (TooLargeText). Its report-log
// line is the reader's.
int RecordTooLargeBox(const std::string& strPath, const std::string& strSize);

// Closes a reader (no effect on a null one).
void CloseFile(std::unique_ptr<cRecordReader>& pFile);
// Commits and closes a writer; false when the file could not be written (the
// reason then in pstrReason when given).
bool CloseFile(std::unique_ptr<cRecordWriter>& pFile, std::string* pstrReason = nullptr);
