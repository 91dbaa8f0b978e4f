/*
 * Keeps a stage's in-memory settings consistent: it does the map-grid size arithmetic against a
 * settable cell budget, lists the registered fields in file order by version, sets new-stage
 * defaults, and repairs loaded or edited values. The constructor and the load start from
 * SetDefaults. ValidateParts then repairs the settings in order: map size before the scroll limits
 * that depend on it, and gravity before SetCollisionLevel derives the per-sub-step acceleration
 * from it. Palettes are padded before any definition or placement is checked against them. The
 * grid budget is one file-wide value that SetMapGridBudget writes and MapGridBudget reads.
 */
#include "stagedata/stage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/base/report_log.h"
#include "stagedata/palettes.h"

namespace {

// Clearing first makes all n elements freshly default-constructed. A bare resize would keep the
// first elements with their old values and only append defaults.
template <class T>
void ResetList(cCheckedVector<T>& list, unsigned n) {
  list.clear();
  list.resize(n);
}

// Palettes hold at least the empty entry 0 and one real entry.
template <class T>
void PadPalette(cCheckedVector<T>& list) {
  // Only a list shorter than two grows, with default entries; an empty list becomes two defaults,
  // and longer lists are untouched.
  if (list.size() < 2) list.resize(2);
}

}  // namespace

void ResetBlockList(cCheckedVector<cEdBlock>& list, unsigned n) { ResetList(list, n); }
void ResetCharaList(cCheckedVector<cEdChara>& list, unsigned n) { ResetList(list, n); }
void ResetItemList(cCheckedVector<cEdItem>& list, unsigned n) { ResetList(list, n); }
void ResetBgLayerList(cCheckedVector<cEdBgLayer>& list, unsigned n) { ResetList(list, n); }

namespace {
// Starts at the maximum; SetMapGridBudget can lower it and later raise it again, but never above
// kMaxMapGridCells.
int64_t g_nMapGridBudget = kMaxMapGridCells;
}  // namespace

int MapPitchShift(int32_t nWidth) {
  int nShift = 0;
  // Counting the bits of W + 19 gives the smallest power of two not below W + 20. For W = 100, 119
  // has 7 bits, so the pitch is 128 ≥ 120. For W = 109, 128 has 8 bits, giving 256, since 129 >
  // 128. Width 0 gives 19, 5 bits, pitch 32. The 64-bit sum keeps W near INT32_MAX from
  // overflowing.
  for (int64_t n = int64_t{std::max(nWidth, 0)} + 19; n != 0; n >>= 1) ++nShift;
  return nShift;
}

int64_t MapGridCells(int32_t nWidth, int32_t nHeight) {
  // Fewer than 2^32 rows of at most 2^32 cells: the count fits 64 bits.
  const uint64_t nCells =
      (uint64_t{static_cast<uint32_t>(std::max(nHeight, 0))} + 2 * kMapBorderCells)
      << MapPitchShift(nWidth);
  // A 100 x 50 stage gives (50 + 20) << 7 = 8960 cells. Capping the unsigned count at the int64
  // maximum makes a giant grid compare above any budget instead of wrapping negative.
  return static_cast<int64_t>(std::min<uint64_t>(nCells, std::numeric_limits<int64_t>::max()));
}

int64_t MapGridBudget() {
  // The hold account's byte budget is turned into cells (8 bytes each), and the lower of the two
  // limits applies.
  return std::min(g_nMapGridBudget, HoldBudget(eHold::kMapGrid) / kMapCellBytes);
}

void SetMapGridBudget(int64_t nCells) { g_nMapGridBudget = std::min(nCells, kMaxMapGridCells); }

cEdStage::cEdStage() { SetDefaults(); }

// The order here is the file order. A field guarded by a version is read only from files of that
// version on, so an older file leaves it at its SetDefaults value. Inserting or reordering entries
// would misread every existing file. The lists are cleared first so that registering again adds
// nothing twice.
void cEdStage::RegisterFields(int v) {
  ClearFieldLists();
  AddString(&m_strName);
  AddField(&m_nWidth);
  AddField(&m_nReserved1);
  AddField(&m_nReserved2);
  AddField(&m_nHeight);
  AddField(&m_bScrollLimitL);
  AddField(&m_bScrollLimitR);
  AddField(&m_bScrollLimitT);
  AddField(&m_bScrollLimitB);
  AddField(&m_nScrollLimitL);
  AddField(&m_nScrollLimitR);
  AddField(&m_nScrollLimitT);
  AddField(&m_nScrollLimitB);
  AddField(&m_nFrameRate);
  AddField(&m_bTimeLimit);
  AddField(&m_nTimeLimit);
  AddField(&m_nTimeWarning);
  AddField(&m_bAutoScrollX);
  AddField(&m_bAutoScrollY);
  AddField(&m_nAutoScrollSpeedX);
  AddField(&m_nAutoScrollSpeedY);
  AddField(&m_dGravity);
  AddField(&m_nCollisionLevel);
  AddField(&m_nHitSteps);
  AddField(&m_nBgm);
  if (v >= 166) AddField(&m_nBgmOption);
  if (v >= 199) AddField(&m_bBgmContinue);
  AddField(&m_bZLayers);
  AddField(&m_bUseHeroStatus);
  AddField(&m_bStoreHeroStatus);
  if (v >= 183) AddField(&m_bShowStatus);
  if (v >= 184) AddField(&m_bAutoClear);
  AddField(&m_bShowStageNo);
  if (v >= 225) AddField(&m_bShowStart);
  AddField(&m_bShowClear);
  AddField(&m_bShowGameOver);
  if (v >= 200) {
    AddField(&m_nHeroWalkW);
    AddField(&m_nHeroWalkH);
    AddField(&m_nHeroFlyW);
    AddField(&m_nHeroFlyH);
  }
  AddField(&m_nHeroBox0WalkW);
  AddField(&m_nHeroBox0WalkH);
  if (v >= 155) {
    AddField(&m_nHeroBox0FlyW);
    AddField(&m_nHeroBox0FlyH);
  }
  AddField(&m_nHeroBox1W);
  AddField(&m_nHeroBox1H);
  AddField(&m_nHeroBoxExW);
  AddField(&m_nHeroBoxExH);
  if (v >= 200) {
    AddField(&m_bHeroWalkBottom);
    AddField(&m_bHeroFlyBottom);
  }
  if (v >= 155) {
    AddField(&m_bHeroBox0WalkBottom);
    AddField(&m_bHeroBox0FlyBottom);
  }
  if (v >= 200) AddField(&m_nShowHitBox);
  AddField(&m_nShowBoxA);
  AddField(&m_nShowBoxB);
  AddField(&m_nShowBoxC);
  if (v >= 200) AddField(&m_nHitBoxColour);
  AddField(&m_nBoxAColour);
  AddField(&m_nBoxBColour);
  AddField(&m_nBoxCColour);
  if (v >= 200) {
    AddField(&m_nComWalkW);
    AddField(&m_nComWalkH);
    AddField(&m_nComFlyW);
    AddField(&m_nComFlyH);
  }
  AddField(&m_nComBox0WalkW);
  AddField(&m_nComBox0WalkH);
  if (v >= 155) {
    AddField(&m_nComBox0FlyW);
    AddField(&m_nComBox0FlyH);
  }
  AddField(&m_nComBox1W);
  AddField(&m_nComBox1H);
  if (v >= 200) {
    AddField(&m_bComWalkBottom);
    AddField(&m_bComFlyBottom);
  }
  if (v >= 155) {
    AddField(&m_bComBox0WalkBottom);
    AddField(&m_bComBox0FlyBottom);
  }
  AddField(&m_nItemBoxW);
  AddField(&m_nItemBoxH);
  AddField(&m_nBox2W);
  AddField(&m_nBox2H);
  AddField(&m_nReserved3);
  AddField(&m_nReserved4);
  AddField(&m_nComBox2W);
  AddField(&m_nComBox2H);
  AddField(&m_nReserved5);
  AddField(&m_nReserved6);
  AddField(&m_nReserved7);
  AddField(&m_nScrollMarginX);
  AddField(&m_nScrollMarginY);
  AddField(&m_nSubStep);
  // The derived sub-step values are stored as well, though validation recomputes them from the
  // level.
  AddField(&m_dSubStep);
  AddField(&m_dSubStepSq);
  AddField(&m_dMaxSpeed);
  AddField(&m_dAccelPerStep);
  AddField(&m_dSpeedCapPerStep);
  AddField(&m_nSubStep8);
  AddField(&m_bActiveOnly);
  AddField(&m_nHeroImmunity);
  AddField(&m_nHeroInvincible);
  AddField(&m_nComImmunity);
  AddField(&m_nComInvincible);
}

void cEdStage::SetDefaults() {
  Clear();
  // Placements go empty, and each palette is left with its single entry 0; Validate pads it to
  // two.
  m_vPlacedBlock.clear();
  m_vPlacedChara.clear();
  m_vPlacedItem.clear();
  ResetBlockList(m_vBlock, 1);
  ResetCharaList(m_vChara, 1);
  ResetItemList(m_vItem, 1);

  m_nTimeLimit = 200;
  m_bTimeLimit = 0;
  m_nTimeWarning = 20;
  m_dGravity = 0.4;
  m_nFrameRate = 60;
  m_nCollisionLevel = 10;
  m_nHitSteps = 0;
  m_bZLayers = 1;
  m_bActiveOnly = 1;
  m_bShowStatus = 1;
  m_bAutoClear = 0;
  m_bShowStageNo = 0;
  m_bShowStart = 1;
  m_bShowClear = 1;
  m_bShowGameOver = 1;
  m_nHeroInvincible = 0;
  m_nHeroImmunity = 30;
  m_nComInvincible = 0;
  m_nComImmunity = 30;

  // A new stage's background is a plain fill of colour 16.
  ResetBgLayerList(m_vBgLayer, 1);
  m_vBgLayer[0].m_bFill = 1;
  m_vStageText.clear();

  // Every result row starts switched on.
  m_vResultItem.assign(kResultItems, 1);

  m_EraseChara.Set(0, 0, 0, 0, 0, 0, 0, 0);
  m_EraseBlockChara.Set(0, 0, 0, 0, 0, 0, 0, 0);
  m_EraseItem.Set(0, 0, 0, 0, 0, 0, 0, 0);
  m_EraseShot0.Set(1, 1, 1, 1, 0, 0, 0, 0);
  m_EraseShot1.Set(1, 1, 1, 1, 10, 10, 10, 10);

  SetLayoutDefaults();
  m_nReserved7 = 1;
}

void cEdStage::SetLayoutDefaults() {
  // Only hit-box sizes and bottom switches are set here; the show switches and box colours keep
  // their member defaults.
  m_nHeroWalkW = 16;
  m_nHeroWalkH = 24;
  m_bHeroWalkBottom = 1;
  m_nHeroFlyW = 16;
  m_nHeroFlyH = 16;
  m_bHeroFlyBottom = 0;
  m_bHeroBox0FlyBottom = 0;
  m_bComFlyBottom = 0;
  m_bComBox0FlyBottom = 0;
  m_nHeroBox0WalkW = 16;
  m_nComBox1W = 30;
  m_nComBox1H = 30;
  m_nHeroBox0WalkH = 24;
  m_nComWalkH = 24;
  m_nComBox0WalkH = 24;
  m_bHeroBox0WalkBottom = 1;
  m_bComWalkBottom = 1;
  m_bComBox0WalkBottom = 1;
  m_nHeroBox0FlyW = 16;
  m_nHeroBox0FlyH = 16;
  m_nHeroBox1W = 12;
  m_nHeroBox1H = 8;
  m_nHeroBoxExW = 16;
  m_nHeroBoxExH = 16;
  m_nComWalkW = 16;
  m_nComFlyW = 16;
  m_nComFlyH = 16;
  m_nComBox0WalkW = 12;
  m_nComBox0FlyW = 12;
  m_nComBox0FlyH = 16;
  m_nItemBoxW = 28;
  m_nItemBoxH = 28;
  m_nBox2W = m_nBox2H = m_nReserved3 = m_nReserved4 = 16;
  m_nComBox2W = m_nComBox2H = m_nReserved5 = m_nReserved6 = 16;
}

void cEdStage::SetCollisionLevel(int nLevel) {
  // Levels below 1 would give no sub-steps (and divisions by zero), huge ones
  // more sub-steps than a frame can run.
  nLevel = std::clamp(nLevel, 1, kMaxCollisionLevel);
  m_nCollisionLevel = nLevel;
  // Levels 11 to 19 are coarse: they run level − 10 sub-steps but keep the level-10 top speed of
  // 60 pixels per frame.
  const bool bCoarse = nLevel >= 11 && nLevel <= 19;
  const int n = bCoarse ? nLevel - 10 : nLevel;
  m_nSubStep = n;
  m_dSubStep = n;
  m_nMaxSpeedInt = 6 * n;
  m_dSubStepSq = static_cast<double>(n * n);
  m_nSubStep8 = 8 * n;
  m_dMaxSpeed = bCoarse ? 6.0 * 10.0 : 6.0 * n;
  // Level 10 gives N = 10, top speed 60, cap 6 per sub-step and acceleration 0.4 / 100 = 0.004.
  // Level 12 gives N = 2, top speed 60, cap 30 and acceleration 0.4 / 4 = 0.1. Level 5 gives N =
  // 5, top speed 30, cap 6.
  m_dSpeedCapPerStep = m_dMaxSpeed / n;
  // This reads m_dGravity, so gravity must already be set and finite.
  m_dAccelPerStep = m_dGravity / m_dSubStepSq;
}

void cEdStage::ValidateMapSize(bool bReport) {
  // The stored sizes are kept only to tell whether anything changed and to report it.
  const int32_t nStoredWidth = m_nWidth, nStoredHeight = m_nHeight;
  m_nWidth = std::max(m_nWidth, 0);
  m_nHeight = std::max(m_nHeight, 0);
  if (bReport && (m_nWidth != nStoredWidth || m_nHeight != nStoredHeight))
    ReportLog("stage: map size %d x %d out of range, %d x %d used", static_cast<int>(nStoredWidth),
              static_cast<int>(nStoredHeight), static_cast<int>(m_nWidth),
              static_cast<int>(m_nHeight));
}

void cEdStage::HoldBoxSizes(bool bReport) {
  // Play adds sizes and offsets to positions in ints, scaled for giants.
  int nHeldSizes = 0;
  int32_t nFirst = 0;
  for (int32_t* lpSize :
       {&m_nHeroWalkW,     &m_nHeroWalkH,    &m_nHeroFlyW,     &m_nHeroFlyH,    &m_nHeroBox0WalkW,
        &m_nHeroBox0WalkH, &m_nHeroBox0FlyW, &m_nHeroBox0FlyH, &m_nHeroBox1W,   &m_nHeroBox1H,
        &m_nHeroBoxExW,    &m_nHeroBoxExH,   &m_nComWalkW,     &m_nComWalkH,    &m_nComFlyW,
        &m_nComFlyH,       &m_nComBox0WalkW, &m_nComBox0WalkH, &m_nComBox0FlyW, &m_nComBox0FlyH,
        &m_nComBox1W,      &m_nComBox1H,     &m_nItemBoxW,     &m_nItemBoxH,    &m_nBox2W,
        &m_nBox2H,         &m_nReserved3,    &m_nReserved4,    &m_nComBox2W,    &m_nComBox2H,
        &m_nReserved5,     &m_nReserved6}) {
    const int32_t nHeld = std::clamp(*lpSize, -kMaxBoxSide, kMaxBoxSide);
    // Every out-of-range size is counted, but only the first one's original value is remembered
    // for the single log line.
    if (nHeld != *lpSize && nHeldSizes++ == 0) nFirst = *lpSize;
    *lpSize = nHeld;
  }
  if (bReport && nHeldSizes > 0)
    ReportLog("stage: %d hit-box sizes out of range (the first %d), held within -%d..%d",
              nHeldSizes, static_cast<int>(nFirst), static_cast<int>(kMaxBoxSide),
              static_cast<int>(kMaxBoxSide));
}

// A public Validate always checks the placements too, and logs any held sizes.
void cEdStage::Validate(const cStageRefs& refs) { ValidateParts(refs, false); }

void cEdStage::ValidateParts(const cStageRefs& outer, bool bPlacementsValidated, bool bReportHeld) {
  // A hostile or damaged file must not make play allocate a giant grid or
  // run no (or countless) physics sub-steps.
  ValidateMapSize(bReportHeld);
  // The map size is fixed first because these caps depend on it. For a 10-cell-wide map the left
  // limit is capped at −10; limits already below a cap are left as they are.
  m_nScrollLimitL = std::min(m_nScrollLimitL, m_nWidth - kViewCellsX);
  m_nScrollLimitR = std::min(m_nScrollLimitR, m_nWidth - 1);
  m_nScrollLimitT = std::min(m_nScrollLimitT, m_nHeight - kViewCellsY);
  m_nScrollLimitB = std::min(m_nScrollLimitB, m_nHeight - 1);
  // Play divides by the frame rate and turns positions into integers: a
  // damaged file must not bring a zero rate or a gravity that is no number.
  m_nFrameRate = std::clamp(m_nFrameRate, 1, kMaxFrameRate);
  // A negative count becomes 0, which means every sub-step.
  m_nHitSteps = std::max(m_nHitSteps, 0);
  if (!std::isfinite(m_dGravity)) m_dGravity = 0.4;
  for (cEdBgLayer& layer : m_vBgLayer) layer.RepairNumbers();
  // Running SetCollisionLevel on the stored level overwrites any derived values the file carried,
  // and it must follow the gravity repair above.
  SetCollisionLevel(m_nCollisionLevel);
  HoldBoxSizes(bReportHeld);
  // A music row that IsRow rejects for the table's row count falls back to row 0.
  if (!IsRow(m_nBgm, outer.Tables().nBgmRows)) m_nBgm = 0;

  // Padding comes before the checks below, so definitions and placements are checked against
  // palettes of the length they will keep.
  PadPalette(m_vBlock);
  PadPalette(m_vChara);
  PadPalette(m_vItem);

  const cStageRefs refs = outer.WithStage(this);
  for (cEdBlock& block : m_vBlock) {
    block.Validate(refs);
    block.ValidateItemLink(refs);
  }
  for (cEdChara& chara : m_vChara) {
    chara.Validate(refs);
    chara.ValidateSummonRefs(refs);
  }
  for (cEdItem& item : m_vItem) {
    item.Validate(refs);
    item.ValidateSummonRefs(refs);
  }
  // The load passes true only after checking each placement itself.
  if (bPlacementsValidated) return;
  for (cEdBlock& block : m_vPlacedBlock) {
    block.Validate(refs);
    block.ValidateItemLink(refs);
  }
  for (cEdChara& chara : m_vPlacedChara) {
    chara.Validate(refs);
    chara.ValidateSummonRefs(refs);
  }
  for (cEdItem& item : m_vPlacedItem) {
    item.Validate(refs);
    item.ValidateSummonRefs(refs);
  }
}

int cEdStage::FindHero() const {
  for (size_t i = 0; i < m_vPlacedChara.size(); ++i) {
    const cEdChara& chara = m_vPlacedChara[i];
    // Placements with graphic 0 are skipped even when their kind is player; the first match's
    // index is returned.
    if (chara.m_nGraphic != 0 && chara.m_nKind == CHARAKIND_PLAYER) return static_cast<int>(i);
  }
  return -1;
}

// m_nPlaceData is read as an index into m_vPlacedItem. The pointer points into that vector, so
// anything that reallocates the vector leaves it dangling.
const cEdItem* cEdStage::GetCarriedItem(const cEdChara& placement) const {
  const int32_t n = placement.m_nPlaceData;
  if (n < 0 || static_cast<size_t>(n) >= m_vPlacedItem.size()) return nullptr;
  return &m_vPlacedItem[static_cast<size_t>(n)];
}

void cEdStage::CopySettingsFrom(const cEdStage& other) {
  // Copying from itself is a no-op.
  if (&other == this) return;
  CopyFrom(other);
  AssignBgLayerList(m_vBgLayer, other.m_vBgLayer);
  AssignStageTextList(m_vStageText, other.m_vStageText);
  m_EraseChara = other.m_EraseChara;
  m_EraseBlockChara = other.m_EraseBlockChara;
  m_EraseItem = other.m_EraseItem;
  m_EraseShot0 = other.m_EraseShot0;
  m_EraseShot1 = other.m_EraseShot1;
  m_vResultItem = other.m_vResultItem;
  // Fields derived outside the registered list.
  m_nMaxSpeedInt = other.m_nMaxSpeedInt;
}
