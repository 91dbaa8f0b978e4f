// The item set's table of executors (g_apfnItemCommand) and the one command
// that is its own, フローの変更: the other types call the bodies of their flow
// commands once each (RunOnce), with ステージクリア, メッセージ and アニメの実行
// adapted to a list that has no runner.

#include "flow/runtime/item_commands.h"

#include <cstdint>

#include "flow/flow.h"
#include "flow/runtime/effect_commands.h"
#include "flow/runtime/flow_commands.h"
#include "flow/runtime/flow_context.h"
#include "flow/runtime/flow_runner.h"
#include "flow/runtime/status_operation.h"
#include "objects/chara.h"
#include "objects/player.h"
#include "play/play_scene.h"
#include "stagedata/setup_size.h"

namespace {

// フローの変更, parameter 0.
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
  if (nId < INT8_MIN || nId > INT8_MAX) return -1;
  return chara.DeleteFlowsById(static_cast<int8_t>(nId));
}

// The hero's flows with its queue, as its charge holds them.
int64_t HeldFlowBytes(const cChara& chara) {
  const cPlayer* lpHero = g_lpPlayScene != nullptr ? g_lpPlayScene->Hero() : nullptr;
  return chara.m_nFlowBytes + (lpHero == &chara ? lpHero->m_nQueuedFlowBytes : 0);
}

// Whether the play scene's hold has room for the character's flows and
// queue with nMore bytes more (the flows' part, whose share is
// kPlayCharaFlowBudget), which its charge then holds; one report-log line an
// attempt when it has not. Without a play scene, whether they stay within
// the share.
bool FlowsFit(cChara& chara, int64_t nMore) {
  const int64_t nBytes = HeldFlowBytes(chara) + nMore;
  if (g_lpPlayScene == nullptr) return nBytes <= kPlayCharaFlowBudget;
  return chara.m_FlowsHeld.TrySet(g_lpPlayScene->m_Hold, ePlayPart::kFlows, nBytes);
}

// What the nested flows of a フローの変更 take on a character.
int64_t AddedFlowBytes(const cFlowCommand& cmd) {
  int64_t nBytes = 0;
  for (const cFlow& flow : cmd.m_Flows) nBytes += FlowSetUpBytes(flow);
  return nBytes;
}

}  // namespace

int ChangeFlows(cChara& chara, const cFlowCommand& cmd, int bQueued) {
  cPlayer* lpHero = g_lpPlayScene != nullptr ? g_lpPlayScene->Hero() : nullptr;
  if (!bQueued && lpHero == &chara && FlowContext().IsWalking(chara)) {
    const int64_t nCopy = static_cast<int64_t>(CommandBytes(cmd));
    if (!FlowsFit(chara, nCopy)) return 0;
    lpHero->m_nQueuedFlowBytes += nCopy;
    lpHero->m_vQueuedItemCmds.push_back(cmd);
    return 0;
  }
  const int nFacing = chara.m_Def.m_nDir;
  switch (cmd.Param(0)) {
    case CHANGEFLOWS_APPEND:
      if (FlowsFit(chara, AddedFlowBytes(cmd))) chara.SetFlows(cmd.m_Flows, nFacing, 1, -1);
      break;
    case CHANGEFLOWS_REPLACE: {
      const int nSlot = DeleteNamedFlows(chara, cmd.Param(1));
      if (FlowsFit(chara, AddedFlowBytes(cmd))) chara.SetFlows(cmd.m_Flows, nFacing, 1, nSlot);
      break;
    }
    case CHANGEFLOWS_DELETE:
      DeleteNamedFlows(chara, cmd.Param(1));
      break;
    default:
      break;
  }
  // What was deleted, or ran from the queue, is given back.
  chara.m_FlowsHeld.Resize(HeldFlowBytes(chara));
  return 0;
}

namespace {

int ChangeFlowsItem(cChara& hero, const cFlowCommand& cmd) { return ChangeFlows(hero, cmd, 0); }

// An item command runs the body of its flow command once; the list goes on
// whatever the body returns.
template <auto Body>
int RunOnce(cChara& hero, const cFlowCommand& cmd) {
  Body(hero, cmd);
  return 0;
}

// An item's アニメの実行 has no runner: no flow pauses or ends its anime.
int RunAnimeItem(cChara& hero, const cFlowCommand& cmd) {
  DoRunAnime(hero, cmd, kNoRunnerKey);
  return 0;
}

}  // namespace

// ステージクリア (item type 2) runs the body of the flow command but leaves the
// end request alone: its result 1 ends the item's list, and the item
// handling passes it on.
const ITEMCOMMANDPROC g_apfnItemCommand[kItemCommandCount] = {
    nullptr,                        // 0
    ChangeFlowsItem,                // 1 フローの変更
    DoStageClear,                   // 2 ステージクリア
    RunOnce<DoGameWait>,            // 3 ゲームウエイト
    DoItemMessage,                  // 4 メッセージ
    RunOnce<DoWarp>,                // 5 ワープ
    RunOnce<DoSetTarget>,           // 6 ターゲットの設定
    RunOnce<ApplyStatusOperation>,  // 7 ステータスの操作
    RunOnce<DoStatus2>,             // 8 ステータスの操作2
    RunOnce<DoGetItem>,             // 9 アイテムの取得
    RunOnce<DoChangeGraphic>,       // 10 グラフィックの変更
    RunOnce<DoChangeAnimeSet>,      // 11 基本アニメセットの変更
    RunAnimeItem,                   // 12 アニメの実行
    RunOnce<DoRunEffect>,           // 13 エフェクトの実行
    RunOnce<DoCharaEffect>,         // 14 キャラエフェクトの実行
    RunOnce<DoScreenEffect>,        // 15 画面エフェクトの実行
    RunOnce<DoShowPicture>,         // 16 ピクチャーの表示
    RunOnce<DoScreenColor>,         // 17 画面の色を変更
    RunOnce<DoChangeBackground>,    // 18 背景の変更
    RunOnce<DoPlaySound>,           // 19 効果音の再生
    RunOnce<DoPlayBgm>,             // 20 BGMの再生
    RunOnce<DoRunCode>,             // 21 コードの実行
};
