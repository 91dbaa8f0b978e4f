// cPlayScene::HitGroups: the hits between the factions of a sub-step, after
// every object has moved. Objects of one faction never hit each other; an
// object takes part when it has appeared, is not dead and, with the stage's
// on-screen-only switch, is on screen.
//
// The order is the game's: factions in number order, objects in list order,
// and the first death or item that ends the sub-step ends the hits there.
// Death flows run inside the walk and may summon (characters are appended
// to their lists, which keep their nodes in place) or stop the game for a
// nested loop (its frozen frames unlink nothing), so the walk holds list
// iterators and tests every object's part again when it reaches it. A shot
// leaves in the middle of a walk only through RemoveShot, which gives the
// node after it in its faction list.
//
// Trying every pair costs shots x characters, characters squared and shots
// squared a sub-step, so play walks only the pairs that a grid of the boxes
// finds near each other (HITWALK): it lists the objects in faction and list
// order, asks the grid for each one's neighbours and sorts the pairs into
// the order of the plain loops, and tests each pair exactly as they do. A
// trigger changes no box and no list; anything more (damage, a death, an
// item) may change everything, so the walk finishes that row of the plain
// loops from the pair on and lists everything anew from the next row. The
// plain loops stay as the reference (m_bPlainHits).

#include <algorithm>

#include "app/core/game_requests.h"
#include "objects/item.h"
#include "objects/shot.h"
#include "play/play_scene.h"
#include "stagedata/stage_globals.h"

namespace {

constexpr int kTriggerTouched = 4;
constexpr int kTriggerShot = 7;
constexpr int kSoundHit = 7;
constexpr int kSoundKilled = 9;

bool TakesPart(const cChara& c) {
  return c.m_bAppeared && !c.m_bDead && (!g_Stage.m_bActiveOnly || c.m_bOnScreen);
}

// A character that touches others: it takes part and is not a block
// character (block characters are solid, not hostile).
bool Touches(const cChara& c) { return TakesPart(c) && !c.m_Def.m_bBlockChara; }

bool HasForce(const cChara& c) { return c.m_Def.m_nPower != 0 || c.m_Def.m_nImpact != 0; }

bool ShotTakesPart(const cShot& s) {
  return s.m_bAppeared && (!g_Stage.m_bActiveOnly || s.m_bOnScreen);
}

// A character shots can hit: it takes part and is not untouchable by shots
// (無敵 2). Block characters are hit.
bool Shootable(const cChara& c) { return TakesPart(c) && c.m_Def.m_nInvincible != 2; }

// A shot that does something when it hits: power, impact or an item.
bool ShotHasEffect(const cShot& s) {
  return s.m_Settings.m_nPower != 0 || s.m_Settings.m_nImpact != 0 || s.m_Settings.m_nItemSrc != 0;
}

bool HasHit(const cShot& s, const cChara& c) {
  return std::ranges::find(s.m_vHitIds, c.m_nId) != s.m_vHitIds.end();
}

DRECT ObjectBox(const cShot& s) { return {s.m_dX, s.m_dY, s.m_dRight, s.m_dBottom}; }

// The durability of a shootable shot, a signed byte.
int Durability(const cShot& s) { return static_cast<int8_t>(s.m_Settings.m_nShotStrength); }

bool Breakable(const cShot& s) { return s.m_Settings.m_bBreakable != 0; }

// A pair of the walks: the factions of the two objects and their places in
// the listing, so that the pairs sort into the order of the plain loops.
constexpr int kPlaceBits = 29;
constexpr uint64_t kPlaceMask = (uint64_t{1} << kPlaceBits) - 1;
constexpr size_t kMaxPlaces = size_t{1} << kPlaceBits;

uint64_t PairKey(int nFactionA, int nFactionB, size_t a, size_t b) {
  return uint64_t(nFactionA) << 61 | uint64_t(nFactionB) << 58 | uint64_t(a) << kPlaceBits | b;
}
int FactionA(uint64_t nKey) { return static_cast<int>(nKey >> 61); }
int FactionB(uint64_t nKey) { return static_cast<int>(nKey >> 58 & 7); }
size_t PlaceA(uint64_t nKey) { return static_cast<size_t>(nKey >> kPlaceBits & kPlaceMask); }
size_t PlaceB(uint64_t nKey) { return static_cast<size_t>(nKey & kPlaceMask); }
// The row of a pair: the pairs of one outer object and one inner faction.
uint64_t Row(uint64_t nKey) { return nKey >> kPlaceBits; }

// Where a walk goes on after a row it finished plainly: the inner faction
// and the outer object at which the next row starts in the outer faction's
// list (its end when there is none).
template <class It>
struct RESUME {
  int nFactionA = 0;
  int nFactionB = 0;
  It itA;
};

// Lists the objects of the faction lists for which keep holds, faction by
// faction in list order, into its and factions, and with a grid their
// box(object) into the grid; visit(place, object, faction) sees each as it
// is listed. The place in the listing of the first listed object at or
// after lpResume's position (or 0).
template <class Lists, class It, class Keep, class Box, class Visit>
size_t ListObjects(Lists& lists, std::vector<It>& its, std::vector<uint8_t>& factions,
                   cBoxGrid* lpGrid, const RESUME<It>* lpResume, Keep keep, Box box, Visit visit) {
  its.clear();
  factions.clear();
  if (lpGrid != nullptr) lpGrid->Clear();
  size_t nResume = 0;
  for (int f = 0; f < kFactions; ++f) {
    auto& list = lists[static_cast<size_t>(f)];
    const bool bMark = lpResume != nullptr && lpResume->nFactionA == f;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (bMark && it == lpResume->itA) nResume = its.size();
      if (!keep(**it)) continue;
      if (lpGrid != nullptr) lpGrid->Add(box(**it), static_cast<uint32_t>(its.size()));
      visit(its.size(), **it, f);
      its.push_back(it);
      factions.push_back(static_cast<uint8_t>(f));
    }
    if (bMark && lpResume->itA == list.end()) nResume = its.size();
  }
  if (lpGrid != nullptr) lpGrid->Build();
  return nResume;
}

// The characters for which keep holds, with box(c) in the grid.
template <class Keep, class Box>
size_t ListCharas(HITWALK& w, std::vector<cCharaPtrList>& lists,
                  const RESUME<cCharaPtrList::iterator>* lpResume, Keep keep, Box box) {
  return ListObjects(lists, w.charas, w.charaFaction, &w.grid, lpResume, keep, box,
                     [](size_t, const cChara&, int) {});
}

// All shots, with box(s) in the grid unless box is null; visit as for
// ListObjects.
template <class Visit>
size_t ListShots(HITWALK& w, cCheckedVector<cShotPtrList>& lists,
                 const RESUME<cShotPtrList::iterator>* lpResume, DRECT (*box)(const cShot&),
                 Visit visit) {
  const size_t nResume = ListObjects(
      lists, w.shots, w.shotFaction, box != nullptr ? &w.grid : nullptr, lpResume,
      [](const cShot&) { return true; }, box, visit);
  w.shotGone.assign(w.shots.size(), 0);
  return nResume;
}

// Sorts the pairs and gives the first at or after nFrom.
size_t SortPairs(HITWALK& w, uint64_t nFrom) {
  std::ranges::sort(w.pairs);
  return static_cast<size_t>(std::ranges::lower_bound(w.pairs, nFrom) - w.pairs.begin());
}

// The end of the row that starts at pair p.
size_t RowEnd(const HITWALK& w, size_t p) {
  const uint64_t nRow = Row(w.pairs[p]);
  size_t q = p + 1;
  while (q < w.pairs.size() && Row(w.pairs[q]) == nRow) ++q;
  return q;
}

// Marks the walk as running while it lives: hit tests started inside
// others (a death flow that somehow plays a sub-step) take the plain loops
// and leave the listing of the outer walk alone.
class cWalkBusy {
 public:
  explicit cWalkBusy(HITWALK& w) : m_w(w), m_bWas(w.bBusy) { m_w.bBusy = true; }
  ~cWalkBusy() { m_w.bBusy = m_bWas; }
  cWalkBusy(const cWalkBusy&) = delete;
  cWalkBusy& operator=(const cWalkBusy&) = delete;

 private:
  HITWALK& m_w;
  bool m_bWas;
};

}  // namespace

int cPlayScene::HitGroups() {
  // More objects than a pair's places can number take the plain loops.
  const bool bPaired = !m_bPlainHits && !m_HitWalk.bBusy && m_ShotList.size() < kMaxPlaces &&
                       m_CharaList.size() + Player.size() < kMaxPlaces;
  const cWalkBusy busy(m_HitWalk);
  if (ShotsHitThisSubStep())
    if (const int r = bPaired ? HitCharasWithShotsPaired() : HitCharasWithShots()) return r;
  if (const int r = bPaired ? HitCharasWithCharasPaired() : HitCharasWithCharas()) return r;
  if (bPaired)
    HitShotsWithShotsPaired();
  else
    HitShotsWithShots();
  return 0;
}

bool cPlayScene::ShotsHitThisSubStep() const {
  if (g_Stage.m_nHitSteps == 0) return true;
  // Outside the sub-step loop (tests) the first sub-step's flag.
  const size_t i = static_cast<size_t>(std::max(m_nSubStepNo, 1) - 1);
  return i < m_vHitSubStep.size() && m_vHitSubStep[i] != 0;
}

int cPlayScene::HitCharasWithShots() {
  for (int f = 0; f < kFactions; ++f) {
    cShotPtrList& shots = m_vFactionShot[static_cast<size_t>(f)];
    for (int g = 0; g < kFactions; ++g) {
      cCharaPtrList& charas = m_vFactionChara[static_cast<size_t>(g)];
      if (g == f || shots.empty() || charas.empty()) continue;
      for (auto itShot = shots.begin(); itShot != shots.end();) {
        cShot& shot = **itShot;
        bool bVanish = false;
        if (ShotTakesPart(shot)) {
          for (cChara* lpChara : charas) {
            cChara& k = *lpChara;
            if (!Shootable(k) || !IsDRectOverlap(k.m_BoxB.rc, shot.Hit()) || HasHit(shot, k))
              continue;
            bool bActed = false;
            if (const int r = ShotHits(shot, k, bVanish, bActed)) return r;
          }
        }
        // A bullet that hit goes once it has met the whole faction.
        itShot = bVanish ? RemoveShot(shot) : std::next(itShot);
      }
    }
  }
  return 0;
}

int cPlayScene::HitCharasWithShotsPaired() {
  HITWALK& w = m_HitWalk;
  RESUME<cShotPtrList::iterator> resume;
  const RESUME<cShotPtrList::iterator>* lpResume = nullptr;
  for (;;) {
    ListCharas(w, m_vFactionChara, nullptr, Shootable,
               [](const cChara& c) -> const DRECT& { return c.m_BoxB.rc; });
    // Each shot asks the grid for its characters as it is listed.
    const int fFrom = lpResume != nullptr ? lpResume->nFactionA : 0;
    w.pairs.clear();
    const size_t nFrom =
        ListShots(w, m_vFactionShot, lpResume, nullptr, [&](size_t s, const cShot& shot, int f) {
          if (f < fFrom || !ShotTakesPart(shot)) return;
          w.grid.Query(shot.Hit(), [&](uint32_t c) {
            const int g = w.charaFaction[c];
            if (g != f) w.pairs.push_back(PairKey(f, g, s, c));
          });
        });
    size_t p =
        SortPairs(w, lpResume != nullptr ? PairKey(fFrom, lpResume->nFactionB, nFrom, 0) : 0);
    lpResume = nullptr;
    while (p < w.pairs.size() && lpResume == nullptr) {
      const size_t q = RowEnd(w, p);
      const int f = FactionA(w.pairs[p]), g = FactionB(w.pairs[p]);
      const size_t s = PlaceA(w.pairs[p]);
      if (w.shotGone[s] != 0) {
        p = q;
        continue;
      }
      cShot& shot = **w.shots[s];
      bool bVanish = false;
      if (ShotTakesPart(shot)) {
        for (; p < q; ++p) {
          const cCharaPtrList::iterator itChara = w.charas[PlaceB(w.pairs[p])];
          cChara& k = **itChara;
          if (!Shootable(k) || !IsDRectOverlap(k.m_BoxB.rc, shot.Hit()) || HasHit(shot, k))
            continue;
          bool bActed = false;
          if (const int r = ShotHits(shot, k, bVanish, bActed)) return r;
          if (!bActed) continue;
          // The rest of the row as the plain loops walk it, then a new
          // listing from the next shot on.
          cCharaPtrList& charas = m_vFactionChara[static_cast<size_t>(g)];
          for (auto it = std::next(itChara); it != charas.end(); ++it) {
            cChara& k2 = **it;
            if (!Shootable(k2) || !IsDRectOverlap(k2.m_BoxB.rc, shot.Hit()) || HasHit(shot, k2))
              continue;
            if (const int r = ShotHits(shot, k2, bVanish, bActed)) return r;
          }
          resume = {f, g, bVanish ? RemoveShot(shot) : std::next(w.shots[s])};
          lpResume = &resume;
          break;
        }
        if (lpResume != nullptr) break;
      }
      p = q;
      if (bVanish) {
        RemoveShot(shot);
        w.shotGone[s] = 1;
      }
    }
    if (lpResume == nullptr) return 0;
  }
}

int cPlayScene::ShotHits(cShot& shot, cChara& k, bool& bVanish, bool& bActed) {
  k.RaiseTrigger(kTriggerShot);
  if (!ShotHasEffect(shot) || k.IsInvincible()) return 0;
  bActed = true;
  if (k.DamageFromShot(shot)) {
    if (k.m_nKind == OBJKIND_COM) PlaySE(kSoundKilled);
    const int r = ResolveDeath(k);
    if (r == 1 || r == 2) return r;
  } else {
    PlaySE(kSoundHit);
    k.StartInvincibility();
  }
  // A sword hits each character once and goes on; a bullet likewise when it
  // pierces characters of k's kind, otherwise it vanishes.
  const cEdShot& s = shot.m_Settings;
  const bool bPierce = k.m_Def.m_bBlockChara ? s.m_bPierceBlockChara : s.m_bPierceChara;
  if (!shot.m_bIsShot || bPierce)
    shot.m_vHitIds.push_back(k.m_nId);
  else
    bVanish = true;
  // The item the shot carries goes to the hero.
  if (s.m_nItemSrc == 0) return 0;
  const cEdItem* lpDef = GetItemDef(s.m_nItemSrc, s.m_nItemNo);
  if (lpDef == nullptr) return 0;
  cItem item;
  item.Init(0, *lpDef, 0);
  item.m_bAppeared = 1;
  return ApplyItemToHero(&item, *Hero());
}

void cPlayScene::HitShotsWithShots() {
  for (int i = 0; i < kFactions; ++i) {
    for (int j = i + 1; j < kFactions; ++j) {
      cShotPtrList& listI = m_vFactionShot[static_cast<size_t>(i)];
      cShotPtrList& listJ = m_vFactionShot[static_cast<size_t>(j)];
      if (listI.empty() || listJ.empty()) continue;
      // Nothing of list j can be shot down: a shot of list i that cannot be
      // shot either meets nothing there. No flow runs in this phase, so the
      // count changes only by the shots it destroys.
      int nShootableJ = static_cast<int>(std::ranges::count_if(
          listJ, [](const cShot* lpShot) { return lpShot->m_Settings.m_bBreakable != 0; }));
      for (auto itU = listI.begin(); itU != listI.end();) {
        cShot& u = **itU;
        const bool bShootableU = u.m_Settings.m_bBreakable != 0;
        if (!bShootableU && nShootableJ == 0) {
          ++itU;
          continue;
        }
        bool bDestroyU = false;
        for (auto itS = listJ.begin(); itS != listJ.end();) {
          cShot& s = **itS;
          const bool bShootableS = s.m_Settings.m_bBreakable != 0;
          if ((!bShootableU && !bShootableS) || !IsDRectOverlap(ObjectBox(u), ObjectBox(s))) {
            ++itS;
            continue;
          }
          // The weaker goes (both when they are equal); one that cannot be
          // shot outlasts one that can.
          const bool bBoth = bShootableU && bShootableS;
          if (bShootableU && (!bBoth || Durability(s) >= Durability(u))) bDestroyU = true;
          if (bShootableS && (!bBoth || Durability(s) <= Durability(u))) {
            itS = RemoveShot(s);
            --nShootableJ;
          } else {
            ++itS;
          }
        }
        itU = bDestroyU ? RemoveShot(u) : std::next(itU);
      }
    }
  }
}

void cPlayScene::HitShotsWithShotsPaired() {
  HITWALK& w = m_HitWalk;
  // No flow runs here: the listing holds to the end, shots only go.
  if (std::ranges::none_of(m_ShotList, Breakable)) return;
  ListShots(w, m_vFactionShot, nullptr, ObjectBox, [](size_t, const cShot&, int) {});
  w.pairs.clear();
  for (size_t u = 0; u < w.shots.size(); ++u) {
    const int i = w.shotFaction[u];
    const bool bShootableU = Breakable(**w.shots[u]);
    w.grid.Query(ObjectBox(**w.shots[u]), [&](uint32_t s) {
      const int j = w.shotFaction[s];
      if (j > i && (bShootableU || Breakable(**w.shots[s]))) w.pairs.push_back(PairKey(i, j, u, s));
    });
  }
  for (size_t p = SortPairs(w, 0); p < w.pairs.size();) {
    const size_t q = RowEnd(w, p);
    const size_t nU = PlaceA(w.pairs[p]);
    if (w.shotGone[nU] != 0) {
      p = q;
      continue;
    }
    cShot& u = **w.shots[nU];
    const bool bShootableU = Breakable(u);
    bool bDestroyU = false;
    for (; p < q; ++p) {
      const size_t nS = PlaceB(w.pairs[p]);
      if (w.shotGone[nS] != 0) continue;
      cShot& s = **w.shots[nS];
      const bool bShootableS = Breakable(s);
      if ((!bShootableU && !bShootableS) || !IsDRectOverlap(ObjectBox(u), ObjectBox(s))) continue;
      const bool bBoth = bShootableU && bShootableS;
      if (bShootableU && (!bBoth || Durability(s) >= Durability(u))) bDestroyU = true;
      if (bShootableS && (!bBoth || Durability(s) <= Durability(u))) {
        RemoveShot(s);
        w.shotGone[nS] = 1;
      }
    }
    if (bDestroyU) {
      RemoveShot(u);
      w.shotGone[nU] = 1;
    }
  }
}

int cPlayScene::HitCharasWithCharas() {
  for (int i = 0; i < kFactions; ++i) {
    for (int j = i + 1; j < kFactions; ++j) {
      cCharaPtrList& listI = m_vFactionChara[static_cast<size_t>(i)];
      cCharaPtrList& listJ = m_vFactionChara[static_cast<size_t>(j)];
      if (listI.empty() || listJ.empty()) continue;
      for (cChara* lpO : listI) {
        for (cChara* lpQ : listJ) {
          // O may have died at the last Q.
          if (!Touches(*lpO)) break;
          if (!Touches(*lpQ) || !IsDRectOverlap(lpO->m_BoxA.rc, lpQ->m_BoxA.rc)) continue;
          bool bActed = false;
          if (const int r = TouchCharas(*lpO, *lpQ, bActed)) return r;
        }
      }
    }
  }
  return 0;
}

int cPlayScene::HitCharasWithCharasPaired() {
  HITWALK& w = m_HitWalk;
  RESUME<cCharaPtrList::iterator> resume;
  const RESUME<cCharaPtrList::iterator>* lpResume = nullptr;
  for (;;) {
    const size_t nFrom = ListCharas(w, m_vFactionChara, lpResume, Touches,
                                    [](const cChara& c) -> const DRECT& { return c.m_BoxA.rc; });
    const int iFrom = lpResume != nullptr ? lpResume->nFactionA : 0;
    w.pairs.clear();
    for (size_t c = 0; c < w.charas.size(); ++c) {
      const int i = w.charaFaction[c];
      if (i < iFrom) continue;
      w.grid.Query((*w.charas[c])->m_BoxA.rc, [&](uint32_t d) {
        const int j = w.charaFaction[d];
        if (j > i) w.pairs.push_back(PairKey(i, j, c, d));
      });
    }
    size_t p =
        SortPairs(w, lpResume != nullptr ? PairKey(iFrom, lpResume->nFactionB, nFrom, 0) : 0);
    lpResume = nullptr;
    while (p < w.pairs.size() && lpResume == nullptr) {
      const size_t q = RowEnd(w, p);
      const int i = FactionA(w.pairs[p]), j = FactionB(w.pairs[p]);
      const cCharaPtrList::iterator itO = w.charas[PlaceA(w.pairs[p])];
      cChara& o = **itO;
      for (; p < q; ++p) {
        // O may have died at the last Q.
        if (!Touches(o)) break;
        const cCharaPtrList::iterator itQ = w.charas[PlaceB(w.pairs[p])];
        if (!Touches(**itQ) || !IsDRectOverlap(o.m_BoxA.rc, (*itQ)->m_BoxA.rc)) continue;
        bool bActed = false;
        if (const int r = TouchCharas(o, **itQ, bActed)) return r;
        if (!bActed) continue;
        // The rest of the row as the plain loops walk it, then a new
        // listing from the next character of list i on.
        cCharaPtrList& listJ = m_vFactionChara[static_cast<size_t>(j)];
        for (auto it = std::next(itQ); it != listJ.end(); ++it) {
          if (!Touches(o)) break;
          if (!Touches(**it) || !IsDRectOverlap(o.m_BoxA.rc, (*it)->m_BoxA.rc)) continue;
          if (const int r = TouchCharas(o, **it, bActed)) return r;
        }
        resume = {i, j, std::next(itO)};
        lpResume = &resume;
        break;
      }
      p = q;
    }
    if (lpResume == nullptr) return 0;
  }
}

int cPlayScene::TouchCharas(cChara& o, cChara& q, bool& bActed) {
  o.RaiseTrigger(kTriggerTouched);
  q.RaiseTrigger(kTriggerTouched);
  const bool bHitO = HasForce(q) && !o.IsImmuneTo(q.m_nId);
  const bool bHitQ = HasForce(o) && !q.IsImmuneTo(o.m_nId);
  if (!bHitO && !bHitQ) return 0;
  bActed = true;
  const int bDiedO = bHitO ? o.DamageFromChara(q) : 0;
  const int bDiedQ = bHitQ ? q.DamageFromChara(o) : 0;
  PlaySE(kSoundHit);
  if (bHitO)
    if (const int r = AfterCharaHit(o, bDiedO, q.m_nId)) return r;
  if (bHitQ)
    if (const int r = AfterCharaHit(q, bDiedQ, o.m_nId)) return r;
  return 0;
}

int cPlayScene::AfterCharaHit(cChara& target, int bDied, int nAttackerId) {
  if (!bDied) {
    target.AddImmunity(nAttackerId);
    return 0;
  }
  if (target.m_nKind == OBJKIND_COM) PlaySE(kSoundKilled);
  const int r = ResolveDeath(target);
  return r == 1 || r == 2 ? r : 0;
}
