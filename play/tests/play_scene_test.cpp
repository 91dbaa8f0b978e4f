// The play scene as the scene manager makes and deletes it: published in
// g_lpPlayScene exactly while it exists; refused as it starts, it runs no
// state, and a bitmap it cannot hold says why.

#include "play/play_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/close_request.h"
#include "app/core/scene.h"
#include "flow/runtime/effect_commands.h"
#include "flow/runtime/tests/flow_test_kit.h"
#include "platform/draw/tests/bmp_builder.h"
#include "records/database.h"
#include "stagedata/stage_globals.h"
#include "testing/message_box_log.h"
#include "testing/play_world.h"
#include "testing/progress_guard.h"

namespace {

class PlaySceneRegistration : public testing::Test {
 protected:
  void SetUp() override { RegisterPlayScene(); }
  void TearDown() override {
    g_SceneManager.Reset();
    SetSceneCreator(SCENE_PLAY, nullptr);
  }
  cProgressGlobalsGuard m_progress;
};

}  // namespace

TEST_F(PlaySceneRegistration, ThePlaySceneIsPublishedWhileItExists) {
  ASSERT_EQ(g_lpPlayScene, nullptr);
  g_SceneManager.ChangeScene(SCENE_PLAY);
  ASSERT_NE(g_lpPlayScene, nullptr);
  EXPECT_EQ(static_cast<cScene*>(g_lpPlayScene), g_SceneManager.Scene(SCENE_PLAY));
  g_SceneManager.DeleteScenes();
  EXPECT_EQ(g_SceneManager.Scene(SCENE_PLAY), nullptr);
  EXPECT_EQ(g_lpPlayScene, nullptr);
}

TEST_F(PlaySceneRegistration, AnotherPlaySceneGoingLeavesThePublishedOne) {
  g_SceneManager.ChangeScene(SCENE_PLAY);
  cPlayScene* const lpPublished = g_lpPlayScene;
  ASSERT_NE(lpPublished, nullptr);
  delete new cPlayScene;  // as a test's own scene comes and goes
  EXPECT_EQ(g_lpPlayScene, lpPublished);
}

// A play scene refused as it starts (here a picture it needs cannot be
// read) runs none of its states while the program closes: nothing of the
// stage was made to draw.
TEST(PlaySceneStart, ASceneRefusedAsItStartsRunsNoState) {
  cPlayWorld world({.rows = {"H."}});
  ASSERT_TRUE(world.m_bStarted);
  world.Folder().WriteFile("bmp\\Word.bmp", "not a bitmap");
  ResetCloseRequestCount();
  const cMessageBoxLog boxes;
  world.Start();
  for (int i = 0; i < 5; ++i) world.Frame(0, 0);
  EXPECT_EQ(boxes.m_Texts, std::vector<std::string>{"bmp\\Word.bmp の読み込みに失敗！"});
  EXPECT_EQ(GetCloseRequestCount(), 1);
  EXPECT_EQ(world.Scene().m_nState, cPlayScene::STATE_FADEIN);
}

// A bitmap whose headers ask for more than a surface may hold (a side over
// 32,767 pixels, or more than 2^25 pixels) is refused wherever play loads
// one, with one box that says it is too large and gives its size and the
// limits, one report-log line and a close: a picture of the play scene's
// surface table, a background layer (which may be missing), a sheet of a
// database table (one of them optional) and a picture of a flow. Its file
// holds its headers alone.
TEST(PlaySceneStart, ABitmapTooLargeForASurfaceIsRefusedWithItsSize) {
  struct CASE {
    const char* name;
    const char* pszFile;
    uint32_t nWidth, nHeight;
    std::function<void(const char*)> use;  // names the file where play loads it
    bool bInPlay;                          // loaded by a flow once play runs
  };
  const CASE cases[] = {
      {"surface table", "bmp\\Word.bmp", 40000, 2, [](const char*) {}, false},
      {"background layer", "bmp\\back\\huge.bmp", 6000, 6000,
       [](const char* pszFile) {
         cEdBgLayer layer;
         layer.m_bFill = 0;
         layer.m_bVisible = 1;
         layer.m_strBitmap = pszFile;
         g_Stage.m_vBgLayer.assign(1, layer);
         g_StageStart.CopySettingsFrom(g_Stage);
       },
       false},
      {"Bmp_CharaExc sheet", "bmp\\ex\\huge.bmp", 2, 32768,
       [](const char* pszFile) {
         g_Database.m_BmpCharaExc.resize(2);
         g_Database.m_BmpCharaExc[1].m_strBitmap = pszFile;
       },
       false},
      {"Effect sheet", "bmp\\effect\\huge.bmp", 32768, 1,
       [](const char* pszFile) {
         g_Database.m_Effect.resize(2);
         g_Database.m_Effect[1].m_strBitmap = pszFile;
       },
       false},
      {"flow picture", "bmp\\pic\\huge.bmp", 40000, 40000,
       [](const char* pszFile) {
         g_Database.m_Picture.assign(2, cPictureDef());
         g_Database.m_Picture[1].m_strFile = pszFile;
       },
       true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.name);
    cPlayWorld world({.rows = {"H."}});
    ASSERT_TRUE(world.m_bStarted);
    // The headers of a 1 x 1 picture, with the size changed.
    BmpDesc desc;
    desc.nWidth = desc.nHeight = 1;
    desc.nBitCount = 1;
    desc.colours = {0, 0xFFFFFF};
    std::string file = MakeBmp(desc).substr(0, 62);
    for (const auto& [nPos, nValue] : {std::pair{18, c.nWidth}, {22, c.nHeight}})
      for (int i = 0; i < 4; ++i) file[nPos + i] = static_cast<char>(nValue >> (8 * i));
    world.Folder().WriteFile(c.pszFile, file);
    c.use(c.pszFile);
    if (c.bInPlay) {
      world.Start();
      ASSERT_TRUE(world.RunUntilPlay());
    }
    world.Folder().ClearReportLog();
    ResetCloseRequestCount();
    const cMessageBoxLog boxes;
    if (c.bInPlay) {
      cFlowCommand cmd = MakeCommand(CMD_SHOW_PICTURE, 0);
      for (const auto& [i, v] : {std::pair{0, 1}, {1, 3}, {7, 100}}) cmd.m_Params.At(i) = v;
      DoShowPicture(*world.Scene().Hero(), cmd);
    } else {
      world.Start();
      world.Frame(0, 0);
      EXPECT_EQ(world.Scene().m_nState, cPlayScene::STATE_FADEIN);
    }
    EXPECT_EQ(boxes.m_Texts,
              std::vector<std::string>{
                  "画像 " + std::string(c.pszFile) + " は大きすぎて、読み込めません！\n" +
                  std::to_string(c.nWidth) + " × " + std::to_string(c.nHeight) +
                  " ドット（上限：幅・高さ 32767 ドット、計 33554432 ドット）"});
    EXPECT_EQ(world.Folder().ReportLogLineCount("larger than a picture may be"), 1)
        << world.Folder().ReportLogText();
    EXPECT_EQ(GetCloseRequestCount(), 1);
  }
}
