#pragma once
// cPlayScene: the scene in which a stage is played. It owns everything of
// the running stage: the hero, the characters, the camera axes, the lists
// and counters of one attempt. Objects and flows reach it through
// g_lpPlayScene.
//
// A frame runs the handler of the scene's state (the STATE_ enumeration
// below). A frame of play runs N physics sub-steps in a fixed order and
// then draws; drawing carries game logic too (the hero's miss is settled
// when its dying animation has been drawn to its end), so tests run whole
// frames with a device that draws into memory.
//
// Time in play is frames and sub-steps; nothing here reads the clock. The
// random generator is seeded once per attempt (m_nSeed, kept in the replay).
//
// The interface is grouped by who calls it: the scene manager, then the
// objects and flows of the stage (and the frame digest that reads them);
// RemoveShot and ResolveDeath there are public only for the hit walk's
// helpers in play/group_hits.cpp, which are functions of that file.
// Everything else is the scene's own work, private and laid out in the order
// it runs: the states, stage set-up, the lists of the stage's objects, the
// play frame step by step, the drawn frame, the stage end. Two more callers
// reach the private part, each named where it is let in: the nested
// draw-only loops of the pause and ranking threads (play/wait_request.h),
// which draw the scene while the game thread waits for them, and tests and
// benchmarks, which run the scene's steps one at a time through
// cTestPlayScene (testing/test_play_scene.h).

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <ranges>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/base/budgets.h"
#include "app/base/checked_containers.h"
#include "app/core/scene.h"
#include "flow/runtime/flow_context.h"
#include "objects/chara.h"
#include "objects/chara_index.h"
#include "objects/com_chara.h"
#include "objects/effect_object.h"
#include "objects/item.h"
#include "objects/message.h"
#include "objects/player.h"
#include "objects/shot.h"
#include "play/box_grid.h"
#include "play/play_hold.h"
#include "play/screen_effects.h"
#include "play/scroll_axis.h"
#include "play/wait_request.h"

class cEdShot;
class cEdBlock;
class cEdItem;
class cMapCell;
class cPlayData;
struct DDSURFACEDATA;

inline constexpr int kFactions = 8;
static_assert(cCharaIndex::kLists == kFactions, "the character index holds the faction lists");
inline constexpr int kActivationGroups = 60;
// What the objects of play hold is bounded by the play scene's hold
// (m_Hold, play/play_hold.h), which every kind of them charges; what it
// lists at once by the counts of app/base/budgets.h (kMaxLiveShots,
// kMaxSummonedCharas, kMaxSummonedItems, kMaxLiveEffects, kMaxLivePictures,
// kMaxLiveMessages), which bound the time a frame takes.

// What the hit tests of a sub-step work from (play/group_hits.cpp): the
// objects of one kind that take part, listed in faction and list order,
// those of faction f from place starts[f] on.
template <class List>
struct HITLISTING {
  std::vector<typename List::iterator> its;
  std::vector<uint8_t> factions;
  std::vector<uint8_t> gone;  // taken off the stage since the listing
  std::array<size_t, kFactions + 1> starts{};
};

// The listings, the boxes of the kind a walk looks up in a grid (by
// faction: objects of one faction never meet, so a crowd of one faction on
// one spot costs no pair), the pairs the grid finds for the rows of one
// outer faction (by inner faction) and the places it finds for one row;
// kept from sub-step to sub-step so that steady play allocates nothing.
struct HITWALK {
  cBoxGrid grid;
  HITLISTING<cCharaPtrList> charas;
  HITLISTING<cShotPtrList> shots;
  std::array<std::vector<uint64_t>, kFactions> pairs;
  std::vector<uint32_t> row;
  // For the shots against characters, by bucket of the grid: the shots that
  // hit every character of a bucket that holds many (the AND of their
  // cShotHitBits), worked out when a shot first asks, valid while nStamp
  // stays; the words of all of them in pileWords.
  struct PILE {
    uint64_t nStamp = 0;
    uint32_t nAt = 0, nWords = 0;
  };
  std::vector<PILE> piles;
  std::vector<uint64_t> pileWords;
  uint64_t nPileStamp = 0;  // the stamp pileWords were worked out at
  // The buckets near the box a shot last asked about (BucketsNear), while
  // nStamp stays.
  struct NEAR {
    DRECT rc{};
    uint32_t nGroups = 0;
    uint64_t nStamp = 0;
    bool bListed = false;
    std::vector<size_t> buckets;
  };
  NEAR near;
  // Buckets of more characters than this are asked through their pile.
  size_t nFewInBucket = 8;
  // Moves on with every listing (the buckets change) and every shot slot
  // given (a slot's bits cleared since a pile was worked out may be set
  // again only for a new shot).
  uint64_t nStamp = 1;
  int64_t nWork = 0;   // objects listed and pairs found, ever (for tests)
  int64_t nLooks = 0;  // objects the grid reported to a walk, each asked about, ever (for tests)
  bool bBusy = false;  // a walk runs
};

// The flow context part holds the current character, runner and command
// state of the flow being worked on, the stage variables and the requests
// flows make of the scene.
class cPlayScene : public cScene, public cFlowContext {
 public:
  // ==== The scene manager ====
  // It makes the scene, runs one frame of it at a time and deletes it when
  // another scene becomes current.

  cPlayScene();
  cPlayScene(const cPlayScene&) = delete;
  cPlayScene& operator=(const cPlayScene&) = delete;
  ~cPlayScene() override;

  // The states, each named for its handler; its number is the handler's
  // place in Run's table and what the frame digest shows. Init runs first
  // (STATE_INIT), and again after the fade-out when the scene stays current
  // (a retry, the next part, a replay again).
  enum : int {
    STATE_FADEIN = 0,        // FadeIn
    STATE_START_BANNER = 1,  // ShowStageStart: the stage-start banners
    STATE_PLAY = 2,          // PlayFrame
    STATE_PAUSE_MENU = 3,    // PauseMenu; back to the state the pause key left
    STATE_STAGE_CLEAR = 4,   // StageClear: the stage-clear display
    STATE_RETRY_MENU = 5,    // RetryMenu, after a miss in a story game
    STATE_GAME_OVER = 6,     // GameOver: no life is left
    STATE_FADEOUT = 7,       // FadeOut; then the next scene, or Init again
  };

  // One frame: Init first in STATE_INIT, then the handler of the state.
  void Run() override;
  void Init() override;
  void FadeIn() override;
  void FadeOut() override;
  bool RestoreOwnSurfaces() override;

  // The name entered for the rankings (the program's name-entry dialog
  // edits it while RegisterRanking waits).
  std::string m_strEntryName;

  // ==== Objects and flows ====
  // What the objects and the flow commands of the running stage read of it
  // and ask of it.

  // ---- What play holds ----
  // Every object of play that holds heap charges its part of it before it is
  // made, and its charge goes with it. Declared before every list, so that
  // it outlives what charges it.
  cPlayHold m_Hold;

  // ---- The hero, the camera and the clock of play ----
  // The hero (P1), or null before set-up.
  cPlayer* Hero() { return Player.empty() ? nullptr : &Player.front(); }
  // The hero: element 0 (P1). Sized at set-up only.
  std::vector<cPlayer> Player;
  cScrollAxis m_ScrollX;
  cScrollAxis m_ScrollY;
  int32_t m_nFrame = 0;      // frames since set-up, 1 in the first play frame
  int32_t m_nSubStepNo = 0;  // 1-based in the sub-step loop, else 0

  // ---- The computer characters ----
  const cCharaList& CharaList() const { return m_CharaList; }
  // The hero and the computer characters of faction nFaction (0..7).
  const cCharaPtrList& FactionCharas(int nFaction) const;
  // The element of Player with that id, else the computer character, else
  // null.
  cChara* FindCharaById(int nId);
  // The nearest character to the screen point (x, y) by rule over the
  // faction lists nFirst..nLast (FindCharaByRuleInLists), found through the
  // index of where their sprites lie (m_CharaIndex).
  cChara* FindNearestChara(double x, double y, int nFirst, int nLast, int nRule,
                           const CHARAFILTER& filter) {
    return m_CharaIndex.FindNearest(x, y, nFirst, nLast, nRule, filter);
  }
  // The object's screen rectangle or sprite size was written
  // (cGameObject::NoteScreenRect).
  void NoteScreenRect(const cGameObject& obj) { m_CharaIndex.NoteMoved(obj); }
  // The character summon: the copies of the definition with the given
  // faction and facing (no score on defeat when the settings say so), the
  // sprite's top-left at world (x, y), shifted by the copy offsets; a copy
  // that would not lie inside the world, or whose box is blocked by a solid
  // cell or a block character, is dropped and uses no object id, and so is
  // every copy once the stage holds kMaxSummonedCharas characters more than
  // its placements made. With the settings' lifetime switch each lives that
  // many tenths of a second. Each copy charges nDefBytes to the summons'
  // part of m_Hold (CharaSetUpBytes(def, nullptr), worked out once for a run
  // of the command), and a copy it has no room for is left out too. The
  // number made.
  int SpawnCharacterAt(double x, double y, int nFaction, int nFacing, const cEdShot& settings,
                       const cEdChara& def, int64_t nDefBytes);
  // The object's box touches a solid map cell or a block character.
  int IsBoxBlocked(const cGameObject& obj);
  // The kill routine's result, not yet carried out: 0 the frame goes on, 1
  // the stage is cleared, 2 a miss (the hero; 0 for a character already
  // dead, else the character's Die).
  int ResolveDeath(cChara& chara);

  // ---- Map cells ----
  // The block's appearance conditions, evaluated for the hero, with the
  // cell's latch (the flow runtime).
  bool CheckBlockConditions(cMapCell& cell);
  // The block summon: the cell that holds the centre of a block placed at
  // world (x, y) gets the definition put, is erased or toggles, by the
  // settings' operation (a cell toggles once a run of the command, in
  // m_vChangedCells). A protected cell stays; a cell outside the map is
  // left out (reported once an attempt); a put that the crush test cancels
  // leaves the cell as it was.
  void SummonBlockAt(double x, double y, const cEdShot& settings, const cEdBlock& def);
  cCheckedVector<int32_t> m_vChangedCells;  // cells toggled by the running block summon

  // ---- Items ----
  const cItemList& ItemList() const { return m_ItemList; }
  // The item summon: an item of the definition whose sprite's top-left lies
  // at world (x, y), shifted by the definition's pixel offset, with the
  // settings' lifetime and the next item id; null (and no id used) when it
  // would not lie inside the world, once the stage holds kMaxSummonedItems
  // items more than its placements made, or when the summons' part of
  // m_Hold has no room for nDefBytes (ItemSetUpBytes(def)).
  cItem* SpawnItemAt(double x, double y, const cEdShot& settings, const cEdItem& def,
                     int64_t nDefBytes);

  // ---- Shots ----
  // The shot list changes only through AddShot and RemoveShot, which keep
  // the faction lists and the targets' lists of aimed shots in step with
  // it. A shot never moves while it is listed, so a walk of the shot list or
  // of a faction list goes on from the node a removal returns.
  // Lists a copy of the shot (the argument is not listed and links to
  // nothing) in the shot list and in the faction list of its settings'
  // faction number (a number past the lists is reported, the program asked
  // to close and list 0 used); the next shot id moves on. Null, with one
  // report-log line an attempt, when the stage holds kMaxLiveShots shots or
  // m_Hold has no room for it (ShotBytes).
  cShot* AddShot(const cShot& shot);
  // The heap a listed shot takes beside its hit list: the shot in its node
  // and its node in the faction list.
  static int64_t ShotBytes();
  // Notes that the sword or piercing shot hit character k, charging
  // the growth of its set of hits (cHitIdSet: 4 bytes a slot, at least two
  // slots a hit) to m_Hold. False when
  // m_Hold has no room for it: the hit is not noted, and the caller ends the
  // shot as a bullet ends when it hits, so that it neither hits that
  // character again nor holds more (one report-log line an attempt).
  bool NoteShotHit(cShot& shot, cChara& k);
  // Takes the shot off the stage: out of its faction list and its target's
  // list of aimed shots, its slot and its bits in the characters it hit
  // freed, destroyed. The next node of the shot list, or of
  // the shot's faction list.
  cShotList::iterator RemoveShot(cShotList::const_iterator it);
  cShotPtrList::iterator RemoveShot(cShot& shot);
  // Enters a listed shot in its target's list of the shots aimed at it
  // (once); a shot without a target is left as it is.
  void EnterAimedShot(cShot& shot);
  // The shots aimed at the character lose their target (it died or left).
  void ForgetShotTarget(int nCharaId);
  const cShotList& ShotList() const { return m_ShotList; }
  // The object id the next listed shot takes.
  int32_t NextShotId() const { return m_nNextShotId; }
  // The faults of shots reported in this attempt (kShotReport* bits).
  uint32_t m_nShotReports = 0;

  // ---- Effects, pictures and messages ----
  // Effects and pictures in drawing order; neither moves while listed.
  std::list<cEffectObject> m_EffectList;
  std::list<cPictureObject> m_PictureList;
  // Effect nEffect (cEffectObject's constructor) put at the end of the list;
  // null, with one report-log line an attempt, when the stage holds
  // kMaxLiveEffects effects or m_Hold has no room for it
  // (cEffectObject::HeldBytes).
  cEffectObject* AddEffect(int nEffect, double x, double y, int nWidth, int nHeight,
                           int bStopsGame);
  // The spark of a hit (cEffectObject::CreateHitEffect) put at the end of the
  // list, on the same terms; a spark left out draws no number of the random
  // generator.
  cEffectObject* AddHitEffect(int nEffect, const DRECT& box1, const DRECT& box2, int nScale);
  // Room for a picture of a file, taken before anything of it is made: the
  // picture's charge to m_Hold (cPictureObject::HeldBytes) and the surface
  // it will show, that of the pictures of the file listed, or one made now
  // of the file and charged to m_Hold (cPictureSurface::HeldBytes), its size
  // read from the bitmap's headers before its pixels are. kLeftOut, with
  // one report-log line an attempt, when the stage holds kMaxLivePictures
  // pictures or m_Hold has no room for the picture or its new surface:
  // nothing of the file is read then. kUnreadable and kTooLarge (the
  // bitmap's headers ask for more than a surface may hold) are the
  // caller's to report.
  enum class ePictureRoom { kReady, kLeftOut, kUnreadable, kTooLarge };
  struct PICTUREROOM {
    std::shared_ptr<cPictureSurface> pSurface;
    cPlayCharge held;
  };
  ePictureRoom TakePictureRoom(const std::string& strFile, int nDDMemory, PICTUREROOM& room);
  // A picture put into the list before `where` in the room taken for it,
  // showing its surface, with a serial number of its own.
  cPictureObject& AddPicture(const PICTURESETUP& setup, PICTUREROOM&& room, int nDDMemory,
                             std::list<cPictureObject>::iterator where);
  // Removes the picture with that serial number; nothing when it has gone.
  void RemovePicture(uint32_t nSerial);
  // Every picture gone with its surface.
  void ClearPictures();
  // The surfaces the pictures listed show, by their files.
  std::unordered_map<std::string, std::weak_ptr<cPictureSurface>> m_PictureSurfaces;
  // Messages in drawing order; none moves while listed.
  std::list<cMessage> m_MessageList;
  // A message that stops the game (a timed wait, a window that stops it, an
  // extra life's icon) made from the settings, put into the list before
  // `where`, with a serial number of its own. It is made whatever the room
  // (it goes when its wait ends), and charged to m_Hold.
  cMessage& AddMessage(const MESSAGESETUP& setup, std::list<cMessage>::iterator where);
  cMessage& AddMessage(const MESSAGESETUP& setup) { return AddMessage(setup, m_MessageList.end()); }
  // Any other message, the same way; null, with one report-log line an
  // attempt, while the stage holds kMaxLiveMessages messages besides those
  // that stop the game, or when m_Hold has no room for it
  // (MessageHeldBytes).
  cMessage* AddMessageIfRoom(const MESSAGESETUP& setup, std::list<cMessage>::iterator where);
  // Removes the message with that serial number (and its surface); nothing
  // when it has gone.
  void RemoveMessage(uint32_t nSerial);

  // ---- The screen and the hero's sight ----
  // The running screen effect; its number is 0 when none runs.
  cEffectPlayback m_ScrEffect;
  // 画面の色を変更: the colour, its strength in percent, take-back (not 0:
  // the colour that is on fades out), the time in tenths, blink and the
  // number of flashes. A take-back with no colour to take back is ignored.
  void SetScreenColor(int nRed, int nGreen, int nBlue, int nStrength, int nTakeBack, int nTenths,
                      int bBlink, int nRepeats);
  // Makes the sight's two surfaces for the hero's sight: the mask
  // (kSightMaskSurface), a sheet of colour 16 with a transparent hole of the
  // sight's radius in its middle, round or square by the hero's sight
  // shape, none for a radius of 0, and for a round hole the transparent
  // disc cut out of it (kSightDiscSurface). Surfaces made for a sight at
  // least as large serve again, only their holes cut anew. A sight beyond
  // its range is held at its nearer end, with a report-log line once a
  // stage. A surface that cannot be made shows the out-of-memory box and
  // asks the program to close.
  void CreateSightSurfaces();

  // ---- Commands that stop play, and the stage music ----
  // What a command that stops play asks of the nested loop.
  WAITREQUEST m_WaitRequest;
  // Runs the nested draw-only loop of the wait request on the pause thread
  // while this (the game) thread waits for it.
  void RunWaitRequest();
  // Asks for stage music nBgm (0 stops it), looping when nLoop is set.
  void RequestStageBgm(int nBgm, int nLoop);

  // ==== The screen-effect handlers ====
  // They draw over the finished frame (play/screen_effects.h); the blink
  // draws the backgrounds over the stage's objects.
  void DrawBackgrounds(DDSURFACEDATA* lpTarget, int bFront);

 private:
  // The nested draw-only loops draw the scene on their own thread while the
  // game thread waits for them.
  friend int PauseThreadProc(cPlayScene* lpScene);
  friend int RankingThreadProc(cPlayScene* lpScene);
  // Tests and benchmarks: the scene's steps one at a time. It only makes
  // some of what follows public and adds nothing.
  friend class cTestPlayScene;

  // ==== The states ====
  // Run calls the handler of the state: FadeIn, ShowStageStart, PlayFrame
  // (below, with the frame), PauseMenu, StageClear, RetryMenu, GameOver,
  // FadeOut.
  void ShowStageStart();
  void PauseMenu();
  void StageClear();
  void RetryMenu();
  void GameOver();
  // New-game reset of the play data and the attempt's counters.
  void ResetPlayState();
  // 1 when play may go on (a life was taken, or none is counted), 0 when no
  // life is left.
  int TakeLife(cPlayData& data);
  // The space key: saves the state for the pause menu; 1 when pressed.
  int CheckPauseKey();
  // Init was refused (its box shown, the program asked to close): no state
  // runs, for nothing of the stage was made to run it on.
  bool m_bRefused = false;

  // ==== Stage set-up ====
  // Init fills the background slots and, on entry from another scene,
  // builds the sheets; then SetStage prepares the attempt.
  void FillBackgroundSlots();
  void PrepareShotSheets();
  // The sheets of Bmp_CharaExc, SwordType and Effect (app/core/
  // surface_tables.h), made afresh; false, after the box that says so and
  // with none made, when they would take more than pictures have room for.
  bool LoadSheets();
  // Prepares the loaded stage (g_Stage) for an attempt. bRestore copies the
  // settings back from the start-of-play copy (0: a stage begins, entered
  // from another scene); bRestartBgm asks for the stage music as on entry.
  // 0, with the program asked to close, when the stage has no hero
  // placement or memory cannot hold its map grid.
  int SetStage(int bRestore, int bRestartBgm);
  // Its steps that need the scene, in the order they run (all its steps are
  // told at the top of play/stage_setup.cpp):
  // Every shot, character and item taken off the stage, and the reports of
  // the hold made anew.
  void ClearObjects();
  // No effect, message, picture, screen effect or screen colour; a message's
  // surface goes with it.
  void ClearScreenObjects();
  // The stage's music asked for when other music plays; with bRestartBgm
  // also when the stage does not keep the music playing, and a stop asked
  // for when the stage has no music and none plays. The scene manager
  // forgets its music: the front-end scenes start theirs again.
  void StartStageMusic(int bRestartBgm);
  // The map grid of the placed blocks, no cell toggled by a block summon;
  // false (its box shown, the program asked to close) when memory cannot
  // hold it.
  bool BuildMapGrid();
  // The hero (Player's one element) made on its placement, at the start
  // the stage-clear command set for the next part when it set one (the
  // placement keeps it), with its carried-over HP and SP when the stage
  // keeps the hero's status.
  void PlaceHero(cEdChara& placement);
  // The camera on the hero, clamped to the stage, and the mask of a limited
  // sight.
  void AimCameraAtHero();
  // The computer characters of the placements (not the hero's, nor any other
  // of player kind). A placed item a character carries is each copy's own,
  // made with the next item id (whether a copy is made or not) and not put on
  // the map: per placed item, 1 when a character carries it.
  std::vector<uint8_t> SpawnPlacedCharacters();
  // The placed items no character carries.
  void SpawnPlacedItems(const std::vector<uint8_t>& carried);
  // Which kinds of object the stage's erase areas remove.
  void SetEraseSwitches();
  // The hit schedule, no end request or banner, the time limit, the play
  // time, the activation groups, the next part and the sub-step counts.
  void ResetAttemptCounters();
  // Trigger 18 (stage start) on the hero, then on every character in list
  // order; a character that vanished in those flows leaves, one whose HP fell
  // below 1 is killed and leaves.
  void RaiseStageStart();
  // The spawns of the placement steps:
  // The characters of a placement on stage map cell (tx, ty), one for each
  // of its copies, shifted by the copy offsets; a copy that would not lie
  // inside the world is dropped and uses no object id. Each copy carries a
  // copy of lpCarried, when given, and charges what the load counts it as
  // (CharaSetUpBytes) to the set-up's part of m_Hold. The number made.
  int SpawnStageCharacters(int tx, int ty, const cEdChara& placement,
                           const cItem* lpCarried = nullptr);
  // Room for another computer character: for a placement always, for a
  // summon (bSummon) while the stage holds fewer than kMaxSummonedCharas
  // more than its placements made, for either only below m_nCharaCap when
  // that is set. False with one report-log line an attempt.
  bool HasRoomForCharacter(bool bSummon);
  // Room for a summoned object that takes nBytes: the charge holds them in
  // the summons' part of m_Hold. False (and nothing charged) with one
  // report-log line an attempt.
  bool HasRoomForSummon(cPlayCharge& charge, int64_t nBytes);
  // The item of a placement on stage map cell (tx, ty), shifted by its
  // pixel offset, with the next item id; nothing (and no id used) when it
  // would not lie inside the world.
  void SpawnStageItems(int tx, int ty, const cEdItem& placement);

  // ==== The lists of the stage's objects ====
  // ---- Characters ----
  // The character list changes only through these, which keep the faction
  // lists and the lookup by id in step with it (each character's charge to
  // m_Hold goes with it).
  // Appends the character to the character list (where its address never
  // changes), makes it findable by its object id and puts it into the list
  // of its faction. A later character of the same id is the one found.
  cComChara& AddCharacter(std::unique_ptr<cComChara> lpChara);
  template <class T>
  T& AddCharacter(std::unique_ptr<T> lpChara) {
    T& chara = *lpChara;
    AddCharacter(std::unique_ptr<cComChara>(std::move(lpChara)));
    return chara;
  }
  // Takes a character off the stage: every link to it cut, out of every
  // faction list, no longer found by its id, destroyed. Returns the next
  // node.
  cCharaList::iterator RemoveCharacter(cCharaList::const_iterator it);
  // Every character taken off the stage (set-up).
  void ClearCharacters();
  // Puts the hero first in the list of its faction (set-up).
  void ListHero() {
    FactionList(*Hero()).push_front(Hero());
    m_CharaIndex.Invalidate();
  }
  // A new object id of this attempt: the hero takes the first (set-up), the
  // computer characters those after it.
  int32_t NewCharaId() { return m_nNextId++; }
  // The block characters of the list, in list order (dead or not yet shown
  // ones included). Made again after a block character came or left (no
  // character becomes one or stops being one) and at each sub-step, so that
  // the solid-character tests walk a few characters, not all, and a summon
  // that is not one walks none.
  const std::vector<cComChara*>& BlockCharas();
  // The faction list a character belongs in.
  cCharaPtrList& FactionList(const cChara& chara);
  // Forgets the character's id, unless a later character holds it.
  void UnregisterChara(const cChara& chara);

  // ---- Items ----
  // The item list changes only through these (each item's charge to m_Hold
  // goes with it); an item never moves while it is listed.
  // Appends the item.
  cItem& AddItem(cItem&& item);
  // Takes the item off the stage, and out of the hero's touched items; the
  // next node.
  cItemList::iterator RemoveItem(cItemList::const_iterator it);
  // Every item taken off the stage (set-up).
  void ClearItems() {
    m_ItemList.clear();
    m_nPlacedItems = 0;
  }
  // The listed items, to change (not to add or remove).
  std::ranges::subrange<cItemList::iterator> Items() {
    return {m_ItemList.begin(), m_ItemList.end()};
  }

  // ---- Shots ----
  // Takes a listed shot out of its faction list and its target's list.
  void UnlistShot(cShot& shot);
  // Every shot taken off the stage (set-up).
  void ClearShots();
  // The listed shots, to change (not to add or remove).
  std::ranges::subrange<cShotList::iterator> Shots() {
    return {m_ShotList.begin(), m_ShotList.end()};
  }
  // The shots of faction nFaction (0..7).
  const cShotPtrList& FactionShots(int nFaction) const;

  // ==== The play frame ====
  // STATE_PLAY: pause and replay keys, player 1's input recorded or played
  // back, the time, then N sub-steps of the steps below in this order, then
  // DrawFrame. A sub-step that ends early (a clear, a miss) ends the frame
  // without drawing.
  void PlayFrame();
  void TickPlayTime();
  // 1 when the time limit has run out (delta per counted second).
  int TickTimeLimit(int nDelta);

  // ---- Each sub-step: appearance and lifetimes ----
  // Which objects have appeared and are on screen, and which computer
  // characters are active, at the start of every sub-step and once by
  // set-up: the hero always; the characters and items whose appearance
  // conditions hold.
  void UpdateAppearance();
  // A sub-step's count of the computer characters' lifetimes: a living one
  // whose lifetime runs out leaves.
  void StepCharaLifetimes();
  // A sub-step's count of the items' lifetimes: an item whose lifetime runs
  // out leaves.
  void StepItemLifetimes();

  // ---- Each sub-step: the characters move ----
  // A sub-step's pass over the block characters (before the hero) or the
  // other computer characters (after it): flows, movement, blocks, deaths.
  // False when the sub-step ends.
  bool StepComCharas(bool bBlockCharas);
  // The foot effect of the cell under the hero's feet (spring, slippery,
  // speed, conveyors) and its run over the sub-steps that follow. 0.
  int ApplyFootEffect(cPlayer& hero);
  // The hero kept inside an autoscrolling view (or any view while flying).
  void KeepHeroOnScreenX(cPlayer& hero);
  int KeepHeroOnScreenY(cPlayer& hero);

  // ---- Each sub-step: block collision, 0 or 2 (fatal contact) ----
  // After a move along x or y, both edges across it, the leading one
  // first; the retests look at them again (right then left, bottom then
  // top) after the solid characters moved the character.
  int TestBlocksX(cChara& chara);
  int TestBlocksY(cChara& chara);
  int RetestBlocksX(cChara& chara);
  int RetestBlocksY(cChara& chara);
  int TestLeftEdge(cChara& chara);
  int TestRightEdge(cChara& chara);
  int TestTopEdge(cChara& chara);
  int TestBottomEdge(cChara& chara);
  // The cell the tests ask about: the one of the highest hit kind under an
  // edge of the box, under its feet, or at a corner of a box of cells.
  int ChooseEdgeCell(const cChara& chara, int x1, int y1, int x2, int y2);
  int ChooseFootCell(const cChara& chara);
  int ChooseCornerCell(int nCol1, int nRow1, int nCol2, int nRow2, int nFaction);
  // The crush test of a block that SummonBlockAt just put into cell nCell
  // at (nCol, nRow):
  // 1 (the put is undone) when it overlaps the hero or a character that
  // the settings spare, else each it overlaps is pinned to be crushed, 0.
  int CheckCrush(int nCell, int nCol, int nRow, const cEdShot& settings);

  // ---- Each sub-step: block characters (solid characters and riding) ----
  // The character against the block characters, after its map tests
  // (play/solid_charas.cpp, its steps in the order they run): 2 when it is
  // crushed, or dies on blocks, else 0. A flier that passes blocks is left
  // alone.
  int CollideSolidCharas(cChara& c);
  // A flier is put beside the block characters it overlaps, or pushed out
  // along the other axis by one that moves off; one that dies on blocks
  // gives 2 when it touched one.
  int CollideFlier(cChara& c);
  // A walker: its contacts with the block characters, then in turn: put
  // under a platform it hit from below, pushed below when squeezed in the
  // air, landing, pushed aside, its triggers, crushed (2), unstuck from the
  // map cells it was pushed into, keeping its ride.
  int CollideWalker(cChara& c);
  // A riding walker that did not land keeps its ride while that is under
  // its feet, or takes the block character under them; otherwise, or when
  // knocked upward, it leaves the ground.
  void KeepRide(cChara& c);
  // Pushes the character out of the block characters it overlaps, along y
  // (bVertical) or x.
  void PushOutOfSolidCharas(cChara& c, int bVertical);
  // 1 when each corner of the character's box, now or at `start`, lies
  // inside a block character.
  int IsEnclosedBySolidCharas(const cChara& c, const DRECT& start);
  // 1 when the character's ride is still under its feet.
  int IsStillOnRide(const cChara& c);
  // The first block character under the character's feet, or null.
  cComChara* FindRideBelow(const cChara& c);
  // A walker riding a block character moves with it: its ride's move since
  // the ride box was taken is added to its velocity (in y too when the ride
  // flies or falls), and the ride gets its riding triggers. 0.
  int CarryRider(cChara& rider);

  // ---- Each sub-step: shots and erase areas ----
  // A sub-step of every shot, in list order (also while the hero is dead):
  // its update, gravity and motion; it goes when its update says so, in
  // sub-step 1 when it is outside the erase area of its kind, or when a map
  // cell blocks it.
  void StepShots(int nSubStep);
  // The computer characters that have appeared and lie outside the erase
  // area of their kind leave, when the stage erases that kind.
  void EraseCharasOutside();
  // Items outside the stage's item erase area leave (when it has a side).
  void EraseItemsOutside();

  // ---- Each sub-step: hits, last ----
  // The item block under the hero's feet gives its item, at most once a
  // second while the hero stays on it: the item's result (1 stage clear,
  // 2 miss), else 0.
  int TakeItemFromBlock(cPlayer& hero);
  // The hits between factions of a sub-step (play/group_hits.cpp): shots
  // against characters, characters against characters, shots against
  // shots. 0, or 1 (the stage is cleared) or 2 (the hero died) from the
  // first death or item that ends the sub-step; the caller carries it out.
  int HitGroups();
  // Shots are tested against characters in every sub-step of HitGroups, or
  // in those of the schedule when the stage gives a number of hits a frame.
  bool ShotsHitThisSubStep() const;
  // The hero against the items: each it touches is applied (pickup mode 0
  // then leaves, mode 1 applies once a contact). 0, or the first non-zero
  // result of an applied item (1 stage clear, 2 miss).
  int HeroTouchesItems(cPlayer& hero);

  // ---- Deaths, and the results that end a sub-step ----
  // A result that ends the sub-step, of the kill routine, an item or the
  // hero's flows: 1 the stage is cleared (EnterStageClear), 2 the hero dies
  // (HeroDies). True for either, false for any other.
  bool EndByResult(int r);
  // The stage is cleared: its results settled (FinishClearedStage) and the
  // stage-clear display (STATE_STAGE_CLEAR) next.
  void EnterStageClear();
  // The hero dies (with a trace line when one is given): system sound 8,
  // Die, and a clear pending through Die ends in the stage clear.
  void HeroDies(const char* pszTrace);
  // The kill routine, carried out (EndByResult): as ResolveDeath.
  int HandleCharaDeath(cChara& chara);
  // A place in a pass over the character list.
  struct CHARAPLACE {
    cCharaList::iterator it;
    bool bLeft = false;  // the character there was taken off the stage
  };
  // Deaths left by flows (m_bCodeKill): 1 when the sub-step must end. A pass
  // over the character list that runs the check gives its place: when the
  // check takes the character there off the stage, the place moves on to
  // the node after it and bLeft is set.
  int CheckDeaths(CHARAPLACE* lpPlace = nullptr);
  // A computer character whose HP ran out, through the kill routine: with
  // the project's dying display it stays listed (dead) for its dying
  // animation unless the stage was cleared, otherwise it leaves at once.
  // `it` moves past it (*lpLeft says whether it left); the kill routine's
  // result.
  int SettleCharaDeath(cCharaList::iterator& it, bool* lpLeft = nullptr);
  // A computer character killed by its move (a fatal block, crushed,
  // squeezed): system sound 9 and the kill routine; it stays listed, dead,
  // for its dying display unless the stage was cleared. `it` moves past it;
  // the kill routine's result.
  int KillMovedChara(cCharaList::iterator& it);

  // ==== The drawn frame ====
  // Every state draws the scene through DrawFrame, and so do the nested
  // loops. bPlay: a frame of play (any other frame of the pause menu shows
  // only the backgrounds when the project hides the stage there); bFrozen:
  // any other frame (nothing advances, and what ends is only marked);
  // bCounting lets the time limit sound its warning; bCaption draws the
  // caption of a test play. Its parts follow in the order they are drawn.
  void DrawFrame(int bPlay, int bFrozen, int bCounting, int bCaption);
  void ScrollBackgrounds();
  // Then the back layers of the backgrounds (DrawBackgrounds, public above
  // for the screen effects), and the pictures of one layer (0 behind the
  // map cells, 1 in front), ended ones as effects.
  void DrawPictures(DDSURFACEDATA* lpTarget, int bFront, int bFrozen);
  void DrawMapCells(DDSURFACEDATA* lpTarget, int bFront);
  // Per depth layer: the hero, the items, the characters, the shots. Once
  // the dead hero's dying animation has been drawn to its end the miss is
  // settled: the attempt again, the retry menu, or game over.
  void DrawHero(int bFrozen);
  // The items of one depth layer (every item with one layer), in list
  // order; one not on screen, or carried, is not drawn.
  void DrawItems(int nLayer, int nLayers, int bFrozen);
  // 1 when the character's dying animation has ended.
  int DrawCharacter(cComChara& chara, int bFrozen);
  // The shots of one depth layer (every shot with one layer), in list
  // order; one not on screen is not drawn.
  void DrawShots(int nLayer, int nLayers, int bFrozen);
  // The hero's sight mask over the view, when the hero sees less than all
  // of it; its surfaces are made again first when the device lost them.
  void DrawSight(DDSURFACEDATA* lpTarget);
  // Every effect, in list order; one that has ended goes (in a frozen frame
  // it is only marked, and goes in the next frame of play).
  void DrawEffects(DDSURFACEDATA* lpTarget, int bFrozen);
  // Room for another effect of nBytes (AddEffect), charged to `charge`:
  // false, with one report-log line an attempt, when the stage holds
  // kMaxLiveEffects or m_Hold has no room for it.
  bool HasRoomForEffect(cPlayCharge& charge, int64_t nBytes);
  // Every message, in list order; one that has ended goes (in a frozen
  // frame it is only marked, as effects are).
  void DrawMessages(DDSURFACEDATA* lpTarget, int bFrozen);
  // The message with that serial number, or null when it has gone.
  cMessage* FindMessage(uint32_t nSerial);
  // One frame of the running screen effect (nothing when none runs); an
  // effect that has ended is gone and the frame is drawn straight again.
  void RunScreenEffect(int bFrozen);
  void DrawStatus(DDSURFACEDATA* lpTarget);
  void DrawTimeLimit(DDSURFACEDATA* lpTarget, int bCounting);
  // The screen colour of this frame, the last thing drawn; frozen frames
  // show it as it stands.
  void DrawScreenColor(int bFrozen);

  // ==== The stage end ====
  // The clear, before the stage-clear display: sound 14, the totals added
  // (AddClearTotals), the five results and, where they would enter the
  // rankings, their positions.
  void FinishClearedStage();
  // The stage's score, time left, play time, HP and SP added to the game's
  // totals; each extra life the new total earns is granted with its one-up
  // icon, which stops play for 30 frames.
  void AddClearTotals();
  // The bookkeeping after the stage-clear display; the next scene.
  int FinishStage();
  // The file of part nPart of the stage in several files being played (the
  // newest version that exists), when ステージクリア asked for a next part:
  // 1, or 0 (strName empty) when there is none.
  int MakePartFileName(std::string& strName, int nPart);
  // 1 when MakePartFileName finds no file of part nPart.
  int IsLastPart(int nPart);
  // The attempt's ranked results entered in the rankings under the
  // player's name (the options' name in ranking modes 1 and 3, else asked
  // for), saved, then the rankings shown on the ranking thread; once an
  // attempt.
  void RegisterRanking();

  // ==== Fields ====
  // ---- Of the states ----
  // The state and sub-state the pause key left, for the pause menu to go
  // back to.
  int32_t m_nPausedState = 0;
  int32_t m_nPausedSubState = 0;
  // Frames of the first stage-start banner and of the stage-clear display,
  // and of the second banner.
  int32_t m_nBannerCount = 0;
  int32_t m_nStartBannerCount = 0;
  // A menu or a message was closed with a button: the play frame keeps the
  // buttons from the hero until none is held.
  int32_t m_bSwallowDecide = 0;

  // ---- Of the stage, reset when a stage (or its next part) begins ----
  // CreateSightSurfaces reported the hero's sight held at its range.
  bool m_bSightHoldReported = false;

  // ---- Of the attempt, reset by set-up ----
  uint32_t m_nSeed = 0;         // random seed of the attempt
  int32_t m_nPlayers = 0;       // heroes: 1 once set up
  int32_t m_nSubStepTotal = 0;  // sub-steps run since set-up
  int32_t m_nPlayFrames = 0;    // frames counted for the play time
  int32_t m_nPlayTime = 0;      // 1/100 s, at most 599999
  // The every-N counter of the time limit: counts the frames of a second.
  uint32_t m_nSecondCount = 0;
  cCheckedVector<int32_t> m_vHitSubStep;   // per sub-step: the faction hit test runs
  cCheckedVector<uint8_t> m_vGroupActive;  // activation groups, 60
  int32_t m_bEraseChara = 0;
  int32_t m_bEraseBlockChara = 0;
  int32_t m_bEraseItem = 0;
  int32_t m_bShowStatus = 0;  // the stage's status display
  SCREENCOLOR m_ScreenColor;  // SetScreenColor, DrawScreenColor

  // ---- The stage's objects ----
  // The next object ids of characters, items and shots (they only grow
  // within an attempt) and the next picture and message serial numbers.
  int32_t m_nNextId = 0;
  int32_t m_nNextItemId = 0;
  int32_t m_nNextShotId = 0;
  uint32_t m_nNextPictureSerial = 0;
  uint32_t m_nNextMessageSerial = 0;
  cCharaList m_CharaList;
  size_t m_nPlacedCharas = 0;  // characters the placements made in this attempt
  // Computer characters a stage holds at most, placed and summoned alike
  // (0: no such bound): a fuzz target's lower bound, so that an input stays
  // within its time and memory.
  size_t m_nCharaCap = 0;
  std::vector<cCharaPtrList> m_vFactionChara;  // kFactions lists
  std::vector<cComChara*> m_vBlockCharas;      // see BlockCharas
  bool m_bBlockCharasStale = true;
  // The characters of the faction lists by where their sprites lie on
  // screen: the list functions keep it told of what they change, and the
  // appearance update has it made again.
  cCharaIndex m_CharaIndex{m_vFactionChara};
  cItemList m_ItemList;
  size_t m_nPlacedItems = 0;  // items the placements made in this attempt
  cShotList m_ShotList;
  cCheckedVector<cShotPtrList> m_vFactionShot;  // kFactions lists
  cShotSlots<kMaxLiveShots> m_ShotSlots;        // of the listed shots
  size_t m_nBreakableShots = 0;                 // listed shots that can be shot down
  // The listed computer characters by object id.
  std::unordered_map<int32_t, cChara*> m_CharaById;
  // The list entries and characters that taking characters off the stage
  // and out of the targets has looked at, ever (for tests).
  int64_t m_nLeaveWork = 0;

  // ---- Of the hero's sight ----
  // The radius of the hole the sight mask holds, or -1 when the mask is to
  // be made whole (none is made yet, or it was released).
  int32_t m_nSightHole = -1;

  // ---- Of the hits ----
  HITWALK m_HitWalk;
  // The ids a shot's full set of hits keeps (NoteShotHit), kept from one
  // to the next.
  std::vector<int32_t> m_vKeptHitIds;
  // The hit tests try every pair of objects instead of the pairs that a
  // grid finds near each other: the reference the grid is held to.
  int32_t m_bPlainHits = 0;

  // ---- Of the stage end ----
  int32_t m_bRanked = 0;
  cCheckedVector<int32_t> m_vRankPos;    // 5 results: ranking position, -1 none
  cCheckedVector<int32_t> m_vRankValue;  // 5 results
  int32_t m_bRegistered = 0;
};

// The running play scene, null when none exists: set when the scene manager
// makes it through the creator RegisterPlayScene registers, cleared when the
// scene goes. Used only by the thread that runs game logic.
extern cPlayScene* g_lpPlayScene;
void RegisterPlayScene();

// Applies an item to the hero: nothing (0) for no item, an item without a
// picture, one of pickup mode 2 or one that has not appeared; otherwise its
// picture pops up (with its pop-up switch), its sound plays and the hero
// runs its command list: 2 when the hero's HP fell below 1, else the first
// non-zero command result (1 stage clear), else 0.
int ApplyItemToHero(const cItem* lpItem, cPlayer& hero);
// A dying character's carried item goes to the hero as if the hero had
// touched it: ApplyItemToHero's result, 0 when the character carries none
// (or the scene has no hero).
int DropCarriedItem(cChara& chara);
