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
// squared a sub-step, so play walks each row over the inner objects that a
// grid of their boxes finds near the outer one (HITWALK in
// play/play_scene.h, over cBoxGrid of play/box_grid.h); see cHitWalk for
// how that keeps the order and the outcome of the plain rows. The plain walk
// stays as the reference (m_bPlainHits).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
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

bool HasHit(const cShot& s, const cChara& c) { return s.m_HitIds.Contains(c.m_nId); }

bool Breakable(const cShot& s) { return s.m_Settings.m_bBreakable != 0; }

// The durability of a shootable shot, a signed byte.
int Durability(const cShot& s) { return static_cast<int8_t>(s.m_Settings.m_nShotStrength); }

// ---- Meetings ----

// A meeting of two objects gives 0, or the non-zero result of a death or an
// item, which ends the hits; and it notes here what else it did.
struct MET {
  bool bRanCommands = false;  // a death's flows or an item ran: anything may have changed
  bool bOuterGoes = false;    // the outer object leaves once its row is done
  bool bInnerGoes = false;    // the inner object leaves now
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
  if (k.DamageFromShot(shot)) {
    met.bRanCommands = true;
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
  if ((shot.m_bIsShot && !bPierce) || !scene.NoteShotHit(shot, k)) met.bOuterGoes = true;
  if (s.m_nItemSrc == 0) return 0;
  const cEdItem* lpDef = GetItemDef(s.m_nItemSrc, s.m_nItemNo);
  if (lpDef == nullptr) return 0;
  met.bRanCommands = true;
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
  const int bDiedO = bHitO ? o.DamageFromChara(q) : 0;
  const int bDiedQ = bHitQ ? q.DamageFromChara(o) : 0;
  if (bDiedO || bDiedQ) met.bRanCommands = true;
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
// area and the character's damage area. A sword or a piercing shot that hit
// a character never meets it again while both are on the stage, so the
// pairs it hit already are not listed: within a walk a pair becomes hit only
// by meeting, and no character leaves. The characters' bits of the shots
// that hit them (kPiles) tell the walk when a shot hit every character near
// it, so that it need not ask about each.
struct SHOTS_AT_CHARAS {
  static constexpr bool kPiles = true;
  static constexpr bool Against(int a, int b) { return a != b; }
  static bool TakesPart(const cShot& s) { return ShotTakesPart(s); }
  static bool TakesPart(const cChara& c) { return Shootable(c); }
  static DRECT Box(const cShot& s) { return s.Hit(); }
  static DRECT Box(const cChara& c) { return c.m_BoxB.rc; }
  static bool MayMeet(const cShot& s, const cChara& k) { return !HasHit(s, k); }
  static bool Meets(const cShot& s, const cChara& k) {
    return IsDRectOverlap(k.m_BoxB.rc, s.Hit()) && !HasHit(s, k);
  }
  static int Meet(cPlayScene& scene, cShot& s, cChara& k, MET& met) {
    return ShotHits(scene, s, k, met);
  }
};

// Characters against those of the higher factions, by their contact areas.
struct CHARAS_AT_CHARAS {
  static constexpr bool Against(int a, int b) { return b > a; }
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
  static constexpr bool Against(int a, int b) { return b > a; }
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

// A pair of the rows of one outer faction against one inner faction: the
// places of the two objects in their listings (HitGroups walks more objects
// than 32 bits number plainly), so that the pairs sort into the order of
// the rows.
constexpr size_t kMaxPlaces = size_t{1} << 32;

uint64_t PairKey(size_t nA, size_t nB) { return uint64_t(nA) << 32 | nB; }
size_t PlaceA(uint64_t nKey) { return static_cast<size_t>(nKey >> 32); }
uint32_t PlaceB(uint64_t nKey) { return static_cast<uint32_t>(nKey); }

// The listing of one kind of object in HITWALK.
HITLISTING<cShotPtrList>& ListingOf(HITWALK& w, const cShot*) { return w.shots; }
HITLISTING<cCharaPtrList>& ListingOf(HITWALK& w, const cChara*) { return w.charas; }

// One phase's walk over the faction lists of the outer and the inner kind
// (the same lists when a kind meets itself), through the rows of the plain
// loops in their order.
//
// Plainly, a row meets its outer object with every inner object of list b.
// Paired, a listing holds the inner objects that take part, in faction and
// list order, with their boxes in a grid, which never misses an overlap: the
// objects the grid finds near the outer one, in the order of their places,
// hold the plain row's meetings in its order. The listing holds while the
// meetings change nothing that decides a part, a box or the lists: raising
// triggers, dealing damage, starting invincibility or immunity and noting a
// shot's hit do not, and a shot that leaves is marked gone. A death or an
// item runs flows or commands, after which anything may have changed
// (objects made, moved, resized, able to be hit or not): the inner objects
// are listed anew, and the row goes on over what the grid finds then from
// the node after the one just met (nodes stay in place, new ones come at
// the end), which is where the plain row goes on.
//
// The rows of one outer faction are first walked over the pairs of all of
// them (ListPairs, ListedRows): one question to the grid for each outer
// object, the places it finds sorted and kept by inner faction. These hold
// until a death or an item; the rest of that faction's rows then each ask
// the grid for their own (FoundRow), from the node after the last row
// walked, where the plain walk goes on. So a death or an item costs a
// listing of the inner objects, not a listing and sorting of every pair
// still to come.
template <class Phase, class OuterLists, class InnerLists>
class cHitWalk {
  using OuterList = typename OuterLists::value_type;
  using InnerList = typename InnerLists::value_type;
  using OuterIt = typename OuterList::iterator;
  using InnerIt = typename InnerList::iterator;
  using Outer = std::remove_pointer_t<typename OuterList::value_type>;
  using Inner = std::remove_pointer_t<typename InnerList::value_type>;
  static constexpr bool kOneKind = std::is_same_v<Outer, Inner>;

  // Within one kind a faction meets only higher ones, so an outer object
  // that leaves after its row is never met as an inner one afterwards: the
  // rows after it look for the factions above its own. (Its place in a
  // listing made before it left is never read again.)
  static constexpr bool MeetsHigherOnly() {
    for (int a = 0; a < kFactions; ++a)
      for (int b = 0; b <= a; ++b)
        if (Phase::Against(a, b)) return false;
    return true;
  }
  static_assert(!kOneKind || MeetsHigherOnly());

 public:
  cHitWalk(cPlayScene& scene, HITWALK& w, OuterLists& outer, InnerLists& inner)
      : m_Scene(scene),
        m_w(w),
        m_OuterLists(outer),
        m_InnerLists(inner),
        m_Outer(ListingOf(w, static_cast<const Outer*>(nullptr))),
        m_Inner(ListingOf(w, static_cast<const Inner*>(nullptr))) {}

  // Every row, walked plainly, or with bPaired over what the grid finds.
  //
  // Kept out of line: inlined into HitGroups beside the other phases, the
  // grid's query loop takes more instructions a candidate.
  [[gnu::noinline]] int Walk(bool bPaired) {
    if (bPaired) List(-1, InnerIt{});
    for (int a = 0; a < kFactions; ++a) {
      OuterList& listA = m_OuterLists[static_cast<size_t>(a)];
      m_bPairsHold = bPaired;
      if (bPaired) ListPairs(a);
      for (int b = 0; b < kFactions; ++b) {
        if (!Phase::Against(a, b)) continue;
        // Nothing of faction b takes part: no row meets anyone.
        if (bPaired && Listed(b) == 0) continue;
        OuterIt itA = listA.begin();
        if (m_bPairsHold)
          if (const int r = ListedRows(listA, b, itA)) return r;
        InnerList& listB = m_InnerLists[static_cast<size_t>(b)];
        while (itA != listA.end()) {
          ROW row{itA, **itA};
          const int r = bPaired ? FoundRow(row, b, 0) : WalkRow(row, listB, listB.begin());
          if (r != 0) return r;
          itA = After(itA, row.bOuterGoes);
        }
      }
    }
    return 0;
  }

 private:
  // A row: its outer object, and whether that leaves once the row is done.
  struct ROW {
    OuterIt itA;
    Outer& a;
    bool bOuterGoes = false;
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

  // The rows of faction a against list b over the listed pairs, while they
  // hold; itA is then the node whose row comes next (list a's end when they
  // held to the last).
  int ListedRows(OuterList& listA, int b, OuterIt& itA) {
    const std::vector<uint64_t>& pairs = m_w.pairs[static_cast<size_t>(b)];
    for (size_t p = 0; p < pairs.size();) {
      const size_t nA = PlaceA(pairs[p]);
      m_w.row.clear();
      for (; p < pairs.size() && PlaceA(pairs[p]) == nA; ++p) m_w.row.push_back(PlaceB(pairs[p]));
      if (m_Outer.gone[nA] != 0) continue;
      ROW row{m_Outer.its[nA], **m_Outer.its[nA]};
      if (const int r = RowOver(row, b, false, 0)) return r;
      const OuterIt itNext = After(row.itA, row.bOuterGoes);
      if (!m_bPairsHold) {
        itA = itNext;
        return 0;
      }
      if (row.bOuterGoes) m_Outer.gone[nA] = 1;
    }
    itA = listA.end();
    return 0;
  }

  // A row against list b over what the grid finds from place nFrom on.
  int FoundRow(ROW& row, int b, size_t nFrom) { return RowOver(row, b, true, nFrom); }

  // A row against list b over the places in m_w.row, or with bFind over
  // those the grid finds from place nFrom on; after a death or an item over
  // those it finds in the new listing from the node after the one just met.
  int RowOver(ROW& row, int b, bool bFind, size_t nFrom) {
    for (;;) {
      if (!Phase::TakesPart(row.a)) return 0;
      if (bFind) Find(row.a, b, nFrom);
      bool bListed = false;
      for (const uint32_t nB : m_w.row) {
        if (!Phase::TakesPart(row.a)) return 0;
        if (m_Inner.gone[nB] != 0) continue;
        const InnerIt itB = m_Inner.its[nB];
        MET met;
        if (const int r = MeetPair(row, **itB, met)) return r;
        if (!met.bRanCommands && !met.bInnerGoes) continue;
        const InnerIt itNext = After(itB, met.bInnerGoes);
        if (met.bInnerGoes) m_Inner.gone[nB] = 1;
        if (met.bRanCommands) {
          m_bPairsHold = false;
          nFrom = List(b, itNext);
          bFind = bListed = true;
          break;
        }
      }
      if (!bListed) return 0;
    }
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

  // The factions that faction a meets and of which the listing holds
  // objects, as the grid's groups.
  uint32_t MeetsOf(int a) const {
    static_assert(kFactions <= cBoxGrid::kGroups);
    uint32_t nMeets = 0;
    for (int b = 0; b < kFactions; ++b)
      if (Phase::Against(a, b) && Listed(b) != 0) nMeets |= 1u << b;
    return nMeets;
  }

  // How many objects of faction b the listing holds.
  size_t Listed(int b) const {
    return m_Inner.starts[static_cast<size_t>(b) + 1] - m_Inner.starts[static_cast<size_t>(b)];
  }

  // Lists the outer objects of faction a that take part (those of the
  // listing, for one kind) with the inner ones the grid finds near each, by
  // inner faction in the order of the rows: the outer objects in turn, the
  // places each one's question finds sorted, which sorts them by faction
  // too.
  void ListPairs(int a) {
    for (std::vector<uint64_t>& pairs : m_w.pairs) pairs.clear();
    const uint32_t nMeets = MeetsOf(a);
    if (nMeets == 0) return;
    const HITLISTING<InnerList>& inner = m_Inner;
    std::vector<uint32_t>& found = m_w.row;
    const auto pair = [&](size_t nA, const Outer& objA) {
      found.clear();
      if (!HitAllNear(objA, nMeets))
        m_w.grid.Query(Phase::Box(objA), nMeets, [&](uint32_t nB) {
          ++m_w.nLooks;
          if (inner.gone[nB] == 0 && Phase::MayMeet(objA, **inner.its[nB])) found.push_back(nB);
        });
      // A crowd in one cell comes sorted already.
      if (!std::ranges::is_sorted(found)) std::ranges::sort(found);
      for (const uint32_t nB : found) m_w.pairs[inner.factions[nB]].push_back(PairKey(nA, nB));
      m_w.nWork += static_cast<int64_t>(found.size());
    };
    if constexpr (kOneKind) {
      for (size_t nA = m_Inner.starts[static_cast<size_t>(a)];
           nA < m_Inner.starts[static_cast<size_t>(a) + 1]; ++nA)
        if (m_Inner.gone[nA] == 0) pair(nA, **m_Inner.its[nA]);
    } else {
      m_Outer.its.clear();
      OuterList& listA = m_OuterLists[static_cast<size_t>(a)];
      for (auto it = listA.begin(); it != listA.end(); ++it) {
        if (!Phase::TakesPart(**it)) continue;
        pair(m_Outer.its.size(), **it);
        m_Outer.its.push_back(it);
      }
      m_Outer.gone.assign(m_Outer.its.size(), 0);
      m_w.nWork += static_cast<int64_t>(m_Outer.its.size());
    }
  }

  // The places, in order, of the listed objects of faction b from place
  // nFrom on that the grid finds near a and that may meet it.
  void Find(const Outer& a, int b, size_t nFrom) {
    std::vector<uint32_t>& places = m_w.row;
    places.clear();
    const HITLISTING<InnerList>& inner = m_Inner;
    if (HitAllNear(a, 1u << b)) return;
    m_w.grid.Query(Phase::Box(a), 1u << b, [&](uint32_t nB) {
      ++m_w.nLooks;
      if (nB >= nFrom && inner.gone[nB] == 0 && Phase::MayMeet(a, **inner.its[nB]))
        places.push_back(nB);
    });
    if (!std::ranges::is_sorted(places)) std::ranges::sort(places);
    m_w.nWork += static_cast<int64_t>(places.size());
  }

  // Whether the shot a hit every character that the grid holds near it
  // among the factions of nGroups (in the phase of kPiles): then none of
  // them may meet it, and the grid's answer would hold none. (A shot that
  // hit nobody is told so by the first character it asks about.) A bucket of a few characters
  // is asked character by character, one of more through its pile
  // (PileHas), one bit for them all.
  bool HitAllNear(const Outer& a, uint32_t nGroups) {
    if constexpr (!requires { Phase::kPiles; }) {
      return false;
    } else {
      const int32_t nSlot = a.m_nHitSlot;
      if (nSlot < 0) return false;
      // Shots on one spot share their box: the buckets of the last box
      // asked about serve the next while the listing stays.
      HITWALK::NEAR& near = m_w.near;
      const DRECT rc = Phase::Box(a);
      if (near.nStamp != m_w.nStamp || near.nGroups != nGroups || near.rc.x1 != rc.x1 ||
          near.rc.y1 != rc.y1 || near.rc.x2 != rc.x2 || near.rc.y2 != rc.y2) {
        near.rc = rc;
        near.nGroups = nGroups;
        near.nStamp = m_w.nStamp;
        near.bListed = m_w.grid.BucketsNear(rc, nGroups, near.buckets);
      }
      if (!near.bListed) return false;
      for (const size_t nBucket : near.buckets)
        if (!BucketHit(nBucket, nSlot)) return false;
      return true;
    }
  }

  // Whether the shot of slot nSlot hit every character of the bucket.
  bool BucketHit(size_t nBucket, int32_t nSlot) {
    const cBoxGrid& grid = m_w.grid;
    if (grid.BucketSize(nBucket) > m_w.nFewInBucket) return PileHas(nBucket, nSlot);
    return grid.AllInBucket(nBucket, [&](uint32_t nB) {
      const Inner& k = **m_Inner.its[nB];
      return k.m_HitByShots.Test(k.m_nId, nSlot);
    });
  }

  // Whether the shot of slot nSlot hit every character of the bucket: the
  // AND of their bits, worked out for the bucket when a shot first asks
  // after the listing or a shot's slot was given (HITWALK::nStamp). Bits set
  // since then by hits leave it short, which costs only a question to the
  // grid; bits cleared since belong to shots that have left.
  bool PileHas(size_t nBucket, int32_t nSlot) {
    HITWALK& w = m_w;
    if (w.piles.size() < w.grid.Buckets()) w.piles.resize(w.grid.Buckets());
    HITWALK::PILE& pile = w.piles[nBucket];
    if (pile.nStamp != w.nStamp) {
      if (w.nPileStamp != w.nStamp) {
        w.pileWords.clear();
        w.nPileStamp = w.nStamp;
      }
      const size_t nAt = w.pileWords.size();
      size_t nWords = 0;
      bool bFirst = true;
      w.grid.AllInBucket(nBucket, [&](uint32_t nB) {
        const Inner& k = **m_Inner.its[nB];
        const std::vector<uint64_t>& words = k.m_HitByShots.Words(k.m_nId);
        if (bFirst) {
          w.pileWords.insert(w.pileWords.end(), words.begin(), words.end());
          nWords = words.size();
          bFirst = false;
        } else {
          nWords = std::min(nWords, words.size());
          for (size_t i = 0; i < nWords; ++i) w.pileWords[nAt + i] &= words[i];
        }
        return nWords != 0;
      });
      w.pileWords.resize(nAt + nWords);
      pile = {w.nStamp, static_cast<uint32_t>(nAt), static_cast<uint32_t>(nWords)};
    }
    const auto nWord = static_cast<uint32_t>(nSlot) / 64;
    return nWord < pile.nWords && (w.pileWords[pile.nAt + nWord] >> (nSlot % 64) & 1) != 0;
  }

  // Lists the inner objects that take part, with their boxes in the grid;
  // the place of the first one listed at or after node itMark of list
  // aMark (its end included), or 0.
  size_t List(int aMark, InnerIt itMark) {
    HITLISTING<InnerList>& l = m_Inner;
    l.its.clear();
    l.factions.clear();
    m_w.grid.Clear();
    size_t nMark = 0;
    for (int f = 0; f < kFactions; ++f) {
      l.starts[static_cast<size_t>(f)] = l.its.size();
      InnerList& list = m_InnerLists[static_cast<size_t>(f)];
      for (auto it = list.begin(); it != list.end(); ++it) {
        if (f == aMark && it == itMark) nMark = l.its.size();
        if (!Phase::TakesPart(**it)) continue;
        m_w.grid.Add(Phase::Box(**it), static_cast<uint32_t>(l.its.size()), f);
        l.its.push_back(it);
        l.factions.push_back(static_cast<uint8_t>(f));
      }
      if (f == aMark && itMark == list.end()) nMark = l.its.size();
    }
    l.starts[kFactions] = l.its.size();
    m_w.grid.Build();
    ++m_w.nStamp;
    l.gone.assign(l.its.size(), 0);
    m_w.nWork += static_cast<int64_t>(l.its.size());
    return nMark;
  }

  cPlayScene& m_Scene;
  HITWALK& m_w;
  OuterLists& m_OuterLists;
  InnerLists& m_InnerLists;
  HITLISTING<OuterList>& m_Outer;  // the outer objects of one faction; for one kind, m_Inner
  HITLISTING<InnerList>& m_Inner;
  bool m_bPairsHold = false;  // the listed pairs hold for the rest of the faction's rows
};

template <class Phase, class OuterLists, class InnerLists>
int Walk(cPlayScene& scene, HITWALK& w, bool bPaired, OuterLists& outer, InnerLists& inner) {
  return cHitWalk<Phase, OuterLists, InnerLists>(scene, w, outer, inner).Walk(bPaired);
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
  if (m_nBreakableShots != 0)
    Walk<SHOTS_AT_SHOTS>(*this, w, bPaired, m_vFactionShot, m_vFactionShot);
  return 0;
}

bool cPlayScene::ShotsHitThisSubStep() const {
  if (g_Stage.m_nHitSteps == 0) return true;
  // Outside the sub-step loop (tests) the first sub-step's flag.
  const size_t i = static_cast<size_t>(std::max(m_nSubStepNo, 1) - 1);
  return i < m_vHitSubStep.size() && m_vHitSubStep[i] != 0;
}
