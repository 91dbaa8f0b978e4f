#include "app/core/scene.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "app/base/clock.h"
#include "app/base/close_request.h"
#include "app/base/timing.h"
#include "app/core/tests/shell_test_util.h"
#include "testing/message_box_log.h"

namespace {

struct SCENECOUNTS {
  int nCreated = 0, nDeleted = 0, nInits = 0, nMenuFrames = 0;
};
SCENECOUNTS g_counts[kSceneCount];
// The scene each scene leaves for once its menu has run a frame (-1: stays).
int g_anNext[kSceneCount];
// What Init throws: nothing, or one of the kinds a scene's set-up may meet.
enum class eThrow { None, LengthError, BadAlloc, Text, String };
eThrow g_throwInInit = eThrow::None;
eThrow g_throwInCreate = eThrow::None;

void ThrowKind(eThrow kind) {
  switch (kind) {
    case eThrow::None:
      return;
    case eThrow::LengthError:
      throw std::length_error("vector::_M_default_append");
    case eThrow::BadAlloc:
      throw std::bad_alloc();
    case eThrow::Text:
      throw "a thrown text";
    case eThrow::String:
      throw std::string("a thrown string");
  }
}

// A scene of the usual pattern: a two-frame fade-in, a menu, a two-frame
// fade-out that makes the next scene current.
template <int kNumber>
class cTestScene : public cScene {
 public:
  cTestScene() {
    ThrowKind(g_throwInCreate);
    ++g_counts[kNumber].nCreated;
  }
  ~cTestScene() override { ++g_counts[kNumber].nDeleted; }
  void Run() override { RunStates(kHandlers); }
  void Init() override {
    ++g_counts[kNumber].nInits;
    ThrowKind(g_throwInInit);
  }
  void FadeIn() override {
    if (++m_nFadeSteps == 2) m_nState = 1;
  }
  void Menu() {
    ++g_counts[kNumber].nMenuFrames;
    if (g_anNext[kNumber] < 0) return;
    g_SceneManager.m_nNextScene = g_anNext[kNumber];
    m_nFadeSteps = 0;
    m_nState = 2;
  }
  void FadeOut() override {
    if (++m_nFadeSteps < 2) return;
    g_SceneManager.m_nPrevScene = kNumber;
    g_SceneManager.m_nScene = g_SceneManager.m_nNextScene;
  }

 private:
  int m_nFadeSteps = 0;
  static constexpr void (cTestScene::*kHandlers[])() = {&cTestScene::FadeIn, &cTestScene::Menu,
                                                        &cTestScene::FadeOut};
};

class SceneManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    for (auto& c : g_counts) c = SCENECOUNTS{};
    for (int& n : g_anNext) n = -1;
    g_throwInInit = g_throwInCreate = eThrow::None;
    RegisterScene<cTestScene<SCENE_TITLE>>(SCENE_TITLE);
    RegisterScene<cTestScene<SCENE_WORLDMAP>>(SCENE_WORLDMAP);
    RegisterScene<cTestScene<SCENE_OPTION>>(SCENE_OPTION);
    g_SceneManager.m_nFrameRate = 60;
  }
  void RunFrames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(g_SceneManager.RunFrame(), 1);
  }
  cShellTestGuard m_guard;
};

}  // namespace

TEST_F(SceneManagerTest, ASceneFadesInRunsAndSwitchesAfterItsFadeOut) {
  g_anNext[SCENE_TITLE] = SCENE_OPTION;
  RunFrames(1);  // creates the title, Init, first fade step
  EXPECT_EQ(g_counts[SCENE_TITLE].nCreated, 1);
  EXPECT_EQ(g_counts[SCENE_TITLE].nInits, 1);
  EXPECT_EQ(g_SceneManager.Scene(SCENE_TITLE)->m_nState, 0);
  RunFrames(1);  // fade-in done
  EXPECT_EQ(g_SceneManager.Scene(SCENE_TITLE)->m_nState, 1);
  RunFrames(2);  // menu asks for the options, first fade-out step
  EXPECT_EQ(g_SceneManager.m_nScene, SCENE_TITLE);
  RunFrames(1);  // fade-out done: the options are current, the title still exists
  EXPECT_EQ(g_SceneManager.m_nScene, SCENE_OPTION);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENE_TITLE);
  EXPECT_EQ(g_counts[SCENE_TITLE].nDeleted, 0);
  RunFrames(1);  // the next frame deletes the title before the options run
  EXPECT_EQ(g_counts[SCENE_TITLE].nDeleted, 1);
  EXPECT_EQ(g_SceneManager.Scene(SCENE_TITLE), nullptr);
  EXPECT_EQ(g_counts[SCENE_OPTION].nInits, 1);
  EXPECT_EQ(g_counts[SCENE_TITLE].nMenuFrames, 1);

  // Coming back makes a new title scene that runs its Init again.
  g_anNext[SCENE_OPTION] = SCENE_TITLE;
  RunFrames(5);
  EXPECT_EQ(g_counts[SCENE_OPTION].nDeleted, 1);
  EXPECT_EQ(g_counts[SCENE_TITLE].nCreated, 2);
  EXPECT_EQ(g_counts[SCENE_TITLE].nInits, 2);
  EXPECT_EQ(g_SceneManager.m_nPrevScene, SCENE_OPTION);
  EXPECT_EQ(g_nFrameCount, 11);
}

TEST_F(SceneManagerTest, TheSceneThatRanGetsTheFramesOfTheLastSecondEveryFrame) {
  uint32_t dwNow = 5000;
  SetClockSource([&] { return dwNow; });
  ResetTimingState();
  // A first second of 30 frames, then a frame of the next one.
  for (int i = 0; i < 30; ++i) {
    RunFrames(1);
    dwNow += 33;
  }
  dwNow += 10;
  RunFrames(1);
  SetClockSource(nullptr);
  ResetTimingState();
  ASSERT_NE(g_SceneManager.Scene(SCENE_TITLE), nullptr);
  EXPECT_EQ(g_nFps, 30);
  EXPECT_EQ(g_SceneManager.Scene(SCENE_TITLE)->m_nFps, g_nFps);
}

TEST_F(SceneManagerTest, ANumberOutsideTheScenesOrWithoutCreatorRunsNothing) {
  RunFrames(1);
  ASSERT_NE(g_SceneManager.Scene(SCENE_TITLE), nullptr);
  g_SceneManager.m_nScene = 9;
  RunFrames(1);
  for (int n = 0; n < kSceneCount; ++n) EXPECT_EQ(g_SceneManager.Scene(n), nullptr) << n;
  EXPECT_EQ(g_counts[SCENE_TITLE].nDeleted, 1);
  g_SceneManager.m_nScene = SCENE_GAMEMENU;  // nothing registered
  RunFrames(1);
  EXPECT_EQ(g_SceneManager.Scene(SCENE_GAMEMENU), nullptr);
  EXPECT_NE(m_guard.m_folder.ReportLogText().find("scene 2 has no creator"), std::string::npos);
}

// A scene whose creation or set-up throws ends the program as the thread
// boundaries do: one report-log line, one error box, one close request,
// however many frames run before the close takes effect.
TEST_F(SceneManagerTest, AFailingInitOrCreationIsReportedShownAndClosesTheProgram) {
  struct Case {
    eThrow kind;
    bool bInCreate;
    const char* pszLogged;  // in the report-log line
    const char* pszBox;     // in the box
  } const cases[] = {
      {eThrow::LengthError, false, "vector::_M_default_append", "vector::_M_default_append"},
      {eThrow::BadAlloc, false, "out of memory", "メモリが不足しています！"},
      {eThrow::Text, false, "a thrown text", "a thrown text"},
      {eThrow::String, false, "a thrown string", "a thrown string"},
      {eThrow::LengthError, true, "vector::_M_default_append", "vector::_M_default_append"},
      {eThrow::BadAlloc, true, "out of memory", "メモリが不足しています！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << (c.bInCreate ? " create" : ""));
    g_SceneManager.Reset();  // as the next run of the program starts
    g_SceneManager.m_nFrameRate = 60;
    ResetCloseRequestCount();
    m_guard.m_folder.ClearReportLog();
    cMessageBoxLog boxes;
    (c.bInCreate ? g_throwInCreate : g_throwInInit) = c.kind;
    // Frames go on until the close takes effect: a scene that could not be
    // made is not tried again in them.
    RunFrames(3);
    g_throwInInit = g_throwInCreate = eThrow::None;
    EXPECT_EQ(GetCloseRequestCount(), 1);
    EXPECT_EQ(m_guard.m_folder.ReportLogLineCount(), 1) << m_guard.m_folder.ReportLogText();
    EXPECT_EQ(m_guard.m_folder.ReportLogLineCount(c.pszLogged), 1);
    ASSERT_EQ(boxes.m_Texts.size(), 1u);
    EXPECT_NE(boxes.m_Texts[0].find(c.pszBox), std::string::npos) << boxes.m_Texts[0];
    if (!c.bInCreate) {
      // The scene carried on from state 0: its fade-in ran both steps.
      ASSERT_NE(g_SceneManager.Scene(SCENE_TITLE), nullptr);
      EXPECT_EQ(g_SceneManager.Scene(SCENE_TITLE)->m_nState, 1);
    }
  }
}
