// フローの操作 (16): the command that starts, ends, pauses, resumes, deletes
// or halts flows of its own character: the flow it runs in, every other
// one, or those of one ID. The anime entries a flow started go with it.

#include "flow/flow.h"
#include "flow/runtime/flow_commands.h"
#include "flow/runtime/flow_context.h"
#include "flow/runtime/flow_runner.h"
#include "objects/chara.h"

namespace {

// Parameter 0.
enum : int {
  FLOWOP_START = 0,
  FLOWOP_END = 1,
  FLOWOP_PAUSE = 2,
  FLOWOP_RESUME = 3,
  FLOWOP_DELETE = 4,
  FLOWOP_HALT = 5,
};

// Parameter 1; parameter 2 is the ID of FLOWSCOPE_ID.
enum : int {
  FLOWSCOPE_THIS = 0,
  FLOWSCOPE_OTHERS = 1,
  FLOWSCOPE_ID = 2,
};

// m_bAbort ends the walk of the flow being stepped after this command, so
// that a flow stopped, paused, deleted or started afresh goes no further in
// this sub-step; 再開 lets it go on. A deleted runner is removed at the end
// of the character's flow step, as the runners must not change under the
// walk.
void ApplyFlowOperation(cChara& chara, cFlowRunner& runner, int nOp) {
  switch (nOp) {
    case FLOWOP_START:
    case FLOWOP_END:
      runner.Stop(chara);
      break;
    case FLOWOP_HALT:
      runner.Halt(chara);
      break;
    case FLOWOP_PAUSE:
      runner.Pause();
      chara.PauseAnimesOfFlow(runner.m_nKey);
      runner.m_bAbort = 1;
      return;
    case FLOWOP_RESUME:
      runner.Resume();
      chara.ResumeAnimesOfFlow(runner.m_nKey);
      return;
    case FLOWOP_DELETE:
      chara.m_bDeleteRequest = 1;
      runner.m_bDeletePending = 1;
      runner.m_bAbort = 1;
      return;
    default:
      return;
  }
  // 開始, 終了 and 永久停止: the anime entries the run started end with it;
  // 開始 then runs the flow afresh from its first command.
  chara.RemoveAnimesOfFlow(runner.m_nKey);
  if (nOp == FLOWOP_START) runner.Start(chara);
  runner.m_bAbort = 1;
}

}  // namespace

void CmdFlowControl(cChara& chara, COMMANDSTATE& state) {
  const cFlowCommand& cmd = *state.m_lpCommand;
  const int nOp = cmd.Param(0);
  const int nScope = cmd.Param(1);
  const int nId = cmd.Param(2);
  const cFlowRunner* lpCurrent = FlowContext().m_lpCurRunner;
  if (nScope != FLOWSCOPE_THIS && nScope != FLOWSCOPE_OTHERS && nScope != FLOWSCOPE_ID) return;
  for (size_t i = 0; i < chara.m_vRunners.size(); ++i) {
    cFlowRunner& runner = chara.m_vRunners[i];
    bool bInScope = false;
    if (nScope == FLOWSCOPE_THIS)
      bInScope = &runner == lpCurrent;
    else if (nScope == FLOWSCOPE_OTHERS)
      bInScope = &runner != lpCurrent;
    else
      bInScope = runner.m_lpFlow->m_cId != 0 && runner.m_lpFlow->m_cId == nId;
    if (bInScope) ApplyFlowOperation(chara, runner, nOp);
  }
}
