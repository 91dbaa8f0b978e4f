#pragma once
// The input of the play target (fuzz/targets/play_fuzz.cpp): a stage file,
// then kPlayKeysMarker, then the keys. The last marker splits, so a stage
// may hold the marker's bytes; without a marker the whole input is the
// stage and nothing is pressed. The keys:
//   byte 0     the display, taken modulo 3: 0 the surface back end at 32
//              bits per pixel, 1 the textured back end, 2 the surface back
//              end at 8 bits (full screen, palette effects);
//   then steps of two bytes each, one after another:
//     buttons  bits 0..7: buttons 1..8 held (keys Z X C V A S D F);
//     more     bits 0..3: left, right, up, down held; bit 4: the pause key
//              (space); bits 5..7: the step lasts 1..8 frames.

#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view kPlayKeysMarker = "\nKEYS:";

enum : uint8_t { PLAYDISPLAY_SURFACE = 0, PLAYDISPLAY_TEXTURED = 1, PLAYDISPLAY_SURFACE8 = 2 };

inline constexpr uint8_t kPlayKeyPause = 0x10;
inline constexpr int kPlayKeyMaxHold = 8;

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
