#include "app/tests/e2e/hold_folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "app/base/file_system.h"
#include "app/tests/e2e/player_session.h"
#include "flow/command_table.h"
#include "flow/shot_settings.h"
#include "objects/effect_object.h"
#include "objects/game_object.h"
#include "objects/message.h"
#include "platform/draw/tests/bmp_builder.h"
#include "platform/sound/tests/sound_test_support.h"
#include "records/data_path.h"
#include "records/database.h"
#include "records/tests/table_files.h"
#include "sample/sample_flows.h"
#include "stagedata/progress/world_map.h"
#include "stagedata/setup_size.h"
#include "stagedata/stage_globals.h"
#include "testing/progress_guard.h"
#include "testing/record_bytes.h"

namespace fs = std::filesystem;

namespace {

// ---- Files ------------------------------------------------------------------

// Bytes made once per test binary: the large files take a moment to make.
const std::string& HugeBitmap() {
  static const std::string s_bytes =
      MakeBmp({.nWidth = 4096,
               .nHeight = 4096,
               .nBitCount = 1,
               .colours = {0x000000, 0xFFFFFF},
               .pixel = [](int x, int y) { return static_cast<uint32_t>((x ^ y) >> 4 & 1); }});
  return s_bytes;
}

const std::string& SheetBitmap() {
  static const std::string s_bytes = MakeBmp(
      {.nWidth = 640,
       .nHeight = 480,
       .colours = std::vector<uint32_t>(256, 0x808080),
       .pixel = [](int x, int y) { return static_cast<uint32_t>((x / 32 + y / 32) % 256); }});
  return s_bytes;
}

// A picture of 2,048 x 2,048 (512 KB), a surface of 16 MB.
const std::string& PictureBitmap() {
  static const std::string s_bytes =
      MakeBmp({.nWidth = 2048, .nHeight = 2048, .nBitCount = 1, .colours = {0x000000, 0xFFFFFF}});
  return s_bytes;
}

// nMegabytes of 8-bit mono samples at nRate, a ramp so that the sound is no
// silence.
std::string LongWave(uint32_t nRate, int nMegabytes = 2) {
  std::string pcm(size_t{static_cast<size_t>(nMegabytes)} << 20, '\0');
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<char>(96 + i % 64);
  return soundtest::PcmWav(nRate, 1, 8, pcm);
}

const std::string& SoundWave() {
  static const std::string s_bytes = LongWave(11025);
  return s_bytes;
}

// nFiles files of the folder "<strDir>\<strStem><n>.<strExt>" holding bytes:
// the first written, the rest hard links to it. Their stored paths.
std::vector<std::string> WriteFiles(const std::string& strFolder, const std::string& strDir,
                                    const std::string& strStem, const std::string& strExt,
                                    int nFiles, const std::string& bytes) {
  std::vector<std::string> paths;
  const fs::path dir = fs::path(strFolder) / strDir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (int i = 0; i < nFiles && !ec; ++i) {
    const std::string strName = strStem + std::to_string(i) + "." + strExt;
    if (i == 0) {
      std::ofstream out(dir / strName, std::ios::binary);
      if (!(out << bytes)) return {};
    } else {
      fs::create_hard_link(dir / (strStem + "0." + strExt), dir / strName, ec);
    }
    paths.push_back(strDir + "\\" + strName);
  }
  if (ec) return {};
  return paths;
}

// Loads the tables of the folder's game data, lets edit change them and
// writes them back.
bool EditGameTables(const std::string& strFolder, const std::function<bool(cDatabase&)>& edit) {
  const cRecordGlobalsGuard guard;
  return InFolder(strFolder, [&] {
    if (g_Database.LoadAll() != 1 || !edit(g_Database)) return false;
    std::string files[10];
    TableFilesOf(g_Database, files);
    for (int i = 0; i < 10; ++i)
      if (!WriteFileAtomically(kTablePaths[i], files[i])) return false;
    return true;
  });
}

// Makes the game's data, then EditGameTables.
bool EditTables(const std::string& strFolder, const std::function<bool(cDatabase&)>& edit) {
  return MakeGameData(strFolder) && EditGameTables(strFolder, edit);
}

// Appends a Sound row for each of the sounds, then one naming
// kLastSoundFile, written to the folder.
bool AppendSoundRows(const std::string& strFolder, const std::vector<std::string>& sounds) {
  {
    std::ofstream out(fs::path(strFolder) / "wave" / kLastSoundFile, std::ios::binary);
    if (!(out << LongWave(1000))) return false;
  }
  return EditGameTables(strFolder, [&](cDatabase& db) {
    for (const std::string& strFile : sounds) db.m_Sound.emplace_back().m_strFile = strFile;
    db.m_Sound.emplace_back().m_strFile = std::string("wave\\") + kLastSoundFile;
    return true;
  });
}

// ---- Record files as no editor writes them -----------------------------------

// The bytes a list of records takes in a file: its count word, then each
// record.
template <class List>
std::string ListBytes(List& list) {
  cRecordWriter writer;
  SaveRecordVector(list, writer);
  return writer.Data();
}

// The bytes a list of placements takes in a stage file: its count word, then
// each placement, a word the stage writes 0 before each definition.
std::string PlacementBytes(cEdChara& chara) {
  cRecordWriter writer;
  writer.WriteU32(0);
  chara.Save(writer);
  return writer.Data();
}

std::string PlacementListBytes(cCheckedVector<cEdChara>& list) {
  std::string bytes = cRecordBytes().u32(static_cast<uint32_t>(list.size())).Bytes();
  for (cEdChara& chara : list) bytes += PlacementBytes(chara);
  return bytes;
}

// Appends nAdded records of the given bytes each to a list of a record file:
// list is the list as the file holds it, found there once; its count grows
// by nAdded and the new records follow its own.
bool AppendToList(std::string& file, const std::string& list, uint32_t nAdded,
                  const std::string& record) {
  const size_t nAt = file.find(list);
  if (list.size() < 4 || nAt == std::string::npos || file.rfind(list) != nAt) return false;
  uint32_t nCount = 0;
  std::memcpy(&nCount, list.data(), 4);
  nCount += nAdded;
  std::string out;
  out.reserve(file.size() + size_t{nAdded} * record.size());
  out.append(file, 0, nAt);
  out.append(reinterpret_cast<const char*>(&nCount), 4);
  out.append(list, 4);
  for (uint32_t i = 0; i < nAdded; ++i) out += record;
  out.append(file, nAt + list.size());
  file = std::move(out);
  return true;
}

// The base part of a record that stores no field and no string.
cRecordBytes NoFields() { return cRecordBytes().Fields(0).Strings(0); }

// A character that stores no field (chara.h): the base part, its cell, the
// placement it carries (none), and its link flags, conditions and flows,
// each list empty.
std::string FieldlessChara() {
  return NoFields().i16(0).i16(0).i32(-1).u32(0).u32(0).u32(0).Bytes();
}

// ---- Crowded play --------------------------------------------------------------

// A computer character that flies, with a picture, placed nowhere yet.
cEdChara Flier() {
  cEdChara chara;
  chara.m_nKind = CHARAKIND_COM;
  chara.m_nGraphic = 1;
  chara.m_nFly = MOVEMODE_FLY;
  chara.m_nPlaceData = -1;
  return chara;
}

// A text window shown until the stage ends.
cFlowCommand Message(const std::string& strText) {
  cFlowCommand cmd = Command(CMD_MESSAGE, 0);
  cmd.m_strText = strText;
  cmd.m_Params.At(6) = MSGDISPLAY_STAGE;
  return cmd;
}

// The fire pattern that places its objects at the centre of the one who
// fires them (爆発).
constexpr uint8_t kBurstPattern = 4;

// A summon (nType CMD_SUMMON_CHARA or CMD_SUMMON_ITEM) of entry n of the
// stage's palette where the summoner stands.
cFlowCommand Summon(int nType, int n) {
  cFlowCommand cmd = Command(nType, 0);
  CreateShot(cmd.m_pShot);
  cmd.m_pShot->m_nCount = 1;
  cmd.m_pShot->m_nPattern = kBurstPattern;
  cmd.m_pShot->m_nSummonPalette = 1;
  cmd.m_pShot->m_nSummonNo = static_cast<int16_t>(n);
  return cmd;
}

// Reads a file of the folder's game, lets patch change its bytes and writes
// them back.
bool PatchFile(const std::string& strStoredPath, const std::function<bool(std::string&)>& patch) {
  cFileBytes data;
  if (!ReadWholeFile(strStoredPath, data)) return false;
  std::string bytes(data.View());
  return patch(bytes) && WriteFileAtomically(strStoredPath, bytes);
}

}  // namespace

bool MakeGameData(const std::string& strFolder) {
  std::error_code ec;
  fs::copy(fs::path(strFolder) / "default", fs::path(strFolder) / "data",
           fs::copy_options::recursive, ec);
  return !ec;
}

bool WriteHugeBitmapRows(const std::string& strFolder, ePictureTable table, int nRows, int nFiles) {
  const int nNamed = table == ePictureTable::kSword ? 2 * nRows : nRows;
  const std::vector<std::string> files =
      WriteFiles(strFolder, "bmp", "hold_huge", "bmp", std::min(nFiles, nNamed), HugeBitmap());
  if (files.empty()) return false;
  auto file = [&](int n) { return files[static_cast<size_t>(n) % files.size()]; };
  return EditTables(strFolder, [&](cDatabase& db) {
    for (int i = 0; i < nRows; ++i) {
      switch (table) {
        case ePictureTable::kCharaExc:
          db.m_BmpCharaExc.emplace_back().m_strBitmap = file(i);
          break;
        case ePictureTable::kSword: {
          cSwordTypeDef& row = db.m_SwordType.emplace_back();
          row.m_strBitmap1 = file(2 * i);
          row.m_strBitmap2 = file(2 * i + 1);
          break;
        }
        case ePictureTable::kEffect:
          db.m_Effect.emplace_back().m_strBitmap = file(i);
          break;
      }
    }
    return true;
  });
}

bool WriteSheetRows(const std::string& strFolder, int nRows) {
  const std::vector<std::string> files =
      WriteFiles(strFolder, "bmp", "hold_sheet", "bmp", nRows, SheetBitmap());
  if (files.empty()) return false;
  return EditTables(strFolder, [&](cDatabase& db) {
    for (const std::string& strFile : files) db.m_BmpCharaExc.emplace_back().m_strBitmap = strFile;
    return true;
  });
}

bool WriteLongSoundRows(const std::string& strFolder, int nRows, int nFiles) {
  if (!MakeGameData(strFolder)) return false;
  std::vector<std::string> files =
      WriteFiles(strFolder, "wave", "hold_long", "wav", std::min(nFiles, nRows), SoundWave());
  if (files.empty()) return false;
  std::vector<std::string> rows;
  for (int i = 0; i < nRows; ++i) rows.push_back(files[static_cast<size_t>(i) % files.size()]);
  return AppendSoundRows(strFolder, rows);
}

bool WriteFieldlessRecords(const std::string& strFolder, eFieldless what, uint32_t nCount) {
  if (what == eFieldless::kStageLayers || what == eFieldless::kStageTexts ||
      what == eFieldless::kStagePalette) {
    return WriteStageVariant(
        strFolder, "hold",
        [what](cEdStage& stage) {
          // A text line of its own, so that the list's bytes are found once.
          if (what == eFieldless::kStageTexts) stage.m_vStageText.emplace_back().m_strText = "hold";
          return true;
        },
        [&](cEdStage& stage, std::string& file) {
          const std::string record = NoFields().Bytes();
          if (what == eFieldless::kStageLayers)
            return AppendToList(file, ListBytes(stage.m_vBgLayer), nCount, record);
          if (what == eFieldless::kStageTexts)
            return AppendToList(file, ListBytes(stage.m_vStageText), nCount, record);
          return AppendToList(file, ListBytes(stage.m_vChara), nCount, FieldlessChara());
        });
  }
  // A file read by start-up: the list as it holds it, and a record that
  // stores no field of its kind.
  if (!MakeGameData(strFolder)) return false;
  const cProgressGlobalsGuard guard;
  return InFolder(strFolder, [&] {
    std::string strPath, list, added;
    if (what == eFieldless::kCommonPalette) {
      strPath = g_DataPath[DATAPATH_COMMON_PALETTE];
      if (g_Database.LoadAll() != 1 || LoadCommonPalette(strPath.c_str()) != 1) return false;
      list = ListBytes(g_CommonPalette.m_vChara);
      added = FieldlessChara();
    } else if (what == eFieldless::kWorldEvents) {
      strPath = g_DataPath[DATAPATH_WORLD_MAP];
      if (!g_WorldMap.LoadFromFile(strPath)) return false;
      list = ListBytes(g_WorldMap.m_Events);
      added = NoFields().u32(0).Bytes();  // an event: its entries, none
    } else {
      strPath = kTablePaths[1];           // Anime.dat
      added = NoFields().u32(0).Bytes();  // a row: its frames, none
    }
    return PatchFile(strPath, [&](std::string& file) {
      // A table file is its version word and its rows as one list.
      return file.size() >= 8 &&
             AppendToList(file, list.empty() ? file.substr(4) : list, nCount, added);
    });
  });
}

bool WriteWorldMapBesideSounds(const std::string& strFolder, uint32_t nEvents, int nSounds,
                               int nMegabytes) {
  if (!WriteFieldlessRecords(strFolder, eFieldless::kWorldEvents, nEvents)) return false;
  // Files of their own, each on the disk.
  const std::string wave = LongWave(22050, nMegabytes);
  std::vector<std::string> sounds;
  for (int i = 0; i < nSounds; ++i) {
    const std::vector<std::string> file =
        WriteFiles(strFolder, "wave", "hold_large" + std::to_string(i) + "_", "wav", 1, wave);
    if (file.empty()) return false;
    sounds.push_back(file[0]);
  }
  return AppendSoundRows(strFolder, sounds);
}

bool WriteFlowHeavyStage(const std::string& strFolder, int nPlacements, int nFlows, int nCommands) {
  // One heavy placement written by the stage, the rest copies of its bytes.
  size_t nHeavy = 0;
  return WriteStageVariant(
      strFolder, "hold",
      [&](cEdStage& stage) {
        const cEdChara* lpSlime = nullptr;
        for (const cEdChara& c : stage.m_vPlacedChara)
          if (c.m_nTileX == 14 && c.m_nTileY == 12) lpSlime = &c;
        if (lpSlime == nullptr) return false;
        cEdChara heavy = *lpSlime;
        heavy.m_nPlaceData = -1;  // carries nothing
        // Every attribute its own, its flows too, none the palette entry's.
        std::fill(heavy.m_vLinkFlags.begin(), heavy.m_vLinkFlags.end(), 0);
        // Waits and counts in turn: some 75 bytes a command in the file.
        std::vector<cFlowCommand> commands;
        for (int i = 0; i < nCommands; ++i)
          commands.push_back(i % 2 == 0 ? Command(CMD_WAIT, 10) : CountVariable(VARKIND_STAGE, 0));
        heavy.m_vFlow.assign(static_cast<size_t>(nFlows), Flow(TRIGGER_ALWAYS, {}, commands));
        nHeavy = stage.m_vPlacedChara.size();
        stage.m_vPlacedChara.push_back(std::move(heavy));
        return true;
      },
      [&](cEdStage& stage, std::string& file) {
        const std::string list = PlacementListBytes(stage.m_vPlacedChara);
        return AppendToList(file, list, static_cast<uint32_t>(nPlacements - 1),
                            PlacementBytes(stage.m_vPlacedChara[nHeavy]));
      });
}

bool WritePlayLimitsStage(const std::string& strFolder, bool bNearSetUpBudget) {
  const std::vector<std::string> picture =
      WriteFiles(strFolder, "bmp", "hold_picture", "bmp", 1, PictureBitmap());
  if (picture.empty()) return false;
  return WriteStageVariant(strFolder, "hold", [&](cEdStage& stage) {
    // Rows: the picture, an effect of one frame of fifty minutes, and an
    // animation of 20,000 frames, which loops (some 240 KB each time it
    // runs).
    cDatabase& db = g_Database;
    const int nPicture = static_cast<int>(db.m_Picture.size());
    db.m_Picture.emplace_back().m_strFile = picture[0];
    const int nEffect = static_cast<int>(db.m_Effect.size());
    cEffectAnimDef& effect = db.m_Effect.emplace_back();
    effect.m_strBitmap = "bmp\\Shot.bmp";
    effect.m_Frames.resize(1);
    effect.m_Frames[0].m_nDuration = 30000;
    const int nAnime = static_cast<int>(db.m_Anime.size());
    db.m_Anime.emplace_back().m_Frames.resize(20000);
    std::string tables[10];
    TableFilesOf(db, tables);
    for (int i = 0; i < 10; ++i)
      if (!WriteFileAtomically(kTablePaths[i], tables[i])) return false;
    BuildDatabaseTables();

    // The stage's palette: a flying character of 2 MB (a flow that never
    // runs, of 400 text windows of 5,000 characters, about the longest
    // string a record file holds) and an item that appends a flow of 1 MB
    // (200 of them) to the hero's when taken.
    if (stage.m_vChara.empty()) stage.m_vChara.resize(1);  // entry 0 is none
    if (stage.m_vItem.empty()) stage.m_vItem.resize(1);
    const int nLarge = static_cast<int>(stage.m_vChara.size());
    cEdChara& large = stage.m_vChara.emplace_back(Flier());
    large.m_vFlow.push_back(
        Flow(TRIGGER_NONE, {}, std::vector<cFlowCommand>(400, Message(std::string(5000, 'a')))));
    const int nItem = static_cast<int>(stage.m_vItem.size());
    cEdItem& item = stage.m_vItem.emplace_back();
    item.m_nGraphic = 1;
    cFlowCommand change;
    change.m_cSet = COMMANDSET_ITEM;
    change.m_cType = ITEMCMD_CHANGE_FLOWS;  // parameter 0, append
    change.NormalizeParams();
    change.m_Flows.push_back(
        Flow(TRIGGER_NONE, {}, std::vector<cFlowCommand>(200, Message(std::string(5000, 'a')))));
    item.m_vItemCommand.push_back(std::move(change));

    // The hero summons four of that item where it stands, whenever its flows
    // run.
    const int nHero = stage.FindHero();
    if (nHero < 0) return false;
    cEdChara& hero = stage.m_vPlacedChara[static_cast<size_t>(nHero)];
    std::fill(hero.m_vLinkFlags.begin(), hero.m_vLinkFlags.end(), 0);  // its flows its own
    std::vector<cFlowCommand> summons(4, Summon(CMD_SUMMON_ITEM, nItem));
    for (cFlowCommand& cmd : summons) cmd.m_bParallel = 1;
    hero.m_vFlow.push_back(Flow(TRIGGER_ALWAYS, {}, std::move(summons)));

    // A flier in the air right of the hero, active wherever it is, does
    // the rest whenever its flows run (once a frame at least): four summons
    // of the large character, a picture and a text window of some 2,000 x
    // 2,000 pixels shown until the stage ends, ten runs of the animation and
    // three hundred of the effect, and three volleys of a hundred shots that
    // stay where they are fired, sparing the hero. Within 30 frames every
    // limit is reached.
    const std::string strWindow = std::string(255, 'A') + std::string(126, '\n');
    cFlowCommand picture = Command(CMD_SHOW_PICTURE, 0);
    picture.m_Params.At(0) = nPicture;
    picture.m_Params.At(1) = 3;    // at a screen position
    picture.m_Params.At(7) = 100;  // at its size
    picture.m_Params.At(8) = PICDISPLAY_STAGE;
    std::vector<cFlowCommand> commands(4, Summon(CMD_SUMMON_CHARA, nLarge));
    commands.push_back(picture);
    commands.push_back(Message(strWindow));
    cFlowCommand anime = Command(CMD_RUN_ANIME, 0);
    anime.m_Params.At(0) = nAnime;
    commands.insert(commands.end(), 10, anime);
    cFlowCommand run = Command(CMD_RUN_EFFECT, 0);
    run.m_Params.At(0) = nEffect;
    run.m_Params.At(1) = 3;  // at a screen position
    run.m_Params.At(6) = 100;
    commands.insert(commands.end(), 300, run);
    cFlowCommand shot = Command(CMD_SHOT, 0);
    CreateShot(shot.m_pShot);
    shot.m_pShot->m_nCount = 100;
    shot.m_pShot->m_nPattern = kBurstPattern;
    shot.m_pShot->m_nGraphic = 1;
    shot.m_pShot->m_bThroughBlocks = 1;
    shot.m_pShot->m_bSpareHero = 1;
    commands.insert(commands.end(), 3, shot);
    // Each lets the next begin at once.
    for (cFlowCommand& cmd : commands) cmd.m_bParallel = 1;
    cEdChara& doer = stage.m_vPlacedChara.emplace_back(Flier());
    doer.m_nTileX = 10;
    doer.m_nTileY = 4;
    doer.m_nActRange = 3;  // active wherever it is
    doer.m_vFlow.push_back(Flow(TRIGGER_ALWAYS, {}, std::move(commands)));

    // Copies of the large character far right, as many as take nine tenths
    // of what the set-up budget leaves.
    if (bNearSetUpBudget) {
      const int64_t nRoom = kPlaySetUpBudget - StageSetUpSize(stage).nBytes;
      const int64_t nCopies =
          std::min<int64_t>(nRoom * 9 / 10 / CharaSetUpBytes(large, nullptr), 128);
      if (nCopies < 2) return false;
      cEdChara& copies = stage.m_vPlacedChara.emplace_back(large);
      copies.m_nTileX = 45;
      copies.m_nTileY = 4;
      copies.m_nCopies = static_cast<int8_t>(nCopies - 1);
    }
    return true;
  });
}

uint64_t FolderBytes(const std::string& strFolder) {
  uint64_t nBytes = 0;
  std::set<std::pair<dev_t, ino_t>> seen;
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(strFolder, ec)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (seen.emplace(st.st_dev, st.st_ino).second) nBytes += static_cast<uint64_t>(st.st_size);
  }
  return nBytes;
}
