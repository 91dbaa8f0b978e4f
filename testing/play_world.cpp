/*
 * Drives whole play worlds for tests: a headless host whose game folder holds the world's sheets
 * and whose stage is built from text rows. Frames are run with chosen input and presented, and
 * their checksums become golden-file lines. cInactiveSpell clears the active flag and a thread of
 * its own sets it again after a delay. LoadSampleStage replaces the built stage with a stage of
 * the sample game, loaded step by step in start-up order.
 */
#include "testing/play_world.h"

#include <cinttypes>
#include <cstdio>

#include "app/base/clock.h"
#include "app/base/file_system.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/core/sound_lists.h"
#include "records/data_path.h"
#include "records/database.h"
#include "records/system.h"
#include "sample/sample_game.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "testing/golden.h"

void cInactiveSpell::Start() {
  g_bActive.store(0);
  // The delay is copied into the thread, so it does not read the object.
  m_thread = std::thread([nMs = m_nMs] {
    SleepMs(static_cast<uint32_t>(nMs));
    g_bActive.store(1);
  });
}

cInactiveSpell::~cInactiveSpell() {
  if (m_thread.joinable()) m_thread.join();
}

cPlayWorld::cPlayWorld(const PLAYWORLDOPTIONS& options)
    : cPlayHost({.bGpu = options.bGpu, .nBpp = options.nBpp, .nSeed = options.nSeed}) {
  // The folder base already exists here, and the stage is built only after the host's constructor
  // has reset the stage globals.
  WriteWorldBitmaps([this](const std::string& strPath, const std::string& strData) {
    m_Folder.WriteFile(strPath, strData);
  });
  BuildWorldStage(options.rows, options.nLevel);
}

uint64_t cPlayWorld::PresentChecksum() {
  g_SceneManager.Flip();
  const cPresentHook& presenter = Presenter();
  // The frame is tightly packed, so its pitch is its width.
  return FrameChecksum(presenter.m_frame.data(), presenter.m_nWidth, presenter.m_nHeight,
                       presenter.m_nWidth);
}

std::vector<std::string> cPlayWorld::GoldenFrames(
    int nFrames, int nEvery,
    const std::function<std::pair<uint16_t, uint16_t>(int nFrame)>& fnInput) {
  std::vector<std::string> lines;
  for (int nFrame = 1; nFrame <= nFrames; ++nFrame) {
    const auto [wDir, wButtons] = fnInput(nFrame);
    // Every frame is presented, recorded or not, so checksums depend on the whole run; nFrames 25
    // and nEvery 10 give lines for frames 10 and 20.
    Frame(wDir, wButtons);
    const uint64_t nSum = PresentChecksum();
    if (nFrame % nEvery != 0) continue;
    char szLine[64];
    std::snprintf(szLine, sizeof(szLine), "frame %d %016" PRIx64, nFrame, nSum);
    lines.push_back(szLine);
  }
  return lines;
}

bool cPlayWorld::LoadSampleStage(const char* pszStage) {
  // Each step needs the one before; the first failure returns false and skips the rest.
  if (!WriteSampleProject() || !WriteSampleBitmaps() || !CopyTree("default", "data")) return false;
  if (g_Database.LoadAll() != 1) return false;
  BuildDatabaseTables();
  if (!g_System.LoadFromFile(g_DataPath[DATAPATH_SYSTEM])) return false;
  // The sound list as start-up makes it, so that the sounds of the sample's
  // flows have their entries (without a sound device they stay silent).
  BuildSoundList();
  return g_CommonPalette.LoadFromFile(g_DataPath[DATAPATH_COMMON_PALETTE]) &&
         LoadStageForPlay(pszStage, 1, &g_StageStart) == 1;
}
