/*
 * Holds the game-wide settings record g_System and its element records, and reads and writes them
 * in the record file layout. Load reads the base part registered for the file's version and then
 * the lists in the order Save writes them. It then brings an older file forward with Migrate,
 * fills lists that are still short from a freshly built cSystem, and clamps music slots and a few
 * counts. Save clamps the music slots and writes every list at the current layout. The display
 * helpers at the end read g_System's status items and texts.
 */
#include "records/system.h"

#include <algorithm>

#include "app/base/report_log.h"
#include "app/base/sjis.h"
#include "records/database.h"

cSystem g_System;

// Assigning a newly built cSystem re-runs registration and SetDefaults, just as a new project
// starts.
void ResetSystemRecord() { g_System = cSystem(); }

// ---- Element records ------------------------------------------------------

void cStatusItem::RegisterFields(int nVersion) {
  // Clearing first makes the lists describe only the version asked for; the order of the Add calls
  // is the order of the bytes in the file.
  ClearFieldLists();
  AddField(&m_bShow);
  AddField(&m_bIcon);
  AddField(&m_nDigits);
  if (nVersion >= 204) AddField(&m_bShowNumber);
  if (nVersion >= 587) {
    AddField(&m_nThreshold);
    AddField(&m_bPercent);
  }
  AddString(&m_strLabel);
}

void cStatusItem::Load(cRecordReader& file) {
  cRecord::Load(file);
  // A file older than 204 has no m_bShowNumber in its base part, so the value is set here and the
  // gauges keep printing their value.
  if (g_nFileVersion < 204) m_bShowNumber = 1;
}

void cStatusItem::Save(cRecordWriter& file) {
  EmptyHook();
  cRecord::Save(file);
}

void cGenreFlags::RegisterFields(int) {
  ClearFieldLists();
  AddField(&m_bEnabled);
}

void cGenreFlags::Load(cRecordReader& file) {
  cRecord::Load(file);
  // The genre bytes follow the base part, read after cRecord::Load in the same order Save writes
  // them.
  ReadByteVector(m_abGenres, file);
}

void cGenreFlags::Save(cRecordWriter& file) {
  EmptyHook();
  cRecord::Save(file);
  SaveByteVector(m_abGenres, file);
}

void cMenuItem::RegisterFields(int) {
  ClearFieldLists();
  AddField(&m_bShow);
  AddString(&m_strCaption);
}

void cIniEntry::RegisterFields(int) {
  ClearFieldLists();
  AddField(&m_nType);
  AddString(&m_strKey);
  AddField(&m_nValue);
  AddString(&m_strValue);
}

// Only the key, type and integer change; m_strValue keeps whatever it held, just as SetString
// leaves m_nValue alone.
void cIniEntry::SetInt(const std::string& strKey, int32_t nValue) {
  m_strKey = strKey;
  m_nType = 0;
  m_nValue = nValue;
}

void cIniEntry::SetString(const std::string& strKey, const std::string& strValue) {
  m_strKey = strKey;
  m_nType = 1;
  m_strValue = strValue;
}

void SaveMenuItems(cCheckedVector<cMenuItem>& items, cRecordWriter& file) {
  SaveRecordVector(items, file);
}

void SaveIniEntries(cCheckedVector<cIniEntry>& entries, cRecordWriter& file) {
  SaveRecordVector(entries, file);
}

// ---- cSystem --------------------------------------------------------------

cSystem::cSystem() {
  // PadShortLists builds a cSystem this way and copies the tails of its lists, so SetDefaults must
  // leave every list at full length.
  RegisterFields(DATA_VERSION);
  SetDefaults();
}

void cSystem::RegisterFields(int nVersion) {
  ClearFieldLists();
  AddString(&m_strTitle);
  // Each gate is the version at which the field entered the file. The order is file position, not
  // version: m_nFontFace (205) sits before m_nFontSetting (170).
  if (nVersion >= 185) AddField(&m_bExtraLife);
  AddField(&m_nExtraLifeScore);
  AddField(&m_bPauseHidesStage);
  AddField(&m_bMainFontFlag);
  if (nVersion >= 205) AddField(&m_nFontFace);
  if (nVersion >= 170) AddField(&m_nFontSetting);
  if (nVersion >= 113) AddField(&m_bKeepMarkedFlows);
  if (nVersion >= 184) AddField(&m_bReplay);
  if (nVersion >= 157) AddField(&m_bMenuPicture);
  AddField(&m_bCarryLives);
  if (nVersion >= 191) {
    AddField(&m_bRetryMenu);
    AddField(&m_bMapShowsLives);
  }
  AddField(&m_nStageCount);
  AddField(&m_bSelectAllStages);
  if (nVersion >= 167) {
    AddField(&m_bMapShowsScore);
    AddField(&m_bMenuShowsTotal);
  }
  if (nVersion >= 188) AddField(&m_bResetVarsStory);
  if (nVersion >= 224) AddField(&m_bPauseRetryStory);
  if (nVersion >= 167) {
    AddField(&m_bSelectShowsScores);
    AddField(&m_bSelectShowsTotal);
  }
  if (nVersion >= 188) AddField(&m_bResetVarsChallenge);
  if (nVersion >= 224) AddField(&m_bPauseRetryChallenge);
  if (nVersion >= 188) AddField(&m_bResetVarsFree);
  if (nVersion >= 192) AddField(&m_bResetVarsDirect);
  if (nVersion >= 187) {
    AddField(&m_nBitmapFormat);
    AddField(&m_cbTransRed);
    AddField(&m_cbTransGreen);
    AddField(&m_cbTransBlue);
  }
  if (nVersion >= 214) AddField(&m_nScrollCarryMode);
  // Files from 221 to 259 carry an int here that is read and dropped. From 261 this slot is
  // m_nScaleAnchorMode, and a file of version 260 has neither.
  if (nVersion >= 221 && nVersion < 260) AddRetiredField<int32_t>();
  if (nVersion >= 261) AddField(&m_nScaleAnchorMode);
  if (nVersion >= 272) AddField(&m_bKeepDefeated);
  if (nVersion >= 287) AddField(&m_bCharaColours);
  // m_nColourStep (515) comes before m_bColourCycle (289), and the two depth fields (670) come
  // last; moving any of them changes where later fields are read.
  if (nVersion >= 515) AddField(&m_nColourStep);
  if (nVersion >= 289) AddField(&m_bColourCycle);
  if (nVersion >= 525) AddField(&m_bRepeatRaise);
  if (nVersion >= 555) AddField(&m_bShotMode);
  if (nVersion >= 637) AddField(&m_bSummonMode);
  if (nVersion >= 669) AddField(&m_bKeySeqMode);
  if (nVersion >= 677) AddField(&m_bHitMode);
  if (nVersion >= 695) AddField(&m_bSignedMoveTime);
  if (nVersion >= 670) {
    AddField(&m_nD3DDepth);
    AddField(&m_nDDDepth);
  }
}

void cSystem::Load(cRecordReader& file) {
  cHoldScope hold(file, m_Holding);
  cRecord::Load(file);
  const int nVersion = g_nFileVersion;
  // A list that is gated out for an older file is not read, so it keeps its constructed values
  // until Migrate or PadShortLists sets it.
  ReadByteVector(m_abCarryOver, file);
  if (nVersion >= 501) ReadByteVector(m_abDropOnMiss, file);
  ReadRecordVector(m_StatusItems, file);
  ReadIntVector(m_anLives, file);
  if (nVersion >= 191) ReadIntVector(m_abInfiniteLives, file);
  if (nVersion >= 186) ReadRecordVector(m_RankGenres, file);
  ReadStringVector(m_Texts, file);
  ReadStringVector(m_SystemSounds, file);
  ReadIntVector(m_anSceneBgm, file);
  if (nVersion >= 202) ReadByteVector(m_abBgmRepeat, file);
  ReadRecordVector(m_TitleMenu, file);
  ReadRecordVector(m_GameMenu, file);
  ReadRecordVector(m_OptionMenu, file);
  if (nVersion >= 674) ReadStringVector(m_RankModeNames, file);
  ReadRecordVector(m_IniEntries, file);
  // Migrate runs first because its inserts and resizes work on the sizes an old file had. Padding
  // first would put default entries where the inserts then shift them.
  if (nVersion < DATA_VERSION) Migrate();
  PadShortLists(file);
  ClampBgmIndices();
  ClampValues(file);
}

void cSystem::Save(cRecordWriter& file) {
  // Clamped before writing, so a saved slot never names a Bgm row that g_Database lacks.
  ClampBgmIndices();
  cRecord::Save(file);
  // Every list is written, including the ones Load gates by version, because the file is written
  // at the current layout.
  SaveByteVector(m_abCarryOver, file);
  SaveByteVector(m_abDropOnMiss, file);
  SaveRecordVector(m_StatusItems, file);
  SaveIntVector(m_anLives, file);
  SaveIntVector(m_abInfiniteLives, file);
  SaveRecordVector(m_RankGenres, file);
  SaveStringVector(m_Texts, file);
  SaveStringVector(m_SystemSounds, file);
  SaveIntVector(m_anSceneBgm, file);
  SaveByteVector(m_abBgmRepeat, file);
  SaveMenuItems(m_TitleMenu, file);
  SaveMenuItems(m_GameMenu, file);
  SaveMenuItems(m_OptionMenu, file);
  SaveStringVector(m_RankModeNames, file);
  SaveIniEntries(m_IniEntries, file);
}

namespace {

// Resizes the vector to nSize, then inserts value at k (shifting the rest
// toward the end, the last entry lost).
template <class Vec, class T>
void InsertAt(Vec& v, size_t nSize, int k, const T& value) {
  // For example, with 24 carried properties, InsertAt(v, 25, 16, 1) grows the list to 25, moves
  // entries 16..23 to 17..24 and sets entry 16 to 1. A list longer than nSize is cut by resize
  // first.
  v.resize(nSize);
  InsertShifted(v, k);
  v.At(k) = value;
}

// Inserts an integer entry at k of the ten option entries.
void InsertIntEntry(cCheckedVector<cIniEntry>& entries, int k, const char* pszKey, int32_t nValue) {
  // Only the key, type and integer of the inserted slot are set; its string value is whatever the
  // shift left there.
  entries.resize(kIniEntryCount);
  InsertShifted(entries, k);
  entries.At(k).SetInt(pszKey, nValue);
}

}  // namespace

// Brings the members of an older file up to the current version, oldest
// change first.
void cSystem::Migrate() {
  // Each step tests the file's version, so one old file passes through every later step in order.
  // Inserts at the same index stack: the three texts inserted at 12 end up at 12, 13 and 14 in the
  // reverse of their insertion order.
  const int v = g_nFileVersion;
  if (v < 113) m_bKeepMarkedFlows = 0;
  if (v < 157) m_bMenuPicture = 0;
  if (v < 167) {
    m_bMapShowsScore = 1;
    m_bMenuShowsTotal = 1;
    m_bSelectShowsScores = 1;
    m_bSelectShowsTotal = 1;
  }
  if (v < 168) InsertAt(m_abCarryOver, kCarriedPropertyCount, 16, uint8_t{1});
  if (v < 169) {
    m_GameMenu.resize(4);
    InsertShifted(m_GameMenu, 1);
    m_GameMenu.At(1).m_bShow = 1;
    m_GameMenu.At(1).m_strCaption = "オートセーブ";
    InsertAt(m_Texts, kSystemTextCount, 12,
             std::string("保存先が不明です！一度は「セーブ」して下さい！"));
    InsertAt(m_Texts, kSystemTextCount, 12, std::string("オートセーブＯＦＦ"));
    InsertAt(m_Texts, kSystemTextCount, 12, std::string("オートセーブＯＮ"));
  }
  if (v < 170) m_nFontSetting = 0;
  if (v < 181) {
    for (int i = 0; i < 4; ++i) {
      // Genre slots 3 and 4 are added switched off, and any existing values there are overwritten.
      cCheckedVector<uint8_t>& genres = m_RankGenres.At(i).m_abGenres;
      genres.resize(5);
      genres.At(3) = 0;
      genres.At(4) = 0;
    }
    InsertAt(m_Texts, kSystemTextCount, 8, std::string("残りHP"));
    InsertAt(m_Texts, kSystemTextCount, 9, std::string("残りSP"));
  }
  if (v < 184) m_bReplay = 1;
  if (v < 185) m_bExtraLife = 1;
  if (v < 187) {
    m_nBitmapFormat = 0;
    m_cbTransRed = 0;
    m_cbTransGreen = 177;
    m_cbTransBlue = 0;
  }
  if (v < 188) {
    m_bResetVarsStory = 1;
    m_bResetVarsChallenge = 1;
    m_bResetVarsFree = 1;
  }
  if (v < 191) {
    m_abInfiniteLives.assign({0, 0, 0, 1});
    m_bRetryMenu = 0;
    m_bMapShowsLives = 0;
  }
  if (v < 192) m_bResetVarsDirect = 1;
  if (v < 193) {
    InsertAt(m_Texts, kSystemTextCount, 22, std::string("リトライ"));
    InsertAt(m_Texts, kSystemTextCount, 23, std::string("マップへ戻る"));
  }
  if (v < 201) InsertAt(m_abCarryOver, kCarriedPropertyCount, 14, uint8_t{0});
  if (v < 202) m_abBgmRepeat.assign(4, 1);
  if (v < 205) m_nFontFace = 60;
  if (v < 210) InsertAt(m_abCarryOver, kCarriedPropertyCount, 9, uint8_t{0});
  if (v < 214) m_nScrollCarryMode = 1;
  if (v < 224) {
    m_bPauseRetryStory = 0;
    m_bPauseRetryChallenge = 0;
  }
  if (v < 261) m_nScaleAnchorMode = 1;
  if (v < 272) m_bKeepDefeated = 0;
  if (v < 286) {
    InsertIntEntry(m_IniEntries, 0, "Direct3D", 1);
    // After the insert at 0, entry 3 is the entry that sat at 2; a value of 3 or more there is
    // capped at 2.
    if (m_IniEntries.At(3).m_nValue >= 3) m_IniEntries.At(3).m_nValue = 2;
  }
  if (v < 287) m_bCharaColours = 0;
  // Older projects get colour cycling only in the palette format (0) and not in full colour.
  if (v < 289) m_bColourCycle = m_nBitmapFormat == 0 ? 1 : 0;
  if (v < 501) m_abDropOnMiss.assign(kCarriedPropertyCount, 0);
  if (v < 515) m_nColourStep = 16;
  if (v < 525) m_bRepeatRaise = 1;
  if (v < 555) m_bShotMode = 1;
  // For a file older than 567, DD_VideoStretch lands at 4. The two inserts below then move it to 5
  // and then to 6.
  if (v < 567) InsertIntEntry(m_IniEntries, 4, "DD_VideoStretch", 0);
  if (v < 568) {
    InsertIntEntry(m_IniEntries, 4, "D3D_FontCache", 0);
    InsertIntEntry(m_IniEntries, 5, "DD_FontCache", 1);
  }
  if (v < 587) {
    m_StatusItems.resize(kStatusItemCount);
    for (int i : {2, 3}) {
      m_StatusItems.At(i).m_nThreshold = 33;
      m_StatusItems.At(i).m_bPercent = 1;
    }
  }
  // Files up to 616 get 1; files from 617 to 636 get 0.
  if (v < 637) m_bSummonMode = v <= 616 ? 1 : 0;
  if (v < 669) m_bKeySeqMode = 1;
  if (v < 670) {
    m_nD3DDepth = 0;
    m_nDDDepth = 2;
  }
  if (v < 672) {
    m_IniEntries.resize(kIniEntryCount);
    // Slot 9 is set outright, replacing whatever the resize or the earlier shifts left there.
    m_IniEntries.At(9).SetInt("English", 0);
  }
  if (v < 677) m_bHitMode = 1;
  if (v < 695) m_bSignedMoveTime = 1;
}

void cSystem::ClampValues(const cRecordReader& file) {
  // For example, a stored stage count of 1200 logs "stage count 1200 out of range, 999 used", and
  // -3 becomes 0.
  auto clamp = [&](int32_t& nValue, int32_t nMax, const char* pszName) {
    const int32_t nClamped = std::clamp(nValue, 0, nMax);
    if (nClamped == nValue) return;
    if (!file.Failed())
      ReportLog("%s : %s %d out of range, %d used", file.Name().c_str(), pszName,
                static_cast<int>(nValue), static_cast<int>(nClamped));
    nValue = nClamped;
  };
  clamp(m_nStageCount, kMaxStageCount, "stage count");
  clamp(m_nColourStep, kMaxColourStep, "colour step");
}

void cSystem::PadShortLists(const cRecordReader& file) {
  // Only the entries past the loaded size are copied from the new project. With 20 texts loaded
  // and 28 in a new project, entries 20..27 are taken from it. Longer lists are never cut.
  const cSystem fresh;
  auto pad = [&](auto& list, const auto& full, const char* pszName) {
    if (list.size() >= full.size()) return;
    if (!file.Failed())
      ReportLog("%s : %zu entries of %zu in %s; the rest take a new project's values",
                file.Name().c_str(), list.size(), full.size(), pszName);
    for (size_t i = list.size(); i < full.size(); ++i) list.push_back(full[i]);
  };
  pad(m_abCarryOver, fresh.m_abCarryOver, "the carried properties");
  pad(m_abDropOnMiss, fresh.m_abDropOnMiss, "the properties dropped on a miss");
  pad(m_StatusItems, fresh.m_StatusItems, "the status items");
  pad(m_anLives, fresh.m_anLives, "the lives");
  pad(m_abInfiniteLives, fresh.m_abInfiniteLives, "the infinite-lives switches");
  pad(m_RankGenres, fresh.m_RankGenres, "the ranking genres");
  pad(m_Texts, fresh.m_Texts, "the texts");
  pad(m_SystemSounds, fresh.m_SystemSounds, "the system sounds");
  pad(m_anSceneBgm, fresh.m_anSceneBgm, "the scene music");
  pad(m_abBgmRepeat, fresh.m_abBgmRepeat, "the music repeat switches");
  pad(m_TitleMenu, fresh.m_TitleMenu, "the title menu");
  pad(m_GameMenu, fresh.m_GameMenu, "the game menu");
  pad(m_OptionMenu, fresh.m_OptionMenu, "the option menu");
  pad(m_RankModeNames, fresh.m_RankModeNames, "the ranking mode names");
  pad(m_IniEntries, fresh.m_IniEntries, "the System.ini entries");
  // A default cGenreFlags has five genre bytes, all 0 (not ranked).
  const cGenreFlags notRanked;
  for (cGenreFlags& flags : m_RankGenres)
    pad(flags.m_abGenres, notRanked.m_abGenres, "a mode's genres");
}

void cSystem::ClampBgmIndices() {
  // The unsigned cast turns negative indices into huge ones, so they become 0 as well. With an
  // empty Bgm table every slot becomes 0.
  const size_t nRows = g_Database.m_Bgm.size();
  for (int32_t& nBgm : m_anSceneBgm)
    if (static_cast<uint32_t>(nBgm) >= nRows) nBgm = 0;
}

int cSystem::CountRankingGenres(int nMode) {
  const cGenreFlags& flags = m_RankGenres.At(nMode);
  // A mode that is switched off counts 0 whatever its genre bytes hold.
  if (!flags.m_bEnabled) return 0;
  return static_cast<int>(std::count_if(flags.m_abGenres.begin(), flags.m_abGenres.end(),
                                        [](uint8_t b) { return b != 0; }));
}

// ---- Helpers of the front end and the status display ----------------------

int StatusItemReached(int nItem, int nValue, int nMax) {
  const cStatusItem& item = g_System.m_StatusItems.At(nItem);
  if (item.m_bPercent) {
    // As a double division: a maximum of 0 gives +/-infinity (or NaN for 0/0).
    if (nMax == 0) return nValue < 0 ? 1 : 0;
    // For example, value 30, maximum 100 and threshold 33 give 30.0 <= 33, which returns 1.
    return nValue * 100.0 / nMax <= item.m_nThreshold ? 1 : 0;
  }
  return nValue <= item.m_nThreshold ? 1 : 0;
}

namespace {

int WidestSystemText(int nFirst, int nCount, int bIndent) {
  int nWidest = 0;
  // The widest text in the range decides the width; an indent adds one character.
  for (int i = 0; i < nCount; ++i)
    nWidest = std::max(nWidest, CountChars(g_System.m_Texts.At(nFirst + i).c_str()));
  return nWidest + (bIndent ? 1 : 0);
}

}  // namespace

int CenterSystemTextBlock(int x, int nFirst, int nCount, int bIndent) {
  // A widest text of 10 characters without an indent is 160 pixels wide, so the left edge is x -
  // 80.
  return x - WidestSystemText(nFirst, nCount, bIndent) * 16 / 2;
}

SYSTEMTEXTBLOCK BuildSystemTextBlock(int nFirst, int nCount, int bIndent) {
  SYSTEMTEXTBLOCK block;
  // A count of 0 or less gives an empty text and a 0 x 0 box.
  if (nCount <= 0) return block;
  for (int i = 0; i < nCount; ++i) {
    if (bIndent) block.strText += ' ';
    block.strText += g_System.m_Texts.At(nFirst + i);
    block.strText += '\n';
  }
  // The drawing buffer holds 511 bytes.
  CutToCharBoundary(block.strText, 511);
  // Width and height come from the uncut texts, so a text cut at 511 bytes keeps the full box
  // size.
  block.nWidth = WidestSystemText(nFirst, nCount, bIndent) * 16;
  block.nHeight = nCount * 16;
  return block;
}
