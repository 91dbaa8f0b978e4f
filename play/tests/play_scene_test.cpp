// The play scene as the scene manager makes and deletes it: published in
// g_lpPlayScene exactly while it exists.

#include "play/play_scene.h"

#include <gtest/gtest.h>

#include "app/core/scene.h"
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
