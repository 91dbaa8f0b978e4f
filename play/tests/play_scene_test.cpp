// The play scene as the scene manager makes and deletes it: published in
// g_lpPlayScene exactly while it exists; refused as it starts, it runs no
// state.

#include "play/play_scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/close_request.h"
#include "app/core/scene.h"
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
