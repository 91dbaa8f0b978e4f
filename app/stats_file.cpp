#include "app/stats_file.h"

#include <cstdlib>

#include "app/base/clock.h"
#include "app/base/close_request.h"
#include "app/base/encoding.h"
#include "app/base/file_system.h"
#include "app/base/format.h"
#include "app/base/report_log.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/main_window.h"
#include "platform/draw/present/sdl_presenter.h"
#include "platform/input/input_sdl.h"

cStatsFile::cStatsFile() {
  // A native path, whatever characters its folders' names hold.
  const char* pszPath = std::getenv("PLAYER_STATS_FILE");
  if (pszPath != nullptr && *pszPath != '\0' && !StoredPathFromOutside(pszPath, m_strPath))
    ReportLog("PLAYER_STATS_FILE: no stored path names %s; no figures are written",
              Utf8ToCp932(pszPath).c_str());
  m_bQuitOnTitle = std::getenv("PLAYER_QUIT_ON_TITLE") != nullptr;
}

void cStatsFile::Start() {
  if (m_strPath.empty() || m_thread.joinable()) return;
  m_bStop.store(false);
  m_thread = std::thread([this] {
    while (!m_bStop.load()) {
      Update();
      SleepMs(1);
    }
  });
}

void cStatsFile::Stop() {
  if (!m_thread.joinable()) return;
  m_bStop.store(true);
  m_thread.join();
}

void cStatsFile::Update() {
  if (m_strPath.empty()) return;
  const uint32_t dwNow = GetTimeMs();
  cSdlPresenter* pPresenter = MainPresenter();
  if (m_dwTitleShown == 0 && pPresenter != nullptr) {
    // A scene is noted as running before the frame it drew is handed over.
    // The frames handed over are read first: while the title is not yet seen
    // running, every one of them was drawn before it, and the first frame
    // past the last count read so is the title's.
    const uint64_t nQueued = pPresenter->QueuedSerial();
    if (!m_bTitleRunning && g_nSceneRunning.load() == SCENE_TITLE) m_bTitleRunning = true;
    if (!m_bTitleRunning) m_nQueuedBeforeTitle = nQueued;
    if (m_bTitleRunning && pPresenter->ShownSerial() > m_nQueuedBeforeTitle) {
      m_dwTitleShown = dwNow;
      Write(dwNow);
      if (m_bQuitOnTitle) RequestChosenClose();
      return;
    }
  }
  // A new frame run or shown, or a key taken, is written at once, so that a
  // test learns of it within the frame; otherwise the clock moves on every
  // 100 ms.
  const cSdlPresenter* pShown = MainPresenter();
  const uint64_t nShowing = pShown != nullptr ? pShown->ShownSerial() : 0;
  const bool bNews = g_nFrameCount.load() != m_nLastFrames || nShowing != m_nLastShowing ||
                     KeyChangesTaken() != m_nLastKeys;
  if (m_bWritten && !bNews && dwNow - m_dwLast < 100) return;
  Write(dwNow);
}

void cStatsFile::Write(uint32_t dwNow) {
  m_bWritten = true;
  m_dwLast = dwNow;
  cSdlPresenter* pPresenter = MainPresenter();
  unsigned long long nShown = 0, nHanded = 0, nShowing = 0;
  if (pPresenter != nullptr) {
    nShown = pPresenter->ShownFrames();
    nHanded = pPresenter->QueuedSerial();
    nShowing = pPresenter->ShownSerial();
  }
  m_nLastFrames = g_nFrameCount.load();
  m_nLastShowing = nShowing;
  m_nLastKeys = KeyChangesTaken();
  std::string strLine;
  FormatString(strLine,
               "ms=%u frames=%d shown=%llu scene=%d active=%d title=%u handed=%llu showing=%llu "
               "keys=%llu\n",
               dwNow, m_nLastFrames, nShown, g_nSceneRunning.load(), g_bActive.load(),
               m_dwTitleShown, nHanded, nShowing, m_nLastKeys);
  // Whole or not at all: a reader never sees half a line.
  WriteFileAtomically(m_strPath, strLine);
}
