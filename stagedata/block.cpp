/*
 * Reads, writes and links a block definition through cRecord. RegisterFields lists the base-part
 * fields. Load reads that part, then the tile position, link flags and conditions; it renumbers
 * old shot graphics, copies the linked entry's flagged groups through ApplyLink and ends in
 * Validate. Save runs Validate and writes the same parts in the same order. kBlockGroupCopiers
 * holds one copier per link-flag position, and kBlockLinkHeaps marks the groups whose copies
 * allocate, so that a link applied while reading is counted against the reader first.
 */
#include "stagedata/block.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "stagedata/item.h"
#include "stagedata/link_apply.h"
#include "stagedata/palettes.h"

namespace {

// Attribute groups of a block, by the position of their link flag.
using BlockGroupCopier = void (*)(cEdBlock& to, const cEdBlock& from);

// Entry i copies the group whose link flag is at position i; the tile position and link fields are
// in no group, so a link never moves a block or relinks it.
const BlockGroupCopier kBlockGroupCopiers[kBlockLinkGroups] = {
    [](cEdBlock& to, const cEdBlock& from) { to.m_strName = from.m_strName; },
    [](cEdBlock& to, const cEdBlock& from) {
      to.m_vCondition = from.m_vCondition;
      to.m_nCondMode = from.m_nCondMode;
      to.m_bCondOnce = from.m_bCondOnce;
    },
    [](cEdBlock& to, const cEdBlock& from) {
      to.m_nGraphicKind = from.m_nGraphicKind;
      to.m_nGraphic = from.m_nGraphic;
      to.m_nGraphicRow = from.m_nGraphicRow;
    },
    [](cEdBlock& to, const cEdBlock& from) { to.m_nLayer = from.m_nLayer; },
    [](cEdBlock& to, const cEdBlock& from) { to.m_bTransparent = from.m_bTransparent; },
    [](cEdBlock& to, const cEdBlock& from) {
      to.m_bMark = from.m_bMark;
      to.m_nMark = from.m_nMark;
    },
    [](cEdBlock& to, const cEdBlock& from) { to.m_nHitKind = from.m_nHitKind; },
    [](cEdBlock& to, const cEdBlock& from) { to.m_nPassFaction = from.m_nPassFaction; },
    [](cEdBlock& to, const cEdBlock& from) {
      to.m_nEffect = from.m_nEffect;
      to.m_nEffectValue = from.m_nEffectValue;
    },
    [](cEdBlock& to, const cEdBlock& from) {
      to.m_nItemSource = from.m_nItemSource;
      to.m_nItemIndex = from.m_nItemIndex;
    },
    [](cEdBlock& to, const cEdBlock& from) { to.m_bProtected = from.m_bProtected; },
};

// The groups a copy of which takes heap: the name and the conditions.
constexpr LINKHEAP<cEdBlock> kBlockLinkHeaps[] = {
    {0, [](const cEdBlock& b) { return TextBytes(b.m_strName); }},
    {1, [](const cEdBlock& b) { return ConditionListBytes(b.m_vCondition); }},
};

}  // namespace

// The member initialisers are the defaults of SetDefaults; a new block
// registers its fields only when it is first read, written or cleared.
cEdBlock::cEdBlock() : m_vLinkFlags(kBlockLinkGroups, 0) {}

// Lists of definitions grow by moving them.
static_assert(std::is_nothrow_move_constructible_v<cEdBlock> &&
              std::is_nothrow_move_assignable_v<cEdBlock>);

void cEdBlock::RenewForLoad() {
  // A fresh default block takes the conditions as they stand and the name emptied, then replaces
  // this one, so every other member starts Load at its default.
  cEdBlock renewed;
  renewed.m_vCondition = std::move(m_vCondition);
  m_strName.clear();
  renewed.m_strName = std::move(m_strName);
  *this = std::move(renewed);
}

void cEdBlock::RegisterFields(int /*nVersion*/) {
  // The order follows the numbers in block.h, with the name added last as a string; nVersion is
  // not used.
  ClearFieldLists();
  AddField(&m_nLinkSrc);
  AddField(&m_nLinkNo);
  AddField(&m_nCondMode);
  AddField(&m_bCondOnce);
  AddField(&m_nGraphic);
  AddField(&m_nGraphicKind);
  AddField(&m_nGraphicRow);
  AddField(&m_nLayer);
  AddField(&m_bTransparent);
  AddField(&m_bMark);
  AddField(&m_nMark);
  AddField(&m_nHitKind);
  AddField(&m_nPassFaction);
  AddField(&m_nEffect);
  AddField(&m_nEffectValue);
  AddField(&m_nItemSource);
  AddField(&m_nItemIndex);
  AddField(&m_bProtected);
  AddString(&m_strName);
}

void cEdBlock::SetDefaults() {
  Clear();
  m_nHitKind = BLOCKHIT_SOLID;
  // A default block has graphic 0, so Validate makes it BLOCKHIT_NONE on its next save or load
  // unless a graphic is given first.
  m_vLinkFlags.assign(kBlockLinkGroups, 0);
  m_nPassFaction = -1;
  m_nGraphic = 0;
}

void cEdBlock::Load(cRecordReader& file) {
  cRecord::Load(file);
  file.Read(m_nTileX);
  file.Read(m_nTileY);
  ReadByteVector(m_vLinkFlags, file);
  LoadConditionList(m_vCondition, file);
  // Shot sheets gained a blank cell 0 in version 219.
  if (g_nFileVersion < 219 && m_nGraphicKind == 3)
    m_nGraphic = static_cast<int16_t>(std::min(m_nGraphic + 1, 119));
  // The link is applied before Validate, so a graphic copied in from the palette decides whether
  // the block keeps its hit kind.
  const cStageRefs& refs = CurrentStageRefs();
  ApplyLink(refs, &file);
  Validate(refs);
}

void cEdBlock::Save(cRecordWriter& file) {
  // Validating first means the saved values already obey the rules a load enforces.
  Validate(CurrentStageRefs());
  cRecord::Save(file);
  file.Write(m_nTileX);
  file.Write(m_nTileY);
  SaveByteVector(m_vLinkFlags, file);
  SaveConditionList(m_vCondition, file);
}

void cEdBlock::AppendCellKey(std::string& out) const {
  // The members Save writes, but for the tile position.
  AppendValueBytes(out);
  // Each list is written after its count as four bytes; e.g. 11 flags give the count 11 and then
  // 11 bytes, so flags and conditions cannot run together.
  const auto nFlags = static_cast<uint32_t>(m_vLinkFlags.size());
  out.append(reinterpret_cast<const char*>(&nFlags), sizeof nFlags);
  out.append(reinterpret_cast<const char*>(m_vLinkFlags.data()), m_vLinkFlags.size());
  const auto nConditions = static_cast<uint32_t>(m_vCondition.size());
  out.append(reinterpret_cast<const char*>(&nConditions), sizeof nConditions);
  for (const cCondition& condition : m_vCondition) condition.AppendValueBytes(out);
}

void cEdBlock::ApplyLink(const cStageRefs& refs, cRecordReader* pFile, uint64_t nOwnList) {
  if (pFile == nullptr) {
    ApplyLinkGroups(*this, refs, &GetBlockPalette, kBlockGroupCopiers);
    return;
  }
  const LINKCOUNT<cEdBlock, std::size(kBlockLinkHeaps)> count{kBlockLinkHeaps, *pFile, nOwnList};
  ApplyLinkGroups(*this, refs, &GetBlockPalette, kBlockGroupCopiers, &count);
}

void cEdBlock::Validate(const cStageRefs& refs) {
  DropMissingLink(*this, refs, &GetBlockPalette);
  if (m_nGraphic == 0) {
    m_nHitKind = BLOCKHIT_NONE;
    m_bProtected = 0;
  }
}

void cEdBlock::ValidateItemLink(const cStageRefs& refs) {
  // Only the two palette sources are checked; e.g. LINKSRC_STAGE with an index that IsPaletteIndex
  // rejects ends as LINKSRC_NONE with index 0.
  if ((m_nItemSource == LINKSRC_COMMON || m_nItemSource == LINKSRC_STAGE) &&
      !IsPaletteIndex(GetItemPalette(refs, m_nItemSource), m_nItemIndex)) {
    m_nItemSource = LINKSRC_NONE;
    m_nItemIndex = 0;
  }
}
