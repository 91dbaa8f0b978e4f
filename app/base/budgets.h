#pragma once
// Every budget and limit of what a game makes the player hold and of what
// it accepts from a game's files, in one place: each says what it bounds and
// in what unit. A game folder is something a user downloads, and a few
// kilobytes of its files can ask for gigabytes; these keep the player's
// memory and the time of its frames bounded whatever a folder holds. Each is
// far above what a real game takes. The code that enforces one names it
// (and says what happens beyond it: a box, a report-log line, a part left
// out).
//
// Names: a kind's budget in the hold account ends in HoldBudget; a share of
// play's part of it starts with kPlay and ends in Budget; a limit on a count
// or a size starts with kMax and names its unit where that is not bytes.
//
// This header is below every library, so that any of them can include it.

#include <cstddef>
#include <cstdint>

// --- What the player holds (README.md's table lists each of these) ---
//
// The hold account's kinds (app/base/hold_account.h), in bytes. Each kind
// has a budget of its own so that no kind alone crowds out a real game's
// others; all kinds together have kHoldBudget, which keeps the player's
// memory under a gigabyte beyond the bytes of the files it read. The kinds'
// budgets together are more than the whole.
inline constexpr int64_t kHoldBudget = int64_t{768} << 20;
// The lists of every record file read (the database tables, System, the
// world map, the common palette, the stage, a replay, the progress files).
inline constexpr int64_t kRecordHoldBudget = int64_t{384} << 20;
// The surfaces made from the game's bitmaps (the surface table's, a stage's
// background layers, the sheets of the Bmp_CharaExc, SwordType and Effect
// rows).
inline constexpr int64_t kPictureHoldBudget = int64_t{640} << 20;
// The sound effects, in the form the mixer plays them.
inline constexpr int64_t kSoundHoldBudget = int64_t{256} << 20;
// One sound effect, in 16-bit samples at the output's rate (128 MB: about
// 23 minutes of mono at 48,000 Hz); a larger one is left out.
inline constexpr size_t kMaxConvertedSamples = size_t{1} << 26;
// The map grid of the stage in play, in bytes, and the same in cells (of
// 8 bytes, stagedata/stage.h): a stage of 16,000 x 1,000 cells. A stage
// whose grid would hold more is refused when it is loaded.
inline constexpr int64_t kMapGridHoldBudget = int64_t{128} << 20;
inline constexpr int64_t kMaxMapGridCells = int64_t{1} << 24;
// What stage play makes (play/play_hold.h), all its parts together.
inline constexpr int64_t kPlayHoldBudget = int64_t{384} << 20;
//
// The shares of play's parts, in bytes, each far above what real games
// take, so that no one part that runs away takes the room the others need.
// What set-up makes of a stage's placements (stagedata/setup_size.h): two
// thirds of play's, so that a stage at it leaves play the rest for what its
// flows make as it is played. A stage beyond it is refused when it is
// loaded (twelve thousand characters with flows of a few commands take some
// 50 MB).
inline constexpr int64_t kPlaySetUpBudget = int64_t{256} << 20;
// The characters and items flows summon: the 4,096 summons of a real game,
// of some 10 KB each, take 40 MB.
inline constexpr int64_t kPlaySummonBudget = int64_t{256} << 20;
// The pictures flows show, with their surfaces: two hundred full-screen
// pictures, or two of the largest bitmaps the reader accepts.
inline constexpr int64_t kPlayPictureBudget = int64_t{256} << 20;
// The text windows and icons, with their texts and surfaces.
inline constexpr int64_t kPlayMessageBudget = int64_t{256} << 20;
// The animations flows start on characters (an entry of a 20-frame
// animation takes some 350 bytes).
inline constexpr int64_t kPlayAnimeBudget = int64_t{64} << 20;
// The flows of a character that items changed (the hero's), with the
// changes its queue holds: a hundred flows of ten commands take under half
// a megabyte.
inline constexpr int64_t kPlayCharaFlowBudget = int64_t{64} << 20;
// Each log (the report log and the trace log), on disk in one run, in bytes
// (app/base/report_log.h); past it only the lines of boxes and those that
// say why the program ends, in rooms of their own below.
inline constexpr size_t kLogMaxBytes = size_t{4} << 20;

// --- What a stage in play lists at once (play/play_scene.h) ---
//
// What these objects hold is bounded by play's part above; the counts bound
// the time they take instead: each listed object is walked or drawn in every
// frame, so past them a frame would run long before memory runs out. Each
// leaves out what is beyond (one report-log line an attempt).
// Shots: the hit walk and every shot's sub-step; a real game fires a few
// hundred at once.
inline constexpr size_t kMaxLiveShots = 8192;
// Computer characters that summons may add to those the stage's placements
// made: each active one runs its flows and moves every sub-step. Placements
// are never cut: the stage file and the load bound them.
inline constexpr size_t kMaxSummonedCharas = 4096;
// Items that summons may add to those the stage's placements made, on the
// same terms.
inline constexpr size_t kMaxSummonedItems = 4096;
// Effects a stage shows at once, those of flows and the sparks of hits
// alike, all drawn every frame. An effect whose frames last long stays
// listed while flows start a thousand a sub-step; a real game shows a few
// dozen at once.
inline constexpr size_t kMaxLiveEffects = 8192;
// Pictures a stage shows at once. A picture without an ID shown until the
// stage ends is listed anew, with a surface of its own, every time its
// command runs (a flow may mark each kill with one where the enemy fell);
// a real game shows a handful at once. A frame draws 8,192 small pictures
// in 1 to 2 ms (bench/play_hold_bench.cpp).
inline constexpr size_t kMaxLivePictures = 8192;
// Messages a stage shows at once besides those that stop the game (which go
// when their waits end). A text window without an ID shown until the stage
// ends is listed anew, with a surface of its own, every time its command
// runs, and every item taken pops up an icon; a real game shows a handful at
// once. A frame draws 8,192 small text windows in some 3 ms, so that a
// stage that holds both at their counts still draws its frames in time.
inline constexpr size_t kMaxLiveMessages = 8192;

// --- What a game's files may ask for ---
//
// A stage (stagedata/stage.h): the widest (and, negated, narrowest) hit box
// it may give its hero, characters, items or shots, in pixels; its highest
// collision level (sub-steps a frame) and frame rate (frames a second). A
// stored figure beyond is held there, so that a frame's sub-steps stay
// within reach.
inline constexpr int32_t kMaxBoxSide = 32767;
inline constexpr int kMaxCollisionLevel = 100;
inline constexpr int kMaxFrameRate = 1000;
// A picture: the largest surface or texture either drawing back end makes,
// and so the largest picture the bitmap reader accepts, in pixels on a side
// and in all. A bitmap whose headers ask for more is refused with a box that
// says it is too large.
inline constexpr int kMaxSurfaceSide = 32767;
inline constexpr int64_t kMaxSurfacePixels = int64_t{1} << 25;
// A bitmap file read at all, in bytes.
inline constexpr uint64_t kMaxBitmapFileBytes = uint64_t{256} << 20;
// A music (MIDI) file read at all, in bytes: music files are small, and a
// larger one would cost hundreds of megabytes to convert.
inline constexpr uint64_t kMaxMusicFileBytes = uint64_t{4} << 20;
// The sample rates, in Hz, a sound may have to be converted to the output's
// (platform/sound/resampler.h). Outside these a file is refused: the filter
// for a far higher rate, or the converted data of a far lower one, would
// grow without a sensible bound.
inline constexpr int kMinSourceRate = 1000;
inline constexpr int kMaxSourceRate = 384000;
// The longest string a record file holds, in bytes (the rest is cut when
// saving).
inline constexpr size_t kMaxRecordString = 5119;

// --- What the player writes ---
//
// The longest text, in bytes, of ReportLogTrace, ReportLogBox,
// ReportLogWithBox, ReportLogEnd, ErrorBoxf and DebugBoxf (the rest is cut).
inline constexpr int kLogTextMax = 1023;
// How far beyond kLogMaxBytes, in bytes, the lines of boxes may fill a log,
// and the lines that say why the program ends beyond those: the file never
// holds more than kLogMaxBytes + kLogBoxRoomBytes + kLogEndRoomBytes.
inline constexpr size_t kLogBoxRoomBytes = size_t{64} << 10;
inline constexpr size_t kLogEndRoomBytes = size_t{16} << 10;
// The copies kept of one damaged user file (app/base/damaged_files.h), the
// first ones; past them the damaged file is written over without a copy.
inline constexpr int kMaxDamagedCopies = 10;

static_assert(kPlaySetUpBudget < kPlayHoldBudget);
