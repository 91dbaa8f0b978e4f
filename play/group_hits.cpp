// cPlayScene::HitGroups: the hits between the factions of a sub-step, after
// every object has moved, in three phases: shots against characters (in the
// sub-steps of the schedule), characters against characters, shots against
// shots. Objects of one faction never hit each other; an object takes part
// when it has appeared, is not dead and, with the stage's on-screen-only
// switch, is on screen (shots against shots take no account of that).
//
// Every phase is one walk over rows, in the game's order. A phase meets
// outer objects with inner ones; its rows are: for each outer faction a in
// number order, each inner faction b in number order that a meets, each
// outer object A of list a in list order, the row of A against list b, which
// meets A with each inner object B of list b in list order. The first death
// or item whose result ends the sub-step (1 or 2) ends the hits there.
//
// Death flows and items run inside the walk and may do anything: summon
// (characters are appended to their lists, which keep their nodes in place),
// fire, resize a character, change what can hit it, or stop the game for a
// nested loop (its frozen frames unlink nothing). So the walk holds list
// nodes, and tests both objects of a pair again when it reaches it. A shot
// leaves in the middle of the walk only through RemoveShot, which gives the
// node after it; a character that dies stays listed, dead.
//
// Trying every pair costs shots x characters, characters squared and shots
// squared a sub-step, so play walks only the pairs that a grid of the boxes
// finds (HITWALK in play/play_scene.h, over cBoxGrid of play/box_grid.h);
// see cHitWalk::Paired for how that keeps the order and the outcome of the
// plain rows. The plain walk stays as the reference (m_bPlainHits).

#include <algorithm>
#include <optional>
#include <type_traits>

#include "app/core/game_requests.h"
#include "app/core/sound_table.h"
#include "flow/command_table.h"
#include "objects/item.h"
#include "objects/shot.h"
#include "play/play_scene.h"
#include "stagedata/stage_globals.h"

namespace {

bool TakesPart(const cChara& c) {
  return c.m_bAppeared && !c.m_bDead && (!g_Stage.m_bActiveOnly || c.m_bOnScreen);
}

bool ShotTakesPart(const cShot& s) {
  return s.m_bAppeared && (!g_Stage.m_bActiveOnly || s.m_bOnScreen);
}

// A character that touches others: it takes part and is not a block
// character (block characters are solid, not hostile).
bool Touches(const cChara& c) { return TakesPart(c) && !c.m_Def.m_bBlockChara; }

// A character shots can hit: it takes part and is not untouchable by shots
// (無敵 2). Block characters are hit.
bool Shootable(const cChara& c) { return TakesPart(c) && c.m_Def.m_nInvincible != 2; }

bool HasForce(const cChara& c) { return c.m_Def.m_nPower != 0 || c.m_Def.m_nImpact != 0; }

// A shot that does something when it hits: power, impact or an item.
bool ShotHasEffect(const cShot& s) {
  return s.m_Settings.m_nPower != 0 || s.m_Settings.m_nImpact != 0 || s.m_Settings.m_nItemSrc != 0;
}

bool HasHit(const cShot& s, const cChara& c) {
  return std::ranges::find(s.m_vHitIds, c.m_nId) != s.m_vHitIds.end();
}

bool Breakable(const cShot& s) { return s.m_Settings.m_bBreakable != 0; }

// The durability of a shootable shot, a signed byte.
int Durability(const cShot& s) { return static_cast<int8_t>(s.m_Settings.m_nShotStrength); }

// ---- Meetings ----

// A meeting of two objects gives 0, or the non-zero result of a death or an
// item, which ends the hits; and it notes here what else it did.
struct MET {
  bool bActed = false;      // more than triggers: anything may have changed
  bool bOuterGoes = false;  // the outer object leaves once its row is done
  bool bInnerGoes = false;  // the inner object leaves now
};

// A death in the hits: sound 9 for a computer character, and the kill
// routine, whose 1 or 2 ends the hits.
int CharaKilled(cPlayScene& scene, cChara& c) {
  if (c.m_nKind == OBJKIND_COM) PlaySE(SE_KILLED);
  const int r = scene.ResolveDeath(c);
  return r == 1 || r == 2 ? r : 0;
}

// A shot meets a character: trigger 7; with power, impact or an item, and
// the character not invincible, the damage (a death, else invincibility),
// the shot's fate and its item applied to the hero.
int ShotHits(cPlayScene& scene, cShot& shot, cChara& k, MET& met) {
  k.RaiseTrigger(TRIGGER_SHOT);
  if (!ShotHasEffect(shot) || k.IsInvincible()) return 0;
  met.bActed = true;
  if (k.DamageFromShot(shot)) {
    if (const int r = CharaKilled(scene, k)) return r;
  } else {
    PlaySE(SE_HIT);
    k.StartInvincibility();
  }
  // A sword hits each character once and goes on; a bullet likewise when it
  // pierces characters of k's kind, otherwise it leaves. One whose list of
  // hits has no room to grow leaves as a bullet does.
  const cEdShot& s = shot.m_Settings;
  const bool bPierce = k.m_Def.m_bBlockChara ? s.m_bPierceBlockChara : s.m_bPierceChara;
  if ((shot.m_bIsShot && !bPierce) || !scene.NoteShotHit(shot, k.m_nId)) met.bOuterGoes = true;
  if (s.m_nItemSrc == 0) return 0;
  const cEdItem* lpDef = GetItemDef(s.m_nItemSrc, s.m_nItemNo);
  if (lpDef == nullptr) return 0;
  cItem item;
  item.Init(0, *lpDef, 0);
  item.m_bAppeared = 1;
  return ApplyItemToHero(&item, *scene.Hero());
}

// After a character was hit by a character: a death, or immunity against
// the attacker.
int AfterCharaHit(cPlayScene& scene, cChara& target, int bDied, int nAttackerId) {
  if (bDied) return CharaKilled(scene, target);
  target.AddImmunity(nAttackerId);
  return 0;
}

// Two characters meet: trigger 4 on both; each is hit by the other when the
// other has power or impact and it is not immune to it. Both hits are dealt
// before either is acted on.
int TouchCharas(cPlayScene& scene, cChara& o, cChara& q, MET& met) {
  o.RaiseTrigger(TRIGGER_CHARA);
  q.RaiseTrigger(TRIGGER_CHARA);
  const bool bHitO = HasForce(q) && !o.IsImmuneTo(q.m_nId);
  const bool bHitQ = HasForce(o) && !q.IsImmuneTo(o.m_nId);
  if (!bHitO && !bHitQ) return 0;
  met.bActed = true;
  const int bDiedO = bHitO ? o.DamageFromChara(q) : 0;
  const int bDiedQ = bHitQ ? q.DamageFromChara(o) : 0;
  PlaySE(SE_HIT);
  if (bHitO)
    if (const int r = AfterCharaHit(scene, o, bDiedO, q.m_nId)) return r;
  return bHitQ ? AfterCharaHit(scene, q, bDiedQ, o.m_nId) : 0;
}

// ---- The phases ----
//
// A phase tells the walk which factions meet (Against), which objects of
// either kind take part, their boxes for the grid, whether two objects that
// take part meet (Meets; MayMeet is the part of it that a grid cannot see,
// which sorts out the pairs worth listing), and what follows when they do.

// Shots against the characters of every other faction, by the shot's hit
// area and the character's damage area.
struct SHOTS_AT_CHARAS {
  static bool Against(int a, int b) { return a != b; }
  static bool TakesPart(const cShot& s) { return ShotTakesPart(s); }
  static bool TakesPart(const cChara& c) { return Shootable(c); }
  static DRECT Box(const cShot& s) { return s.Hit(); }
  static DRECT Box(const cChara& c) { return c.m_BoxB.rc; }
  static bool MayMeet(const cShot&, const cChara&) { return true; }
  static bool Meets(const cShot& s, const cChara& k) {
    return IsDRectOverlap(k.m_BoxB.rc, s.Hit()) && !HasHit(s, k);
  }
  static int Meet(cPlayScene& scene, cShot& s, cChara& k, MET& met) {
    return ShotHits(scene, s, k, met);
  }
};

// Characters against those of the higher factions, by their contact areas.
struct CHARAS_AT_CHARAS {
  static bool Against(int a, int b) { return b > a; }
  static bool TakesPart(const cChara& c) { return Touches(c); }
  static DRECT Box(const cChara& c) { return c.m_BoxA.rc; }
  static bool MayMeet(const cChara&, const cChara&) { return true; }
  static bool Meets(const cChara& o, const cChara& q) {
    return IsDRectOverlap(o.m_BoxA.rc, q.m_BoxA.rc);
  }
  static int Meet(cPlayScene& scene, cChara& o, cChara& q, MET& met) {
    return TouchCharas(scene, o, q, met);
  }
};

// Shots against those of the higher factions, by their object boxes, when
// at least one of the two can be shot down; appearance plays no part.
struct SHOTS_AT_SHOTS {
  static bool Against(int a, int b) { return b > a; }
  static bool TakesPart(const cShot&) { return true; }
  static DRECT Box(const cShot& s) { return s.Box(); }
  static bool MayMeet(const cShot& u, const cShot& s) { return Breakable(u) || Breakable(s); }
  static bool Meets(const cShot& u, const cShot& s) {
    return MayMeet(u, s) && IsDRectOverlap(u.Box(), s.Box());
  }
  // The weaker goes (both when they are equal); one that cannot be shot
  // outlasts one that can. The inner shot goes at once, the outer one once
  // it has met its whole row.
  static int Meet(cPlayScene&, const cShot& u, const cShot& s, MET& met) {
    const bool bBoth = Breakable(u) && Breakable(s);
    met.bOuterGoes = Breakable(u) && (!bBoth || Durability(s) >= Durability(u));
    met.bInnerGoes = Breakable(s) && (!bBoth || Durability(s) <= Durability(u));
    return 0;
  }
};

// ---- The walk ----

// A pair of the paired walk: the factions of the two objects (3 bits each)
// and their places in the listing (29 bits each; HitGroups walks more
// objects than that plainly), so that the pairs sort into the order of the
// rows.
constexpr int kPlaceBits = 29;
constexpr uint64_t kPlaceMask = (uint64_t{1} << kPlaceBits) - 1;
constexpr size_t kMaxPlaces = size_t{1} << kPlaceBits;

uint64_t PairKey(int a, int b, size_t nA, size_t nB) {
  return uint64_t(a) << 61 | uint64_t(b) << 58 | uint64_t(nA) << kPlaceBits | nB;
}
int FactionA(uint64_t nKey) { return static_cast<int>(nKey >> 61); }
int FactionB(uint64_t nKey) { return static_cast<int>(nKey >> 58 & 7); }
size_t PlaceA(uint64_t nKey) { return static_cast<size_t>(nKey >> kPlaceBits & kPlaceMask); }
size_t PlaceB(uint64_t nKey) { return static_cast<size_t>(nKey & kPlaceMask); }
// The pairs of one row share their key's upper bits.
uint64_t Row(uint64_t nKey) { return nKey >> kPlaceBits; }

// The listing of one kind of object in HITWALK.
HITLISTING<cShotPtrList>& ListingOf(HITWALK& w, const cShot*) { return w.shots; }
HITLISTING<cCharaPtrList>& ListingOf(HITWALK& w, const cChara*) { return w.charas; }

// One phase's walk over the faction lists of the outer and the inner kind
// (the same lists when a kind meets itself).
template <class Phase, class OuterLists, class InnerLists>
class cHitWalk {
  using OuterList = typename OuterLists::value_type;
  using InnerList = typename InnerLists::value_type;
  using OuterIt = typename OuterList::iterator;
  using InnerIt = typename InnerList::iterator;
  using Outer = std::remove_pointer_t<typename OuterList::value_type>;
  using Inner = std::remove_pointer_t<typename InnerList::value_type>;
  static constexpr bool kOneKind = std::is_same_v<Outer, Inner>;

 public:
  cHitWalk(cPlayScene& scene, HITWALK& w, OuterLists& outer, InnerLists& inner)
      : m_Scene(scene),
        m_w(w),
        m_OuterLists(outer),
        m_InnerLists(inner),
        m_Outer(ListingOf(w, static_cast<const Outer*>(nullptr))),
        m_Inner(ListingOf(w, static_cast<const Inner*>(nullptr))) {}

  // Every row, each walked plainly from its start.
  int Plain() {
    for (int a = 0; a < kFactions; ++a) {
      OuterList& listA = m_OuterLists[static_cast<size_t>(a)];
      for (int b = 0; b < kFactions; ++b) {
        if (!Phase::Against(a, b)) continue;
        InnerList& listB = m_InnerLists[static_cast<size_t>(b)];
        for (OuterIt itA = listA.begin(); itA != listA.end();) {
          ROW row{itA, **itA};
          if (const int r = WalkRow(row, listB, listB.begin())) return r;
          itA = After(itA, row.bOuterGoes);
        }
      }
    }
    return 0;
  }

  // The rows as the plain walk meets them, each pair a grid finds.
  //
  // A listing takes the objects that take part in faction and list order,
  // puts the inner ones' boxes in the grid by faction (which never misses
  // an overlap) and asks it, for each outer object, for the inner ones of
  // the factions it meets; those pairs, sorted, hold the plain walk's
  // meetings in its order. A meeting that only raised triggers changes nothing a test
  // reads, and a shot worn down by another is marked gone, so the listing
  // holds until a meeting acts.
  //
  // Then anything may have changed, and the walk resumes: it walks the rest
  // of that row plainly (list b from the node after B: nodes stay in place,
  // new ones come at the end), ends the row, lists everything anew and goes
  // on from the first pair at or after the next row, that of the node after
  // A in list a against list b. When A was the last, no pair of faction a
  // against b lies at or after that place, and the walk goes on with the
  // rows of a against the next faction, as the plain walk does. Rows before
  // it are done: the plain walk does not come back to them either.
  //
  // Kept out of line: inlined into HitGroups beside the other phases, the
  // grid's query loop takes more instructions a candidate.
  [[gnu::noinline]] int Paired() {
    std::optional<RESUME> from;
    for (;;) {
      size_t p = List(from ? &*from : nullptr);
      from.reset();
      while (p < m_w.pairs.size() && !from) {
        const uint64_t nKey = m_w.pairs[p];
        const size_t q = RowEnd(p);
        const size_t nA = PlaceA(nKey);
        if (m_Outer.gone[nA] != 0) {
          p = q;
          continue;
        }
        ROW row{m_Outer.its[nA], **m_Outer.its[nA]};
        bool bActed = false;
        if (const int r = WalkPairs(row, p, q, bActed)) return r;
        p = q;
        const OuterIt itNextA = After(row.itA, row.bOuterGoes);
        if (row.bOuterGoes) m_Outer.gone[nA] = 1;
        if (bActed) from = RESUME{FactionA(nKey), FactionB(nKey), itNextA};
      }
      if (!from) return 0;
    }
  }

 private:
  // A row: its outer object, and whether that leaves once the row is done.
  struct ROW {
    OuterIt itA;
    Outer& a;
    bool bOuterGoes = false;
  };

  // Where the paired walk goes on: the row of itA in list a against list b.
  struct RESUME {
    int a = 0;
    int b = 0;
    OuterIt itA;
  };

  // The row from itB on, as the plain walk meets it. A row whose outer
  // object no longer takes part ends there: a character that died at one of
  // its meetings meets nobody after it. (A shot's part is settled when the
  // sub-step starts and does not change within it.)
  int WalkRow(ROW& row, InnerList& listB, InnerIt itB) {
    while (itB != listB.end() && Phase::TakesPart(row.a)) {
      MET met;
      if (const int r = MeetPair(row, **itB, met)) return r;
      itB = After(itB, met.bInnerGoes);
    }
    return 0;
  }

  // A row of the paired walk, its pairs p to q: each met in turn until a
  // meeting acts (bActed), then the rest of the row plainly.
  int WalkPairs(ROW& row, size_t p, size_t q, bool& bActed) {
    InnerList& listB = m_InnerLists[static_cast<size_t>(FactionB(m_w.pairs[p]))];
    for (; p < q && Phase::TakesPart(row.a); ++p) {
      const size_t nB = PlaceB(m_w.pairs[p]);
      if (m_Inner.gone[nB] != 0) continue;
      const InnerIt itB = m_Inner.its[nB];
      MET met;
      if (const int r = MeetPair(row, **itB, met)) return r;
      if (!met.bActed && !met.bInnerGoes) continue;
      const InnerIt itNext = After(itB, met.bInnerGoes);
      if (met.bInnerGoes) m_Inner.gone[nB] = 1;
      if (met.bActed) {
        bActed = true;
        return WalkRow(row, listB, itNext);
      }
    }
    return 0;
  }

  // The end of the row whose first pair is p.
  size_t RowEnd(size_t p) const {
    const uint64_t nRow = Row(m_w.pairs[p]);
    size_t q = p + 1;
    while (q < m_w.pairs.size() && Row(m_w.pairs[q]) == nRow) ++q;
    return q;
  }

  // The row's outer object meets b, when b takes part and the two meet.
  int MeetPair(ROW& row, Inner& b, MET& met) {
    if (!Phase::TakesPart(b) || !Phase::Meets(row.a, b)) return 0;
    const int r = Phase::Meet(m_Scene, row.a, b, met);
    if (met.bOuterGoes) row.bOuterGoes = true;
    return r;
  }

  // The node after it in its faction list, the object taken off the stage
  // first when it goes. Only shots ever go.
  template <class It>
  It After(It it, bool bGoes) {
    if constexpr (std::is_same_v<It, cShotPtrList::iterator>) {
      if (bGoes) return m_Scene.RemoveShot(**it);
    }
    return std::next(it);
  }

  // Lists the objects that take part and pairs those that may meet, from
  // the factions of `from` on; the first pair at or after its row.
  size_t List(const RESUME* from) {
    const int aFrom = from != nullptr ? from->a : 0;
    const HITLISTING<InnerList>& inner = m_Inner;
    std::vector<uint64_t>& pairs = m_w.pairs;
    pairs.clear();
    // The factions each faction meets, as the grid's groups.
    static_assert(kFactions <= cBoxGrid::kGroups);
    uint32_t anMeets[kFactions] = {};
    for (int a = 0; a < kFactions; ++a)
      for (int b = 0; b < kFactions; ++b)
        if (Phase::Against(a, b)) anMeets[a] |= 1u << b;
    // An outer object asks the grid, which holds the inner objects, for its
    // pairs among the factions it meets.
    const auto pair = [&](size_t nA, const Outer& objA, int a) {
      if (a < aFrom) return;
      m_w.grid.Query(Phase::Box(objA), anMeets[a], [&inner, &pairs, &objA, a, nA](uint32_t nB) {
        if (Phase::MayMeet(objA, **inner.its[nB]))
          pairs.push_back(PairKey(a, inner.factions[nB], nA, nB));
      });
    };
    const int aMark = from != nullptr ? from->a : -1;
    const OuterIt itMark = from != nullptr ? from->itA : OuterIt{};
    size_t nFrom = 0;
    m_w.grid.Clear();
    // Objects of one kind meeting each other are all in the grid before any
    // asks; an outer kind of its own asks as it is listed.
    if constexpr (kOneKind) {
      nFrom =
          ListKind(m_OuterLists, m_Outer, true, aMark, itMark, [](size_t, const Outer&, int) {});
      m_w.grid.Build();
      for (size_t nA = 0; nA < m_Outer.its.size(); ++nA)
        pair(nA, **m_Outer.its[nA], m_Outer.factions[nA]);
    } else {
      ListKind(m_InnerLists, m_Inner, true, -1, InnerIt{}, [](size_t, const Inner&, int) {});
      m_w.grid.Build();
      nFrom = ListKind(m_OuterLists, m_Outer, false, aMark, itMark, pair);
    }
    std::ranges::sort(pairs);
    const uint64_t nFirst = from != nullptr ? PairKey(from->a, from->b, nFrom, 0) : 0;
    return static_cast<size_t>(std::ranges::lower_bound(pairs, nFirst) - pairs.begin());
  }

  // Lists the objects of one kind that take part, with their boxes in the
  // grid when bGrid; visit(place, object, faction) sees each as it is
  // listed. The place of the first one listed at or after node itMark of
  // list aMark (its end included), or 0.
  template <class Lists, class Listing, class It, class Visit>
  size_t ListKind(Lists& lists, Listing& l, bool bGrid, int aMark, It itMark, Visit visit) {
    l.its.clear();
    l.factions.clear();
    size_t nMark = 0;
    for (int f = 0; f < kFactions; ++f) {
      auto& list = lists[static_cast<size_t>(f)];
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (f == aMark && it == itMark) nMark = l.its.size();
        if (!Phase::TakesPart(**it)) continue;
        if (bGrid) m_w.grid.Add(Phase::Box(**it), static_cast<uint32_t>(l.its.size()), f);
        visit(l.its.size(), **it, f);
        l.its.push_back(it);
        l.factions.push_back(static_cast<uint8_t>(f));
      }
      if (f == aMark && itMark == list.end()) nMark = l.its.size();
    }
    l.gone.assign(l.its.size(), 0);
    return nMark;
  }

  cPlayScene& m_Scene;
  HITWALK& m_w;
  OuterLists& m_OuterLists;
  InnerLists& m_InnerLists;
  HITLISTING<OuterList>& m_Outer;
  HITLISTING<InnerList>& m_Inner;
};

template <class Phase, class OuterLists, class InnerLists>
int Walk(cPlayScene& scene, HITWALK& w, bool bPaired, OuterLists& outer, InnerLists& inner) {
  cHitWalk<Phase, OuterLists, InnerLists> walk(scene, w, outer, inner);
  return bPaired ? walk.Paired() : walk.Plain();
}

// Marks the walk as running while it lives: hit tests started inside
// others (a death flow that somehow plays a sub-step) take the plain walk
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
  // More objects than a pair's places can number take the plain walk.
  const bool bPaired = !m_bPlainHits && !m_HitWalk.bBusy && m_ShotList.size() < kMaxPlaces &&
                       m_CharaList.size() + Player.size() < kMaxPlaces;
  const cWalkBusy busy(m_HitWalk);
  HITWALK& w = m_HitWalk;
  if (!m_ShotList.empty() && ShotsHitThisSubStep())
    if (const int r = Walk<SHOTS_AT_CHARAS>(*this, w, bPaired, m_vFactionShot, m_vFactionChara))
      return r;
  if (const int r = Walk<CHARAS_AT_CHARAS>(*this, w, bPaired, m_vFactionChara, m_vFactionChara))
    return r;
  // Two shots meet only when one can be shot down.
  if (std::ranges::any_of(m_ShotList, Breakable))
    Walk<SHOTS_AT_SHOTS>(*this, w, bPaired, m_vFactionShot, m_vFactionShot);
  return 0;
}

bool cPlayScene::ShotsHitThisSubStep() const {
  if (g_Stage.m_nHitSteps == 0) return true;
  // Outside the sub-step loop (tests) the first sub-step's flag.
  const size_t i = static_cast<size_t>(std::max(m_nSubStepNo, 1) - 1);
  return i < m_vHitSubStep.size() && m_vHitSubStep[i] != 0;
}
