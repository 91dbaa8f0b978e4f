#pragma once
// The commands of an item's list (the item set): the hero runs them one by
// one when it takes the item, without a runner, a use time or a lead-in
// animation. Types 2 to 21 run the body of flow command type + 15 once on
// the hero; type 1, フローの変更, is the item set's own and changes the
// flows of the hero.

#include <cstdint>

#include "flow/command_table.h"
#include "play/play_hold.h"

class cChara;
class cFlowCommand;

// The item command executors, indexed by item command type (0..21): each runs
// once on the hero that takes the item; a result other than 0 ends the
// item's list and is handed back to the item handling. Every type has its
// executor but 0, which is no command.
using ITEMCOMMANDPROC = int (*)(cChara& hero, const cFlowCommand& cmd);
extern const ITEMCOMMANDPROC g_apfnItemCommand[kItemCommandCount];

// フローの変更 (item type 1) on `chara`: parameter 0 is the operation, 0 append
// the command's nested flows after the character's flows, 1 replace the
// flows of ID parameter 1 by them (at the place of the first one, or at the
// end when none has the ID), 2 delete the flows of ID parameter 1; ID 0
// names every flow. Added flows take the facing of the character's
// definition. The character's flows, counted as the load counts them
// (FlowSetUpBytes of stagedata/setup_size.h), are charged to the flows' part
// of the play scene's hold (m_FlowsHeld; its share is kPlayCharaFlowBudget):
// an append or a replacement it has no room for (after the flows it
// replaces are deleted) adds nothing, with one report-log line an attempt.
// An item that appends flows and is taken again and again would otherwise
// grow the hero's flows without end. While the hero's own flows are being
// raised or stepped, a change of its flows (bQueued 0) waits in its queue,
// which its flow step runs (bQueued 1) once its flows are done, so that
// nothing moves under the walk; the copies the queue holds are charged with
// the hero's flows, and a change without room is not queued. Returns 0.
int ChangeFlows(cChara& chara, const cFlowCommand& cmd, int bQueued);
