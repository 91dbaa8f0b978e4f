// A stage played: the stage file loaded for play against the project's
// database and common palette, as the stage target loads it, then played in
// the game the input chooses (free play, a story, a challenge or a replay,
// its lives, a stage in several parts, rankings) on the headless drawing
// library with the key presses that follow it, every frame drawn. The
// effect rows of the input replace the project's before play. The nested
// draw-only loops of commands that stop the game (messages, waits, effects,
// pictures) and the ranking display take their keys from the same presses.
//
// The input's layout is in fuzz/play_keys.h. Play lasts as long as the
// key steps, at most kMaxFrames frames counted in the play scene and in its
// nested loops together, and fewer when their work runs out (kMaxWork); a
// nested loop that is still running when the steps, the frames or the work
// run out is ended as the close box ends it. Play ends earlier when the scene leaves
// the play scene, or when the game asked to close (a bad index does), as the
// program would end there. What it reached is tallied (fuzz/play_tally.h).
//
// Each input starts from the same state: the headless play scene (its
// drawing library, globals and project) is made for it and put back after
// it, with the same seed every time, and the user's files it wrote (the
// rankings, the challenge's progress, the replay) are removed.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/base/clock.h"
#include "app/base/close_request.h"
#include "app/base/file_system.h"
#include "app/base/format.h"
#include "app/base/timing.h"
#include "app/core/game_start.h"
#include "app/core/option_data.h"
#include "app/core/ranking.h"
#include "app/core/scene.h"
#include "app/core/shell_state.h"
#include "app/core/sound_lists.h"
#include "fuzz/fuzz_project.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/play_keys.h"
#include "fuzz/play_seeds.h"
#include "fuzz/play_tally.h"
#include "objects/chara_effect.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"
#include "records/database.h"
#include "records/system.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/replay.h"
#include "stagedata/stage_file.h"
#include "stagedata/stage_globals.h"
#include "testing/play_host.h"

namespace {

constexpr const char* kReplayPath = "user_data\\rpl4\\fuzz.rpl4_695";
constexpr int kMaxFrames = 240;
// The map grid's budget of cells (8 bytes each).
constexpr int64_t kFuzzMapGridBudget = int64_t{1} << 18;
// Computer characters a fuzzed stage holds at most, placed and summoned
// alike (the program makes every placement and lets summons add thousands):
// a sub-step of a full stage crowded on one spot stays within the work of
// a frame, and its characters with their flows within the heap limit.
constexpr size_t kMaxCharas = 256;

// ---- The work budget ----
// What the frames played cost, in about microseconds of the fuzz build
// (the sanitizers and afl's coverage) as measured over the seeds and the
// corpus: each frame its fixed part (backgrounds, map cells, the status
// display); each sub-step that ran, one for each object (the frame's own
// steps counted as one), three more for each active character (its flows,
// moves and block tests) and a third for each pair that the hit tests try
// (PairsNear); the pixels of the
// sprites in units of 1024 (DrawWork); a running screen effect, which
// copies and transforms the whole view; on the textured back end each
// character drawn with an effect, whose surfaces are read back and written
// again; the sight's mask over the view; and the bytes allocated after
// set-up (characters summoned and dying by the dozen a frame copy their
// definitions, flows and all; a plain frame allocates nothing). A frame
// that runs no sub-step (a fade, a banner, a menu, the clear display) costs
// nothing of a sub-step. kMaxWork, about a second, is half of afl-fuzz's
// time limit: a crowd of 256 characters at two sub-steps a frame, a sight
// changing every frame and the effect seeds play their frames; 256
// characters of two factions on one spot at ten sub-steps play about 20.
constexpr int64_t kMaxWork = 1000000;
constexpr int64_t kFrameWork = 500;
constexpr int64_t kActiveCharaWork = 3;
constexpr int64_t kPairsPerWork = 3;
constexpr int64_t kScreenEffectWork = 3500;
constexpr int64_t kTexturedEffectWork = 150;
constexpr int64_t kSightWork = 1000, kTexturedSightWork = 2500;
constexpr int64_t kAllocatedBytesPerWork = 640;

// The pairs the hit tests of a sub-step try, as their grid finds them:
// within each cell of 64 pixels that holds the centres of their boxes, the
// pairs of factions that meet there: of two active characters (the hero
// among them), of a character and a shot, and of two shots when one can be
// shot down. An object whose box is larger than four cells meets every
// other.
int64_t PairsNear(const cPlayScene& scene) {
  struct PLACE {
    int64_t nCell;
    int32_t nFaction;
    bool bShot;
  };
  std::vector<PLACE> places;
  int64_t nLarge = 0;
  auto place = [&](const cGameObject& o, bool bShot) {
    const DRECT rc = o.Box();
    if (!(std::fabs(rc.x2 - rc.x1) <= 256 && std::fabs(rc.y2 - rc.y1) <= 256)) ++nLarge;
    const auto cell = [](double d) {
      return static_cast<int64_t>(std::clamp(d / 64, -1e9, 1e9)) & 0xFFFFFFFF;
    };
    places.push_back(
        {cell((rc.x1 + rc.x2) / 2) << 32 | cell((rc.y1 + rc.y2) / 2), o.m_nFaction & 7, bShot});
  };
  for (const cPlayer& hero : scene.Player) place(hero, false);
  for (const auto& lpChara : scene.CharaList())
    if (lpChara->IsActive()) place(*lpChara, false);
  bool bBreakable = false;
  for (const cShot& shot : scene.ShotList()) {
    place(shot, true);
    bBreakable = bBreakable || shot.m_Settings.m_bBreakable != 0;
  }
  std::sort(places.begin(), places.end(),
            [](const PLACE& a, const PLACE& b) { return a.nCell < b.nCell; });
  int64_t nPairs = nLarge * static_cast<int64_t>(places.size());
  for (size_t i = 0; i < places.size();) {
    int64_t c[8] = {}, s[8] = {}, nCharas = 0, nShots = 0;
    for (const int64_t nCell = places[i].nCell; i < places.size() && places[i].nCell == nCell; ++i)
      ++(places[i].bShot ? s[places[i].nFaction] : c[places[i].nFaction]);
    for (int f = 0; f < 8; ++f) {
      nPairs += c[f] * nCharas + s[f] * nCharas + c[f] * nShots + (bBreakable ? s[f] * nShots : 0);
      nCharas += c[f];
      nShots += s[f];
    }
  }
  return nPairs;
}

int64_t SubStepWork(const cPlayScene& scene) {
  int64_t nActive = 0;
  for (const auto& lpChara : scene.CharaList()) nActive += lpChara->IsActive() != 0;
  const size_t nObjects =
      1 + scene.CharaList().size() + scene.ItemList().size() + scene.ShotList().size();
  return static_cast<int64_t>(nObjects) + kActiveCharaWork * nActive +
         PairsNear(scene) / kPairsPerWork;
}

// The pixels of the object's sprite on the screen.
int64_t ScreenPixels(const cGameObject& o) {
  const SCREENRECT& rc = o.m_rcScreen;
  const int64_t w = std::clamp(rc.right, 0, 640) - std::clamp(rc.left, 0, 640);
  const int64_t h = std::clamp(rc.bottom, 0, 480) - std::clamp(rc.top, 0, 480);
  return std::max<int64_t>(w, 0) * std::max<int64_t>(h, 0);
}

// What a frame draws in units of 1024 pixels: every sprite cut to the
// screen, and a giant character's cell drawn into a work surface (1024
// pixels square) before its effect transforms it.
int64_t DrawWork(const cPlayScene& scene) {
  int64_t nPixels = 0;
  for (const auto& lpChara : scene.CharaList()) {
    const cComChara& c = *lpChara;
    nPixels += ScreenPixels(c);
    if (c.m_Def.m_nGiant > 1)
      nPixels += int64_t{std::clamp(c.m_nSpriteW, 0, 1024)} * std::clamp(c.m_nSpriteH, 0, 1024);
  }
  for (const cItem& item : scene.ItemList()) nPixels += ScreenPixels(item);
  for (const cShot& shot : scene.ShotList()) nPixels += ScreenPixels(shot);
  return nPixels / 1024;
}

// The work of a frame that ran nSubSteps sub-steps, but for its allocations.
int64_t FrameWork(const cPlayScene& scene, int64_t nSubSteps, bool bTextured) {
  int64_t nWork = kFrameWork + DrawWork(scene);
  if (nSubSteps > 0) nWork += nSubSteps * SubStepWork(scene);
  if (scene.m_ScrEffect.IsRunning()) nWork += kScreenEffectWork;
  if (bTextured) {
    for (const cPlayer& hero : scene.Player)
      nWork += kTexturedEffectWork * (CharaEffectKind(hero.m_CharaEffect) != 0);
    for (const auto& lpChara : scene.CharaList())
      if (lpChara->m_bOnScreen)
        nWork += kTexturedEffectWork * (CharaEffectKind(lpChara->m_CharaEffect) != 0);
  }
  if (!scene.Player.empty() && scene.Player.front().HasLimitedSight())
    nWork += bTextured ? kTexturedSightWork : kSightWork;
  return nWork;
}

// Keys of player 1's buttons 1..8 and directions, as the fixed layout reads them.
constexpr int kButtonKeys[8] = {vkey::kZ, vkey::kX, vkey::kC, vkey::kV,
                                vkey::kA, vkey::kS, vkey::kD, vkey::kF};
constexpr int kDirKeys[4] = {vkey::kLeft, vkey::kRight, vkey::kUp, vkey::kDown};

// The key steps of an input, one frame after another.
class cKeyScript {
 public:
  explicit cKeyScript(std::string_view steps) : m_steps(steps) { Load(); }

  bool Done() const { return m_nFrames >= kMaxFrames || m_nStep * 2 + 1 >= m_steps.size(); }
  uint16_t Dir() const { return m_wDir; }
  uint16_t Buttons() const { return m_wButtons; }

  // The keys of this frame, also on the keyboard for the loops that read it.
  void Press() const {
    cInputDevices& dev = InputDevices();
    for (int i = 0; i < 8; ++i) dev.SetKey(kButtonKeys[i], (m_wButtons >> i) & 1);
    for (int i = 0; i < 4; ++i) dev.SetKey(kDirKeys[i], (m_wDir >> i) & 1);
    dev.SetKey(vkey::kSpace, m_bPause);
  }

  // On to the next frame.
  void Next() {
    ++m_nFrames;
    if (--m_nLeft > 0) return;
    ++m_nStep;
    Load();
  }

 private:
  void Load() {
    const size_t n = m_nStep * 2;
    if (n + 1 >= m_steps.size()) {
      m_wButtons = m_wDir = 0;
      m_bPause = false;
      return;
    }
    const auto more = static_cast<uint8_t>(m_steps[n + 1]);
    m_wButtons = static_cast<uint8_t>(m_steps[n]);
    m_wDir = more & 0xF;
    m_bPause = (more & kPlayKeyPause) != 0;
    m_nLeft = 1 + (more >> 5);
  }

  std::string_view m_steps;
  size_t m_nStep = 0;
  int m_nLeft = 0;
  int m_nFrames = 0;
  uint16_t m_wButtons = 0;
  uint16_t m_wDir = 0;
  bool m_bPause = false;
};

// An input taken apart (fuzz/play_keys.h).
struct PLAYINPUT {
  std::string_view stage;
  int nDisplay = PLAYDISPLAY_SURFACE;
  uint8_t nGame = PLAYGAME_FREE;
  std::string_view rows;  // whole rows only
  std::string_view steps;
};

PLAYINPUT SplitInput(std::string_view input) {
  PLAYINPUT in;
  const size_t nMarker = input.rfind(kPlayKeysMarker);
  in.stage = input.substr(0, nMarker);
  if (nMarker == std::string_view::npos) return in;
  std::string_view keys = input.substr(nMarker + kPlayKeysMarker.size());
  auto take = [&keys]() -> uint8_t {
    if (keys.empty()) return 0;
    const auto n = static_cast<uint8_t>(keys[0]);
    keys.remove_prefix(1);
    return n;
  };
  in.nDisplay = take() % 3;
  in.nGame = take();
  const size_t nRows = std::min<size_t>(take(), keys.size() / kPlayRowBytes);
  in.rows = keys.substr(0, nRows * kPlayRowBytes);
  in.steps = keys.substr(in.rows.size());
  return in;
}

// The input's rows in the project's effect tables, and the tables built
// from them again.
void ApplyEffectRows(std::string_view rows) {
  if (rows.empty()) return;
  for (size_t i = 0; i < rows.size(); i += kPlayRowBytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(rows.data() + i);
    const int nRow = p[0] & 0x7F;
    cEffectDef& row =
        (p[0] & kPlayRowScreen) != 0
            ? static_cast<cEffectDef&>(g_Database.m_ScrEffect[nRow % g_Database.m_ScrEffect.size()])
            : g_Database.m_CharaEffect[nRow % g_Database.m_CharaEffect.size()];
    row.m_nKind = static_cast<int8_t>(p[1]);
    for (int k = 0; k < kEffectParams; ++k) {
      const uint8_t* q = p + 2 + 4 * k;
      row.m_anParam[k] = static_cast<int32_t>(uint32_t{q[0]} | uint32_t{q[1]} << 8 |
                                              uint32_t{q[2]} << 16 | uint32_t{q[3]} << 24);
    }
  }
  g_Database.ResetEffectEntryZero();
  BuildDatabaseTables();
}

// The folders of the user's files, made as start-up makes them, and gone
// with what an input wrote into them.
constexpr const char* kUserFolders[] = {"user_data\\story", "user_data\\challenge",
                                        "user_data\\free", "user_data\\rpl4"};

void MakeUserFolders() {
  std::error_code ec;
  for (const char* pszFolder : kUserFolders)
    std::filesystem::create_directories(MapPath(pszFolder), ec);
}

void RemoveUserFolders() {
  std::error_code ec;
  std::filesystem::remove_all(MapPath("user_data"), ec);
}

// The play data, the System record and the options of the game the input
// chooses, as the title menu, the world map and the stage select start it,
// for the stage file loaded from pszPath. A replay is written from the stage
// and the steps, with seed 1, and loaded as the title's replay loads it.
// False when the replay cannot be written or read back.
bool PrepareGame(uint8_t nGame, const char* pszPath, cKeyScript script) {
  const int nKind = nGame & PLAYGAME_KIND_MASK;
  cPlayData& data = g_PlayData;
  cSystem& system = g_System;
  const int nMode = nKind == PLAYGAME_STORY       ? PLAYMODE_STORY
                    : nKind == PLAYGAME_CHALLENGE ? PLAYMODE_CHALLENGE
                                                  : PLAYMODE_FREE;
  constexpr int kLives[4] = {3, 1, 2, 0};
  const int nLives = kLives[(nGame & PLAYGAME_LIVES_MASK) >> PLAYGAME_LIVES_SHIFT];
  system.m_abInfiniteLives.At(nMode) = nLives == 0;
  system.m_anLives.At(nMode) = nLives;
  system.m_bRetryMenu = system.m_bPauseRetryStory = system.m_bPauseRetryChallenge =
      (nGame & PLAYGAME_RETRY) != 0;
  system.m_bExtraLife = (nGame & PLAYGAME_EXTRA_LIFE) != 0;
  system.m_nExtraLifeScore = 100;
  system.m_nStageCount = 3;
  g_OptionData.m_nRankMode = 2;  // registered on leaving the clear display, the name asked
  data.Reset();
  data.SetStagePath(pszPath);
  data.m_nStageNo = 1;
  data.m_nPartNo = 1;
  SetStartLives(data, nMode);
  data.m_ClearedFlags.assign(static_cast<size_t>(system.m_nStageCount), 0);
  data.m_StageResults.resize(static_cast<size_t>(system.m_nStageCount));
  if (nKind != PLAYGAME_REPLAY) return true;
  g_Replay.Clear();
  g_Replay.m_nSeed = 1;
  for (; !script.Done(); script.Next()) {
    const int16_t words[2] = {static_cast<int16_t>(script.Dir()),
                              static_cast<int16_t>(script.Buttons())};
    g_Replay.RecordFrame(words);
  }
  if (!g_Replay.SaveReplayFile(kReplayPath, &g_Stage, &g_StageStart, &data)) return false;
  g_Replay.Clear();
  if (!g_Replay.LoadReplayFile(kReplayPath, &g_Stage, &g_StageStart, &data)) return false;
  g_Stage.m_strLoadPath = kReplayPath;
  return true;
}

// The scene manager as the title menu leaves it for the game.
void StartGame(uint8_t nGame) {
  static constexpr int kTitleChoice[4] = {TITLE_FREE_PLAY, TITLE_NEW_STORY, TITLE_CHALLENGE,
                                          TITLE_REPLAY};
  static constexpr int kGameKind[4] = {GAMEKIND_FREE, GAMEKIND_STORY, GAMEKIND_CHALLENGE,
                                       GAMEKIND_REPLAY};
  cSceneManager& manager = g_SceneManager;
  const int nKind = nGame & PLAYGAME_KIND_MASK;
  manager.m_nTitleChoice = kTitleChoice[nKind];
  manager.m_nGameKind = kGameKind[nKind];
  manager.m_bRanking = (nGame & PLAYGAME_RANKING) != 0 &&
                       g_System.m_RankGenres.At(manager.m_nGameKind).m_bEnabled != 0;
}

// ---- The tally -----------------------------------------------------------------------

PLAYTALLY g_Tally;
bool g_bPrintTally = false;
int g_nLastSight = -1;  // the hero's sight shape and radius in the frame before

// What the frame just presented showed.
void TallyFrame(const cPlayScene& scene) {
  PLAYTALLY& t = g_Tally;
  ++t.nFrames;
  t.nMostCharas = std::max(t.nMostCharas, static_cast<int>(scene.CharaList().size()));
  auto drawn = [&t](const cChara& c) {
    if (!c.m_Def.m_bTransparent) t.nCharaEffectKinds |= 1u << CharaEffectKind(c.m_CharaEffect);
  };
  for (const cPlayer& hero : scene.Player) drawn(hero);
  for (const auto& lpChara : scene.CharaList())
    if (lpChara->m_bOnScreen || lpChara->m_bDead) drawn(*lpChara);
  t.nCharaEffectKinds &= ~1u;
  const cEffectPlayback& screen = scene.m_ScrEffect;
  if (screen.IsRunning() && screen.lpRow != nullptr && screen.lpRow->m_nKind > 0 &&
      screen.lpRow->m_nKind < SCREFFECT_KINDS)
    t.nScreenEffectKinds |= 1u << screen.lpRow->m_nKind;
  if (!scene.Player.empty()) {
    const cPlayer& hero = scene.Player.front();
    const int nSight =
        hero.HasLimitedSight() ? hero.m_Def.m_nSightShape << 16 | hero.SightRadius() : 0;
    if (g_nLastSight >= 0 && nSight != g_nLastSight) ++t.nSightChanges;
    g_nLastSight = nSight;
  }
}

cKeyScript* g_lpScript = nullptr;  // the input's, while it plays
int g_nCloses = 0;                 // close requests made before it
int64_t g_nWork = 0;               // the work of its frames so far
bool g_bTextured = false;          // it plays on the textured back end

// The clock the frame pacing of the nested loops reads: each reading is a
// frame later, so that no loop waits.
std::atomic<uint32_t> g_nClock{0};

// A frame of a nested loop has been presented: the keys move on for the
// next one, and a loop that outlasts the keys or the work, or runs after a
// close request, is ended.
void OnNestedFrame(int) {
  if (g_lpPlayScene != nullptr) {
    TallyFrame(*g_lpPlayScene);
    g_nWork += FrameWork(*g_lpPlayScene, 0, g_bTextured);
  }
  cKeyScript& script = *g_lpScript;
  script.Next();
  if (script.Done() || g_nWork >= kMaxWork || GetCloseRequestCount() != g_nCloses) {
    RequestPlayQuit();
    return;
  }
  script.Press();
}

// The pictures the fuzz project's database names, beside the play scene's.
void WriteProjectBitmaps() {
  auto write = [](const std::string& strPath, const std::string& strData) {
    WriteFuzzInput(strPath, reinterpret_cast<const uint8_t*>(strData.data()), strData.size());
  };
  // Sheets of 128 pixels: four cells a row, the rest of a cell rectangle
  // outside (and reading them takes a quarter of the time).
  WriteWorldBitmaps(write, 128);
  auto cells = [](int nWidth, int nHeight) {
    return WorldBitmap(nWidth, nHeight, [](int x, int y) {
      return static_cast<uint32_t>(60 + (x / 16 + y / 16) % 8);
    });
  };
  for (int i = 0; i < 8; ++i) write("bmp\\chara" + std::to_string(i) + ".bmp", cells(64, 64));
  write("bmp\\sword_l.bmp", cells(64, 32));
  write("bmp\\sword_r.bmp", cells(64, 32));
  write("bmp\\effect.bmp", cells(96, 48));
  write("pic\\p.bmp", cells(40, 30));
}

}  // namespace

const PLAYTALLY& LastPlayTally() { return g_Tally; }

std::string FormatPlayTally(const PLAYTALLY& t) {
  std::string s;
  FormatString(s,
               "frames %d, most characters %d, sight changes %d, character effect kinds %#x, "
               "screen effect kinds %#x, states %#x, last part %d, registered %d, left for %d, "
               "work %lld",
               t.nFrames, t.nMostCharas, t.nSightChanges, t.nCharaEffectKinds, t.nScreenEffectKinds,
               t.nStates, t.nLastPart, t.bRegistered ? 1 : 0, t.nLeftFor,
               static_cast<long long>(t.nWork));
  return s;
}

void FuzzTargetSetUp() {
  // A grid of play's own budget would outgrow the heap limit and take long
  // to build: inputs play maps of up to a 2 MB grid, larger ones are refused.
  SetMapGridBudget(kFuzzMapGridBudget);
  WriteProjectBitmaps();
  const std::string part = PlaySecondPartFile();
  WriteFuzzInput(kPlaySecondPartPath, reinterpret_cast<const uint8_t*>(part.data()), part.size());
  SetClockSource([] { return g_nClock += 17; });
  g_bPrintTally = std::getenv("PLAYER_FUZZ_TALLY") != nullptr;
}

void FuzzOneInput(const uint8_t* lpData, size_t nSize) {
  const PLAYINPUT in = SplitInput(std::string_view(reinterpret_cast<const char*>(lpData), nSize));
  const char* pszPath = (in.nGame & PLAYGAME_MULTIPART) != 0 ? kPlayFirstPartPath : kPlayStagePath;
  const bool bReplay = (in.nGame & PLAYGAME_KIND_MASK) == PLAYGAME_REPLAY;
  g_Tally = PLAYTALLY();
  g_nLastSight = -1;

  WriteFuzzInput(pszPath, reinterpret_cast<const uint8_t*>(in.stage.data()), in.stage.size());
  g_nClock = 0;
  ResetTimingState();
  {
    cPlayHost host({.bGpu = in.nDisplay == PLAYDISPLAY_TEXTURED,
                    .nBpp = in.nDisplay == PLAYDISPLAY_SURFACE8 ? 8 : 32,
                    .nSeed = 1});
    SetUpFuzzProject();
    ApplyEffectRows(in.rows);
    // The sound list as start-up makes it (without a sound device the
    // sounds stay silent), and the user's folders.
    BuildSoundList();
    MakeUserFolders();
    // Fades take a frame, so that the keys reach play.
    g_SceneManager.m_nFadeStep = 255;
    cKeyScript script(in.steps);
    // Reading the stage (and a replay) is the stage (replay) target's part:
    // an input that only reaches another fault of the file is nothing new
    // here.
    PauseFuzzCoverage(true);
    const bool bLoaded =
        LoadStageForPlay(pszPath, 0, &g_StageStart) == 1 && PrepareGame(in.nGame, pszPath, script);
    PauseFuzzCoverage(false);
    if (host.m_bStarted && bLoaded) {
      g_lpScript = &script;
      host.Presenter().m_onPresent = OnNestedFrame;
      host.Start(bReplay);
      host.Scene().m_nCharaCap = kMaxCharas;
      StartGame(in.nGame);
      g_nWork = 0;
      g_bTextured = in.nDisplay == PLAYDISPLAY_TEXTURED;
      bool bSetUp = false;  // the first frame sets the scene up
      g_nCloses = GetCloseRequestCount();
      cTestPlayScene& scene = host.Scene();
      while (!script.Done() && g_nWork < kMaxWork && g_SceneManager.m_nScene == SCENE_PLAY &&
             !IsPlayQuitRequested() && GetCloseRequestCount() == g_nCloses) {
        // A scene that sets itself up runs its first state in the same frame.
        const int nState = std::max(scene.m_nState, 0);
        if (nState < 32) g_Tally.nStates |= 1u << nState;
        script.Press();
        const int64_t nAllocated = FuzzAllocatedBytes();
        const int32_t nSubStepsBefore = scene.m_nSubStepTotal;
        host.Frame(script.Dir(), script.Buttons());
        script.Next();
        TallyFrame(scene);
        g_Tally.nLastPart = std::max(g_Tally.nLastPart, g_PlayData.m_nPartNo);
        g_Tally.bRegistered = g_Tally.bRegistered || scene.m_bRegistered != 0;
        // Set-up starts the count of sub-steps again.
        const int32_t nSubSteps = scene.m_nSubStepTotal >= nSubStepsBefore
                                      ? scene.m_nSubStepTotal - nSubStepsBefore
                                      : scene.m_nSubStepTotal;
        g_nWork += FrameWork(scene, nSubSteps, g_bTextured);
        if (bSetUp) g_nWork += (FuzzAllocatedBytes() - nAllocated) / kAllocatedBytesPerWork;
        bSetUp = true;
      }
      g_Tally.nWork = g_nWork;
      if (g_SceneManager.m_nScene != SCENE_PLAY) g_Tally.nLeftFor = g_SceneManager.m_nScene;
      host.Presenter().m_onPresent = nullptr;
      g_lpScript = nullptr;
    }
    RemakeGlobal(g_RankTable);
    g_OptionData.SetDefaults();
    g_Replay.Clear();
  }
  RemoveUserFolders();
  if (g_bPrintTally) std::fprintf(stderr, "%s\n", FormatPlayTally(g_Tally).c_str());
}
