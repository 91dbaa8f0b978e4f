#include "objects/anime_play_list.h"

int64_t cAnimePlayList::EntryBytes(const cAnimePattern& pattern) {
  // The list's node, then the step tables.
  size_t nBytes =
      sizeof(ANIMEPLAY) + 2 * sizeof(void*) + pattern.m_Patterns.size() * sizeof(ANIMEPATTERN);
  for (const ANIMEPATTERN& steps : pattern.m_Patterns) nBytes += steps.size() * sizeof(ANIMESTEP);
  return static_cast<int64_t>(nBytes);
}
