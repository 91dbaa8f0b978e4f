/*
 * Turns SDL input events into the shared input-device table: keys become virtual key numbers,
 * joysticks are opened into fixed slots, and mouse buttons and position are passed through.
 * OpenInputDevices starts the joystick subsystem and attaches the joysticks already present;
 * HandleInputEvent, called for each pumped event, then keeps the slots and the key state current;
 * CloseInputDevices detaches every slot and stops the subsystem. A key is translated once, when it
 * is pressed, and that number is kept per scancode, so its repeats and its release use it even if
 * NumLock or the layout changed meanwhile. Each press and release also bumps a counter that
 * readers poll through KeyChangesTaken.
 */
#include "platform/input/input_sdl.h"

#include <SDL.h>

#include <atomic>

#include "app/base/report_log.h"
#include "platform/input/input_devices.h"
#include "platform/input/virtual_keys.h"

namespace {

// Joystick slots of the device table: the open SDL joystick of each slot.
SDL_Joystick* g_apJoystick[kMaxJoysticks] = {};

// Linear search over the open slots by SDL instance id; -1 when no slot holds that joystick, which
// callers use to ignore events from devices that were never attached.
int SlotOfInstance(SDL_JoystickID id) {
  for (int i = 0; i < kMaxJoysticks; ++i)
    if (g_apJoystick[i] != nullptr && SDL_JoystickInstanceID(g_apJoystick[i]) == id) return i;
  return -1;
}

void AttachDevice(int nDeviceIndex) {
  const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(nDeviceIndex);
  // An added event for a joystick already opened, such as one found by OpenInputDevices, is
  // ignored, so one device never fills two slots.
  if (id >= 0 && SlotOfInstance(id) >= 0) return;  // already attached
  int nSlot = 0;
  while (nSlot < kMaxJoysticks && g_apJoystick[nSlot] != nullptr) ++nSlot;
  // With every slot taken the device is left unopened, without a log line.
  if (nSlot == kMaxJoysticks) return;
  SDL_Joystick* pJoy = SDL_JoystickOpen(nDeviceIndex);
  if (pJoy == nullptr) {
    ReportLog("ジョイスティック %d を開けません: %s", nDeviceIndex, SDL_GetError());
    return;
  }
  g_apJoystick[nSlot] = pJoy;
  cInputDevices& dev = InputDevices();
  dev.AttachJoystick(nSlot, true);
  // Seeds the table with the stick's current position and buttons, so a newly attached joystick
  // does not read as centred with nothing pressed until its first event.
  if (SDL_JoystickNumAxes(pJoy) >= 2)
    dev.SetJoystickAxes(nSlot, SdlAxisToJoyPos(SDL_JoystickGetAxis(pJoy, 0)),
                        SdlAxisToJoyPos(SDL_JoystickGetAxis(pJoy, 1)));
  uint32_t dwButtons = 0;
  const int nButtons = SDL_JoystickNumButtons(pJoy);
  // Only the first 32 buttons fit the mask; bit b is button b, so buttons 0 and 2 held give 0x5.
  for (int b = 0; b < nButtons && b < 32; ++b)
    if (SDL_JoystickGetButton(pJoy, b)) dwButtons |= 1u << b;
  dev.SetJoystickButtons(nSlot, dwButtons);
}

// Precondition: the slot holds an open joystick; the table is told first, then the handle is
// closed and the slot freed for the next AttachDevice.
void DetachSlot(int nSlot) {
  InputDevices().AttachJoystick(nSlot, false);
  SDL_JoystickClose(g_apJoystick[nSlot]);
  g_apJoystick[nSlot] = nullptr;
}

struct ScancodeKey {
  SDL_Scancode scancode;
  int nKey;
};

// Keys found by their place on the keyboard, whatever the layout; ScancodeToVirtualKey searches
// this table after its numeric ranges.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_BACKSPACE, vkey::kBack},
    {SDL_SCANCODE_TAB, vkey::kTab},
    {SDL_SCANCODE_RETURN, vkey::kReturn},
    {SDL_SCANCODE_KP_ENTER, vkey::kReturn},
    {SDL_SCANCODE_PAUSE, vkey::kPause},
    {SDL_SCANCODE_CAPSLOCK, vkey::kCapsLock},
    {SDL_SCANCODE_ESCAPE, vkey::kEscape},
    {SDL_SCANCODE_SPACE, vkey::kSpace},
    {SDL_SCANCODE_PAGEUP, vkey::kPageUp},
    {SDL_SCANCODE_PAGEDOWN, vkey::kPageDown},
    {SDL_SCANCODE_END, vkey::kEnd},
    {SDL_SCANCODE_HOME, vkey::kHome},
    {SDL_SCANCODE_LEFT, vkey::kLeft},
    {SDL_SCANCODE_UP, vkey::kUp},
    {SDL_SCANCODE_RIGHT, vkey::kRight},
    {SDL_SCANCODE_DOWN, vkey::kDown},
    {SDL_SCANCODE_PRINTSCREEN, vkey::kPrintScreen},
    {SDL_SCANCODE_INSERT, vkey::kInsert},
    {SDL_SCANCODE_DELETE, vkey::kDelete},
    {SDL_SCANCODE_LGUI, vkey::kLeftWin},
    {SDL_SCANCODE_RGUI, vkey::kRightWin},
    {SDL_SCANCODE_APPLICATION, vkey::kMenu},
    {SDL_SCANCODE_KP_MULTIPLY, vkey::kMultiply},
    {SDL_SCANCODE_KP_PLUS, vkey::kAdd},
    {SDL_SCANCODE_KP_MINUS, vkey::kSubtract},
    {SDL_SCANCODE_KP_PERIOD, vkey::kDecimal},
    {SDL_SCANCODE_KP_DIVIDE, vkey::kDivide},
    {SDL_SCANCODE_NUMLOCKCLEAR, vkey::kNumLock},
    {SDL_SCANCODE_SCROLLLOCK, vkey::kScrollLock},
    {SDL_SCANCODE_LSHIFT, vkey::kLeftShift},
    {SDL_SCANCODE_RSHIFT, vkey::kRightShift},
    {SDL_SCANCODE_LCTRL, vkey::kLeftControl},
    {SDL_SCANCODE_RCTRL, vkey::kRightControl},
    {SDL_SCANCODE_LALT, vkey::kLeftAlt},
    {SDL_SCANCODE_RALT, vkey::kRightAlt},
    {SDL_SCANCODE_SEMICOLON, vkey::kSemicolon},
    {SDL_SCANCODE_EQUALS, vkey::kEquals},
    {SDL_SCANCODE_COMMA, vkey::kComma},
    {SDL_SCANCODE_MINUS, vkey::kMinus},
    {SDL_SCANCODE_PERIOD, vkey::kPeriod},
    {SDL_SCANCODE_SLASH, vkey::kSlash},
    {SDL_SCANCODE_GRAVE, vkey::kGrave},
    {SDL_SCANCODE_LEFTBRACKET, vkey::kLeftBracket},
    {SDL_SCANCODE_BACKSLASH, vkey::kBackslash},
    {SDL_SCANCODE_RIGHTBRACKET, vkey::kRightBracket},
    {SDL_SCANCODE_APOSTROPHE, vkey::kApostrophe},
};

// The keypad without NumLock.
constexpr ScancodeKey kKeypadNavigation[] = {
    {SDL_SCANCODE_KP_0, vkey::kInsert},      {SDL_SCANCODE_KP_1, vkey::kEnd},
    {SDL_SCANCODE_KP_2, vkey::kDown},        {SDL_SCANCODE_KP_3, vkey::kPageDown},
    {SDL_SCANCODE_KP_4, vkey::kLeft},        {SDL_SCANCODE_KP_5, vkey::kClear},
    {SDL_SCANCODE_KP_6, vkey::kRight},       {SDL_SCANCODE_KP_7, vkey::kHome},
    {SDL_SCANCODE_KP_8, vkey::kUp},          {SDL_SCANCODE_KP_9, vkey::kPageUp},
    {SDL_SCANCODE_KP_PERIOD, vkey::kDelete},
};

// The keys of a Japanese keyboard that a US one lacks.
constexpr ScancodeKey kJapaneseKeys[] = {
    {SDL_SCANCODE_INTERNATIONAL1, vkey::kRo},
    {SDL_SCANCODE_INTERNATIONAL2, vkey::kKana},
    {SDL_SCANCODE_INTERNATIONAL3, vkey::kBackslash},  // ¥
    {SDL_SCANCODE_INTERNATIONAL4, vkey::kConvert},
    {SDL_SCANCODE_INTERNATIONAL5, vkey::kNoConvert},
};

// Punctuation by the character the key produces (';' depends on the layout).
struct ProducedKey {
  int cProduced;
  int nKey;
};
constexpr ProducedKey kPunctuation[] = {
    {'=', vkey::kEquals},      {',', vkey::kComma},      {'-', vkey::kMinus},
    {'.', vkey::kPeriod},      {'/', vkey::kSlash},      {'`', vkey::kGrave},
    {'[', vkey::kLeftBracket}, {'\\', vkey::kBackslash}, {']', vkey::kRightBracket},
    {'\'', vkey::kApostrophe}, {':', vkey::kSemicolon},  {'@', vkey::kGrave},
    {'^', vkey::kApostrophe},
};

// The keycode SDL gives a scancode under the current layout; for printable keys that is the
// character the key produces, which is what KeyToVirtualKey compares with.
int CurrentLayout(int nScancode) {
  return SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(nScancode));
}

// The virtual key each held key pressed, so that its release lets go of
// that one whatever changed meanwhile (NumLock, the layout); 0 when up.
// Written on the thread that pumps events only.
int g_anPressedKey[SDL_NUM_SCANCODES] = {};
// Number of presses and releases handled so far; repeats are not counted.
std::atomic<unsigned long long> g_nKeyChanges{0};

// Shift, Control and Alt also have one key number for either side.
void UpdateSideless(cInputDevices& dev) {
  // Each sideless key is recomputed from both of its sides, so releasing one Shift while the other
  // is held keeps kShift down.
  dev.SetKey(vkey::kShift, dev.IsKeyHeld(vkey::kLeftShift) || dev.IsKeyHeld(vkey::kRightShift));
  dev.SetKey(vkey::kControl,
             dev.IsKeyHeld(vkey::kLeftControl) || dev.IsKeyHeld(vkey::kRightControl));
  dev.SetKey(vkey::kAlt, dev.IsKeyHeld(vkey::kLeftAlt) || dev.IsKeyHeld(vkey::kRightAlt));
}

}  // namespace

// Maps by place only; 0 means the scancode has no virtual key. F13 to F24 continue after F12, so
// F15 gives kF1 + 14.
int ScancodeToVirtualKey(int nScancode) {
  if (nScancode >= SDL_SCANCODE_A && nScancode <= SDL_SCANCODE_Z)
    return vkey::kA + (nScancode - SDL_SCANCODE_A);
  // SDL puts 0 after 9, so 1 to 9 count up from k0 + 1 and 0 is handled alone.
  if (nScancode >= SDL_SCANCODE_1 && nScancode <= SDL_SCANCODE_9)
    return vkey::k0 + 1 + (nScancode - SDL_SCANCODE_1);
  if (nScancode == SDL_SCANCODE_0) return vkey::k0;
  if (nScancode >= SDL_SCANCODE_F1 && nScancode <= SDL_SCANCODE_F12)
    return vkey::kF1 + (nScancode - SDL_SCANCODE_F1);
  if (nScancode >= SDL_SCANCODE_F13 && nScancode <= SDL_SCANCODE_F24)
    return vkey::kF1 + 12 + (nScancode - SDL_SCANCODE_F13);
  if (nScancode >= SDL_SCANCODE_KP_1 && nScancode <= SDL_SCANCODE_KP_9)
    return vkey::kNumpad0 + 1 + (nScancode - SDL_SCANCODE_KP_1);
  if (nScancode == SDL_SCANCODE_KP_0) return vkey::kNumpad0;
  for (const auto& k : kScancodeKeys)
    if (k.scancode == nScancode) return k.nKey;
  return 0;
}

unsigned long long KeyChangesTaken() { return g_nKeyChanges.load(std::memory_order_acquire); }

void ForgetPressedKeys() {
  for (int& n : g_anPressedKey) n = 0;
}

// The layout is passed in, so the mapping can be checked against any layout without SDL; the order
// of the steps below decides which rule wins when several match.
int KeyToVirtualKey(int nScancode, bool bNumLock, KeyLayoutFn layout) {
  // Without NumLock the keypad gives the keys printed beside its digits.
  if (!bNumLock) {
    for (const auto& k : kKeypadNavigation)
      if (k.scancode == nScancode) return k.nKey;
  }
  // The keys only a Japanese keyboard has are known by their place.
  for (const auto& k : kJapaneseKeys)
    if (k.scancode == nScancode) return k.nKey;
  // A Japanese layout: '@' where a US one has '['.
  const bool bJis = layout(SDL_SCANCODE_LEFTBRACKET) == '@';
  // Its 半角/全角 key, for which SDL has no keycode of its own.
  if (bJis && nScancode == SDL_SCANCODE_GRAVE) return vkey::kHalfFull;
  // Letters and punctuation by what the key produces; the digit row by its
  // place, as Windows numbers it whatever the layout puts there.
  const bool bDigitRow = nScancode >= SDL_SCANCODE_1 && nScancode <= SDL_SCANCODE_0;
  // On the digit row the produced character is skipped, so shifted or layout-specific digits still
  // give k0 to k9.
  const int nKeycode = layout(nScancode);
  if (!bDigitRow) {
    if (nKeycode >= 'a' && nKeycode <= 'z') return vkey::kA + (nKeycode - 'a');
    // On a Japanese layout the key producing ';' gives kEquals, otherwise kSemicolon.
    if (nKeycode == ';') return bJis ? vkey::kEquals : vkey::kSemicolon;
    for (const auto& k : kPunctuation)
      if (k.cProduced == nKeycode) return k.nKey;
  }
  // Anything not settled by what it produces falls back to its place, and may give 0.
  return ScancodeToVirtualKey(nScancode);
}

// NumLock is read from the event's modifiers, so each event is mapped with the state it was sent
// with.
int KeyToVirtualKey(const SDL_Keysym& keysym) {
  return KeyToVirtualKey(keysym.scancode, (keysym.mod & KMOD_NUM) != 0, CurrentLayout);
}

// Returns false only when the joystick subsystem cannot start; a joystick that fails to open is
// logged and skipped.
bool OpenInputDevices() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
    ReportLog("ジョイスティックを使えません: %s", SDL_GetError());
    return false;
  }
  const int nCount = SDL_NumJoysticks();
  for (int i = 0; i < nCount; ++i) AttachDevice(i);
  return true;
}

void CloseInputDevices() {
  for (int i = 0; i < kMaxJoysticks; ++i)
    if (g_apJoystick[i] != nullptr) DetachSlot(i);
  // SDL_QuitSubSystem runs only if the subsystem was started, so a failed OpenInputDevices is
  // matched correctly.
  if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void HandleInputEvent(const SDL_Event& event) {
  cInputDevices& dev = InputDevices();
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int nScancode = event.key.keysym.scancode;
      // The scancode indexes g_anPressedKey, so anything outside its range is dropped.
      if (nScancode <= SDL_SCANCODE_UNKNOWN || nScancode >= SDL_NUM_SCANCODES) break;
      int& nPressed = g_anPressedKey[nScancode];
      // A repeat, or the release, keeps to the key the press gave.
      const bool bPress = event.type == SDL_KEYDOWN && event.key.repeat == 0;
      // Example: keypad 8 pressed without NumLock gives kUp; if NumLock is turned on before the
      // release, the release still lets go of kUp, not kNumpad8.
      const int nKey = nPressed != 0 && !bPress ? nPressed : KeyToVirtualKey(event.key.keysym);
      if (nKey == 0) break;
      // A repeat after ForgetPressedKeys finds no stored number, is translated afresh and stored
      // again.
      if (event.type == SDL_KEYDOWN) {
        nPressed = nKey;
        dev.SetKey(nKey, true);
      } else {
        nPressed = 0;
        // Another key held may give the same number (keypad 8 and Up).
        bool bHeld = false;
        // The released key's own entry was cleared just above, so only other held keys count.
        for (int n : g_anPressedKey) bHeld = bHeld || n == nKey;
        if (!bHeld) dev.SetKey(nKey, false);
      }
      // Runs after every press and release, since either side may have changed.
      UpdateSideless(dev);
      // Counted once the table shows it.
      if (bPress || event.type == SDL_KEYUP) g_nKeyChanges.fetch_add(1, std::memory_order_release);
      break;
    }
    case SDL_WINDOWEVENT:
      // Keys and buttons released while the window has no focus never arrive, so everything is let
      // go here, the per-scancode table included.
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        ForgetPressedKeys();
        dev.ReleaseAllKeys();
        dev.SetMouseButton(0, false);
        dev.SetMouseButton(1, false);
      }
      break;
    case SDL_JOYDEVICEADDED:
      AttachDevice(event.jdevice.which);
      break;
    case SDL_JOYDEVICEREMOVED: {
      const int nSlot = SlotOfInstance(event.jdevice.which);
      if (nSlot >= 0) DetachSlot(nSlot);
      break;
    }
    case SDL_JOYAXISMOTION: {
      const int nSlot = SlotOfInstance(event.jaxis.which);
      // Only axes 0 and 1 are kept, matching the two seeded by AttachDevice.
      if (nSlot >= 0 && event.jaxis.axis < 2)
        dev.SetJoystickAxis(nSlot, event.jaxis.axis, SdlAxisToJoyPos(event.jaxis.value));
      break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP: {
      const int nSlot = SlotOfInstance(event.jbutton.which);
      if (nSlot >= 0)
        dev.SetJoystickButton(nSlot, event.jbutton.button, event.jbutton.state == SDL_PRESSED);
      break;
    }
    // Only the left and right buttons are tracked, but every button event also moves the pointer
    // to where it happened.
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool bDown = event.type == SDL_MOUSEBUTTONDOWN;
      if (event.button.button == SDL_BUTTON_LEFT) dev.SetMouseButton(0, bDown);
      if (event.button.button == SDL_BUTTON_RIGHT) dev.SetMouseButton(1, bDown);
      dev.SetMousePosition(event.button.x, event.button.y);
      break;
    }
    case SDL_MOUSEMOTION:
      dev.SetMousePosition(event.motion.x, event.motion.y);
      break;
    default:
      break;
  }
}
