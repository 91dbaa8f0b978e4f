#pragma once
// Game folders that ask the player to hold much, for the end-to-end tests of
// what a game makes it hold (app/base/hold_account.h): the sample game
// (MakeSampleGameFolder) with tables whose rows name one large file many
// times or many large files, record files of millions of records that store
// no field, and stages that crowd play.
//
// Each writer makes the game's data from default\ as a first start does (so
// no question comes) and changes it; false when a step failed. Files that
// stand for many distinct files of the same contents are hard links to one,
// so that a case holds its disk once however many files its rows name.

#include <cstdint>
#include <string>

// The stage the stage writers write, as the command line names it.
inline constexpr const char* kHoldStage = "data\\stg4\\hold.stg4";
// The sample's first stage, as the command line names it.
inline constexpr const char* kSampleStage = "data\\stg4\\w01-1.stg4";

// Makes the game's data from default\ as a first start does.
bool MakeGameData(const std::string& strFolder);

// The picture tables whose rows name bitmaps.
enum class ePictureTable {
  kCharaExc,  // Bmp_CharaExc.dat: a character's own sheet
  kSword,     // SwordType.dat: two sheets a row
  kEffect,    // Effect.dat
};

// nRows rows appended to the table, naming nFiles bitmaps in turn (1: every
// row names one), each 4096 x 4096 pixels of one bit: 2 MB of file, a
// surface of 64 MB at four bytes a pixel.
bool WriteHugeBitmapRows(const std::string& strFolder, ePictureTable table, int nRows, int nFiles);
// nRows rows appended to the character sheets' table, each naming a 640 x 480
// sheet of its own (8 bits a pixel), as a real game's sheets are.
bool WriteSheetRows(const std::string& strFolder, int nRows);

// The sound a sound table's last row names (its file name, as a report-log
// line names it): 2 MB at 1,000 Hz, more than one sound may take once
// converted to the output's rate, so that it is left out with a line of its
// own right after its header is read. The sounds load in table order, so
// that line says the load has ended.
inline constexpr const char* kLastSoundFile = "hold_last.wav";
// nRows rows appended to the Sound table, naming nFiles sounds in turn (1:
// every row names one), each 2 MB of 8-bit mono at 11,025 Hz (18 MB once
// converted to 48,000 Hz), then a row naming kLastSoundFile.
bool WriteLongSoundRows(const std::string& strFolder, int nRows, int nFiles);

// Record files grown by nCount records that store no field: the record
// framework's smallest form of each, its field and string counts 0 and its
// lists empty (a few bytes of file, an object of hundreds of bytes once
// read).
enum class eFieldless {
  kStageLayers,    // background layers of the stage kHoldStage
  kStageTexts,     // text lines of the stage kHoldStage
  kStagePalette,   // characters of the palette of the stage kHoldStage
  kCommonPalette,  // characters of data\CommonPalette.cplt4
  kWorldEvents,    // events of data\WorldMap.dat
  kAnimeRows,      // rows of data\database\Anime.dat
};
bool WriteFieldlessRecords(const std::string& strFolder, eFieldless what, uint32_t nCount);

// data\WorldMap.dat grown by nEvents events that store no field (as
// eFieldless::kWorldEvents writes them), beside nSounds rows appended to the
// Sound table, each naming a sound of its own of nMegabytes of 8-bit mono
// at 22,050 Hz (some four and a half times as much once converted to
// 48,000 Hz), then a row naming kLastSoundFile.
bool WriteWorldMapBesideSounds(const std::string& strFolder, uint32_t nEvents, int nSounds,
                               int nMegabytes);

// The stage kHoldStage: the sample's first stage with nPlacements more
// placements of its slime after its own, each with nFlows flows of
// nCommands commands.
bool WriteFlowHeavyStage(const std::string& strFolder, int nPlacements, int nFlows, int nCommands);

// The stage kHoldStage: the sample's first stage where flows reach every
// limit of play at once, within a few seconds of play: summons of large
// characters, pictures of 2,048 x 2,048, text windows of some 2,000 x 2,000
// pixels, looping animations of 20,000 frames, flows appended to the hero by
// items, effects and shots that stay. With bNearSetUpBudget, a placement
// whose set-up takes most of the set-up budget (stagedata/setup_size.h)
// besides.
bool WritePlayLimitsStage(const std::string& strFolder, bool bNearSetUpBudget);

// The bytes of the folder's files, each file once however many links it has.
uint64_t FolderBytes(const std::string& strFolder);
