#pragma once
// A play scene run headless, for tests, benchmarks and the fuzz targets:
// the drawing library started with no display (frames are drawn into
// memory), a presenter that keeps the last frame, the program's globals
// made new, and player 1's input words set frame by frame. Every global it
// touches is put back when it goes. It needs no test framework; the test
// world (testing/play_world.h) adds a throw-away game folder and a stage
// built from rows.
//
// The pictures of the play scene are written by WriteWorldBitmaps into the
// game folder (the working folder) before the scene starts.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/present/presenter.h"
#include "play/play_scene.h"
#include "testing/test_play_scene.h"

// The colour (0xRRGGBB) of palette index n in a world, and a bitmap in the
// world's palette whose pixel(x, y) is a palette index (0 is transparent).
uint32_t WorldRgb(int n);
std::string WorldBitmap(int nWidth, int nHeight, const std::function<uint32_t(int, int)>& pixel);
// A pixel of a world's back buffer as 0xRRGGBB (32 bits per pixel only).
uint32_t BackBufferRgb(int x, int y);
// The whole back buffer row by row as indices of a world's palette (the red
// byte at 32 bits per pixel, the pixel at 8); empty when it cannot be read.
std::vector<int> BackBufferIndices();

// Writes the sheets the play scene loads (blocks, characters, shots, items,
// marks, windows, status bar, words...), each in a colour of its own,
// through write(stored path, bytes). The sheets are nSheetSide pixels
// square; the blocks' sheet is 64 x 480 whatever the side.
void WriteWorldBitmaps(
    const std::function<void(const std::string& strStoredPath, const std::string& strData)>& write,
    int nSheetSide = 256);

// The presenter of a world: it keeps the last frame and calls back on every
// frame presented, so that tests of the nested draw-only loops can count the
// frames a wait shows, look at the scene between them and press keys for the
// next one. The call runs on the thread that presents (the pause thread in a
// nested loop) while the game thread waits for that loop.
class cPresentHook : public cNullPresenter {
 public:
  void Present(const PRESENTFRAME& frame, bool bVSync) override {
    cNullPresenter::Present(frame, bVSync);
    if (m_onPresent) m_onPresent(m_nPresents);
  }
  // Called with the number of frames presented so far, this one included.
  std::function<void(int nPresent)> m_onPresent;
};

struct PLAYHOSTOPTIONS {
  bool bGpu = false;  // the textured back end instead of the surface one
  int nBpp = 32;      // the display's bits per pixel (8: full screen)
  uint32_t nSeed = 12345;
};

class cPlayHost {
 public:
  explicit cPlayHost(const PLAYHOSTOPTIONS& options);
  ~cPlayHost();
  cPlayHost(const cPlayHost&) = delete;
  cPlayHost& operator=(const cPlayHost&) = delete;

  // Makes the play scene current (a free play of the stage; in replay
  // playback when bReplay).
  void Start(bool bReplay = false);
  // One frame of the scene with the given input words (ignored in playback).
  void Frame(uint16_t wDir, uint16_t wButtons);
  // Frames until the scene is in STATE_PLAY; false after 200.
  bool RunUntilPlay();

  cTestPlayScene& Scene() { return *m_lpScene; }
  cPresentHook& Presenter() { return m_Presenter; }
  // The drawing library started.
  bool m_bStarted = false;

 private:
  cPresentHook m_Presenter;
  std::unique_ptr<cTestPlayScene> m_lpScene;
};
