/*
 * Registers the stored field order of the shot settings, upgrades older files field by field,
 * keeps the scale at 1 or more, computes per-volley offsets, and creates and copies the shared
 * settings objects so that each command holds its own. The version gates in RegisterFields match
 * the upgrade steps in Load: each field an older file has no place for gets its value there
 * instead. Load, Save and Validate all end up calling RepairScale, so a scale below 1 never
 * survives any of them. The name and parameter tables at the end give the editor's vocabulary,
 * three parameter entries per pattern or movement type.
 */
#include "flow/shot_settings.h"

#include "flow/validation.h"

// Builds the field list in the order the record is stored, so the same method describes the
// current layout and the older ones; a field behind a version test is part of the record only for
// files of that version or later.
void cEdShot::RegisterFields(int nVersion) {
  ClearFieldLists();
  AddField(&m_nCount);
  AddField(&m_nPattern);
  // The three pattern parameters form one field with three elements, so all three sit together in
  // the stored order.
  AddField(m_anPatternParam, 3);
  // The centre comes right after the pattern parameters; a file of 670 or older has no such field,
  // and Load sets it to 0 for such a file.
  if (nVersion >= 671) AddField(&m_nCentre);
  AddField(&m_nDirection);
  AddField(&m_bAim);
  AddField(&m_nAngle);
  AddField(&m_nAngleStep);
  // Files before 158 have no angle mirroring field; Load clears the switch for them.
  if (nVersion >= 158) AddField(&m_bMirrorAngle);
  AddField(&m_nSpread);
  AddField(&m_bAngledRow);
  AddField(&m_nRepeat);
  AddField(&m_nOffsetX);
  AddField(&m_nOffsetStepX);
  AddField(&m_nOffsetY);
  AddField(&m_nOffsetStepY);
  AddField(&m_bMirrorX);
  AddField(&m_bMirrorY);
  AddField(&m_nGraphic);
  AddField(&m_nShotExtra1);
  AddField(&m_bTransparent);
  AddField(&m_bUserFaction);
  AddField(&m_nFaction);
  AddField(&m_nShotExtra2);
  AddField(&m_nGiant);
  AddField(&m_nShotExtra3);
  AddField(&m_nMoveType);
  AddField(m_anMoveParam, 3);
  // Stored from 211, but Load recomputes it for every file before 212, so the value a 211 file
  // holds is never used.
  if (nVersion >= 211) AddField(&m_bScrollSync);
  AddField(&m_nSpeed);
  AddField(&m_nSpeedStep);
  // The three acceleration fields appear together from 213 on and are cleared together by Load for
  // older files.
  if (nVersion >= 213) {
    AddField(&m_bAccel);
    AddField(&m_nAccel);
    AddField(&m_nAccelStep);
  }
  AddField(&m_nRange);
  AddField(&m_bRange);
  AddField(&m_nRangeStep);
  AddField(&m_bStayAtRange);
  AddField(&m_bLife);
  AddField(&m_nLife);
  AddField(&m_nLifeStep);
  AddField(&m_bThroughBlocks);
  AddField(&m_bPierceChara);
  // Older files lack this switch; Load copies the character piercing rule into it, so block
  // characters behave as characters did.
  if (nVersion >= 636) AddField(&m_bPierceBlockChara);
  AddField(&m_bBreakable);
  AddField(&m_nShotStrength);
  AddField(&m_nPower);
  AddField(&m_nShotExtra4);
  AddField(&m_nImpact);
  AddField(&m_nHitEffect);
  AddField(&m_nItemSrc);
  AddField(&m_nItemNo);
  AddField(&m_nBlockOp);
  AddField(&m_bSpareHero);
  // Older files lack this switch; Load copies the hero rule into it.
  if (nVersion >= 197) AddField(&m_bSpareChara);
  AddField(&m_nSummonPalette);
  AddField(&m_nSummonNo);
  AddField(&m_nSummonFaction);
  AddField(&m_bNoScore);
  AddField(&m_bReverseDir);
}

// Reads the registered fields, then upgrades the ones an older file lacked; g_nFileVersion is the
// version of the file being read.
void cEdShot::Load(cRecordReader& file) {
  cRecord::Load(file);
  const int v = g_nFileVersion;
  // Each step tests its own threshold, so an old file takes every later step in turn: a 212 file
  // takes only the acceleration, block-character and centre steps, while a 100 file takes all of
  // them.
  if (v < DATA_VERSION) {
    if (v < 158) m_bMirrorAngle = 0;
    // The character rule of a block summon once covered the hero only.
    if (v < 197) m_bSpareChara = m_bSpareHero;
    // Homing shots used to move with the automatic scroll, the others not.
    // This overwrites the switch a version-211 file stored.
    if (v < 212) m_bScrollSync = (m_nMoveType >= 4 && m_nMoveType <= 7) ? 1 : 0;
    if (v < 213) {
      m_bAccel = 0;
      m_nAccel = 0;
      m_nAccelStep = 0;
    }
    // Block characters followed the rule for characters.
    if (v < 636) m_bPierceBlockChara = m_bPierceChara;
    // 0 selects the target, the first centre choice.
    if (v <= 670) m_nCentre = 0;
  }
  // Runs for every version, the current one included, so a stored scale of 0 reads back as 1.
  RepairScale();
}

void cEdShot::Save(cRecordWriter& file) {
  // Repairing before writing means a scale below 1 set in memory is never stored.
  RepairScale();
  cRecord::Save(file);
}

// The scale is a signed byte: 0 and every negative value become 1, positive values stay.
void cEdShot::RepairScale() {
  if (m_nGiant <= 0) m_nGiant = 1;
}

// After the repair, the hit effect must be a row of the Effect table; a row count of 0 or less
// counts as 0, so then every hit effect becomes 0. With 6 rows, 5 stays, while 6 and -1 both
// become 0.
void cEdShot::Validate(const ValidationContext& ctx) {
  RepairScale();
  // Compared as unsigned: a negative row is out of range as well.
  if (static_cast<uint32_t>(static_cast<int32_t>(m_nHitEffect)) >=
      static_cast<uint32_t>(ctx.nEffectRows > 0 ? ctx.nEffectRows : 0))
    m_nHitEffect = 0;
}

// Computed in double, so step times k cannot overflow the 16-bit fields. With offset 10, step -4
// and volley 2: -4 x 2 + 10 = 2, or -2 for a user facing 1 with X mirroring set.
double cEdShot::GetOffsetX(int k, int nFacing) const {
  const double d = static_cast<double>(m_nOffsetStepX) * k + m_nOffsetX;
  return (nFacing == 1 && m_bMirrorX) ? -d : d;
}

// Same as GetOffsetX with the Y fields; a new command has Y mirroring off, so by default only X
// flips.
double cEdShot::GetOffsetY(int k, int nFacing) const {
  const double d = static_cast<double>(m_nOffsetStepY) * k + m_nOffsetY;
  return (nFacing == 1 && m_bMirrorY) ? -d : d;
}

// The object is reused only when target is its sole owner, so no other holder sees it change;
// otherwise target gets a new object and gives up its share of the old one. The defaults of a new
// command then follow: user faction, angle mirroring and X mirroring on, Y mirroring off, scale 1.
void CreateShot(cEdShotPtr& target) {
  // A new object holds 0 in every field already (the member initialisers),
  // which is what clearing it would give.
  if (target && target.use_count() == 1)
    *target = cEdShot();
  else
    target = std::make_shared<cEdShot>();
  cEdShot* p = target.get();
  p->m_bUserFaction = 1;
  p->m_bMirrorAngle = 1;
  p->m_bMirrorX = 1;
  p->m_bMirrorY = 0;
  // A scale of 1 already meets the RepairScale rule, so a new command needs no repair.
  p->m_nGiant = 1;
}

// An empty source empties target. Otherwise the content is copied, never the pointer, so a command
// does not share its settings with the one it was copied from.
void CloneShotPtr(cEdShotPtr& target, const cEdShotPtr& source) {
  if (!source) {
    target.reset();
    return;
  }
  // An object target alone holds takes the copy in place (when it is the
  // source, it is its own copy already).
  if (target && target.use_count() == 1) {
    if (target != source) *target = *source;
    return;
  }
  // The copy is built in a local pointer and moved in last, so the object target shared before is
  // left untouched for its other holders.
  cEdShotPtr p;
  CreateShot(p);
  *p = *source;
  target = std::move(p);
}

// Names of fire patterns 0 to 5 (m_nPattern).
const std::string g_ShotPatternNames[7] = {"直進A", "直進B", "拡散", "落雷", "爆発", "包囲", ""};
// Entries 3p to 3p+2 describe the three parameters of pattern p, and an empty entry marks a
// parameter that pattern does not use: pattern 3 fills entries 9 to 11, pattern 2 only entry 6.
const EFFECTPARAM g_ShotPatternParams[18] = {
    {"間隔(hbl)", 0, 40, 0},
    {},
    {},
    {"間隔(hbl)", 0, 40, 0},
    {},
    {},
    {"角度", 0, 180, 30},
    {},
    {},
    {"間隔(hbl)", 0, 40, 0},
    {"列の数", 1, 50, 1},
    {"列の間隔(hbl)", 0, 40, 0},
    {},
    {},
    {},
    {"距離(hbl)", 0, 40, 6},
    {},
    {},
};
// Names of the m_nCentre values 0 to 2.
const std::string g_ShotCentreNames[4] = {"ターゲット", "主人公", "自分", ""};
// Names of movement types 0 to 9 (m_nMoveType); types 4 to 7 are the ones Load turns scroll sync
// on for in older files.
const std::string g_ShotMoveNames[11] = {"直進",
                                         "主人公を狙う",
                                         "近いキャラを狙う",
                                         "ターゲットを狙う",
                                         "主人公へ誘導",
                                         "近いキャラへ誘導（対象死亡時、誘導を無効化）",
                                         "ターゲットへ誘導",
                                         "近いキャラへ誘導（対象死亡時、対象を変更）",
                                         "ウェーブ",
                                         "落下",
                                         ""};
// Ten movement types with three entries each; type 8 uses entries 24 to 26, type 9 only entry 27.
const EFFECTPARAM g_ShotMoveParams[30] = {
    {},
    {},
    {},
    {"軌道変更(hbl)", 0, 40, 0},
    {},
    {},
    {"軌道変更(hbl)", 0, 40, 0},
    {"対象勢力", 0, 7, 0},
    {},
    {"軌道変更(hbl)", 0, 40, 0},
    {},
    {},
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    {},
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    {"対象勢力", 0, 7, 0},
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    {},
    {"誘導開始(hbl)", 0, 40, 0},
    {"誘導終了(hbl)", 0, 999, 999},
    {"対象勢力", 0, 7, 0},
    {"波の最大(hbl)", 0, 100, 4},
    {"波の速度", 0, 100, 4},
    {"開始角度", 0, 359, 0},
    {"軌道変更(hbl)", 0, 40, 0},
    {},
    {},
};
// Names of the m_nBlockOp values 0 to 2.
const std::string g_BlockOpNames[4] = {"ブロックを召喚", "ブロックを消す",
                                       "ブロックがなければ召喚、ブロックがあれば消す", ""};
// Names of the m_nSummonPalette values 0 and 1.
const std::string g_SummonPaletteNames[3] = {"コモンパレット", "ステージパレット", ""};
const std::string g_SummonPaletteNames2[2] = {"コモンパレット", ""};
// Names of the m_nSummonFaction values 0 to 2.
const std::string g_SummonFactionNames[4] = {"パレットの設定に準ずる", "使用者と同じ", "番号で指定",
                                             ""};
