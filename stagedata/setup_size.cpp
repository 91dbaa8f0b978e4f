#include "stagedata/setup_size.h"

#include <algorithm>
#include <vector>

namespace {

// The heap of the definition's own lists and name, which a copy of it
// copies.
int64_t ItemListsBytes(const cEdItem& def) {
  return static_cast<int64_t>(CommandListBytes(def.m_vItemCommand) +
                              ConditionListBytes(def.m_vCondition) + TextBytes(def.m_strName));
}

}  // namespace

int64_t ItemSetUpBytes(const cEdItem& def) { return kSetUpItemBytes + ItemListsBytes(def); }

int64_t FlowSetUpBytes(const cFlow& flow) {
  return static_cast<int64_t>(FlowBytes(flow) + kSetUpRunnerBytes +
                              flow.m_Commands.size() * kSetUpStateBytes);
}

int64_t CharaSetUpBytes(const cEdChara& def, const cEdItem* lpCarried) {
  int64_t nBytes = static_cast<int64_t>(kSetUpCharaBytes + ConditionListBytes(def.m_vCondition) +
                                        TextBytes(def.m_strName));
  for (const cFlow& flow : def.m_vFlow) nBytes += FlowSetUpBytes(flow);
  return nBytes + (lpCarried != nullptr ? ItemListsBytes(*lpCarried) : 0);
}

int64_t SetUpLimit(int32_t nWidth, int32_t nHeight) {
  const int64_t nGrid = MapGridCells(nWidth, nHeight) * kMapCellBytes;
  const int64_t nOthers = Held() - Held(eHold::kPlay) - Held(eHold::kMapGrid);
  return std::min({kSetUpBudget, HoldBudget(eHold::kPlay), HoldBudget() - nOthers - nGrid});
}

SETUPSIZE StageSetUpSize(const cEdStage& stage) {
  SETUPSIZE size;
  std::vector<bool> carried(stage.m_vPlacedItem.size(), false);
  for (const cEdChara& placement : stage.m_vPlacedChara) {
    if (placement.m_nKind != CHARAKIND_COM) continue;
    const cEdItem* lpItem = stage.GetCarriedItem(placement);
    if (lpItem != nullptr) carried[static_cast<size_t>(placement.m_nPlaceData)] = true;
    const int64_t nCopies = std::max(placement.m_nCopies + 1, 0);
    size.nCharas += nCopies;
    size.nBytes += nCopies * CharaSetUpBytes(placement, lpItem);
  }
  for (size_t k = 0; k < stage.m_vPlacedItem.size(); ++k) {
    if (carried[k]) continue;
    ++size.nItems;
    size.nBytes += ItemSetUpBytes(stage.m_vPlacedItem[k]);
  }
  return size;
}
