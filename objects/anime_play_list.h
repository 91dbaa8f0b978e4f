#pragma once
// cAnimePlayList: the animations a character's flows started (ANIMEPLAY),
// newest first. Each entry holds its own copy of its animation's steps, and
// an entry that loops or holds its last frame stays until its flow removes
// it, so a flow that starts one in every sub-step (or a character that runs
// its flows off screen, where nothing steps them) makes the lists grow for
// as long as it plays. The heap all lists hold together is counted here, so
// that the entries started beyond kMaxAnimePlayBytes can be left out.
//
// An entry's step table keeps its size while it is listed (steps may be
// changed, not added or removed): its share is worked out when it comes and
// again when it goes.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <utility>

#include "records/anime_pattern.h"

// An animation started by a flow.
struct ANIMEPLAY {
  PLAYER_ELEMENT_SIZE(ANIMEPLAY, 48);
  cAnimePattern Pattern;  // pattern 0 is the animation
  int32_t bPriority = 0;  // from lead-in cues and アニメの実行
  int32_t nLength = 0;    // frames left of its nominal length
  int32_t nHold = 0;      // the starting command's use time x 6 (frames)
  int32_t nKey = 0;       // m_nKey of the runner whose flow started it
  int32_t bPaused = 0;
};

// The heap the entries of every character hold at most, far above what
// real games hold (an entry of a 20-frame animation takes some 350 bytes).
inline constexpr int64_t kMaxAnimePlayBytes = int64_t{64} << 20;

class cAnimePlayList {
 public:
  using iterator = std::list<ANIMEPLAY>::iterator;
  using const_iterator = std::list<ANIMEPLAY>::const_iterator;

  cAnimePlayList() = default;
  cAnimePlayList(const cAnimePlayList& other) : m_List(other.m_List), m_nBytes(other.m_nBytes) {
    s_nHeld += m_nBytes;
  }
  cAnimePlayList(cAnimePlayList&& other) noexcept
      : m_List(std::move(other.m_List)), m_nBytes(std::exchange(other.m_nBytes, 0)) {
    other.m_List.clear();
  }
  cAnimePlayList& operator=(const cAnimePlayList& other) {
    if (&other != this) {
      m_List = other.m_List;
      Recount(other.m_nBytes);
    }
    return *this;
  }
  cAnimePlayList& operator=(cAnimePlayList&& other) noexcept {
    if (&other != this) {
      m_List = std::move(other.m_List);
      other.m_List.clear();
      // This list's entries go; the other's share comes with its entries.
      s_nHeld -= m_nBytes;
      m_nBytes = std::exchange(other.m_nBytes, 0);
    }
    return *this;
  }
  ~cAnimePlayList() { s_nHeld -= m_nBytes; }

  iterator begin() { return m_List.begin(); }
  iterator end() { return m_List.end(); }
  const_iterator begin() const { return m_List.begin(); }
  const_iterator end() const { return m_List.end(); }
  bool empty() const { return m_List.empty(); }
  size_t size() const { return m_List.size(); }
  ANIMEPLAY& front() { return m_List.front(); }
  ANIMEPLAY& back() { return m_List.back(); }

  ANIMEPLAY& push_front(ANIMEPLAY play) { return Counted(m_List.emplace_front(std::move(play))); }
  ANIMEPLAY& push_back(ANIMEPLAY play) { return Counted(m_List.emplace_back(std::move(play))); }
  iterator erase(const_iterator it) {
    Uncount(*it);
    return m_List.erase(it);
  }
  template <class Pred>
  void remove_if(Pred pred) {
    for (auto it = m_List.begin(); it != m_List.end();) it = pred(*it) ? erase(it) : std::next(it);
  }
  void clear() {
    Recount(0);
    m_List.clear();
  }

  // The heap an entry of this animation takes.
  static int64_t EntryBytes(const cAnimePattern& pattern);
  // The heap the entries of every list hold now.
  static int64_t HeldBytes() { return s_nHeld; }

 private:
  ANIMEPLAY& Counted(ANIMEPLAY& play) {
    const int64_t n = EntryBytes(play.Pattern);
    m_nBytes += n;
    s_nHeld += n;
    return play;
  }
  void Uncount(const ANIMEPLAY& play) {
    const int64_t n = EntryBytes(play.Pattern);
    m_nBytes -= n;
    s_nHeld -= n;
  }
  // This list's share becomes nBytes.
  void Recount(int64_t nBytes) {
    s_nHeld += nBytes - m_nBytes;
    m_nBytes = nBytes;
  }

  std::list<ANIMEPLAY> m_List;
  int64_t m_nBytes = 0;
  // Characters live on the game thread, or on the thread that runs a frame
  // while it waits.
  static inline std::atomic<int64_t> s_nHeld{0};
};
