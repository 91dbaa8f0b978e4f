// The handler and set-up tables of the flow commands (flow_commands.h says
// where each family's handlers live), and what the families share.

#include "flow/runtime/flow_commands.h"

#include "flow/flow.h"
#include "flow/runtime/effect_commands.h"
#include "flow/runtime/move_commands.h"
#include "objects/chara.h"

bool IsCommandHeard(const cChara& chara, const cFlowCommand& cmd) {
  return !cmd.m_bSoundOnScreen || chara.IsOnScreen();
}

// Types 1 (ウエイト) and every type whose behaviour is not built here only use
// their time.
const FLOWCOMMANDPROC g_apfnCommand[kCharaCommandCount] = {
    nullptr,              // 0
    nullptr,              // 1 ウエイト
    CmdLinearMove,        // 2 直線移動
    CmdGroundTurnMove,    // 3 地上折り返し移動
    CmdCircleMove,        // 4 円移動
    CmdChargeMove,        // 5 突撃移動
    CmdHomingMove,        // 6 誘導移動
    CmdStayOnScreenMove,  // 7 画面外回避移動
    CmdCancelMove,        // 8 移動の無効化
    CmdTurn,              // 9 向き変更
    CmdJump,              // 10 ジャンプ
    CmdShot,              // 11 ショット
    CmdSword,             // 12 ソード
    CmdSummonBlock,       // 13 ブロック召喚
    CmdSummonChara,       // 14 キャラ召喚
    CmdSummonItem,        // 15 アイテム召喚
    CmdFlowControl,       // 16 フローの操作
    CmdStageClear,        // 17 ステージクリア
    CmdGameWait,          // 18 ゲームウエイト
    CmdMessage,           // 19 メッセージ
    CmdWarp,              // 20 ワープ
    CmdSetTarget,         // 21 ターゲットの設定
    CmdStatus,            // 22 ステータスの操作
    CmdStatus2,           // 23 ステータスの操作2
    CmdGetItem,           // 24 アイテムの取得
    CmdChangeGraphic,     // 25 グラフィックの変更
    CmdChangeAnimeSet,    // 26 基本アニメセットの変更
    CmdRunAnime,          // 27 アニメの実行
    CmdRunEffect,         // 28 エフェクトの実行
    CmdCharaEffect,       // 29 キャラエフェクトの実行
    CmdScreenEffect,      // 30 画面エフェクトの実行
    CmdShowPicture,       // 31 ピクチャーの表示
    CmdScreenColor,       // 32 画面の色を変更
    CmdChangeBackground,  // 33 背景の変更
    CmdPlaySound,         // 34 効果音の再生
    CmdPlayBgm,           // 35 BGMの再生
    CmdRunCode,           // 36 コードの実行
};

// The set-ups of the movement commands, run once when their flow is
// installed; the types after ジャンプ have none.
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
