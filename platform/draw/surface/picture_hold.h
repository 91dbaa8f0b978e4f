#pragma once
// What the pictures made from the game's bitmaps hold.
//
// A bitmap of a few kilobytes can ask for a surface of 128 MB (a picture of
// one bit a pixel becomes one of the display's depth), and a table row that
// names a file asks for its pictures again. So every surface made from a
// bitmap of the game (the surface table's entries, the play scene's sheets)
// is held in the hold account as kind kPictures (app/base/hold_account.h):
// what a load will take is worked out from the bitmaps' headers before
// anything is made, and a load that would not fit is refused with a box.
// Each record carries what it holds (DDSURFACEDATA::nHeldBytes) and gives it
// back when it is released.

#include <cstdint>
#include <string_view>

#include "platform/draw/surface/dd_surface.h"

// The bytes a surface of a picture of nWidth x nHeight takes under the back
// end running: a surface of the display's depth, or a texture of the size
// the device makes it in.
int64_t DDPictureBytes(int nWidth, int nHeight);
// The same for the picture of a bitmap file, from its headers alone: 0 when
// it cannot be read, for then no surface is made of it. *lpbTooLarge, when
// given, says whether its headers ask for more than a surface may hold
// (DDTooLargeBitmapBox, surface/dd_image.h).
int64_t DDPictureFileBytes(std::string_view storedPath, bool* lpbTooLarge = nullptr);

// Holds what the record's own pixels take (nothing for a variant or a record
// that shows another's, DDShareSurface) until it is released. The loaders
// call it for each surface they made from a file.
void DDHoldSurface(DDSURFACEDATA* lpSD);
// Gives back what the record holds (ReleaseSurfaceData calls it).
void DDUnholdSurface(DDSURFACEDATA* lpSD);

// What pictures may still take: the room of kind kPictures beside what is
// held, plus nGivenBack bytes that the load will release first.
int64_t DDPictureRoom(int64_t nGivenBack);

// The room a load of pictures checks, taken when it is checked: while one
// lives, the surfaces held take their bytes from it first and those given
// back go to it, so that no other holder (the sounds load on a thread of
// its own) takes the room between the load's check and its surfaces. What
// it still holds goes back when it ends. One lives on the thread that makes
// surfaces, for the time of one load.
class cPictureRoom {
 public:
  // Takes room for nBytes of pictures, nGivenBack of which the surfaces the
  // load releases first hold now; nothing when they do not fit.
  cPictureRoom(int64_t nBytes, int64_t nGivenBack);
  ~cPictureRoom();
  cPictureRoom(const cPictureRoom&) = delete;
  cPictureRoom& operator=(const cPictureRoom&) = delete;

  // Whether the room was taken; the room there was when it was not (what
  // the box that refuses the load says).
  bool Taken() const { return m_bTaken; }
  int64_t Room() const { return m_nRoom; }

 private:
  bool m_bTaken = false;
  int64_t m_nRoom = 0;
};
