/*
 * Sizes each animation entry and keeps a list's byte count and its hold charge in step, asking the
 * hold before a counted push.
 */
#include "objects/anime_play_list.h"

#include <utility>

int64_t cAnimePlayList::EntryBytes(const cAnimePattern& pattern) {
  // The list's node, then the step tables.
  size_t nBytes =
      sizeof(ANIMEPLAY) + 2 * sizeof(void*) + pattern.m_Patterns.size() * sizeof(ANIMEPATTERN);
  for (const ANIMEPATTERN& steps : pattern.m_Patterns) nBytes += steps.size() * sizeof(ANIMESTEP);
  return static_cast<int64_t>(nBytes);
}

ANIMEPLAY* cAnimePlayList::TryPushFront(ANIMEPLAY play, cPlayHold* lpHold) {
  const int64_t nBytes = EntryBytes(play.Pattern);
  // The hold is asked for the list's total with this entry; when it refuses, neither the count nor
  // the list changes.
  if (lpHold != nullptr && !m_Held.TrySet(*lpHold, ePlayPart::kAnimations, m_nBytes + nBytes))
    return nullptr;
  m_nBytes += nBytes;
  return &m_List.emplace_front(std::move(play));
}

void cAnimePlayList::Recount(int64_t nBytes) {
  m_nBytes = nBytes;
  m_Held.Resize(nBytes);
}
