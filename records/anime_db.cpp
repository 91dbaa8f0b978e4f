/*
 * Describes how animation frames, animations and animation sets are stored and turns the loaded
 * animation table into run-time step patterns. Each record's RegisterFields picks the fields a
 * file of a given version holds, so older files leave newer fields at their previous values. Load
 * and Save handle the record first and then its frame or slot list. An animation set loaded from a
 * file older than kVersionFlyingSlotNames is padded to SLOT_COUNT slots and its flying slots
 * renamed. BuildAnimePatterns reads g_Database.m_Anime, so it must run after the database is
 * loaded.
 */
#include "records/anime_db.h"

#include <limits>

#include "records/database.h"

namespace {

// Versions at which the stored layout of these rows changed.
constexpr int kVersionAnimeStoredValues = 55;  // the three stored values of an animation
constexpr int kVersionFlyingOffset = 119;      // the flying column offset; four slots
constexpr int kVersionFlyingSlotNames = 128;   // slots 2 and 3 renamed

// Default slot names by slot index: SetDefaultSlots names every slot from this table, and Load of
// an older file names only SLOT_FLY and SLOT_FLYMOVE.
const char* const kSlotNames[cAnimeSetDef::SLOT_COUNT] = {"立ち", "立ち移動", "飛行", "飛行移動"};

}  // namespace

// ---- cAnimeFrame ------------------------------------------------------------

void cAnimeFrame::RegisterFields(int /*nVersion*/) {
  ClearFieldLists();
  AddField(&m_nCell);
  AddField(&m_nDuration);
  AddField(&m_bHold);
}

void LoadAnimeFrames(cCheckedVector<cAnimeFrame>& frames, cRecordReader& file) {
  ReadPlainRecordVector(frames, file, 8, "frame count");
}

// ---- cAnimeDef --------------------------------------------------------------

cAnimeDef::cAnimeDef() : m_Frames(1) {}

void cAnimeDef::RegisterFields(int nVersion) {
  ClearFieldLists();
  AddString(&m_strName);
  // Before this version only the name is stored, so loading leaves the three values as they were.
  if (nVersion >= kVersionAnimeStoredValues) {
    AddField(&m_sStored1);
    AddField(&m_byStored2);
    AddField(&m_sStored3);
  }
}

void cAnimeDef::SetDefaults() {
  Clear();
  m_Frames.assign(1, cAnimeFrame());
  // Clear zeroed every field, so this value is set again after it.
  m_byStored2 = 1;
}

void cAnimeDef::Load(cRecordReader& file) {
  cRecord::Load(file);
  LoadAnimeFrames(m_Frames, file);
}

void cAnimeDef::Save(cRecordWriter& file) {
  cRecord::Save(file);
  SaveRecordVector(m_Frames, file);
}

// ---- cAnimeSetDef -----------------------------------------------------------

cAnimeSetDef::cAnimeSetDef() { SetDefaultSlots(); }

void cAnimeSetDef::RegisterFields(int nVersion) {
  ClearFieldLists();
  AddString(&m_strName);
  AddField(&m_nInvincibleOffset);
  AddField(&m_nBlockOffset);
  // Before this version the flying offset is not read, keeping its earlier value.
  if (nVersion >= kVersionFlyingOffset) AddField(&m_nFlyingOffset);
}

// Cuts extra slots, or pads missing ones with copies of a default animation that has one frame.
void cAnimeSetDef::FitSlots() {
  if (m_Slots.size() > SLOT_COUNT) m_Slots.resize(SLOT_COUNT);
  if (m_Slots.size() < SLOT_COUNT) {
    cAnimeDef slot;
    slot.SetDefaults();
    m_Slots.resize(SLOT_COUNT, slot);
  }
}

void cAnimeSetDef::SetDefaultSlots() {
  Clear();
  m_nInvincibleOffset = 4;
  m_nBlockOffset = 8;
  m_nFlyingOffset = 0;
  FitSlots();
  for (int i = 0; i < SLOT_COUNT; ++i) m_Slots.At(i).m_strName = kSlotNames[i];
}

void cAnimeSetDef::Load(cRecordReader& file) {
  cRecord::Load(file);
  cListReader slots(file, 12, m_Slots, "slot count");
  m_Slots.clear();
  ReserveForRecords(m_Slots, slots.Count());
  while (slots.Next()) EmplaceForLoad(m_Slots).Load(file);
  // After a fault the slots not read are default slots.
  if (m_Slots.size() < slots.Count()) m_Slots.resize(slots.Count());
  if (g_nFileVersion < kVersionFlyingSlotNames) {
    // An older file's row gets the four slots, the missing ones default
    // slots of one frame each: counted before they are made.
    if (m_Slots.size() < SLOT_COUNT) {
      const size_t nMissing = SLOT_COUNT - m_Slots.size();
      // With two slots read, for example, nMissing is 2: the four-slot array and two one-frame
      // blocks are held before FitSlots makes them.
      file.Hold(HeapValues(m_Slots, SLOT_COUNT), sizeof(cAnimeDef));
      file.Hold(nMissing * HeapBlockBytes(sizeof(cAnimeFrame)));
    }
    FitSlots();
    m_Slots.At(SLOT_FLY).m_strName = kSlotNames[SLOT_FLY];
    m_Slots.At(SLOT_FLYMOVE).m_strName = kSlotNames[SLOT_FLYMOVE];
  }
}

void cAnimeSetDef::Save(cRecordWriter& file) {
  cRecord::Save(file);
  SaveRecordVector(m_Slots, file);
}

// ---- Run-time patterns ------------------------------------------------------

int32_t TenthsToFrames(int32_t nTenths) {
  // Multiplied in 64 bits and clamped to the int32 range, so a large count cannot overflow; 15
  // tenths gives 90 frames.
  const int64_t nFrames = int64_t{nTenths} * 6;
  if (nFrames > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (nFrames < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(nFrames);
}

void BuildAnimePatterns(cCheckedVector<ANIMEPATTERN>& patterns) {
  const cCheckedVector<cAnimeDef>& table = g_Database.m_Anime;
  patterns.clear();
  patterns.resize(table.size());
  for (size_t i = 0; i < table.size(); ++i) {
    const cCheckedVector<cAnimeFrame>& frames = table[i].m_Frames;
    ANIMEPATTERN& pattern = patterns[i];
    pattern.resize(frames.size() + 1);
    bool bHeld = false;
    for (size_t k = 0; k < frames.size(); ++k) {
      const cAnimeFrame& frame = frames[k];
      ANIMESTEP& step = pattern[k];
      step.nValue = frame.m_nCell;
      // Row 0 ignores stored durations and hold flags: every step has duration 0 and hold 1.
      if (i == 0) {
        step.nDuration = 0;
        step.nHold = 1;
      } else {
        step.nDuration = TenthsToFrames(frame.m_nDuration);
        // A hold flag carries forward: flags 0, 1, 0 give steps with hold 0, 1, 1.
        if (frame.m_bHold != 0) bHeld = true;
        step.nHold = bHeld ? 1 : 0;
      }
    }
    // The extra step ends the pattern, with one value for row 0 and another for every other row.
    pattern.back() = i == 0 ? ANIMESTEP{-2, 0, 1} : ANIMESTEP{-4, 0, 0};
  }
}
