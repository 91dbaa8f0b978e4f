#include "platform/ui/display.h"

#include <SDL.h>
#include <X11/Xlib.h>

#include <cstdlib>
#include <string_view>

namespace {

DisplayLostHandler g_onLost = nullptr;

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (SDL_tolower(static_cast<unsigned char>(a[i])) !=
        SDL_tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Xlib's I/O error handler: when it returns, Xlib ends the process with
// exit(). The handler given ends it first.
int OnIoError(Display*) {
  if (g_onLost != nullptr) g_onLost();
  std::_Exit(1);
}

}  // namespace

bool IsHeadlessVideoDriver(const char* pszDriver) {
  if (pszDriver == nullptr) return false;
  for (std::string_view name : {"dummy", "offscreen", "evdev"})
    if (SameName(pszDriver, name)) return true;
  return false;
}

bool IsDisplayMissing(const char* pszDriver, const char* pszAsked) {
  if (!IsHeadlessVideoDriver(pszDriver)) return false;
  // SDL takes the drivers asked for as a comma-separated list, ignoring case.
  std::string_view asked = pszAsked != nullptr ? pszAsked : "";
  while (!asked.empty()) {
    const size_t nComma = asked.find(',');
    if (SameName(asked.substr(0, nComma), pszDriver)) return false;
    if (nComma == std::string_view::npos) break;
    asked.remove_prefix(nComma + 1);
  }
  return true;
}

bool IsDisplayMissing() {
  return IsDisplayMissing(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER));
}

void SetDisplayLostHandler(DisplayLostHandler onLost) {
  g_onLost = onLost;
  // SDL's X11 driver loads the same libX11, so the handler is the one its
  // connection calls.
  XSetIOErrorHandler(onLost != nullptr ? OnIoError : nullptr);
}
