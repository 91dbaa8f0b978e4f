#pragma once
// The input of the play target (fuzz/targets/play_fuzz.cpp): a stage file,
// then kPlayKeysMarker, then the keys. The last marker splits, so a stage
// may hold the marker's bytes; without a marker the whole input is the
// stage, played in free play with the rows of the fuzz project, and nothing
// is pressed. The keys:
//   byte 0     the display, taken modulo 3: 0 the surface back end at 32
//              bits per pixel, 1 the textured back end, 2 the surface back
//              end at 8 bits (full screen, palette effects);
//   byte 1     the game, as the title menu and the System record start it
//              (PLAYGAME_*): bits 0..1 its kind: free play, a story, a
//              challenge or the replay of a free play whose frames are the
//              steps below; bits 2..3 the lives it starts with: 3, 1, 2 or
//              infinite; bit 4: the stage is part 1 of a stage in several
//              files (the fuzz project holds its part 2); bit 5: rankings on,
//              a clear registered when decide leaves the clear display (the
//              name asked for); bit 6: the retry menu after a miss in a
//              story, and a retry in the pause menu once a stage is cleared;
//              bit 7: an extra life every 100 points;
//   byte 2     the number of effect rows that follow;
//   the rows, kPlayRowBytes each: the table and row (bit 7 set the ScrEffect
//              table, clear the CharaEffect table; bits 0..6 the row,
//              modulo the table's size), the kind (a signed byte) and the
//              five parameters P0..P4 (int32, little-endian); each replaces
//              its row of the fuzz project, row 0 keeping kind 0 as a load
//              of the table does;
//   then steps of two bytes each, one after another:
//     buttons  bits 0..7: buttons 1..8 held (keys Z X C V A S D F);
//     more     bits 0..3: left, right, up, down held; bit 4: the pause key
//              (space); bits 5..7: the step lasts 1..8 frames.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kPlayKeysMarker = "\nKEYS:";

enum : uint8_t { PLAYDISPLAY_SURFACE = 0, PLAYDISPLAY_TEXTURED = 1, PLAYDISPLAY_SURFACE8 = 2 };

// The game byte.
enum : uint8_t {
  PLAYGAME_FREE = 0,
  PLAYGAME_STORY = 1,
  PLAYGAME_CHALLENGE = 2,
  PLAYGAME_REPLAY = 3,
  PLAYGAME_KIND_MASK = 3,
  PLAYGAME_LIVES_SHIFT = 2,  // 2 bits: 3, 1, 2 lives or infinite
  PLAYGAME_LIVES_MASK = 3 << PLAYGAME_LIVES_SHIFT,
  PLAYGAME_ONE_LIFE = 1 << PLAYGAME_LIVES_SHIFT,
  PLAYGAME_INFINITE_LIVES = 3 << PLAYGAME_LIVES_SHIFT,
  PLAYGAME_MULTIPART = 1 << 4,
  PLAYGAME_RANKING = 1 << 5,
  PLAYGAME_RETRY = 1 << 6,
  PLAYGAME_EXTRA_LIFE = 1 << 7,
};

inline constexpr size_t kPlayRowBytes = 2 + 5 * 4;
inline constexpr uint8_t kPlayRowScreen = 0x80;

inline constexpr uint8_t kPlayKeyPause = 0x10;
inline constexpr int kPlayKeyMaxHold = 8;

// The start of the keys: the marker, the display and game bytes and no
// effect row.
inline std::string PlayKeysHead(uint8_t nDisplay, uint8_t nGame = PLAYGAME_FREE) {
  std::string keys(kPlayKeysMarker);
  keys.push_back(static_cast<char>(nDisplay));
  keys.push_back(static_cast<char>(nGame));
  keys.push_back('\0');
  return keys;
}

// Appends an effect row to keys that PlayKeysHead began (before any step)
// and counts it.
inline void AppendPlayRow(std::string& keys, uint8_t nTableRow, int8_t nKind,
                          const int32_t (&params)[5]) {
  const size_t nCountAt = kPlayKeysMarker.size() + 2;
  keys[nCountAt] = static_cast<char>(static_cast<uint8_t>(keys[nCountAt]) + 1);
  keys.push_back(static_cast<char>(nTableRow));
  keys.push_back(static_cast<char>(nKind));
  for (const int32_t nParam : params)
    for (int i = 0; i < 4; ++i)
      keys.push_back(static_cast<char>(static_cast<uint32_t>(nParam) >> (8 * i) & 0xFF));
}

// Appends the steps that hold the input words for nFrames frames.
inline void AppendPlayKeys(std::string& keys, int nFrames, uint16_t wDir, uint16_t wButtons,
                           bool bPause = false) {
  for (; nFrames > 0; nFrames -= kPlayKeyMaxHold) {
    const int nHold = nFrames < kPlayKeyMaxHold ? nFrames : kPlayKeyMaxHold;
    keys.push_back(static_cast<char>(wButtons & 0xFF));
    keys.push_back(
        static_cast<char>((wDir & 0xF) | (bPause ? kPlayKeyPause : 0) | (nHold - 1) << 5));
  }
}
