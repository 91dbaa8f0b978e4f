#pragma once
// cHitIdSet: the characters a sword or a piercing shot has hit, by object
// id. The hit tests ask it about every pair of the shot and a character that
// overlap, in every sub-step, so it answers in a probe or two whatever it
// holds: the ids lie in a table of a power-of-two number of slots, at most
// half of them used, each in the first free slot from the one its hash
// names (linear probing); a free slot holds -1 (ids are never negative).
//
// Ids are not taken out one at a time. A character that has left the stage
// never comes back (its id is not given again), so an id that stays does no
// harm but take room; the play scene forgets those that left all at once,
// when the table is full (cPlayScene::NoteShotHit), and the table grows only
// when those still on the stage fill half of it. What the table takes is
// what its owner charges (Bytes).

#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

class cHitIdSet {
 public:
  bool Contains(int32_t nId) const { return m_vSlots.empty() ? false : m_vSlots[Find(nId)] == nId; }
  size_t Size() const { return m_nSize; }
  size_t Slots() const { return m_vSlots.size(); }
  int64_t Bytes() const { return static_cast<int64_t>(m_vSlots.size() * sizeof(int32_t)); }
  // One more id keeps at most half of the slots used.
  bool HasRoom() const { return 2 * (m_nSize + 1) <= m_vSlots.size(); }

  // Adds an id it does not hold; there must be room for it (HasRoom).
  void Add(int32_t nId) {
    m_vSlots[Find(nId)] = nId;
    ++m_nSize;
  }
  // Holds the ids of the list (distinct, non-negative) in a table of nSlots,
  // a power of two with room for them.
  void Assign(const std::vector<int32_t>& ids, size_t nSlots) {
    m_vSlots.assign(nSlots, kFree);
    m_nSize = 0;
    for (const int32_t nId : ids) Add(nId);
  }
  // Forgets every id; the table stays.
  void Clear() {
    m_vSlots.assign(m_vSlots.size(), kFree);
    m_nSize = 0;
  }
  // Every id, in the order of the table.
  template <class Fn>
  void ForEach(Fn fn) const {
    for (const int32_t nId : m_vSlots)
      if (nId != kFree) fn(nId);
  }
  // The slots a look-up of the id reads (for tests).
  size_t Probes(int32_t nId) const {
    if (m_vSlots.empty()) return 0;
    return ((Find(nId) - Home(nId)) & (m_vSlots.size() - 1)) + 1;
  }

 private:
  static constexpr int32_t kFree = -1;

  // Fibonacci hashing: the top bits of the id times 2^64 / phi, so that
  // ids given one after another spread over the table.
  size_t Home(int32_t nId) const {
    const int nBits = std::countr_zero(m_vSlots.size());
    return static_cast<size_t>(
        (static_cast<uint64_t>(static_cast<uint32_t>(nId)) * uint64_t{0x9E3779B97F4A7C15}) >>
        (64 - nBits));
  }
  // The slot that holds the id, or the free one where it would go.
  size_t Find(int32_t nId) const {
    const size_t nMask = m_vSlots.size() - 1;
    size_t i = Home(nId);
    while (m_vSlots[i] != nId && m_vSlots[i] != kFree) i = (i + 1) & nMask;
    return i;
  }

  std::vector<int32_t> m_vSlots;
  size_t m_nSize = 0;
};
