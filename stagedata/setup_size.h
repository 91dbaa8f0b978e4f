#pragma once
// What play's set-up makes of a stage's placements, worked out from the
// stage alone before anything is made: the characters (every copy of a
// placement a character of its own, with its own copy of the definition and
// its flows, and a runner for each flow), the items laid on the map, and the
// heap they take. A placement makes up to 128 characters, so a stage file of
// a few hundred kilobytes can ask for a hundred thousand of them; a stage
// whose set-up would take more than kPlaySetUpBudget, or more than the play
// scene's hold has room for beside the stage's map grid (SetUpLimit), is
// refused when it is loaded, as one whose map grid is too large, and nothing
// of it is made.
//
// The budget (app/base/budgets.h) is far above any real stage (twelve
// thousand characters with flows of a few commands take some 50 MB); it is
// two thirds of what play may hold (kPlayHoldBudget), so that a stage at the
// budget leaves play the rest for what its flows make as it is played
// (summons, shots, pictures, windows, effects, animations).

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "app/base/hold_account.h"
#include "stagedata/stage.h"

// The heap of a running character, item, flow runner and command state,
// beyond the definition's lists they copy: the object itself, its places in
// the scene's lists and the room its own lists keep. The game library holds
// its classes to these.
inline constexpr size_t kSetUpCharaBytes = 2304;
inline constexpr size_t kSetUpItemBytes = 576;
inline constexpr size_t kSetUpRunnerBytes = 192;
inline constexpr size_t kSetUpStateBytes = 192;

// SETUPSIZE is declared with the stage (stagedata/stage.h), which keeps the
// one its load worked out.

// Works the figure out from the stage as it stands (a stage built in code);
// a stage read from a file has it from its load (cEdStage::m_LoadedSetUp),
// which gives the same figure.
SETUPSIZE StageSetUpSize(const cEdStage& stage);
// The most the set-up of a stage of nWidth x nHeight cells may take:
// kPlaySetUpBudget, and no more than the hold account leaves to play's part
// (eHold::kPlay) and to the stage's map grid together, counting nothing
// they hold now (the stage in play, which set-up gives back first). Below 0
// when the account has no room for the map grid itself. A stage's
// cSetUpRoom (stagedata/stage.h) takes it in one step.
int64_t SetUpLimit(int32_t nWidth, int32_t nHeight);

// Works out StageSetUpSize as a stage's placements are read, each placement
// while it is at hand, right after its Load: the characters as they come,
// the items once all of them have come (a character may carry any of them).
class cSetUpTally {
 public:
  // refs: those of the load (a placement linked to a palette entry's flows
  // holds a copy of them).
  void AddChara(const cEdChara& placement, const cStageRefs& refs);
  void AddItem(const cEdItem& placement);
  // Once every placement was added.
  SETUPSIZE Total() const;

 private:
  SETUPSIZE m_Charas;
  // The palette entry whose flows were worked out last, and their figure.
  const cEdChara* m_pFlowSource = nullptr;
  int64_t m_nSourceFlows = 0;
  // (placed item, copies) of each computer character that names one.
  std::vector<std::pair<int32_t, int64_t>> m_Carriers;
  // The heap of each placed item's own lists, which a carrier copies.
  std::vector<int64_t> m_ItemLists;
};

// The heap one character made from def takes (a carried item's copy
// included), and one item made from def.
int64_t CharaSetUpBytes(const cEdChara& def, const cEdItem* lpCarried);
int64_t ItemSetUpBytes(const cEdItem& def);
// The heap one flow of a running character takes: its copy (nested flows
// included), its runner and a command state for each of its commands.
int64_t FlowSetUpBytes(const cFlow& flow);
