#pragma once
// cAnimePlayList: the animations a character's flows started (ANIMEPLAY),
// newest first. Each entry holds its own copy of its animation's steps, and
// an entry that loops or holds its last frame stays until its flow removes
// it, so a flow that starts one in every sub-step (or a character that runs
// its flows off screen, where nothing steps them) makes the lists grow for
// as long as it plays. Each list charges the heap its entries take to the
// animations' part of the play scene's hold (play/play_hold.h), whose share
// is kPlayAnimeBudget, so that the entries started beyond its room are
// left out.
//
// An entry's step table keeps its size while it is listed (steps may be
// changed, not added or removed): its share is worked out when it comes and
// again when it goes.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <utility>

#include "play/play_hold.h"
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

class cAnimePlayList {
 public:
  using iterator = std::list<ANIMEPLAY>::iterator;
  using const_iterator = std::list<ANIMEPLAY>::const_iterator;

  // A copy takes the entries, not the charge (cPlayCharge): only the list
  // of a character on the stage is counted.
  cAnimePlayList() = default;
  cAnimePlayList(const cAnimePlayList& other) : m_List(other.m_List), m_nBytes(other.m_nBytes) {}
  cAnimePlayList(cAnimePlayList&& other) noexcept
      : m_List(std::move(other.m_List)),
        m_nBytes(std::exchange(other.m_nBytes, 0)),
        m_Held(std::move(other.m_Held)) {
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
      m_nBytes = std::exchange(other.m_nBytes, 0);
      m_Held = std::move(other.m_Held);
    }
    return *this;
  }

  iterator begin() { return m_List.begin(); }
  iterator end() { return m_List.end(); }
  const_iterator begin() const { return m_List.begin(); }
  const_iterator end() const { return m_List.end(); }
  bool empty() const { return m_List.empty(); }
  size_t size() const { return m_List.size(); }
  ANIMEPLAY& front() { return m_List.front(); }
  ANIMEPLAY& back() { return m_List.back(); }

  // Puts the entry first when the animations' part of the hold has room for
  // it (the list's charge then holds all its entries); null, nothing listed,
  // when it has not. Without a hold (no play scene) it is listed uncounted.
  ANIMEPLAY* TryPushFront(ANIMEPLAY play, cPlayHold* lpHold);
  // Puts the entry first (last) whatever the room: a charged list's charge
  // grows with it.
  ANIMEPLAY& push_front(ANIMEPLAY play) {
    Recount(m_nBytes + EntryBytes(play.Pattern));
    return m_List.emplace_front(std::move(play));
  }
  ANIMEPLAY& push_back(ANIMEPLAY play) {
    Recount(m_nBytes + EntryBytes(play.Pattern));
    return m_List.emplace_back(std::move(play));
  }
  iterator erase(const_iterator it) {
    Recount(m_nBytes - EntryBytes(it->Pattern));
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
  // The heap this list's entries take.
  int64_t Bytes() const { return m_nBytes; }

 private:
  // This list's entries take nBytes; a charged list gives back what it no
  // longer holds.
  void Recount(int64_t nBytes);

  std::list<ANIMEPLAY> m_List;
  int64_t m_nBytes = 0;
  cPlayCharge m_Held;
};
