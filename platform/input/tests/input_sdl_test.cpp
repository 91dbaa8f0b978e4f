// SDL events reaching the device table.

#include "platform/input/input_sdl.h"

#include <SDL.h>

#include <string>
#include <vector>

#include "platform/input/tests/input_test_util.h"
#include "platform/input/virtual_keys.h"

namespace {

SDL_Event Key(SDL_Scancode code, bool bDown) {
  SDL_Event e{};
  e.type = bDown ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  return e;
}

}  // namespace

using InputSdl = InputTest;

TEST_F(InputSdl, ScancodesMapToVirtualKeys) {
  struct Case {
    SDL_Scancode code;
    int nKey;
  } cases[] = {
      {SDL_SCANCODE_LEFT, vkey::kLeft},
      {SDL_SCANCODE_DOWN, vkey::kDown},
      {SDL_SCANCODE_Z, vkey::kZ},
      {SDL_SCANCODE_A, vkey::kA},
      {SDL_SCANCODE_0, 48},
      {SDL_SCANCODE_9, 57},
      {SDL_SCANCODE_F1, 112},
      {SDL_SCANCODE_F12, 123},
      {SDL_SCANCODE_KP_0, 96},
      {SDL_SCANCODE_KP_9, 105},
      {SDL_SCANCODE_ESCAPE, 27},
      {SDL_SCANCODE_RETURN, 13},
      {SDL_SCANCODE_SPACE, 32},
      {SDL_SCANCODE_UNKNOWN, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(ScancodeToVirtualKey(c.code), c.nKey) << c.code;
}

namespace {

// What the keys produce on a US layout (SDL's default keymap).
int UsLayout(int nScancode) {
  if (nScancode >= SDL_SCANCODE_A && nScancode <= SDL_SCANCODE_Z)
    return 'a' + (nScancode - SDL_SCANCODE_A);
  if (nScancode >= SDL_SCANCODE_1 && nScancode <= SDL_SCANCODE_9)
    return '1' + (nScancode - SDL_SCANCODE_1);
  switch (nScancode) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_MINUS:
      return '-';
    case SDL_SCANCODE_EQUALS:
      return '=';
    case SDL_SCANCODE_LEFTBRACKET:
      return '[';
    case SDL_SCANCODE_RIGHTBRACKET:
      return ']';
    case SDL_SCANCODE_BACKSLASH:
      return '\\';
    case SDL_SCANCODE_SEMICOLON:
      return ';';
    case SDL_SCANCODE_APOSTROPHE:
      return '\'';
    case SDL_SCANCODE_GRAVE:
      return '`';
    case SDL_SCANCODE_COMMA:
      return ',';
    case SDL_SCANCODE_PERIOD:
      return '.';
    case SDL_SCANCODE_SLASH:
      return '/';
    case SDL_SCANCODE_KP_8:
      return SDLK_KP_8;
    case SDL_SCANCODE_UP:
      return SDLK_UP;
    default:
      return SDLK_UNKNOWN;
  }
}

// A Japanese layout: its punctuation keys in the US places, ろ and ¥ both
// producing a backslash, and the 半角/全角 key SDL has no keycode for, so
// it keeps the US one.
int JisLayout(int nScancode) {
  switch (nScancode) {
    case SDL_SCANCODE_EQUALS:
      return '^';
    case SDL_SCANCODE_LEFTBRACKET:
      return '@';
    case SDL_SCANCODE_RIGHTBRACKET:
      return '[';
    case SDL_SCANCODE_BACKSLASH:
      return ']';
    case SDL_SCANCODE_APOSTROPHE:
      return ':';
    case SDL_SCANCODE_INTERNATIONAL1:
    case SDL_SCANCODE_INTERNATIONAL3:
      return '\\';
    default:
      return UsLayout(nScancode);
  }
}

}  // namespace

// Keys give the virtual-key numbers a Windows layout of the same kind gives,
// so that a KeyConfig.dat made there matches.
TEST_F(InputSdl, KeysMapByWhatTheyProduceOnTheLayout) {
  struct Case {
    SDL_Scancode code;
    bool bNumLock;
    int nUs, nJis;
  } const cases[] = {
      {SDL_SCANCODE_A, true, 'A', 'A'},
      {SDL_SCANCODE_Z, true, 'Z', 'Z'},
      {SDL_SCANCODE_1, true, '1', '1'},
      {SDL_SCANCODE_UP, true, vkey::kUp, vkey::kUp},
      {SDL_SCANCODE_RETURN, true, vkey::kReturn, vkey::kReturn},
      {SDL_SCANCODE_MINUS, true, 0xBD, 0xBD},         // - / -
      {SDL_SCANCODE_EQUALS, true, 0xBB, 0xDE},        // = / ^
      {SDL_SCANCODE_LEFTBRACKET, true, 0xDB, 0xC0},   // [ / @
      {SDL_SCANCODE_RIGHTBRACKET, true, 0xDD, 0xDB},  // ] / [
      {SDL_SCANCODE_BACKSLASH, true, 0xDC, 0xDD},     // \ / ]
      {SDL_SCANCODE_SEMICOLON, true, 0xBA, 0xBB},     // ; / ;
      {SDL_SCANCODE_APOSTROPHE, true, 0xDE, 0xBA},    // ' / :
      {SDL_SCANCODE_GRAVE, true, 0xC0, 0xF3},         // ` / 半角/全角
      {SDL_SCANCODE_COMMA, true, 0xBC, 0xBC},
      {SDL_SCANCODE_PERIOD, true, 0xBE, 0xBE},
      {SDL_SCANCODE_SLASH, true, 0xBF, 0xBF},
      // The keys of a Japanese keyboard, on either layout.
      {SDL_SCANCODE_INTERNATIONAL1, true, 0xE2, 0xE2},  // ろ
      {SDL_SCANCODE_INTERNATIONAL3, true, 0xDC, 0xDC},  // ¥
      {SDL_SCANCODE_INTERNATIONAL4, true, 0x1C, 0x1C},  // 変換
      {SDL_SCANCODE_INTERNATIONAL5, true, 0x1D, 0x1D},  // 無変換
      {SDL_SCANCODE_INTERNATIONAL2, true, 0xF2, 0xF2},  // かな
      // The keypad: digits with NumLock, the keys printed beside them without.
      {SDL_SCANCODE_KP_8, true, 104, 104},
      {SDL_SCANCODE_KP_8, false, vkey::kUp, vkey::kUp},
      {SDL_SCANCODE_KP_2, false, vkey::kDown, vkey::kDown},
      {SDL_SCANCODE_KP_4, false, vkey::kLeft, vkey::kLeft},
      {SDL_SCANCODE_KP_6, false, vkey::kRight, vkey::kRight},
      {SDL_SCANCODE_KP_7, false, vkey::kHome, vkey::kHome},
      {SDL_SCANCODE_KP_9, false, vkey::kPageUp, vkey::kPageUp},
      {SDL_SCANCODE_KP_1, false, vkey::kEnd, vkey::kEnd},
      {SDL_SCANCODE_KP_3, false, vkey::kPageDown, vkey::kPageDown},
      {SDL_SCANCODE_KP_0, false, vkey::kInsert, vkey::kInsert},
      {SDL_SCANCODE_KP_PERIOD, false, vkey::kDelete, vkey::kDelete},
      {SDL_SCANCODE_KP_5, false, 12, 12},  // Clear
      {SDL_SCANCODE_KP_PLUS, false, vkey::kAdd, vkey::kAdd},
      {SDL_SCANCODE_UNKNOWN, true, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyToVirtualKey(c.code, c.bNumLock, UsLayout), c.nUs) << "US " << c.code;
    EXPECT_EQ(KeyToVirtualKey(c.code, c.bNumLock, JisLayout), c.nJis) << "JIS " << c.code;
  }
}

// A key lets go of the virtual key it pressed, whatever changed meanwhile,
// and a virtual key two keys give stays down while either is held.
TEST_F(InputSdl, AKeyReleasesWhatItPressed) {
  auto key = [](SDL_Scancode code, bool bDown, bool bNumLock) {
    SDL_Event e = Key(code, bDown);
    e.key.keysym.mod = bNumLock ? KMOD_NUM : KMOD_NONE;
    return e;
  };
  // Keypad 8 without NumLock is the up arrow, for the game's poll as well.
  HandleInputEvent(key(SDL_SCANCODE_KP_8, true, false));
  cInputState s;
  s.InitButtonMasks();
  s.PollFixed(0, 3, 60);
  EXPECT_EQ(s.m_wDir, kDirUp);
  // NumLock goes on while it is held: its release still lets go of Up.
  HandleInputEvent(key(SDL_SCANCODE_KP_8, false, true));
  EXPECT_FALSE(Dev().IsKeyHeld(vkey::kUp));

  // Keypad 8 and the arrow both hold Up until both are up.
  HandleInputEvent(key(SDL_SCANCODE_KP_8, true, false));
  HandleInputEvent(key(SDL_SCANCODE_UP, true, false));
  HandleInputEvent(key(SDL_SCANCODE_KP_8, false, false));
  EXPECT_TRUE(Dev().IsKeyHeld(vkey::kUp));
  HandleInputEvent(key(SDL_SCANCODE_UP, false, false));
  EXPECT_FALSE(Dev().IsKeyHeld(vkey::kUp));
}

TEST_F(InputSdl, KeyEventsDriveThePoll) {
  cInputDevices& dev = Dev();
  HandleInputEvent(Key(SDL_SCANCODE_RIGHT, true));
  HandleInputEvent(Key(SDL_SCANCODE_X, true));
  cInputState s;
  s.InitButtonMasks();
  s.PollFixed(0, 3, 60);
  EXPECT_EQ(s.m_wDir, kDirRight);
  EXPECT_EQ(s.m_wButtons, 2);

  // Either shift key holds the side-less shift until both are up.
  HandleInputEvent(Key(SDL_SCANCODE_LSHIFT, true));
  HandleInputEvent(Key(SDL_SCANCODE_RSHIFT, true));
  HandleInputEvent(Key(SDL_SCANCODE_LSHIFT, false));
  EXPECT_TRUE(dev.IsKeyDown(vkey::kShift));
  HandleInputEvent(Key(SDL_SCANCODE_RSHIFT, false));
  EXPECT_FALSE(dev.IsKeyDown(vkey::kShift));

  // Losing focus releases what was held; no key-up will come for it.
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  HandleInputEvent(focus);
  s.PollFixed(0, 3, 60);
  EXPECT_EQ(s.m_wDir, 0);
  EXPECT_EQ(s.m_wButtons, 0);
}

// What the game's frames read of key events that reach the table between
// them: each row is the events before each frame (one string per frame, "Z"
// down, "z" up, "r" a repeat of a held Z, "f" focus lost) and the buttons
// polled in that frame.
TEST_F(InputSdl, APressBetweenTwoFramesIsReadInOneFrame) {
  auto event = [](char c) {
    SDL_Event e{};
    if (c == 'f') {
      e.type = SDL_WINDOWEVENT;
      e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
      return e;
    }
    e = Key(SDL_SCANCODE_Z, c != 'z');
    e.key.repeat = c == 'r';
    return e;
  };
  struct Case {
    const char* pszName;
    std::vector<std::string> frames;
    std::vector<uint16_t> buttons;
  } const cases[] = {
      {"tapped between frames", {"Zz", "", ""}, {1, 0, 0}},
      {"held over frames, no extra frame after", {"Z", "", "z", ""}, {1, 1, 0, 0}},
      {"repeats latch nothing", {"Z", "rrz", ""}, {1, 0, 0}},
      {"two taps before one frame", {"ZzZz", ""}, {1, 0}},
      {"let go, pressed again", {"Z", "zZz", ""}, {1, 1, 0}},
      {"focus lost drops a tap", {"Zzf", ""}, {0, 0}},
      {"focus lost while held", {"Z", "f", ""}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    Dev().Reset();
    cInputState s;
    s.InitButtonMasks();
    for (size_t i = 0; i < c.frames.size(); ++i) {
      for (char ch : c.frames[i]) HandleInputEvent(event(ch));
      Dev().TakeKeyPresses();
      s.PollFixed(0, 3, 60);
      EXPECT_EQ(s.m_wButtons, c.buttons[i]) << "frame " << i;
    }
  }
}

TEST_F(InputSdl, MouseEventsAndAxisScale) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_RIGHT;
  e.button.x = 12;
  e.button.y = 34;
  HandleInputEvent(e);
  EXPECT_TRUE(Dev().IsMouseButtonDown(1));
  EXPECT_FALSE(Dev().IsMouseButtonDown(0));
  int x, y;
  Dev().GetMousePosition(x, y);
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 34);

  EXPECT_EQ(SdlAxisToJoyPos(-32768), 0);
  EXPECT_EQ(SdlAxisToJoyPos(0), 32768);
  EXPECT_EQ(SdlAxisToJoyPos(32767), 65535);
}
