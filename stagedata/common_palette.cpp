/*
 * Loads, saves and validates the common palette through list readers shared with the stage. Load
 * and Save install refs that name this palette as the common one, so entries resolving links
 * during the load see it. After loading, entry 0 of each list is reset and all link flags are
 * cleared. Validate then pads each list and validates every entry.
 */
#include "stagedata/common_palette.h"

#include <algorithm>

namespace {

// Grows a list shorter than two entries to two; longer lists are left alone.
template <class T>
void PadList(cCheckedVector<T>& list) {
  if (list.size() < 2) list.resize(2);
}

}  // namespace

void LoadBlockList(cCheckedVector<cEdBlock>& list, cRecordReader& file) {
  // The minimum entry size lets ReadRecordVector reject a count the remaining bytes cannot hold.
  ReadRecordVector(list, file, kMinBlockBytes, "block count");
}

void LoadCharaList(cCheckedVector<cEdChara>& list, cRecordReader& file) {
  ReadRecordVector(list, file, kMinCharaBytes, "character count");
}

void LoadItemList(cCheckedVector<cEdItem>& list, cRecordReader& file) {
  ReadRecordVector(list, file, kMinItemBytes, "item count");
}

void ResizeItemList(cCheckedVector<cEdItem>& list, unsigned n, const cEdItem& fill) {
  list.resize(n, fill);
}

void ClearItemList(cCheckedVector<cEdItem>& list) { list.clear(); }

cCommonPalette::cCommonPalette() {
  Clear();
  m_vBlock.resize(1);
  m_vChara.resize(1);
  m_vItem.resize(1);
}

void cCommonPalette::Load(cRecordReader& file) {
  // Entries that link to the common palette see this one while it loads.
  cStageRefs refs = CurrentStageRefs();
  refs = cStageRefs(refs.Tables(), refs.BmpCharaExcRows(), this, refs.Stage());
  cStageRefsScope scope(refs);

  cHoldScope hold(file, m_Holding);
  cRecord::Load(file);
  LoadBlockList(m_vBlock, file);
  LoadCharaList(m_vChara, file);
  LoadItemList(m_vItem, file);

  // Entry 0 of each list is the empty entry, whatever the file holds.
  // (A fresh entry: its lists, conditions and flows go too.)
  if (!m_vBlock.empty()) m_vBlock[0] = cEdBlock();
  if (!m_vChara.empty()) m_vChara[0] = cEdChara();
  if (!m_vItem.empty()) m_vItem[0] = cEdItem();

  // Clearing after the lists are read keeps the links that were applied during loading, while no
  // entry is linked again afterwards.
  for (cEdBlock& block : m_vBlock)
    std::fill(block.m_vLinkFlags.begin(), block.m_vLinkFlags.end(), 0);
  for (cEdChara& chara : m_vChara)
    std::fill(chara.m_vLinkFlags.begin(), chara.m_vLinkFlags.end(), 0);
  for (cEdItem& item : m_vItem) std::fill(item.m_vLinkFlags.begin(), item.m_vLinkFlags.end(), 0);

  Validate(refs);
}

void cCommonPalette::Save(cRecordWriter& file) {
  cStageRefs refs = CurrentStageRefs();
  refs = cStageRefs(refs.Tables(), refs.BmpCharaExcRows(), this, refs.Stage());
  cStageRefsScope scope(refs);
  Validate(refs);
  cRecord::Save(file);
  SaveRecordVector(m_vBlock, file);
  SaveRecordVector(m_vChara, file);
  SaveRecordVector(m_vItem, file);
}

void cCommonPalette::Validate(const cStageRefs& outer) {
  PadList(m_vBlock);
  PadList(m_vChara);
  PadList(m_vItem);
  // Refs are rebuilt from outer with this palette, so entries are checked against it even when
  // outer names another.
  const cStageRefs refs(outer.Tables(), outer.BmpCharaExcRows(), this, outer.Stage());
  for (cEdBlock& block : m_vBlock) {
    block.Validate(refs);
    block.ValidateItemLink(refs);
  }
  for (cEdChara& chara : m_vChara) {
    chara.Validate(refs);
    chara.ValidateSummonRefs(refs);
  }
  for (cEdItem& item : m_vItem) {
    item.Validate(refs);
    item.ValidateSummonRefs(refs);
  }
}
