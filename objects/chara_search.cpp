/*
 * Searches character lists by filter and by nearness. PassesCharaFilter decides whether a
 * character can be a candidate. FirstOf takes the first one that passes. NearestOf takes the
 * nearest by |dx| + |dy| among those a rule wants, and ByRule chooses which appearance states each
 * rule wants. FindCharaByRuleInLists then takes the nearest of each list's find. The templates
 * serve both lists of raw pointers and lists of unique_ptr through Deref and Ptr.
 */
#include "objects/chara_search.h"

#include <cmath>
#include <limits>

#include "stagedata/stage_globals.h"

namespace {

// These overloads let one template walk either a list of raw pointers or a list of
// unique_ptr<cComChara>, returning a reference or a plain pointer alike.
const cChara& Deref(const cChara* p) { return *p; }
const cChara& Deref(const std::unique_ptr<cComChara>& p) { return *p; }
cChara* Ptr(cChara* p) { return p; }
cChara* Ptr(const std::unique_ptr<cComChara>& p) { return p.get(); }

// |dx| + |dy| from the sprite centre on screen.
double SpriteCentreDistance(const cChara& c, double x, double y) {
  return std::fabs(static_cast<double>(SearchCentreX(c)) - x) +
         std::fabs(static_cast<double>(SearchCentreY(c)) - y);
}

template <class List>
cChara* FirstOf(const List& list, const CHARAFILTER& filter) {
  for (const auto& p : list)
    if (PassesCharaFilter(Deref(p), filter)) return Ptr(p);
  return nullptr;
}

// The nearest candidate for which bWanted(candidate) holds.
template <class List, class Wanted>
cChara* NearestOf(double x, double y, const List& list, const CHARAFILTER& filter, Wanted bWanted) {
  cChara* lpBest = nullptr;
  double dBest = std::numeric_limits<double>::infinity();
  for (const auto& p : list) {
    const cChara& c = Deref(p);
    if (!PassesCharaFilter(c, filter) || !bWanted(c)) continue;
    const double d = SpriteCentreDistance(c, x, y);
    // Strict less-than keeps the earlier candidate on a tie: if two candidates both lie at
    // distance 5, the first in list order stays best.
    if (d < dBest) {
      dBest = d;
      lpBest = Ptr(p);
    }
  }
  return lpBest;
}

template <class List>
cChara* ByRule(double x, double y, const List& list, int nRule, const CHARAFILTER& filter) {
  auto onScreen = [](const cChara& c) { return c.m_bAppeared && c.m_bOnScreen; };
  auto appeared = [](const cChara& c) { return c.m_bAppeared != 0; };
  auto offScreen = [](const cChara& c) { return c.m_bAppeared && !c.m_bOnScreen; };
  switch (nRule) {
    case 2:
      return NearestOf(x, y, list, filter, onScreen);
    case 1:
      return NearestOf(x, y, list, filter, appeared);
    case 0:
      // The off-screen set is searched only when no on-screen candidate passes at all, however far
      // away it lies.
      if (cChara* lpChara = NearestOf(x, y, list, filter, onScreen)) return lpChara;
      return NearestOf(x, y, list, filter, offScreen);
    default:
      return nullptr;
  }
}

}  // namespace

bool PassesCharaFilter(const cChara& c, const CHARAFILTER& f) {
  // Being dead is checked before any filter flag, so no filter setting ever lets a dead character
  // through.
  if (c.m_bDead) return false;
  if (f.bByCid && c.m_Def.m_nCid != f.nCid) return false;
  if (f.bExcludeId && c.m_nId == f.nId) return false;
  if (f.bNoInvincible1 && c.m_Def.m_nInvincible == 1) return false;
  if (f.bNoInvincible2 && c.m_Def.m_nInvincible == 2) return false;
  if (f.bNoBlockChara && c.m_Def.m_bBlockChara) return false;
  return true;
}

cChara* FindFirstChara(const cCharaList& list, const CHARAFILTER& filter) {
  return FirstOf(list, filter);
}
cChara* FindFirstChara(const cCharaPtrList& list, const CHARAFILTER& filter) {
  return FirstOf(list, filter);
}

cChara* FindCharaByRule(double x, double y, const cCharaList& list, int nRule,
                        const CHARAFILTER& filter) {
  return ByRule(x, y, list, nRule, filter);
}
cChara* FindCharaByRule(double x, double y, const cCharaPtrList& list, int nRule,
                        const CHARAFILTER& filter) {
  return ByRule(x, y, list, nRule, filter);
}

cChara* FindCharaByRuleInLists(double x, double y, std::span<const cCharaPtrList> lists, int nRule,
                               const CHARAFILTER& filter) {
  cChara* lpBest = nullptr;
  // dBest is read only once lpBest is set, so its starting value never decides a result.
  double dBest = 0.0;
  for (const cCharaPtrList& list : lists) {
    cChara* lpFound = FindCharaByRule(x, y, list, nRule, filter);
    if (lpFound == nullptr) continue;
    const double d = SpriteCentreDistance(*lpFound, x, y);
    // Strict less-than keeps the earlier list's find when distances are equal.
    if (lpBest == nullptr || d < dBest) {
      lpBest = lpFound;
      dBest = d;
    }
  }
  return lpBest;
}

cChara* FindNearestCharaTo(double x, double y, const cCharaPtrList& list) {
  CHARAFILTER filter;
  filter.bNoInvincible2 = 1;
  // Rule 2 (on screen only) applies when the stage flag is set, else rule 0.
  return FindCharaByRule(x, y, list, g_Stage.m_bActiveOnly ? 2 : 0, filter);
}

cChara* FindNearestChara(const cChara& chara, const cCharaPtrList& list) {
  // The point is the top-left of the screen rectangle plus half the sprite's width and height, as
  // SearchCentreX and SearchCentreY measure it.
  return FindNearestCharaTo(chara.m_rcScreen.left + (chara.m_nSpriteW >> 1),
                            chara.m_rcScreen.top + (chara.m_nSpriteH >> 1), list);
}
