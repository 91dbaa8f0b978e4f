/*
 * Holds the process-wide close state in atomics: a count of close requests, the flag a signal
 * handler sets, and whether the run failed, which RunExitStatus turns into 1 or 0. RequestClose
 * notes a failure and then does what RequestChosenClose does, which counts the request and calls
 * the installed handler, if any.
 */
#include "app/base/close_request.h"

#include <atomic>
#include <mutex>

namespace {
std::atomic<int> g_nCloseRequests{0};
std::atomic<int> g_bCloseSignalled{0};
std::atomic<bool> g_bRunFailed{false};
static_assert(std::atomic<int>::is_always_lock_free, "set in a signal handler");
std::mutex g_handlerMutex;
std::function<void()> g_handler;
}  // namespace

void RequestClose() {
  NoteRunFailure();
  RequestChosenClose();
}

void RequestChosenClose() {
  g_nCloseRequests.fetch_add(1, std::memory_order_relaxed);
  // The handler is copied under the lock and called outside it, so a handler that itself requests
  // a close or installs a handler does not deadlock on the mutex.
  std::function<void()> handler;
  {
    std::lock_guard lock(g_handlerMutex);
    handler = g_handler;
  }
  if (handler) handler();
}

void SetCloseRequestHandler(std::function<void()> handler) {
  std::lock_guard lock(g_handlerMutex);
  g_handler = std::move(handler);
}

void NoteCloseSignal() { g_bCloseSignalled.store(1); }

bool IsCloseSignalled() { return g_bCloseSignalled.load() != 0; }

void ResetCloseSignal() { g_bCloseSignalled.store(0); }

int GetCloseRequestCount() { return g_nCloseRequests.load(std::memory_order_relaxed); }

void ResetCloseRequestCount() { g_nCloseRequests.store(0, std::memory_order_relaxed); }

void NoteRunFailure() { g_bRunFailed.store(true); }

int RunExitStatus() { return g_bRunFailed.load() ? 1 : 0; }

void ResetRunFailure() { g_bRunFailed.store(false); }
