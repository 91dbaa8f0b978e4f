#include "stagedata/setup_size.h"

#include <algorithm>
#include <vector>

#include "stagedata/link_apply.h"
#include "stagedata/palettes.h"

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

namespace {

// A character's heap but its flows.
int64_t CharaBaseBytes(const cEdChara& def) {
  return static_cast<int64_t>(kSetUpCharaBytes + ConditionListBytes(def.m_vCondition) +
                              TextBytes(def.m_strName));
}

int64_t FlowsSetUpBytes(const cFlowList& flows) {
  int64_t nBytes = 0;
  for (const cFlow& flow : flows) nBytes += FlowSetUpBytes(flow);
  return nBytes;
}

}  // namespace

int64_t SetUpLimit(int32_t nWidth, int32_t nHeight) {
  const int64_t nGrid = MapGridCells(nWidth, nHeight) * kMapCellBytes;
  const int64_t nOthers = Held() - Held(eHold::kPlay) - Held(eHold::kMapGrid);
  return std::min({kPlaySetUpBudget, HoldBudget(eHold::kPlay), HoldBudget() - nOthers - nGrid});
}

bool cSetUpRoom::Take(const SETUPSIZE& size, int32_t nWidth, int32_t nHeight) {
  // SetUpLimit's terms, in the account's one step.
  const int64_t nGrid = MapGridCells(nWidth, nHeight) * kMapCellBytes;
  const uint32_t nReplaced = HoldKindBit(eHold::kPlay) | HoldKindBit(eHold::kMapGrid);
  if (size.nBytes > kPlaySetUpBudget || !m_Holding.TrySetReplacing(size.nBytes, nReplaced, nGrid))
    return false;
  m_nSize = size.nBytes;
  return true;
}

void cSetUpRoom::Release() {
  m_Holding.Set(0);
  m_nSize = 0;
}

void cSetUpRoom::Refill() {
  if (m_Holding.Bytes() < m_nSize) m_Holding.TrySet(m_nSize);
}

void cSetUpRoom::Charge(cHolding& holding, int64_t nBytes) {
  if (nBytes >= 0) {
    holding.SetFrom(m_Holding, holding.Bytes() + nBytes);
    return;
  }
  // What the room took and lent goes back to it; the rest to the account.
  const int64_t nBack = std::min(-nBytes, m_nSize - m_Holding.Bytes());
  if (nBack > 0) m_Holding.SetFrom(holding, m_Holding.Bytes() + nBack);
  holding.Add(nBytes + std::max<int64_t>(nBack, 0));
}

int64_t CharaSetUpBytes(const cEdChara& def, const cEdItem* lpCarried) {
  return CharaBaseBytes(def) + FlowsSetUpBytes(def.m_vFlow) +
         (lpCarried != nullptr ? ItemListsBytes(*lpCarried) : 0);
}

// StageSetUpSize and cSetUpTally (below) give the same figure, one from the
// stage, the other as it is read; the stage tests hold them to it.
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

void cSetUpTally::AddChara(const cEdChara& placement, const cStageRefs& refs) {
  if (placement.m_nKind != CHARAKIND_COM) return;
  const int64_t nCopies = std::max(placement.m_nCopies + 1, 0);
  m_Charas.nCharas += nCopies;
  // A placement whose flows are linked holds a copy of its palette entry's:
  // theirs are worked out once for all the placements that link to it.
  const cEdChara* pSource = nullptr;
  if (kCharaFlowGroup < placement.m_vLinkFlags.size() &&
      placement.m_vLinkFlags[kCharaFlowGroup] != 0)
    pSource = LinkSource(placement, refs, &GetCharaPalette);
  int64_t nFlows;
  if (pSource == nullptr) {
    nFlows = FlowsSetUpBytes(placement.m_vFlow);
  } else {
    if (pSource != m_pFlowSource) {
      m_pFlowSource = pSource;
      m_nSourceFlows = FlowsSetUpBytes(pSource->m_vFlow);
    }
    nFlows = m_nSourceFlows;
  }
  m_Charas.nBytes += nCopies * (CharaBaseBytes(placement) + nFlows);
  if (placement.m_nPlaceData >= 0) m_Carriers.emplace_back(placement.m_nPlaceData, nCopies);
}

void cSetUpTally::AddItem(const cEdItem& placement) {
  m_ItemLists.push_back(ItemListsBytes(placement));
}

SETUPSIZE cSetUpTally::Total() const {
  SETUPSIZE size = m_Charas;
  std::vector<bool> carried(m_ItemLists.size(), false);
  for (const auto& [nItem, nCopies] : m_Carriers) {
    if (static_cast<size_t>(nItem) >= m_ItemLists.size()) continue;
    carried[static_cast<size_t>(nItem)] = true;
    size.nBytes += nCopies * m_ItemLists[static_cast<size_t>(nItem)];
  }
  for (size_t k = 0; k < m_ItemLists.size(); ++k) {
    if (carried[k]) continue;
    ++size.nItems;
    size.nBytes += static_cast<int64_t>(kSetUpItemBytes) + m_ItemLists[k];
  }
  return size;
}
