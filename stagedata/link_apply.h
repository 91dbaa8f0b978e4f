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

static_assert(std::endian::native == std::endian::little, "flags are read eight at a time");

// A group of attributes that holds heap (a name, a list), and the bytes a
// copy of it takes in a definition, as the flow library counts them. The
// group of a definition's flows or commands is its list: there the bytes
// of the definition's own are what its file's lists made (the reader's
// count, no walk), and those of the entry it links to are remembered by the
// refs for the next definitions that link to it (placements link by the
// thousand to a few palette entries).
template <class Def>
struct LINKHEAP {
  size_t nGroup;
  size_t (*pfnBytes)(const Def& def);
  bool bList = false;
};

// What a load counts of the copies a link makes: the groups of the class
// that hold heap, the reader that counts, and what the definition's own list
// took as the file was read.
template <class Def, size_t H>
struct LINKCOUNT {
  const LINKHEAP<Def> (&heaps)[H];
  cRecordReader& file;
  uint64_t nOwnList;
};

// What the copies of the groups that hold heap take beyond what def holds
// in them now (0 when they take less); nSet the high bit of each flag set,
// groups g to g + 7.
template <class Def, size_t H>
[[gnu::noinline]] uint64_t LinkCopyBytes(const Def& def, const Def& source, const cStageRefs& refs,
                                         const LINKCOUNT<Def, H>& count) {
  uint64_t nSource = 0, nOwn = 0;
  for (const LINKHEAP<Def>& heap : count.heaps) {
    if (heap.nGroup >= def.m_vLinkFlags.size() || def.m_vLinkFlags[heap.nGroup] == 0) continue;
    if (heap.bList) {
      nSource += refs.RememberedBytes(&source, [&] { return heap.pfnBytes(source); });
      nOwn += count.nOwnList;
    } else {
      nSource += heap.pfnBytes(source);
      nOwn += heap.pfnBytes(def);
    }
  }
  return nSource > nOwn ? nSource - nOwn : 0;
}

// The groups of a LINKCOUNT whose flags would be seen set in the bit masks
// ApplyLinkGroups works on: the high bit of byte k of word w for group
// 8 w + k.
template <class Def, size_t H, size_t W>
constexpr void HeapMasks(const LINKHEAP<Def> (&heaps)[H], uint64_t (&masks)[W]) {
  for (uint64_t& mask : masks) mask = 0;
  for (const LINKHEAP<Def>& heap : heaps)
    if (heap.nGroup / 8 < W) masks[heap.nGroup / 8] |= uint64_t{0x80} << (8 * (heap.nGroup % 8));
}

// Copies every group whose link flag is set from the linked entry of the
// common or stage palette (pfnPalette looks the list up). A link to an entry
// that does not exist is dropped; any other link source links a definition
// to itself, which copies nothing. Flags past the known groups are ignored.
// With pCount, what the copies of groups that hold heap take beyond the
// definition's own is counted by the reader before they are made, and when
// it refuses (the file is too large) nothing is copied.
template <class Def, class Copier, size_t N, size_t H = 1>
void ApplyLinkGroups(Def& def, const cStageRefs& refs,
                     const cCheckedVector<Def>* (*pfnPalette)(const cStageRefs&, int),
                     const Copier (&copiers)[N], const LINKCOUNT<Def, H>* pCount = nullptr) {
  bool bMissing = false;
  const Def* pSource = LinkSource(def, refs, pfnPalette, &bMissing);
  if (bMissing) def.m_nLinkSrc = LINKSRC_NONE;
  if (pSource == nullptr) return;
  // Few flags are set, and which ones differs from one definition to the
  // next, so that a test per flag would often go the unforeseen way: the
  // flags are taken eight at a time, and only the groups of those set are
  // visited.
  constexpr size_t kWords = (N + 7) / 8;
  const size_t nGroups = std::min<size_t>(def.m_vLinkFlags.size(), N);
  const uint8_t* pFlags = def.m_vLinkFlags.data();
  uint64_t anSet[kWords];
  uint64_t nHeapSet = 0;
  uint64_t anHeap[kWords] = {};
  if (pCount != nullptr) HeapMasks(pCount->heaps, anHeap);
  for (size_t w = 0; w < kWords; ++w) {
    const size_t g = 8 * w;
    uint64_t nFlags = 0;
    if (g + 8 <= nGroups)
      std::memcpy(&nFlags, pFlags + g, 8);  // little-endian: flag g + k in byte k
    else
      for (size_t k = 0; g + k < nGroups; ++k) nFlags |= uint64_t{pFlags[g + k]} << (8 * k);
    // The high bit of each flag that is not 0.
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
    anSet[w] = (((nFlags & kLow7) + kLow7) | nFlags) & ~kLow7;
    nHeapSet |= anSet[w] & anHeap[w];
  }
  if (nHeapSet != 0) {
    const uint64_t nBytes = LinkCopyBytes(def, *pSource, refs, *pCount);
    if (nBytes != 0 && !pCount->file.Hold(nBytes)) return;
  }
  for (size_t w = 0; w < kWords; ++w)
    for (uint64_t nSet = anSet[w]; nSet != 0; nSet &= nSet - 1)
      copiers[8 * w + static_cast<size_t>(std::countr_zero(nSet)) / 8](def, *pSource);
}
