#pragma once
// Copying the linked attribute groups of a block, character or item
// definition from the palette entry it links to.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "app/base/checked_containers.h"
#include "stagedata/block.h"
#include "stagedata/palettes.h"

// Drops a link to the common or stage palette whose entry does not exist.
template <class Def>
void DropMissingLink(Def& def, const cStageRefs& refs,
                     const cCheckedVector<Def>* (*pfnPalette)(const cStageRefs&, int)) {
  if ((def.m_nLinkSrc == LINKSRC_COMMON || def.m_nLinkSrc == LINKSRC_STAGE) &&
      !IsPaletteIndex(pfnPalette(refs, def.m_nLinkSrc), def.m_nLinkNo)) {
    def.m_nLinkSrc = LINKSRC_NONE;
    def.m_nLinkNo = 0;
  }
}

// The palette entry def links to; null when its link copies nothing: no
// link, an entry that does not exist (*pbMissing then set, when given), or
// any other link source, which links a definition to itself.
template <class Def>
const Def* LinkSource(const Def& def, const cStageRefs& refs,
                      const cCheckedVector<Def>* (*pfnPalette)(const cStageRefs&, int),
                      bool* pbMissing = nullptr) {
  if (def.m_nLinkNo == 0 || (def.m_nLinkSrc != LINKSRC_COMMON && def.m_nLinkSrc != LINKSRC_STAGE))
    return nullptr;
  const cCheckedVector<Def>* pList = pfnPalette(refs, def.m_nLinkSrc);
  if (!IsPaletteIndex(pList, def.m_nLinkNo)) {
    if (pbMissing != nullptr) *pbMissing = true;
    return nullptr;
  }
  const Def* pSource = &(*pList)[static_cast<uint16_t>(def.m_nLinkNo)];
  return pSource != &def ? pSource : nullptr;
}

// Copies every group whose link flag is set from the linked entry of the
// common or stage palette (pfnPalette looks the list up). A link to an entry
// that does not exist is dropped; any other link source links a definition
// to itself, which copies nothing. Flags past the known groups are ignored.
static_assert(std::endian::native == std::endian::little, "flags are read eight at a time");

template <class Def, class Copier, size_t N>
void ApplyLinkGroups(Def& def, const cStageRefs& refs,
                     const cCheckedVector<Def>* (*pfnPalette)(const cStageRefs&, int),
                     const Copier (&copiers)[N]) {
  bool bMissing = false;
  const Def* pSource = LinkSource(def, refs, pfnPalette, &bMissing);
  if (bMissing) def.m_nLinkSrc = LINKSRC_NONE;
  if (pSource == nullptr) return;
  // Few flags are set, and which ones differs from one definition to the
  // next, so that a test per flag would often go the unforeseen way: the
  // flags are taken eight at a time, and only the groups of those set are
  // visited.
  const size_t nGroups = std::min<size_t>(def.m_vLinkFlags.size(), N);
  const uint8_t* pFlags = def.m_vLinkFlags.data();
  for (size_t g = 0; g < nGroups; g += 8) {
    uint64_t nFlags = 0;
    if (g + 8 <= nGroups)
      std::memcpy(&nFlags, pFlags + g, 8);  // little-endian: flag g + k in byte k
    else
      for (size_t k = 0; g + k < nGroups; ++k) nFlags |= uint64_t{pFlags[g + k]} << (8 * k);
    // The high bit of each flag that is not 0.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    uint64_t nSet = (((nFlags & kLow7) + kLow7) | nFlags) & ~kLow7;
    for (; nSet != 0; nSet &= nSet - 1)
      copiers[g + static_cast<size_t>(std::countr_zero(nSet)) / 8](def, *pSource);
  }
}

// A group of attributes that holds heap (a name, a list), and the bytes a
// copy of it takes in a definition, as the flow library counts them.
template <class Def>
struct LINKHEAP {
  size_t nGroup;
  size_t (*pfnBytes)(const Def& def);
};

// Whether def's flags link any of those groups.
template <class Def, size_t N>
bool LinksHeap(const Def& def, const LINKHEAP<Def> (&heaps)[N]) {
  const uint8_t* pFlags = def.m_vLinkFlags.data();
  const size_t nFlags = def.m_vLinkFlags.size();
  bool bAny = false;
  for (const LINKHEAP<Def>& heap : heaps) bAny |= heap.nGroup < nFlags && pFlags[heap.nGroup] != 0;
  return bAny;
}

// LinkCopyBytes once def links such a group.
template <class Def, size_t N>
[[gnu::noinline]] uint64_t LinkedHeapBytes(
    const Def& def, const cStageRefs& refs,
    const cCheckedVector<Def>* (*pfnPalette)(const cStageRefs&, int),
    const LINKHEAP<Def> (&heaps)[N]) {
  const Def* pSource = LinkSource(def, refs, pfnPalette);
  if (pSource == nullptr) return 0;
  uint64_t nSource = 0, nOwn = 0;
  for (const LINKHEAP<Def>& heap : heaps) {
    if (heap.nGroup < def.m_vLinkFlags.size() && def.m_vLinkFlags[heap.nGroup] != 0) {
      nSource += heap.pfnBytes(*pSource);
      nOwn += heap.pfnBytes(def);
    }
  }
  return nSource > nOwn ? nSource - nOwn : 0;
}

// What the copies ApplyLinkGroups would make take beyond what def holds in
// the same groups now (0 when they take less), so that a load counts them
// before they are made.
template <class Def, size_t N>
uint64_t LinkCopyBytes(const Def& def, const cStageRefs& refs,
                       const cCheckedVector<Def>* (*pfnPalette)(const cStageRefs&, int),
                       const LINKHEAP<Def> (&heaps)[N]) {
  // Most definitions link no such group (a placed block linked for its
  // picture): the flags are looked at before the palette.
  if (def.m_nLinkNo == 0 || !LinksHeap(def, heaps)) return 0;
  return LinkedHeapBytes(def, refs, pfnPalette, heaps);
}
