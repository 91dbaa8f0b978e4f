#pragma once
// The one place where SDL meets the input layer: the window's event pump hands
// every event here and the device table (input_devices.h) follows it.

union SDL_Event;
struct SDL_Keysym;

// Starts SDL's joystick subsystem and attaches the joysticks present (up to
// eight, in SDL's order). False when the subsystem cannot start; the keyboard
// and mouse work without it.
bool OpenInputDevices();
// Detaches and closes every joystick.
void CloseInputDevices();

// Updates the device table from one event: keys, joystick arrival, removal,
// axes and buttons, mouse buttons and motion, and the loss of keyboard focus
// (which releases every key, as no release will arrive for keys held then).
void HandleInputEvent(const SDL_Event& event);

// What each key of a keyboard layout produces: the SDL keycode of a
// scancode, as SDL_GetKeyFromScancode gives it for the layout in use.
using KeyLayoutFn = int (*)(int nScancode);

// The presses and releases of keys taken so far (a held key's repeats are
// none): the stats file gives it, so that a test knows when its key arrived.
unsigned long long KeyChangesTaken();

// Forgets which virtual key each held key pressed (tests, with the device
// table's reset).
void ForgetPressedKeys();

// The virtual-key number of a key, 0 when it has none, as Windows numbers the
// key on a layout of the same kind, so that a KeyConfig.dat made there
// matches: letters and punctuation by what the key produces on the layout
// (a Japanese layout's punctuation has numbers of its own), the digit row
// and the rest by their place, the keys only a Japanese keyboard has by
// theirs, and the keypad without NumLock as the keys printed beside its
// digits (keypad 8 is Up).
int KeyToVirtualKey(int nScancode, bool bNumLock, KeyLayoutFn layout);
// The same for a key of an SDL key event, on the layout in use.
int KeyToVirtualKey(const SDL_Keysym& keysym);
// The virtual-key number of a key by its place on a US keyboard, 0 when it
// has none.
int ScancodeToVirtualKey(int nScancode);
// An SDL axis position (-32768..32767) on the 0..65535 scale.
inline unsigned short SdlAxisToJoyPos(short nValue) {
  return static_cast<unsigned short>(static_cast<int>(nValue) + 32768);
}
