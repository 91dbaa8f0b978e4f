#include "testing/play_world.h"

#include "app/base/file_system.h"
#include "app/core/scene.h"
#include "app/core/sound_lists.h"
#include "records/data_path.h"
#include "records/database.h"
#include "records/system.h"
#include "sample/sample_game.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "testing/golden.h"

cPlayWorld::cPlayWorld(const PLAYWORLDOPTIONS& options)
    : cPlayHost({.bGpu = options.bGpu, .nBpp = options.nBpp, .nSeed = options.nSeed}) {
  WriteWorldBitmaps([this](const std::string& strPath, const std::string& strData) {
    m_Folder.WriteFile(strPath, strData);
  });
  BuildWorldStage(options.rows, options.nLevel);
}

uint64_t cPlayWorld::PresentChecksum() {
  g_SceneManager.Flip();
  const cPresentHook& presenter = Presenter();
  return FrameChecksum(presenter.m_frame.data(), presenter.m_nWidth, presenter.m_nHeight,
                       presenter.m_nWidth);
}

bool cPlayWorld::LoadSampleStage(const char* pszStage) {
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
