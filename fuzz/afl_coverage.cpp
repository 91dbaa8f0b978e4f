// Edge coverage for afl++ from g++'s own instrumentation.
//
// The fuzz build compiles our code with -fsanitize-coverage=trace-pc, which
// calls __sanitizer_cov_trace_pc at the start of every basic block. Here each
// call becomes an edge in afl++'s coverage map through afl's runtime
// (__afl_trace: the previous and the current block hashed into one counter).
// This stands in for afl-g++-fast, whose instrumentation plugin refuses to
// load into a g++ of another build than the one it was made for (as Debian's
// afl++ package does with the current g++ 12). It is compiled without the
// instrumentation itself.
//
// Blocks are named by their offset in the executable, so the map is the same
// in every run whatever the load address. While a target pauses the coverage
// (PauseFuzzCoverage, fuzz_support.h) blocks are not counted.

#include <atomic>
#include <cstdint>

#include "fuzz/fuzz_support.h"

namespace {
std::atomic<bool> g_bPaused{false};
}  // namespace

void PauseFuzzCoverage(bool bPaused) { g_bPaused.store(bPaused, std::memory_order_relaxed); }

extern "C" {

// afl-compiler-rt's coverage map and the previous block of this thread.
extern uint8_t* __afl_area_ptr;
extern __thread uint16_t __afl_prev_loc[];
extern const char __executable_start[];

// What afl-compiler-rt's __afl_trace does, in place: a call into the
// runtime for every block, each looking its thread's variable up anew, cost
// a fifth of a play input's time.
void __sanitizer_cov_trace_pc() {
  if (g_bPaused.load(std::memory_order_relaxed)) return;
  const uintptr_t nOffset = reinterpret_cast<uintptr_t>(__builtin_return_address(0)) -
                            reinterpret_cast<uintptr_t>(__executable_start);
  uint32_t h = static_cast<uint32_t>(nOffset);
  h = (h ^ (h >> 16)) * 0x7feb352dU;
  h = (h ^ (h >> 15)) * 0x846ca68bU;
  h ^= h >> 16;
  const uint32_t nEdge = h & 0xFFFFu;  // afl's default map of 64 KiB
  uint8_t& nHits = __afl_area_ptr[__afl_prev_loc[0] ^ nEdge];
  // Counted as afl does: a counter that would wrap to 0 goes to 1.
  nHits = static_cast<uint8_t>(nHits + 1 + (nHits == 255));
  __afl_prev_loc[0] = static_cast<uint16_t>(nEdge >> 1);
}

}  // extern "C"
