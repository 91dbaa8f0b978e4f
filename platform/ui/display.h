#pragma once
// The display the program shows on, as SDL's video reaches it.
//
// No display. Where no display can be reached SDL's video still starts: it
// falls back to a driver that shows nothing (its off-screen driver), and a
// program on it would run unseen, answering its questions nowhere. Such a
// driver counts as a display only when SDL_VIDEODRIVER names it: tests and
// headless runs choose it on purpose.
//
// A display that goes away. When the connection to the X server breaks (the
// server ended), Xlib calls its I/O error handler and then ends the process
// with exit(), which runs the static destructors under threads still running
// and crashes. SetDisplayLostHandler puts the program's own end there.

// SDL's video drivers that show nothing: "dummy", "offscreen", "evdev".
bool IsHeadlessVideoDriver(const char* pszDriver);

// True when the running driver shows nothing and was not asked for: the
// driver (SDL_GetCurrentVideoDriver) is headless and the comma-separated
// list asked for (SDL_VIDEODRIVER, null when unset) does not name it.
bool IsDisplayMissing(const char* pszDriver, const char* pszAsked);
// The same for SDL's running video.
bool IsDisplayMissing();

// Calls onLost when the connection to the display breaks, on the thread
// whose call found it broken; onLost must end the process (std::_Exit) and
// may call nothing that reaches the display. Null restores Xlib's own end.
using DisplayLostHandler = void (*)();
void SetDisplayLostHandler(DisplayLostHandler onLost);
