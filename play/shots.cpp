// The shots of the play scene: the shot list and the faction lists, which
// change together, the sub-step of every shot and the drawing of one depth
// layer.
//
// Shots lie in a std::list, so that a shot fired while another walk holds a
// shot (a death flow run from the hit tests) leaves every listed shot where
// it is; a shot leaves only through RemoveShot, whose result the walks go
// on from. Each listed shot knows its place in both lists, so a removal
// from either walk costs the same. Drawing never removes one.
//
// A listed shot charges the play scene's hold for itself and, as it grows,
// for its set of the characters it hit; both charges go with it.

#include <algorithm>
#include <vector>

#include "app/base/report_log.h"
#include "app/core/surface_tables.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "play/play_scene.h"
#include "stagedata/stage_globals.h"

namespace {

// The slots of a shot's first set of hits: room for 8.
constexpr size_t kFirstHitSlots = 16;

}  // namespace

int64_t cPlayScene::ShotBytes() {
  return static_cast<int64_t>(sizeof(cShot) + 2 * sizeof(void*) + 3 * sizeof(void*));
}

cShot* cPlayScene::AddShot(const cShot& shot) {
  if (m_ShotList.size() >= kMaxLiveShots) {
    ReportShotFault(kShotReportCap, "the stage holds %d shots: further shots are left out",
                    static_cast<int>(kMaxLiveShots));
    return nullptr;
  }
  cPlayCharge charge;
  if (!charge.TrySet(m_Hold, ePlayPart::kShots, ShotBytes())) return nullptr;
  cShot& listed = m_ShotList.emplace_back(shot);
  listed.m_Held = std::move(charge);
  // The checked access reports a faction past the lists and gives list 0.
  const int nFaction = listed.m_Settings.m_nFaction;
  cShotPtrList& faction = m_vFactionShot.At(nFaction);
  listed.m_Place.nFaction = static_cast<size_t>(nFaction) < m_vFactionShot.size() ? nFaction : 0;
  listed.m_Place.itShot = std::prev(m_ShotList.end());
  listed.m_Place.itFaction = faction.insert(faction.end(), &listed);
  // A new set of hits, whose room is charged as it grows, and a slot of its
  // own (below kMaxLiveShots, as the shots are): its bit is clear in every
  // character, as the shot that had it last cleared it when it left.
  listed.m_HitIds = cHitIdSet();
  listed.m_nHitSlot = m_ShotSlots.Take();
  ++m_HitWalk.nStamp;
  m_nBreakableShots += listed.m_Settings.m_bBreakable != 0;
  ++m_nNextShotId;
  return &listed;
}

bool cPlayScene::NoteShotHit(cShot& shot, cChara& k) {
  cHitIdSet& hits = shot.m_HitIds;
  if (!hits.HasRoom()) {
    // A full set forgets the characters that have left the stage (no id
    // comes back), all at once, so that neither a hit nor a sub-step costs a
    // look-up of every id. It grows, doubling, when those still on the stage
    // fill half of it: it stays bounded by them, and each id is looked up
    // again only after as many hits as the set had room for.
    std::vector<int32_t>& kept = m_vKeptHitIds;
    kept.clear();
    hits.ForEach([&](int32_t nId) {
      if (FindCharaById(nId) != nullptr) kept.push_back(nId);
    });
    size_t nSlots = hits.Slots();
    if (4 * (kept.size() + 1) > nSlots) {
      nSlots = std::max<size_t>(kFirstHitSlots, 2 * nSlots);
      const auto nBytes = static_cast<int64_t>(nSlots * sizeof(int32_t));
      if (!shot.m_HitsHeld.TrySet(m_Hold, ePlayPart::kHitLists, nBytes)) return false;
    }
    hits.Assign(kept, nSlots);
  }
  hits.Add(k.m_nId);
  k.m_HitByShots.Set(k.m_nId, shot.m_nHitSlot);
  return true;
}

void cPlayScene::EnterAimedShot(cShot& shot) {
  cChara* lpTarget = shot.m_nTargetId >= 0 ? FindCharaById(shot.m_nTargetId) : nullptr;
  if (lpTarget == nullptr) return;
  std::vector<int32_t>& shots = lpTarget->m_vShots;
  if (std::find(shots.begin(), shots.end(), shot.m_nId) == shots.end()) shots.push_back(shot.m_nId);
}

void cPlayScene::UnlistShot(cShot& shot) {
  if (shot.m_Place.nFaction >= 0) {
    m_vFactionShot[static_cast<size_t>(shot.m_Place.nFaction)].erase(shot.m_Place.itFaction);
    shot.m_Place.nFaction = -1;
  }
  if (cChara* lpTarget = shot.m_nTargetId >= 0 ? FindCharaById(shot.m_nTargetId) : nullptr)
    std::erase(lpTarget->m_vShots, shot.m_nId);
  if (shot.m_nHitSlot >= 0) {
    m_nBreakableShots -= shot.m_Settings.m_bBreakable != 0;
    // The characters it hit that are still on the stage lose its bit.
    shot.m_HitIds.ForEach([&](int32_t nId) {
      if (cChara* lpHit = FindCharaById(nId)) lpHit->m_HitByShots.Reset(nId, shot.m_nHitSlot);
    });
    m_ShotSlots.Give(shot.m_nHitSlot);
    shot.m_nHitSlot = -1;
  }
}

cShotList::iterator cPlayScene::RemoveShot(cShotList::const_iterator it) {
  UnlistShot(const_cast<cShot&>(*it));
  return m_ShotList.erase(it);
}

cShotPtrList::iterator cPlayScene::RemoveShot(cShot& shot) {
  const cShotPtrList::iterator itNext = std::next(shot.m_Place.itFaction);
  const cShotList::iterator itShot = shot.m_Place.itShot;
  UnlistShot(shot);
  m_ShotList.erase(itShot);
  return itNext;
}

void cPlayScene::ClearShots() {
  m_vFactionShot.assign(kFactions, cShotPtrList());
  m_ShotList.clear();
  m_ShotSlots.Clear();
  m_nBreakableShots = 0;
  for (cPlayer& hero : Player) hero.m_HitByShots.Clear();
  for (const std::unique_ptr<cComChara>& lpChara : m_CharaList) lpChara->m_HitByShots.Clear();
  m_nShotReports = 0;
}

const cShotPtrList& cPlayScene::FactionShots(int nFaction) const {
  return m_vFactionShot[static_cast<size_t>(nFaction & (kFactions - 1))];
}

void cPlayScene::ForgetShotTarget(int nCharaId) {
  for (cShot& shot : m_ShotList)
    if (shot.m_nTargetId == nCharaId) shot.m_nTargetId = -1;
}

void cPlayScene::StepShots(int nSubStep) {
  for (auto it = m_ShotList.begin(); it != m_ShotList.end();) {
    cShot& shot = *it;
    if (shot.Update()) {
      it = RemoveShot(it);
      continue;
    }
    shot.ApplyGravity();
    shot.StepY();
    shot.StepX();
    // The erase area of the shots of the hero's kind, or of the others'.
    const cEdEraseArea& area =
        shot.m_nKind == OBJKIND_PLAYER ? g_Stage.m_EraseShot0 : g_Stage.m_EraseShot1;
    if ((nSubStep == 1 && shot.IsOutsideArea(area)) || shot.HitsBlock())
      it = RemoveShot(it);
    else
      ++it;
  }
}

void cPlayScene::DrawShots(int nLayer, int nLayers, int bFrozen) {
  DDBeginBatch(0);
  for (cShot& shot : m_ShotList) {
    if (nLayers != 1 && nLayer != shot.m_nLayer) continue;
    if (!shot.IsOnScreen()) continue;
    shot.UpdateScreenRect();
    shot.Draw(DDBackBufferSD(), bFrozen);
  }
  DDEndBatch();
}
