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

#include <algorithm>
#include <array>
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

// cShotSlots: the slot numbers of the listed shots, each shot its own while
// it is listed, the lowest free one given first, so that the numbers stay
// as low as the count of shots allows. (Play decides nothing by them: they
// number the bits of cShotHitBits.)
template <size_t kSlots>
class cShotSlots {
 public:
  static_assert(kSlots % 64 == 0);
  // The lowest free slot, now taken; -1 when every slot is taken.
  int32_t Take() {
    for (size_t w = m_nFirstFree; w < m_aUsed.size(); ++w) {
      if (~m_aUsed[w] == 0) continue;
      const int nBit = std::countr_one(m_aUsed[w]);
      m_aUsed[w] |= uint64_t{1} << nBit;
      m_nFirstFree = w;
      return static_cast<int32_t>(w * 64 + static_cast<size_t>(nBit));
    }
    m_nFirstFree = m_aUsed.size();
    return -1;
  }
  // Frees a taken slot; -1 is ignored.
  void Give(int32_t nSlot) {
    if (nSlot < 0 || static_cast<size_t>(nSlot) >= kSlots) return;
    const auto w = static_cast<size_t>(nSlot) / 64;
    m_aUsed[w] &= ~(uint64_t{1} << (nSlot % 64));
    m_nFirstFree = std::min(m_nFirstFree, w);
  }
  void Clear() {
    m_aUsed.fill(0);
    m_nFirstFree = 0;
  }

 private:
  std::array<uint64_t, kSlots / 64> m_aUsed{};
  size_t m_nFirstFree = 0;  // no free slot lies in a word before it
};

// cShotHitBits: which listed shots have hit a character, one bit a shot's
// slot (cShotSlots): the bit of slot s is set exactly while the shot in that
// slot holds the character's id in its set of hits. The play scene sets a
// bit when it notes the hit and clears it when the shot leaves, so that the
// hit walk can tell with one word that every character piled on a spot was
// hit by a shot already, where asking the shot's set about each costs a
// look-up of each.
//
// The bits belong to the id they were set for: a character given another id
// (set up again) holds none. A copy of a character holds none either, nor
// does one a character was assigned from keep its own: no shot holds the id
// of a copy, and the bits may only ever say too little, never too much.
class cShotHitBits {
 public:
  cShotHitBits() = default;
  cShotHitBits(const cShotHitBits&) {}
  cShotHitBits& operator=(const cShotHitBits&) {
    Clear();
    return *this;
  }

  bool Test(int32_t nId, int32_t nSlot) const {
    const auto w = static_cast<size_t>(nSlot) / 64;
    return nId == m_nId && w < m_vWords.size() && (m_vWords[w] >> (nSlot % 64) & 1) != 0;
  }
  // The words of the bits of character nId (none for another id).
  const std::vector<uint64_t>& Words(int32_t nId) const { return nId == m_nId ? m_vWords : kNone; }
  void Set(int32_t nId, int32_t nSlot) {
    if (nSlot < 0) return;
    if (nId != m_nId) {
      m_vWords.clear();
      m_nId = nId;
    }
    const auto w = static_cast<size_t>(nSlot) / 64;
    if (w >= m_vWords.size()) m_vWords.resize(w + 1, 0);
    m_vWords[w] |= uint64_t{1} << (nSlot % 64);
  }
  void Reset(int32_t nId, int32_t nSlot) {
    const auto w = static_cast<size_t>(nSlot) / 64;
    if (nSlot >= 0 && nId == m_nId && w < m_vWords.size())
      m_vWords[w] &= ~(uint64_t{1} << (nSlot % 64));
  }
  void Clear() {
    m_vWords.clear();
    m_nId = -1;
  }

 private:
  static inline const std::vector<uint64_t> kNone;
  std::vector<uint64_t> m_vWords;
  int32_t m_nId = -1;
};
