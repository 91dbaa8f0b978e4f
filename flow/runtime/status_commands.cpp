// The commands that change statuses and variables: ステータスの操作 (22),
// ステータスの操作2 (23) and コードの実行 (36). Each body acts in full whenever
// it is called: a flow command of use time t acts in each of its sub-steps,
// an item command once on the hero.

#include <algorithm>
#include <cstdint>

#include "flow/flow.h"
#include "flow/runtime/expression.h"
#include "flow/runtime/flow_commands.h"
#include "flow/runtime/flow_context.h"
#include "flow/runtime/flow_runner.h"
#include "flow/runtime/status_operation.h"
#include "flow/runtime/status_values.h"
#include "objects/chara.h"
#include "objects/player.h"

namespace {

// ステータスの操作2, parameter 0: 0 self, 1 its target, 2 the stage.
constexpr int kStatus2System = 2;

// ステータスの操作2, parameter 1 for a character.
enum : int {
  STATUS2_VANISH = 0,
  STATUS2_TRANSPARENT = 1,
  STATUS2_FIXDIR = 2,
  STATUS2_FLY = 3,
  STATUS2_INVINCIBLE = 4,
  STATUS2_GIANT = 5,
  STATUS2_SCROLLSYNC = 6,
};

// A ステータスの操作2 value held to the values its setting can take. The
// settings are bytes of the character's definition: stored as it is, an int32
// would keep its low byte (256 turns a switch off), and a status condition
// would read values the setting has no meaning for.
int8_t Status2Value(int32_t v, int nMin, int nMax) {
  return static_cast<int8_t>(std::clamp<int32_t>(v, nMin, nMax));
}

}  // namespace

void CmdStatus(cChara& chara, COMMANDSTATE& state) {
  ApplyStatusOperation(chara, *state.m_lpCommand);
}

int DoStatus2(cChara& chara, const cFlowCommand& cmd) {
  const int nObject = cmd.Param(0);
  const int nItem = cmd.Param(1);
  const int32_t v = cmd.Param(2);
  if (nObject == kStatus2System) {
    // The stage's autoscroll speeds, as ステータスの操作 writes them.
    if (nItem == 0) WriteSystemStatus(SYSSTATUS_SCROLLX, v);
    if (nItem == 1) WriteSystemStatus(SYSSTATUS_SCROLLY, v);
    return 0;
  }
  cChara* lpObject = ObjectOfSubject(&chara, nObject);
  if (!lpObject) return 0;
  cChara& object = *lpObject;
  cEdChara& def = object.m_Def;
  cPlayer* lpHero = dynamic_cast<cPlayer*>(lpObject);
  switch (nItem) {
    case STATUS2_VANISH:
      if (lpHero)
        lpHero->m_nHp = 0;
      else
        object.m_bVanish = 1;
      // Another character than the one running is settled by the deaths
      // check after this flow step.
      if (lpObject != &chara) FlowContext().m_bCodeKill = 1;
      break;
    case STATUS2_TRANSPARENT:
      // A switch: 0 drawn, 1 not drawn.
      def.m_bTransparent = Status2Value(v, 0, 1);
      break;
    case STATUS2_FIXDIR:
      // A switch: 0 movements turn it, 1 it keeps its facing.
      def.m_bFixDir = Status2Value(v, 0, 1);
      break;
    case STATUS2_FLY:
      // The four move modes: the hero would store an unknown mode in its
      // definition (and be drawn flying) while its body kept the old one.
      if (lpHero) lpHero->SetMoveMode(Status2Value(v, MOVEMODE_WALK, MOVEMODE_FLYFATAL), 1);
      break;
    case STATUS2_INVINCIBLE:
      // 0 none, 1 shots still hit, 2 shots pass: a larger value would be
      // spared damage yet escape both exclusions of ターゲットの設定.
      def.m_nInvincible = Status2Value(v, 0, 2);
      break;
    case STATUS2_GIANT: {
      // The factors ×1 to ×10 the setting offers (the old one too: a stored
      // definition may hold more than 10): below 1 the boxes would have no
      // size or a negative one, beyond 10 they would reach past any stage.
      const int8_t nGiant = Status2Value(v, 1, 10);
      object.SetScale(nGiant, Status2Value(def.m_nGiant, 1, 10));
      def.m_nGiant = nGiant;
      if (lpHero) lpHero->BuildHitBoxDisplay();
      break;
    }
    case STATUS2_SCROLLSYNC:
      // A switch: 1 the autoscroll carries it along.
      def.m_bScrollSync = Status2Value(v, 0, 1);
      object.m_bScrollSync = def.m_bScrollSync;
      break;
    default:
      break;
  }
  return 0;
}

void CmdStatus2(cChara& chara, COMMANDSTATE& state) { DoStatus2(chara, *state.m_lpCommand); }

int DoRunCode(cChara& chara, const cFlowCommand& cmd) {
  ExecuteCode(cmd.m_strText, chara);
  return 0;
}

void CmdRunCode(cChara& chara, COMMANDSTATE& state) { DoRunCode(chara, *state.m_lpCommand); }
