#pragma once
// The real player as the benchmarks run it: started in a folder as a
// process of its own, headless (SDL's dummy drivers, or the video driver
// PLAYER_BENCH_VIDEODRIVER names, x11 under Xvfb, say), with the figures it
// writes to its stats file (app/stats_file.h) read back. The player is the
// binary built beside the benchmark, or another build of it named by
// PLAYER_BENCH_PROGRAM, to compare two versions on the same folders.

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The player measured.
inline const char* BenchPlayer() {
  const char* pszProgram = std::getenv("PLAYER_BENCH_PROGRAM");
  return pszProgram != nullptr && *pszProgram != '\0' ? pszProgram : PLAYER_BINARY;
}

inline std::string BenchVideoDriver() {
  const char* pszDriver = std::getenv("PLAYER_BENCH_VIDEODRIVER");
  return pszDriver != nullptr && *pszDriver != '\0' ? pszDriver : "dummy";
}

// Starts a program in the folder with the arguments, and the environment
// added to this one's, its output thrown away: its process id, or -1.
inline pid_t StartProgram(const std::string& strFolder, const char* pszProgram,
                          const std::vector<std::string>& env,
                          const std::vector<std::string>& args = {}) {
  std::vector<std::string> vars = env;
  for (char** p = environ; *p != nullptr; ++p) vars.emplace_back(*p);
  std::vector<std::string> argStrings = {pszProgram};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(strFolder.c_str()) != 0) ::_exit(126);
    const int nNull = ::open("/dev/null", O_WRONLY);
    ::dup2(nNull, 1);
    ::dup2(nNull, 2);
    std::vector<char*> envp;
    for (std::string& s : vars) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (std::string& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);
    ::execve(pszProgram, argv.data(), envp.data());
    ::_exit(127);
  }
  return pid;
}

// The value of "name=" in a stats line, 0 when missing.
inline uint32_t StatsValue(const std::string& strLine, const std::string& strName) {
  const size_t i = (" " + strLine).find(" " + strName + "=");
  return i == std::string::npos ? 0
                                : static_cast<uint32_t>(std::strtoul(
                                      strLine.c_str() + i + strName.size() + 1, nullptr, 10));
}
