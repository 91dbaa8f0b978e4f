/*
 * Implements the stored item definition on the character's pattern: a copier table indexed by
 * link-flag position, a heap table for the groups whose copy takes heap, and registered fields in
 * file order. Load reads the extras, upgrades the graphic index of old files, applies the link and
 * validates. Save validates first and writes the parts Load reads, in the same order. GetItemDef
 * turns an item reference into a pointer into the palette list it names.
 */
#include "stagedata/item.h"

#include <algorithm>
#include <iterator>
#include <type_traits>

#include "stagedata/link_apply.h"
#include "stagedata/palettes.h"

namespace {

using ItemGroupCopier = void (*)(cEdItem& to, const cEdItem& from);

// Each macro gives a captureless lambda converting to ItemGroupCopier; a table entry's position
// must equal its link-flag index.
#define COPY1(a) [](cEdItem& to, const cEdItem& from) { to.a = from.a; }
#define COPY2(a, b)                      \
  [](cEdItem& to, const cEdItem& from) { \
    to.a = from.a;                       \
    to.b = from.b;                       \
  }
#define COPY3(a, b, c)                   \
  [](cEdItem& to, const cEdItem& from) { \
    to.a = from.a;                       \
    to.b = from.b;                       \
    to.c = from.c;                       \
  }

// Attribute groups of an item, by the position of their link flag. The
// commands' settings objects are copied, never shared (cFlowCommand's copy).
const ItemGroupCopier kItemGroupCopiers[kItemLinkGroups] = {
    COPY1(m_strName),                                  // 0
    COPY3(m_vCondition, m_nCondMode, m_bCondOnce),     // 1
    COPY1(m_nItemData1),                               // 2
    COPY1(m_nItemData2),                               // 3
    COPY3(m_nGraphicKind, m_nGraphic, m_nGraphicRow),  // 4
    COPY1(m_nZ),                                       // 5
    COPY1(m_bTransparent),                             // 6
    COPY2(m_bMark, m_nMark),                           // 7
    COPY1(m_nGiant),                                   // 8
    COPY1(m_nTakeMode),                                // 9
    COPY1(m_bShowTaken),                               // 10
    COPY1(m_nTakeSound),                               // 11
    COPY1(m_vItemCommand),                             // 12
};

#undef COPY1
#undef COPY2
#undef COPY3

// The groups a copy of which takes heap: the name, the conditions and the
// commands.
constexpr LINKHEAP<cEdItem> kItemLinkHeaps[] = {
    {0, [](const cEdItem& i) { return TextBytes(i.m_strName); }},
    {1, [](const cEdItem& i) { return ConditionListBytes(i.m_vCondition); }},
    {12, [](const cEdItem& i) { return CommandListBytes(i.m_vItemCommand); }, true},
};

}  // namespace

const std::string g_TakeModeNames[] = {"1回だけ取れる", "何回でも取れる", "取れない", "", {}};

// The member initialisers are the defaults of SetDefaults.
cEdItem::cEdItem() : m_vLinkFlags(kItemLinkGroups, 0) {}

// Lists of definitions grow by moving them.
static_assert(std::is_nothrow_move_constructible_v<cEdItem> &&
              std::is_nothrow_move_assignable_v<cEdItem>);

// The renewed definition keeps the conditions and commands. Every other member, link flags
// included, returns to its initialiser, and the name is cleared before the move so it arrives
// empty.
void cEdItem::RenewForLoad() {
  cEdItem renewed;
  renewed.m_vCondition = std::move(m_vCondition);
  renewed.m_vItemCommand = std::move(m_vItemCommand);
  m_strName.clear();
  renewed.m_strName = std::move(m_strName);
  *this = std::move(renewed);
}

// No item field is gated on a version, so nVersion is unused; the Add order is the file order and
// must not change.
void cEdItem::RegisterFields(int /*nVersion*/) {
  ClearFieldLists();
  AddString(&m_strName);
  AddField(&m_nLinkSrc);
  AddField(&m_nLinkNo);
  AddField(&m_nCondMode);
  AddField(&m_bCondOnce);
  AddField(&m_nItemData1);
  AddField(&m_nItemData2);
  AddField(&m_nGraphic);
  AddField(&m_nGraphicKind);
  AddField(&m_nGraphicRow);
  AddField(&m_nZ);
  AddField(&m_bTransparent);
  AddField(&m_bMark);
  AddField(&m_nMark);
  AddField(&m_bShowTaken);
  AddField(&m_nTakeMode);
  AddField(&m_nGiant);
  AddField(&m_nTakeSound);
}

// Clear zeroes the registered members, and the assignments restore the non-zero initialisers.
// Always returns 1.
int cEdItem::SetDefaults() {
  Clear();
  m_vLinkFlags.assign(kItemLinkGroups, 0);
  m_nGraphicKind = 2;
  m_nGraphic = 0;
  m_bShowTaken = 1;
  m_nGiant = 1;
  m_nZ = 6;
  return 1;
}

void cEdItem::Load(cRecordReader& file) {
  cRecord::Load(file);
  file.Read(m_nTileX);
  file.Read(m_nTileY);
  ReadByteVector(m_vLinkFlags, file);
  LoadConditionList(m_vCondition, file);
  // Held around the command list gives what the own commands took, passed to ApplyLink as
  // nOwnList.
  const int64_t nCommandsStart = file.Held();
  LoadFlowCommandVector(m_vItemCommand, file);
  const auto nOwnCommands = static_cast<uint64_t>(file.Held() - nCommandsStart);
  // Same upgrade as for characters: for graphic kind 3 in files before 219 the index rises by one,
  // capped at 119.
  if (g_nFileVersion < 219 && m_nGraphicKind == 3)
    m_nGraphic = static_cast<int16_t>(std::min(m_nGraphic + 1, 119));
  const cStageRefs& refs = CurrentStageRefs();
  // Linked values are copied before Validate, so they are checked too.
  ApplyLink(refs, &file, nOwnCommands);
  Validate(refs);
}

void cEdItem::Save(cRecordWriter& file) {
  // Validating first means the file gets the repaired state.
  Validate(CurrentStageRefs());
  cRecord::Save(file);
  file.Write(m_nTileX);
  file.Write(m_nTileY);
  SaveByteVector(m_vLinkFlags, file);
  SaveConditionList(m_vCondition, file);
  SaveRecordVector(m_vItemCommand, file);
}

void cEdItem::ApplyLink(const cStageRefs& refs, cRecordReader* pFile, uint64_t nOwnList) {
  // Without a reader the flagged groups are copied with no counting.
  if (pFile == nullptr) {
    ApplyLinkGroups(*this, refs, &GetItemPalette, kItemGroupCopiers);
    return;
  }
  // count joins the heap table, the reader and the own command list's size for ApplyLinkGroups.
  const LINKCOUNT<cEdItem, std::size(kItemLinkHeaps)> count{kItemLinkHeaps, *pFile, nOwnList};
  ApplyLinkGroups(*this, refs, &GetItemPalette, kItemGroupCopiers, &count);
}

// Unlike a character's flows, commands are validated but none is removed. m_nGiant below 1 becomes
// 1, and an out-of-range sound row becomes 0.
void cEdItem::Validate(const cStageRefs& refs) {
  DropMissingLink(*this, refs, &GetItemPalette);
  if (m_nGiant <= 0) m_nGiant = 1;
  if (!IsRow(m_nTakeSound, refs.Tables().nSoundRows)) m_nTakeSound = 0;
  const ValidationContext& context = refs.FlowContext();
  for (cFlowCommand& command : m_vItemCommand) command.Validate(context);
}

void cEdItem::ValidateSummonRefs(const cStageRefs& refs) {
  const ValidationContext& context = refs.FlowContext();
  for (cFlowCommand& command : m_vItemCommand) command.ValidateSummonRefs(context);
}

const cEdItem* GetItemDef(const cStageRefs& refs, int nSource, int nIndex) {
  const cCheckedVector<cEdItem>* pList = GetItemPalette(refs, nSource);
  // The cast to size_t happens only after IsPaletteIndex accepts nIndex for the list
  // GetItemPalette returned for nSource.
  if (!IsPaletteIndex(pList, nIndex)) return nullptr;
  return &(*pList)[static_cast<size_t>(nIndex)];
}
