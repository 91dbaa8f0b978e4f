#include "app/core/game_requests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/base/close_request.h"
#include "app/core/replay_requests.h"
#include "app/core/sound_lists.h"
#include "app/core/system_ini.h"
#include "app/core/tests/shell_test_util.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"
#include "records/database.h"
#include "records/system.h"
#include "stagedata/progress/replay.h"
#include "testing/progress_guard.h"
#include "testing/record_guard.h"
#include "testing/wait.h"

namespace {

void ReleaseMusicPlayer() { g_BgmPlayer.Release(); }

struct SENT {
  uint32_t nMsg;
  intptr_t wParam, lParam;
  bool operator==(const SENT&) const = default;
};

// Records the requests instead of serving them.
class RequestLog {
 public:
  RequestLog() {
    SetRequestHandler([this](uint32_t nMsg, intptr_t w, intptr_t l) -> intptr_t {
      m_sent.push_back({nMsg, w, l});
      return 0;
    });
  }
  std::vector<SENT> m_sent;
};

}  // namespace

TEST(GameRequests, SoundAndMusicRequestsCarryTheirNumbers) {
  cShellTestGuard guard;
  cRecordGlobalsGuard records;
  g_System.m_anSceneBgm = {0, 5, 5, 0, 0};
  RequestLog log;
  PlaySE(3);
  PlayDatabaseSE(0);        // nothing
  PlayDatabaseSE(3);        // Sound row 3 is sound 19
  PlayDatabaseSE(0x10002);  // taken as 16 bits: row 2
  RequestSceneBgm(0);       // Bgm 0 is always sent (it stops the music)
  RequestSceneBgm(0);
  RequestSceneBgm(1);  // Bgm 5: sent once
  RequestSceneBgm(2);  // the same Bgm 5 in another slot: not sent again
  RequestBgm(4, 7);
  const std::vector<SENT> kExpected = {{WM_GAME_PLAYSE, 3, 0},  {WM_GAME_PLAYSE, 19, 0},
                                       {WM_GAME_PLAYSE, 18, 0}, {WM_GAME_PLAYBGM, 0, 0},
                                       {WM_GAME_PLAYBGM, 0, 0}, {WM_GAME_PLAYBGM, 1, 0},
                                       {WM_GAME_PLAYBGM, 4, 7}};
  EXPECT_EQ(log.m_sent, kExpected);
  EXPECT_EQ(g_SceneManager.m_nBgm, 5);
}

// The game thread hands its sounds over without a wait: while the main
// thread serves nothing they return at once; once it serves, they start in
// the order asked, a sound asked for again meanwhile once, and before the
// request the game thread sent after them.
TEST(GameRequests, SoundsAreHandedOverWithoutAWaitAndStartedOnceInOrder) {
  cShellTestGuard guard;
  RequestLog log;
  BecomeRequestServer();
  std::atomic<bool> bAsked{false}, bDone{false};
  std::thread game([&] {
    PlaySE(3);
    PlayDatabaseSE(3);  // sound 19
    PlaySE(3);
    PlaySE(19);
    PlaySE(3);
    bAsked.store(true);
    RequestBgm(4, 7);  // returns once served, after the sounds
    PlaySE(19);        // asked for after another request: started again
    bDone.store(true);
  });
  const bool bReturned = WaitUntil([&] { return bAsked.load(); });
  EXPECT_TRUE(bReturned) << "a sound waited for the main thread";
  if (!bReturned) BeginShutdown();  // lets the game thread go
  EXPECT_TRUE(log.m_sent.empty());
  EXPECT_TRUE(WaitUntil([&] {
    ServeRequests();
    return bDone.load();
  }));
  game.join();
  ServeRequests();
  EXPECT_EQ(log.m_sent, (std::vector<SENT>{{WM_GAME_PLAYSE, 3, 0},
                                           {WM_GAME_PLAYSE, 19, 0},
                                           {WM_GAME_PLAYBGM, 4, 7},
                                           {WM_GAME_PLAYSE, 19, 0}}));
}

TEST(GameRequests, ABadSoundNumberClosesTheProgramAndPlaysTheFirstSound) {
  cShellTestGuard guard;
  cRecordGlobalsGuard records;
  cResetGuard<&ResetSoundLists> soundLists;
  BuildSoundList();
  // The 17 system sounds, then Sound rows 1 and up.
  const int nCount = static_cast<int>(g_Database.m_Sound.size()) + 16;
  ASSERT_EQ(g_SoundData.size(), static_cast<size_t>(nCount));
  EXPECT_EQ(std::string(g_SoundInfo.At(17).szFileName), g_Database.m_Sound.At(1).m_strFile);
  EXPECT_EQ(g_SoundInfo.At(17).nReserved, 1);
  PlaySE(nCount - 1);
  EXPECT_EQ(GetCloseRequestCount(), 0);
  PlaySE(nCount);
  EXPECT_EQ(GetCloseRequestCount(), 1);
  std::string strLine;
  FormatString(strLine, "err V[%d] ( %d , 284 )", nCount, nCount);
  EXPECT_NE(guard.m_folder.ReportLogText().find(strLine), std::string::npos);
}

// Slots 0..3 play the System record's Bgm of the slot, whatever the request
// carries; slot 4 plays the requested row and keeps its number in the play
// data. Bgm 0 stops the music: a scene slot keeps its track, the stage slot
// takes row 0's (no file). Other slots do nothing.
TEST(GameRequests, MusicRequestsSetTheSlotsTrack) {
  cShellTestGuard guard;
  cProgressGlobalsGuard progress;
  cResetGuard<&ResetSoundLists> soundLists;
  cResetGuard<&ReleaseMusicPlayer> music;
  g_Database.m_Bgm.clear();
  g_Database.m_Bgm.resize(4);
  g_Database.m_Bgm.At(2).m_strFile = "title.ogg";
  g_Database.m_Bgm.At(3).m_strFile = "stage.mid";
  g_System.m_anSceneBgm = {2, 0, 3, 0};
  InitMusicPlayer();
  g_PlayData.m_nBgmNo = 9;
  struct Case {
    int nSlot, nBgm;
    int nTrack;  // the slot whose paths are looked at
    const char* pszOgg;
    const char* pszMidi;
    int nBgmNo;  // the play data's after the request
  } const cases[] = {
      {0, 3, 0, "title.ogg", "bgm\\Title.mid", 9},  // the slot's own Bgm, not the request's
      {1, 2, 1, "bgm\\WorldMap.ogg", "bgm\\WorldMap.mid", 9},  // Bgm 0: the track stays
      {2, 0, 2, "bgm\\Challenge.ogg", "stage.mid", 9},
      {4, 2, 4, "title.ogg", "bgm\\Stage.mid", 2},  // the stage's row, kept in the play data
      {4, 0, 4, "", "", 0},                         // row 0 has no file
      {5, 3, 4, "", "", 0},                         // no such slot
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "slot " << c.nSlot << " Bgm " << c.nBgm);
    RequestBgm(c.nSlot, c.nBgm);
    EXPECT_STREQ(g_szBgmOggPath[c.nTrack], c.pszOgg);
    EXPECT_STREQ(g_szBgmMidiPath[c.nTrack], c.pszMidi);
    EXPECT_EQ(g_PlayData.m_nBgmNo, c.nBgmNo);
  }
}

TEST(GameRequests, DialogRequestsAnswerCancelledUntilTheDialogsExist) {
  cShellTestGuard guard;
  EXPECT_EQ(RequestStageFile(), 0);
  EXPECT_EQ(RequestReplayLoad(), 0);
  EXPECT_EQ(RequestReplaySave(0), 0);
  EXPECT_EQ(RequestNameEntry(), 1);  // the dialog "ran": the requester goes on
  const std::string strLog = guard.m_folder.ReportLogText();
  for (const char* pszLine :
       {"ステージファイルの読み込み: no file dialog yet; answered as cancelled",
        "リプレイファイルの読み込み: no file dialog yet; answered as cancelled",
        "リプレイファイルの保存: no file dialog yet; answered as cancelled",
        "name entry: no dialog yet; answered as cancelled"})
    EXPECT_NE(strLog.find(pszLine), std::string::npos) << pszLine;
}

// Each file request hands its dialog the folder, the title in the language
// of System.ini, the filter and the default extension.
TEST(GameRequests, FileRequestsDescribeTheirDialogs) {
  cShellTestGuard guard;
  cProgressGlobalsGuard progress;  // no stage key: the save proposes no name
  std::vector<std::vector<std::string>> shown;
  const FileDialogFn record = [&](FILEDIALOGPARAMS& p) {
    shown.push_back(
        {p.strFolder, p.strTitle, p.strFilterName, p.strFilterPattern, p.strDefaultExt, p.strPath});
    return false;
  };
  SetFileDialogs(record, record);
  for (const int bEnglish : {0, 1}) {
    g_SystemIni.English = bEnglish;
    RequestStageFile();
    RequestReplayLoad();
    RequestReplaySave(1);
  }
  SetFileDialogs(nullptr, nullptr);
  g_SystemIni = SYSTEMINIDATA();
  const std::vector<std::string> kStage = {"data\\stg4\\",
                                           "ステージファイルの読み込み",
                                           "StageFile ( *.stg4_*;*.rpl4_* )",
                                           "stg4_*;rpl4_*",
                                           "stg4_*;rpl4_*",
                                           ""};
  const std::vector<std::string> kLoad = {"user_data\\rpl4",
                                          "リプレイファイルの読み込み",
                                          "ReplayFile ( *.rpl4_* )",
                                          "rpl4_*",
                                          "rpl4_*",
                                          ""};
  const std::vector<std::string> kSave = {"user_data\\rpl4\\",
                                          "リプレイファイルの保存",
                                          "ReplayFile ( *.rpl4_695 )",
                                          "*.rpl4_695",
                                          "rpl4_695",
                                          ""};
  std::vector<std::vector<std::string>> expected = {kStage, kLoad, kSave, kStage, kLoad, kSave};
  expected[3][1] = "Load stage file";
  expected[4][1] = "Load replay file";
  expected[5][1] = "Save replay file";
  EXPECT_EQ(shown, expected);
}

TEST(GameRequests, AChosenFileThatFailsIsReportedAsFailure) {
  cShellTestGuard guard;
  SetFileDialogs(
      [](FILEDIALOGPARAMS& p) {
        p.strPath = p.strFolder + "missing";
        return true;
      },
      [](FILEDIALOGPARAMS& p) {
        p.strPath = "no_such_folder\\x.rpl4_695";
        return true;
      });
  EXPECT_EQ(RequestStageFile(), 0);
  EXPECT_EQ(RequestReplayLoad(), 0);
  EXPECT_EQ(RequestReplaySave(1), 0);
  EXPECT_EQ(GetCloseRequestCount(), 0);  // the program keeps running
  const std::string strLog = guard.m_folder.ReportLogText();
  EXPECT_NE(strLog.find("リプレイファイル user_data\\rpl4missing の読み込みに失敗しました！"),
            std::string::npos);
  EXPECT_NE(strLog.find("リプレイファイル no_such_folder\\x.rpl4_695 の保存に失敗しました！"),
            std::string::npos);
  SetFileDialogs(nullptr, nullptr);
}

TEST(GameRequests, ReplayKeysSaveOrSoundTheRefusalOncePerSecond) {
  cShellTestGuard guard;
  cRecordGlobalsGuard records;
  g_System.m_bReplay = 1;
  g_Replay.Clear();
  g_nReplayKeyWait = 0;
  RequestLog log;
  InputDevices().SetKey(vkey::kF1, true);
  // Nothing recorded: the refusal sound, then again only after 60 frames.
  int nSaves = 0;
  for (int i = 0; i < 61; ++i) nSaves += PollReplayKeys();
  EXPECT_EQ(nSaves, 0);
  EXPECT_EQ(log.m_sent, (std::vector<SENT>{{WM_GAME_PLAYSE, 3, 0}, {WM_GAME_PLAYSE, 3, 0}}));
  log.m_sent.clear();
  const int16_t words[2] = {1, 0};
  g_Replay.RecordFrame(words);
  EXPECT_EQ(PollReplayKeys(), 1);
  EXPECT_EQ(log.m_sent, (std::vector<SENT>{{WM_GAME_PLAYSE, 1, 0}, {WM_GAME_SAVEREPLAY, 0, 0}}));
  // F2 saves the previous attempt.
  log.m_sent.clear();
  InputDevices().Reset();
  InputDevices().SetKey(vkey::kF1 + 1, true);
  g_ReplayPrev.RecordFrame(words);
  EXPECT_EQ(PollReplayKeys(), 1);
  EXPECT_EQ(log.m_sent, (std::vector<SENT>{{WM_GAME_PLAYSE, 1, 0}, {WM_GAME_SAVEREPLAY, 1, 0}}));
  // The keys do nothing while no replay is recorded, and during playback.
  log.m_sent.clear();
  g_System.m_bReplay = 0;
  EXPECT_EQ(PollReplayKeys(), 0);
  g_System.m_bReplay = 1;
  g_SceneManager.m_nTitleChoice = TITLE_REPLAY;
  EXPECT_EQ(PollReplayKeys(), 0);
  EXPECT_TRUE(log.m_sent.empty());
  InputDevices().Reset();
  g_Replay.Clear();
  g_ReplayPrev.Clear();
}
