// A file noted damaged is copied aside before it is written over: only what
// was a file when its load failed and still is one, by whatever spelling of
// its path, each damage under a name of its own, and never where the copy
// cannot be made whole.

#include "app/base/damaged_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>

#include "app/base/file_system.h"
#include "testing/disk_full.h"
#include "testing/game_folder.h"

namespace {

TEST(DamagedFiles, OnlyAFileThatWasThereWhenItFailedIsKept) {
  constexpr const char* kPath = "user_data\\Option.dat";
  constexpr const char* kKept = "user_data\\Option.dat.damaged";
  using Step = std::function<void(const cTestGameFolder&)>;
  struct CASE {
    const char* pszName;
    const char* pszNoted;  // the path whose load failed
    Step before;           // before the failed load
    Step between;          // between it and the write
    bool bKept;
  };
  const Step nothing = [](const cTestGameFolder&) {};
  const Step damaged = [](const cTestGameFolder& folder) { folder.WriteFile(kPath, "damaged"); };
  const CASE kCases[] = {
      {"a file", kPath, damaged, nothing, true},
      {"a file noted under another case", "USER_DATA\\option.DAT", damaged, nothing, true},
      {"missing when it failed", kPath, nothing, damaged, false},
      {"a folder when it failed", kPath, [](const cTestGameFolder&) { MakeDirectory(kPath); },
       [&](const cTestGameFolder& folder) {
         RemoveTree(kPath);
         damaged(folder);
       },
       false},
      {"loaded since", kPath, damaged, [](const cTestGameFolder&) { NoteLoadedFile(kPath); },
       false},
  };
  for (const CASE& c : kCases) {
    SCOPED_TRACE(c.pszName);
    cTestGameFolder folder;
    MakeDirectory("user_data");
    c.before(folder);
    NoteDamagedFile(c.pszNoted);
    c.between(folder);
    folder.ClearReportLog();
    std::string strReason;
    EXPECT_TRUE(KeepDamagedFile(kPath, &strReason));
    EXPECT_EQ(strReason, "");
    EXPECT_EQ(folder.ReadFile(kKept), c.bKept ? "damaged" : "<missing>");
    EXPECT_EQ(folder.ReportLogLineCount(), c.bKept ? 1 : 0) << folder.ReportLogText();
  }
}

TEST(DamagedFiles, AFileThatCannotBeKeptIsNotWrittenOverUntilItCan) {
  constexpr const char* kPath = "user_data\\Option.dat";
  constexpr const char* kKept = "user_data\\Option.dat.damaged";
  cTestGameFolder folder;
  folder.WriteFile(kPath, "damaged");
  NoteDamagedFile(kPath);
  folder.ClearReportLog();
  std::string strReason;
  {
    const cDiskFull full;
    EXPECT_FALSE(KeepDamagedFile(kPath, &strReason));
  }
  const std::string strWhy = std::strerror(ENOSPC);
  EXPECT_EQ(strReason,
            std::string("the damaged file could not be kept as ") + kKept + " (" + strWhy + ")");
  EXPECT_EQ(folder.ReadFile(kKept), "<missing>");
  EXPECT_EQ(folder.ReportLogLineCount(), 1) << folder.ReportLogText();
  EXPECT_EQ(folder.ReportLogLineCount(std::string(kPath) +
                                      " : the damaged file is not written over: it could not be "
                                      "kept as " +
                                      kKept + " (" + strWhy + ")"),
            1)
      << folder.ReportLogText();

  // Still noted: once there is room the copy is made.
  EXPECT_TRUE(KeepDamagedFile(kPath));
  EXPECT_EQ(folder.ReadFile(kKept), "damaged");
}

// A file damaged again and again is kept each time under a name of its own,
// never over an earlier copy, up to ten copies: the first ten stay, and each
// later damaged file is written anew with a line that says no copy was made.
TEST(DamagedFiles, EachDamageIsKeptUnderANameOfItsOwnUpToTen) {
  constexpr const char* kPath = "user_data\\Option.dat";
  EXPECT_EQ(DamagedCopyPath(kPath, 1), "user_data\\Option.dat.damaged");
  EXPECT_EQ(DamagedCopyPath(kPath, 2), "user_data\\Option.dat.2.damaged");
  EXPECT_EQ(DamagedCopyPath(kPath, kMaxDamagedCopies), "user_data\\Option.dat.10.damaged");
  cTestGameFolder folder;
  const auto Damaged = [](int n) { return "damaged " + std::to_string(n); };
  for (int n = 1; n <= kMaxDamagedCopies + 2; ++n) {
    SCOPED_TRACE(n);
    folder.WriteFile(kPath, Damaged(n));
    NoteDamagedFile(kPath);
    folder.ClearReportLog();
    EXPECT_TRUE(KeepDamagedFile(kPath));
    const std::string strLine =
        n <= kMaxDamagedCopies
            ? std::string(kPath) + " : the damaged file was kept as " + DamagedCopyPath(kPath, n) +
                  " before it is written anew"
            : std::string(kPath) +
                  " : the damaged file is written anew without a copy: the 10 copies kept "
                  "before, user_data\\Option.dat.damaged to user_data\\Option.dat.10.damaged, "
                  "stay as they are";
    EXPECT_EQ(folder.ReportLogText(), strLine + "\n");
    folder.WriteFile(kPath, "written anew");
  }
  for (int n = 1; n <= kMaxDamagedCopies; ++n)
    EXPECT_EQ(folder.ReadFile(DamagedCopyPath(kPath, n)), Damaged(n)) << n;
  EXPECT_EQ(folder.ReadFile(DamagedCopyPath(kPath, kMaxDamagedCopies + 1)), "<missing>");
}

}  // namespace
