// The stored-path boundary and files that are never left half-written.

#include "app/base/file_system.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/disk_full.h"
#include "testing/game_folder.h"
#include "testing/wait.h"

namespace fs = std::filesystem;

// Every umask call of this binary passes through here and is counted: setting
// the process-wide mask, even for a moment, races with any thread creating a
// file.
std::atomic<int> g_nUmaskCalls{0};
extern "C" mode_t umask(mode_t mask) noexcept {
  using Umask = mode_t (*)(mode_t);
  static const auto real = reinterpret_cast<Umask>(::dlsym(RTLD_NEXT, "umask"));
  ++g_nUmaskCalls;
  return real(mask);
}

TEST(FileSystem, MapsStoredPathsToNativeOnes) {
  cTestGameFolder folder;
  fs::create_directories("Data/Stg4");
  fs::create_directories(reinterpret_cast<const char*>(u8"bmp/ソフト"));
  { std::ofstream("Data/Stg4/W01.stg4_695") << "x"; }

  struct Case {
    std::string stored, native;
  } cases[] = {
      {"data\\stg4\\w01.stg4_695", "Data/Stg4/W01.stg4_695"},  // found without regard to case
      {"DATA\\STG4\\new.txt", "Data/Stg4/new.txt"},            // a new file in an existing folder
      {"data\\missing\\Deeper\\f", "Data/missing/Deeper/f"},   // kept as written below a gap
      {"bmp\\ソフト\\a.bmp",
       reinterpret_cast<const char*>(u8"bmp/ソフト/a.bmp")},  // 5C trail bytes
      {"data\\", "Data/"},
      {".\\data\\stg4", "./Data/Stg4"},
  };
  for (const auto& c : cases) EXPECT_EQ(MapPath(c.stored), c.native) << c.stored;

  EXPECT_EQ(ToStoredPath(reinterpret_cast<const char*>(u8"/home/ソ/x")), "\\home\\ソ\\x");
  EXPECT_TRUE(IsAbsoluteStoredPath("\\home"));
  EXPECT_FALSE(IsAbsoluteStoredPath("data\\x"));

  EXPECT_TRUE(FileExists("DATA\\stg4\\W01.STG4_695"));
  EXPECT_TRUE(IsDirectory("data\\STG4"));
  EXPECT_FALSE(MakeDirectory("data"));  // exists as "Data"
  EXPECT_TRUE(MakeDirectory("data\\stg4\\old_ver"));
  EXPECT_TRUE(fs::is_directory("Data/Stg4/old_ver"));
  EXPECT_EQ(ListDirectory("data\\stg4"), (std::vector<std::string>{"W01.stg4_695", "old_ver"}));
}

// A path from outside (the command line) reaches its file from the working
// folder whatever characters the folders above hold: relative inside it,
// absolute elsewhere, through ".." where CP932 holds only that form.
TEST(FileSystem, PathsFromOutsideBecomeStoredPathsThatReachTheirFile) {
  cTestGameFolder folder;
  const std::string strTop = folder.NativePath();
  const std::string strJose = strTop + reinterpret_cast<const char*>(u8"/josé");
  fs::create_directories(strJose + "/game/data/stg4");
  fs::create_directory_symlink(strJose + "/game", strTop + "/link");
  fs::current_path(strJose + "/game");
  const std::string strStoredTop = ToStoredPath(strTop);
  const std::string strNina = reinterpret_cast<const char*>(u8"niña");
  struct CASE {
    std::string strNative;
    bool bOk;
    std::string strStored;
  } const kCases[] = {
      {strJose + "/game/data/stg4/w.stg4", true, "data\\stg4\\w.stg4"},
      {strTop + "/link/data/stg4/w.stg4", true, "data\\stg4\\w.stg4"},  // through a link
      {"./data/../data/stg4/w.stg4", true, "data\\stg4\\w.stg4"},
      {reinterpret_cast<const char*>(u8"data/ステージ.stg4"), true, "data\\ステージ.stg4"},
      {strTop + "/other/x.stg4", true, strStoredTop + "\\other\\x.stg4"},
      {strJose + "/other/x.stg4", true, "..\\other\\x.stg4"},
      {"../../" + strNina + "/x.stg4", false, ""},  // no form CP932 can hold
      {"data/" + strNina + ".stg4", false, ""},
      {"", false, ""},
  };
  for (const CASE& c : kCases) {
    std::string strStored = "unchanged";
    EXPECT_EQ(StoredPathFromOutside(c.strNative, strStored), c.bOk) << c.strNative;
    EXPECT_EQ(strStored, c.bOk ? c.strStored : "unchanged") << c.strNative;
  }
  // Names the stored form cannot give back are not listed.
  { std::ofstream(strNina + ".stg4") << "x"; }
  { std::ofstream("a\\b.stg4") << "x"; }
  EXPECT_EQ(ListDirectory(""), (std::vector<std::string>{"data"}));
  fs::current_path(strTop);
}

TEST(FileSystem, AtomicWriteReplacesOnlyWhenComplete) {
  cTestGameFolder folder;
  folder.WriteFile("user_data\\Option.dat", "old");
  ASSERT_TRUE(WriteFileAtomically("user_data\\Option.dat", "new contents"));
  EXPECT_EQ(folder.ReadFile("user_data\\Option.dat"), "new contents");

  {
    cAtomicFile file;  // abandoned half-way: the old file stays
    ASSERT_TRUE(file.Open("user_data\\Option.dat"));
    std::fputs("half", file.File());
  }
  EXPECT_EQ(folder.ReadFile("user_data\\Option.dat"), "new contents");
  EXPECT_EQ(ListDirectory("user_data").size(), 1u);  // no temporary left behind
}

TEST(FileSystem, AtomicWritesGiveThePlainPermissionsWithoutTouchingTheMask) {
  cTestGameFolder folder;
  const int nCallsBefore = g_nUmaskCalls;
  ASSERT_TRUE(WriteFileAtomically("a.dat", "x"));
  ASSERT_TRUE(WriteFileAtomically("a.dat", "y"));
  EXPECT_EQ(g_nUmaskCalls, nCallsBefore);
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st;
  ASSERT_EQ(::stat("a.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST(FileSystem, AtomicWriteFailsCleanlyInAReadOnlyFolder) {
  if (::geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  cTestGameFolder folder;
  folder.WriteFile("ro\\a.dat", "old");
  ::chmod("ro", 0555);
  EXPECT_FALSE(WriteFileAtomically("ro\\a.dat", "new"));
  ::chmod("ro", 0755);
  EXPECT_EQ(folder.ReadFile("ro\\a.dat"), "old");
}

TEST(FileSystem, AtomicWriteFailsCleanlyOnAFullDisk) {
  if (!fs::exists("/dev/full")) GTEST_SKIP();
  cTestGameFolder folder;
  folder.WriteFile("a.dat", "old");
  cAtomicFile file;
  ASSERT_TRUE(file.Open("a.dat"));
  // Swap the temporary's stream for one on a device that is always full.
  FILE* pFull = std::freopen("/dev/full", "wb", file.File());
  ASSERT_NE(pFull, nullptr);
  std::fputs(std::string(100000, 'x').c_str(), pFull);
  EXPECT_FALSE(file.Commit());
  EXPECT_EQ(folder.ReadFile("a.dat"), "old");
}

// A whole-file read takes the size from the file, then whatever follows: a
// file whose size is not known beforehand (a /proc file reports 0) comes in
// whole through the appends, and an empty file reads as no bytes.
// A copy never replaces a file, and one that fails leaves nothing behind.
TEST(FileSystem, CopiesToANewFileOnlyAndLeavesNothingWhenTheCopyFails) {
  cTestGameFolder folder;
  folder.WriteFile("a.dat", std::string("ab\0c", 4));
  folder.WriteFile("b.dat", "older");
  EXPECT_TRUE(CopyFileToNew("a.dat", "a.dat.copy"));
  EXPECT_EQ(folder.ReadFile("a.dat.copy"), std::string("ab\0c", 4));

  int nError = 0;
  EXPECT_FALSE(CopyFileToNew("a.dat", "b.dat", &nError));
  EXPECT_EQ(nError, EEXIST);
  EXPECT_EQ(folder.ReadFile("b.dat"), "older");

  EXPECT_FALSE(CopyFileToNew("missing.dat", "c.dat", &nError));
  EXPECT_EQ(nError, ENOENT);
  EXPECT_EQ(folder.ReadFile("c.dat"), "<missing>");

  {
    const cDiskFull full;
    EXPECT_FALSE(CopyFileToNew("a.dat", "d.dat", &nError));
  }
  EXPECT_EQ(nError, ENOSPC);
  EXPECT_EQ(folder.ReadFile("d.dat"), "<missing>");
  EXPECT_EQ(folder.ReadFile("a.dat"), std::string("ab\0c", 4));
}

// Whatever ends a copy half-way (a crash, the machine's power), nothing is
// under its name then: the copy takes the name only once it is whole. A
// source that gives its bytes in two parts (a pipe) holds the copy half-way
// while the test looks; no other name is left once it is done.
TEST(FileSystem, ACopyHasItsNameOnlyOnceItIsWhole) {
  cTestGameFolder folder;
  ASSERT_EQ(::mkfifo("source", 0600), 0);
  const std::string first(100000, 'a');
  const std::string second(50000, 'b');
  std::atomic<bool> bCopied{false};
  int nError = 0;
  std::thread copier([&] { bCopied = CopyFileToNew("source", "copy.dat", &nError); });
  const int fd = ::open("source", O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, first.data(), first.size()), static_cast<ssize_t>(first.size()));
  // The first part is on its way to the disk.
  const auto CopiedBytes = [] {
    uintmax_t nMost = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
      if (entry.path().filename().string().starts_with("copy.dat"))
        nMost = std::max(nMost, entry.file_size());
    return nMost;
  };
  const bool bHalfWay = WaitUntil([&] { return CopiedBytes() >= first.size(); });
  EXPECT_TRUE(bHalfWay);
  EXPECT_FALSE(fs::exists("copy.dat"))
      << "a cut copy of " << fs::file_size("copy.dat") << " bytes under the name";
  ASSERT_EQ(::write(fd, second.data(), second.size()), static_cast<ssize_t>(second.size()));
  ::close(fd);
  copier.join();
  EXPECT_TRUE(bCopied) << nError;
  EXPECT_TRUE(folder.ReadFile("copy.dat") == first + second);
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator("."))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Report_Game.txt", "copy.dat", "source"}));
}

TEST(FileSystem, WholeFileReadsTakeWhatFollowsTheStatedSize) {
  cTestGameFolder folder;
  { std::ofstream("empty.dat"); }
  { std::ofstream("a.dat") << std::string(100000, 'a') << "end"; }
  cFileBytes bytes;
  ASSERT_TRUE(ReadWholeFile("a.dat", bytes));
  EXPECT_EQ(bytes.size(), 100003u);
  EXPECT_EQ(bytes.View().substr(99998), "aaend");
  ASSERT_TRUE(ReadWholeFile("empty.dat", bytes));
  EXPECT_TRUE(bytes.empty());

  std::ifstream stream("/proc/self/cmdline");
  const std::string strExpected{std::istreambuf_iterator<char>(stream), {}};
  ASSERT_TRUE(ReadWholeFile("\\proc\\self\\cmdline", bytes));
  EXPECT_EQ(bytes.View(), strExpected);

  cFileBytes appended(std::string_view("ab"));
  appended.Append("cd", 2);
  appended.Append("e", 1);
  EXPECT_EQ(appended.View(), "abcde");
  EXPECT_FALSE(ReadWholeFile("missing.dat", bytes));
}
