// A fuzz target run by hand replays the files named on its command line. A
// path that names no file ends it with a failure and a line that names the
// path, so that a mistyped finding never passes for a clean replay.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "testing/game_folder.h"

namespace {

struct REPLAY {
  int nExit = -1;  // -1: the program did not exit by itself
  std::string strOutput;
};

// The system target run on the arguments, its output and error together.
REPLAY Replay(const std::string& strArgs) {
  const std::string strCommand = std::string(FUZZ_SYSTEM_TARGET) + " " + strArgs + " 2>&1";
  FILE* fp = ::popen(strCommand.c_str(), "r");
  REPLAY r;
  if (fp == nullptr) return r;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, fp)) > 0;) r.strOutput.append(buf, n);
  const int nStatus = ::pclose(fp);
  if (WIFEXITED(nStatus)) r.nExit = WEXITSTATUS(nStatus);
  return r;
}

TEST(FuzzReplay, APathThatNamesNoFileFailsAndIsNamed) {
  cTestGameFolder folder;
  folder.WriteFile("finding", "not a system file");
  const std::string strFolder = folder.NativePath() + "/";
  struct Case {
    std::string strArgs;
    int nExit;
    std::string strSaid;
  } const cases[] = {
      {strFolder + "finding", 0, "1 inputs replayed"},
      {strFolder + "missing", 1, strFolder + "missing: no such file or folder"},
      {strFolder + "finding " + strFolder + "missing", 1,
       strFolder + "missing: no such file or folder"},
      {strFolder + "missing-folder/", 1, strFolder + "missing-folder/: no such file or folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strArgs);
    const REPLAY r = Replay(c.strArgs);
    EXPECT_EQ(r.nExit, c.nExit) << r.strOutput;
    EXPECT_NE(r.strOutput.find(c.strSaid), std::string::npos) << r.strOutput;
  }
}

}  // namespace
