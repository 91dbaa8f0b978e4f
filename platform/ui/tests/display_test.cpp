// Which running video driver means "no display".

#include "platform/ui/display.h"

#include <gtest/gtest.h>

TEST(Display, AHeadlessDriverIsNoDisplayUnlessAskedFor) {
  struct CASE {
    const char* pszDriver;  // SDL's running driver
    const char* pszAsked;   // SDL_VIDEODRIVER, null when unset
    bool bMissing;
  };
  const CASE kCases[] = {
      {"x11", nullptr, false},
      {"wayland", "wayland", false},
      {"offscreen", nullptr, true},  // SDL's fallback
      {"offscreen", "", true},
      {"dummy", nullptr, true},
      {"dummy", "dummy", false},  // the tests' own choice
      {"offscreen", "OffScreen", false},
      {"offscreen", "x11,offscreen", false},
      {"offscreen", "x11,offscreen2", true},
      {"evdev", "dummy", true},
      {nullptr, nullptr, false},  // no video running: nothing to say here
  };
  for (const CASE& c : kCases) {
    SCOPED_TRACE(std::string(c.pszDriver ? c.pszDriver : "(none)") + " asked " +
                 (c.pszAsked ? c.pszAsked : "(unset)"));
    EXPECT_EQ(IsDisplayMissing(c.pszDriver, c.pszAsked), c.bMissing);
  }
}
