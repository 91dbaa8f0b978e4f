/*
 * Maps flow command types and item command types to their handlers, and holds the handlers for
 * flow control, flow-list changes, stage clear, the second status command and code execution.
 * g_apfnCommand takes a character and its command state and unwraps state.m_lpCommand into a Do*
 * body. g_apfnItemCommand calls those bodies directly with the hero. Both read or write the
 * current FlowContext() (current runner, end request, next part, code-kill flag) and the globals
 * g_PlayData and g_WorldMap. ChangeFlows queues changes to the hero's flow list while a walk over
 * the hero's flows is in progress.
 */
#include "flow/runtime/flow_commands.h"

#include <algorithm>
#include <cstdint>

#include "flow/flow.h"
#include "flow/runtime/effect_commands.h"
#include "flow/runtime/expression.h"
#include "flow/runtime/flow_context.h"
#include "flow/runtime/flow_runner.h"
#include "flow/runtime/move_commands.h"
#include "flow/runtime/status_operation.h"
#include "flow/runtime/status_values.h"
#include "objects/chara.h"
#include "objects/player.h"
#include "play/play_scene.h"
#include "stagedata/progress/play_data.h"
#include "stagedata/progress/world_map.h"

namespace {

// Operation codes of フローの操作, from parameter 0. Any other value reaches the default case and
// changes nothing.
enum : int {
  FLOWOP_START = 0,
  FLOWOP_END = 1,
  FLOWOP_PAUSE = 2,
  FLOWOP_RESUME = 3,
  FLOWOP_DELETE = 4,
  FLOWOP_HALT = 5,
};

// Scope codes, from parameter 1. Any other value makes CmdFlowControl return before touching a
// runner.
enum : int {
  FLOWSCOPE_THIS = 0,
  FLOWSCOPE_OTHERS = 1,
  FLOWSCOPE_ID = 2,
};

// ステータスの操作2 object 2: the stage (0 and 1 are self and its target).
constexpr int kStatus2System = 2;

// Character property numbers of ステータスの操作2, from parameter 1.
enum : int {
  STATUS2_VANISH = 0,
  STATUS2_TRANSPARENT = 1,
  STATUS2_FIXDIR = 2,
  STATUS2_FLY = 3,
  STATUS2_INVINCIBLE = 4,
  STATUS2_GIANT = 5,
  STATUS2_SCROLLSYNC = 6,
};

// A ステータスの操作2 value within the range of its setting (a byte of the
// definition; a giant factor beyond 10 would scale boxes past any stage).
int8_t Status2Value(int32_t v, int nMin, int nMax) {
  // Clamps before narrowing, so the cast never wraps: v = 300 with range 1..10 gives 10, and -7
  // with range 0..1 gives 0.
  return static_cast<int8_t>(std::clamp<int32_t>(v, nMin, nMax));
}

// Every code but resume and unknown codes sets m_bAbort on the runner. The character's animations
// under runner.m_nKey get the same stop, pause or resume, so animations a flow started follow it.
void ApplyFlowOperation(cChara& chara, cFlowRunner& runner, int nOp) {
  switch (nOp) {
    case FLOWOP_START:
      // Start is stop, then removal of the flow's animations, then start, so the restarted flow
      // begins without animations left from its previous run.
      runner.Stop(chara);
      chara.RemoveAnimesOfFlow(runner.m_nKey);
      runner.Start(chara);
      runner.m_bAbort = 1;
      break;
    case FLOWOP_END:
      runner.Stop(chara);
      chara.RemoveAnimesOfFlow(runner.m_nKey);
      runner.m_bAbort = 1;
      break;
    case FLOWOP_PAUSE:
      runner.Pause();
      chara.PauseAnimesOfFlow(runner.m_nKey);
      runner.m_bAbort = 1;
      break;
    case FLOWOP_RESUME:
      runner.Resume();
      chara.ResumeAnimesOfFlow(runner.m_nKey);
      break;
    case FLOWOP_DELETE:
      // Delete only marks the character and the runner; nothing is removed here.
      chara.m_bDeleteRequest = 1;
      runner.m_bDeletePending = 1;
      runner.m_bAbort = 1;
      break;
    case FLOWOP_HALT:
      runner.Halt(chara);
      chara.RemoveAnimesOfFlow(runner.m_nKey);
      runner.m_bAbort = 1;
      break;
    default:
      break;
  }
}

}  // namespace

void CmdFlowControl(cChara& chara, COMMANDSTATE& state) {
  const cFlowCommand& cmd = *state.m_lpCommand;
  const int nOp = cmd.Param(0);
  const int nScope = cmd.Param(1);
  const int nId = cmd.Param(2);
  // Runners are matched by address. Outside a flow step this is null, so THIS matches no runner
  // and OTHERS matches every one.
  const cFlowRunner* lpCurrent = FlowContext().m_lpCurRunner;
  if (nScope != FLOWSCOPE_THIS && nScope != FLOWSCOPE_OTHERS && nScope != FLOWSCOPE_ID) return;
  for (size_t i = 0; i < chara.m_vRunners.size(); ++i) {
    cFlowRunner& runner = chara.m_vRunners[i];
    bool bInScope = false;
    // By ID, a flow whose ID is 0 never matches, so parameter 2 = 0 selects no flow.
    if (nScope == FLOWSCOPE_THIS)
      bInScope = &runner == lpCurrent;
    else if (nScope == FLOWSCOPE_OTHERS)
      bInScope = &runner != lpCurrent;
    else
      bInScope = runner.m_lpFlow->m_cId != 0 && runner.m_lpFlow->m_cId == nId;
    if (bInScope) ApplyFlowOperation(chara, runner, nOp);
  }
}

namespace {

enum : int {
  CHANGEFLOWS_APPEND = 0,
  CHANGEFLOWS_REPLACE = 1,
  CHANGEFLOWS_DELETE = 2,
};

// Deletes the flows of the ID a フローの変更 names (0: every flow); the slot of
// the first one deleted, -1 when none was. A stored ID that no flow can have
// names none, rather than the ID its low byte would give (a wrapped 0 would
// delete every flow).
int DeleteNamedFlows(cChara& chara, int32_t nId) {
  // Out-of-range IDs return -1 without deleting, e.g. 256 would otherwise narrow to 0 and delete
  // every flow.
  if (nId < INT8_MIN || nId > INT8_MAX) return -1;
  return chara.DeleteFlowsById(static_cast<int8_t>(nId));
}

// Passes bQueued = 0, so an item that changes the hero's flows during a walk over them is queued
// too.
int ChangeFlowsItem(cChara& hero, const cFlowCommand& cmd) { return ChangeFlows(hero, cmd, 0); }

}  // namespace

// Returns 0 on every path.
int ChangeFlows(cChara& chara, const cFlowCommand& cmd, int bQueued) {
  cPlayer* lpHero = g_lpPlayScene != nullptr ? g_lpPlayScene->Hero() : nullptr;
  // While the hero's flows are being raised or stepped its flow list must not change, so the
  // command is copied onto the hero's queue. Other characters change at once.
  if (!bQueued && lpHero == &chara && FlowContext().IsWalking(chara)) {
    lpHero->m_vQueuedItemCmds.push_back(cmd);
    return 0;
  }
  // The facing given to the new flows comes from the definition's direction, not the character's
  // current facing.
  const int nFacing = chara.m_Def.m_nDir;
  switch (cmd.Param(0)) {
    case CHANGEFLOWS_APPEND:
      chara.SetFlows(cmd.m_Flows, nFacing, 1, -1);
      break;
    case CHANGEFLOWS_REPLACE:
      // The new flows take the slot of the first deleted flow. When none was deleted the slot is
      // -1, the same as append.
      chara.SetFlows(cmd.m_Flows, nFacing, 1, DeleteNamedFlows(chara, cmd.Param(1)));
      break;
    case CHANGEFLOWS_DELETE:
      DeleteNamedFlows(chara, cmd.Param(1));
      break;
    default:
      break;
  }
  return 0;
}

int DoStageClear(cChara& chara, const cFlowCommand& cmd) {
  cFlowContext& ctx = FlowContext();
  // The number asked for is a part of the stage being played: the next
  // stage of a stage in several files is the part after this one.
  switch (cmd.Param(0)) {
    // Case 0 asks for the following part (part 3 gives 4), case 1 the number in parameter 1 as
    // given, case 2 part 0. Other values keep the earlier request.
    case 0:
      ctx.m_nNextPart = g_PlayData.m_nPartNo + 1;
      break;
    case 1:
      ctx.m_nNextPart = cmd.Param(1);
      break;
    case 2:
      ctx.m_nNextPart = 0;
      break;
    default:
      break;
  }
  if (cmd.Param(2)) {
    // Kept on the map: a negative position is as far off as one past the end.
    g_PlayData.m_nMapX = std::clamp(cmd.Param(3), 0, std::max(g_WorldMap.m_nWidth - 1, 0));
    g_PlayData.m_nMapY = std::clamp(cmd.Param(4), 0, std::max(g_WorldMap.m_nHeight - 1, 0));
    g_PlayData.m_nEntrySlot = 0;
  }
  if (cmd.Param(5)) {
    g_PlayData.m_bStartOverride = 1;
    g_PlayData.m_nStartOverrideX = cmd.Param(6);
    g_PlayData.m_nStartOverrideY = cmd.Param(7);
    int nFacing = cmd.Param(8);
    // Facing 2 takes the current facing of the hero, or of this character when there is no play
    // scene or hero.
    if (nFacing == 2) {
      const cChara* lpHero = g_lpPlayScene ? g_lpPlayScene->Hero() : nullptr;
      nFacing = (lpHero ? lpHero : &chara)->m_nFacing;
    }
    g_PlayData.m_nStartOverrideDir = nFacing;
  } else {
    // Cleared so that an override set by an earlier clear is not applied to this one.
    g_PlayData.m_bStartOverride = 0;
  }
  // Always 1, which CmdStageClear stores as the stage-clear end request.
  return 1;
}

void CmdStageClear(cChara& chara, COMMANDSTATE& state) {
  FlowContext().m_nEndRequest = DoStageClear(chara, *state.m_lpCommand);
}

void CmdStatus(cChara& chara, COMMANDSTATE& state) {
  ApplyStatusOperation(chara, *state.m_lpCommand);
}

// Returns 0 on every path.
int DoStatus2(cChara& chara, const cFlowCommand& cmd) {
  const int nObject = cmd.Param(0);
  const int nItem = cmd.Param(1);
  const int32_t v = cmd.Param(2);
  // The system object has only items 0 and 1, written unclamped; its other items do nothing.
  if (nObject == kStatus2System) {
    if (nItem == 0) WriteSystemStatus(SYSSTATUS_SCROLLX, v);
    if (nItem == 1) WriteSystemStatus(SYSSTATUS_SCROLLY, v);
    return 0;
  }
  // No object (e.g. no target) means nothing changes.
  cChara* lpObject = ObjectOfSubject(&chara, nObject);
  if (!lpObject) return 0;
  cChara& object = *lpObject;
  cEdChara& def = object.m_Def;
  // Non-null only when the object is the player, which gets the hero-only handling below.
  cPlayer* lpHero = dynamic_cast<cPlayer*>(lpObject);
  switch (nItem) {
    case STATUS2_VANISH:
      if (lpHero)
        lpHero->m_nHp = 0;
      else
        object.m_bVanish = 1;
      // Vanishing another character sets the code-kill flag; vanishing itself does not.
      if (lpObject != &chara) FlowContext().m_bCodeKill = 1;
      break;
    case STATUS2_TRANSPARENT:
      def.m_bTransparent = Status2Value(v, 0, 1);
      break;
    case STATUS2_FIXDIR:
      def.m_bFixDir = Status2Value(v, 0, 1);
      break;
    case STATUS2_FLY:
      // Only the player has a move mode; a computer character ignores this item.
      if (lpHero) lpHero->SetMoveMode(Status2Value(v, MOVEMODE_WALK, MOVEMODE_FLYFATAL), 1);
      break;
    case STATUS2_INVINCIBLE:
      def.m_nInvincible = Status2Value(v, 0, 2);
      break;
    case STATUS2_GIANT: {
      const int8_t nGiant = Status2Value(v, 1, 10);
      // The old factor is clamped too, so a stored value outside 1..10 still gives SetScale a
      // usable ratio. m_nGiant is updated only after SetScale has read it.
      object.SetScale(nGiant, Status2Value(def.m_nGiant, 1, 10));
      def.m_nGiant = nGiant;
      if (lpHero) lpHero->BuildHitBoxDisplay();
      break;
    }
    case STATUS2_SCROLLSYNC:
      def.m_bScrollSync = Status2Value(v, 0, 1);
      // Copied to the live object as well as the definition.
      object.m_bScrollSync = def.m_bScrollSync;
      break;
    default:
      break;
  }
  return 0;
}

void CmdStatus2(cChara& chara, COMMANDSTATE& state) { DoStatus2(chara, *state.m_lpCommand); }

bool IsCommandHeard(const cChara& chara, const cFlowCommand& cmd) {
  // A command not limited to the screen is always heard.
  return !cmd.m_bSoundOnScreen || chara.IsOnScreen();
}

int DoRunCode(cChara& chara, const cFlowCommand& cmd) {
  // ExecuteCode's outcome is not checked; the list goes on either way.
  ExecuteCode(cmd.m_strText, chara);
  return 0;
}

void CmdRunCode(cChara& chara, COMMANDSTATE& state) { DoRunCode(chara, *state.m_lpCommand); }

// Types 1 (ウエイト) and every type whose behaviour is not built here only use
// their time.
const FLOWCOMMANDPROC g_apfnCommand[kCharaCommandCount] = {
    nullptr,              // 0
    nullptr,              // 1 ウエイト
    CmdLinearMove,        // 2
    CmdGroundTurnMove,    // 3
    CmdCircleMove,        // 4
    CmdChargeMove,        // 5
    CmdHomingMove,        // 6
    CmdStayOnScreenMove,  // 7
    CmdCancelMove,        // 8
    CmdTurn,              // 9
    CmdJump,              // 10
    CmdShot,              // 11
    CmdSword,             // 12
    CmdSummonBlock,       // 13
    CmdSummonChara,       // 14
    CmdSummonItem,        // 15
    CmdFlowControl,       // 16
    CmdStageClear,        // 17
    CmdGameWait,          // 18
    CmdMessage,           // 19
    CmdWarp,              // 20
    CmdSetTarget,         // 21
    CmdStatus,            // 22
    CmdStatus2,           // 23
    CmdGetItem,           // 24
    CmdChangeGraphic,     // 25
    CmdChangeAnimeSet,    // 26
    CmdRunAnime,          // 27
    CmdRunEffect,         // 28
    CmdCharaEffect,       // 29
    CmdScreenEffect,      // 30
    CmdShowPicture,       // 31
    CmdScreenColor,       // 32
    CmdChangeBackground,  // 33
    CmdPlaySound,         // 34
    CmdPlayBgm,           // 35
    CmdRunCode,           // 36
};

namespace {

// An item command runs the body of its flow command once; the list goes on
// whatever the body returns.
template <auto Body>
int RunOnce(cChara& hero, const cFlowCommand& cmd) {
  // The body's result, if any, is discarded.
  Body(hero, cmd);
  return 0;
}

int RunAnimeItem(cChara& hero, const cFlowCommand& cmd) {
  // kNoRunnerKey leaves the animation out of any flow's pause, resume or end.
  DoRunAnime(hero, cmd, kNoRunnerKey);
  return 0;
}

}  // namespace

// ステージクリア (item type 2) runs the body of the flow command but leaves the
// end request alone: its result 1 ends the item's list, and the item
// handling passes it on.
const ITEMCOMMANDPROC g_apfnItemCommand[kItemCommandCount] = {
    nullptr,                        // 0
    ChangeFlowsItem,                // 1
    DoStageClear,                   // 2
    RunOnce<DoGameWait>,            // 3
    DoItemMessage,                  // 4
    RunOnce<DoWarp>,                // 5
    RunOnce<DoSetTarget>,           // 6
    RunOnce<ApplyStatusOperation>,  // 7
    RunOnce<DoStatus2>,             // 8
    RunOnce<DoGetItem>,             // 9
    RunOnce<DoChangeGraphic>,       // 10
    RunOnce<DoChangeAnimeSet>,      // 11
    RunAnimeItem,                   // 12
    RunOnce<DoRunEffect>,           // 13
    RunOnce<DoCharaEffect>,         // 14
    RunOnce<DoScreenEffect>,        // 15
    RunOnce<DoShowPicture>,         // 16
    RunOnce<DoScreenColor>,         // 17
    RunOnce<DoChangeBackground>,    // 18
    RunOnce<DoPlaySound>,           // 19
    RunOnce<DoPlayBgm>,             // 20
    RunOnce<DoRunCode>,             // 21
};

// Entries after type 10 are left null by aggregate initialisation, so those types have no set-up.
// Types 3 and 7 share PrepareMoveTiming.
const FLOWSETUPPROC g_apfnCommandSetup[kCharaCommandCount] = {
    nullptr,            // 0
    nullptr,            // 1
    PrepareLinearMove,  // 2
    PrepareMoveTiming,  // 3
    PrepareCircleMove,  // 4
    PrepareChargeMove,  // 5
    PrepareHomingMove,  // 6
    PrepareMoveTiming,  // 7
    nullptr,            // 8
    nullptr,            // 9
    PrepareJump,        // 10
};
