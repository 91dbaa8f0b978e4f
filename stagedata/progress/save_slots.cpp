#include "stagedata/progress/save_slots.h"

#include <cstdio>

#include "app/base/format.h"
#include "app/base/report_log.h"
#include "records/data_path.h"
#include "records/record_head.h"
#include "records/system.h"

cCheckedVector<cSaveSlot> g_SaveSlots(kSaveSlotCount);

void cSaveSlot::RegisterFields(int) {
  ClearFieldLists();
  AddField(&m_bUsed);
}

cSaveSlot& cSaveSlot::operator=(const cSaveSlot& other) {
  cRecord::operator=(other);
  m_bUsed = other.m_bUsed;
  m_SaveTime = other.m_SaveTime;
  return *this;
}

void cSaveSlot::SetFromPlayData(const cPlayData& data) {
  m_bUsed = 1;
  m_SaveTime = data.m_SaveTime;
}

std::string FormatSaveDate(const SAVETIME& time) {
  std::string strText;
  FormatString(strText, "%04d/%02d/%02d %02d:%02d\n", time.wYear, time.wMonth, time.wDay,
               time.wHour, time.wMinute);
  return strText;
}

void MakeSlotPath(char* pBuffer, int n) {
  std::snprintf(pBuffer, 260, "%s%02d.dat", g_DataPath[DATAPATH_STORY_SLOT].c_str(), n + 1);
}

void InitSaveSlotList(cCheckedVector<cSaveSlot>& slots, unsigned n) {
  slots.clear();
  slots.resize(n);
}

void LoadSaveSlotList(cCheckedVector<cSaveSlot>& slots) {
  // What a slot shows, its save time, lies at the head of its file, right
  // after the play data's base part: only that is read, however large the
  // rest is. A head that cannot be read whole (the report log has the
  // fault) lists the slot as empty, as a missing file does.
  cPlayData head;  // the class whose base part the files begin with
  for (int i = 0; static_cast<size_t>(i) < slots.size(); ++i) {
    char szPath[260];
    MakeSlotPath(szPath, i);
    cSaveSlot& slot = slots.At(i);
    SAVETIME time;
    if (ReadRecordHead(szPath, head, &time, sizeof time)) {
      slot.m_bUsed = 1;
      slot.m_SaveTime = time;
    } else {
      slot.m_bUsed = 0;
    }
  }
}

void cPlayData::ApplyLivesRule(int nMode) {
  if (g_System.m_abInfiniteLives.At(nMode) != 0) {
    m_nStartLives = m_nLives = kInfiniteLives;
  } else if (m_nLives == kInfiniteLives) {
    m_nLives = g_System.m_anLives.At(nMode);
  }
}

bool cPlayData::SaveSlot(int n, std::string* pstrReason) {
  m_SaveTime = GetLocalSaveTime();
  char szPath[260];
  MakeSlotPath(szPath, n);
  // A slot whose file could not be written stays as it was on screen too,
  // so the player is not told a game was saved when it was not. The record
  // layer has reported the failure.
  if (!SaveToFile(szPath, pstrReason)) return false;
  g_SaveSlots.At(n).SetFromPlayData(*this);
  return true;
}

int cPlayData::LoadSlot(int n) {
  char szPath[260];
  MakeSlotPath(szPath, n);
  // Load into a copy so that a damaged file leaves the play data as it was.
  cPlayData loaded(*this);
  if (!loaded.LoadFromFile(szPath)) return 0;
  *this = loaded;
  ApplyLivesRule(PLAYMODE_STORY);
  return 1;
}

int cPlayData::LoadChallenge() {
  cPlayData loaded(*this);
  if (!loaded.LoadFromFile(g_DataPath[DATAPATH_CHALLENGE_PROGRESS])) return 0;
  *this = loaded;
  ApplyLivesRule(PLAYMODE_CHALLENGE);
  return 1;
}

bool cPlayData::SaveChallenge() { return SaveToFile(g_DataPath[DATAPATH_CHALLENGE_PROGRESS]); }
