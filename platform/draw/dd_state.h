#pragma once
// The drawing device's state: everything the drawing library keeps between
// calls, in one record, g_DDState. The library's own files read and write
// it; the rest of the program asks the accessors of dd_device.h. Tests stage
// it directly, and DDResetForTests puts all of it back to the values below.
//
// DDInit stores its arguments here and the two back ends' start-ups fill the
// rest. lpDTCon non-null means the textured back end runs; otherwise the
// surface back end (lpDDCon). Nothing here is thread-safe: one drawing thread
// at a time, start-up and release on the main thread while no thread draws.

#include <cstdint>
#include <string>

#include "platform/draw/dd_device.h"
#include "platform/draw/surface/dd_surface.h"

// Colour bytes in the order the records keep them.
struct DDRGBTRIPLE {
  uint8_t rgbtBlue = 0, rgbtGreen = 0, rgbtRed = 0;
};

// The textured back end's record, made by its start-up.
struct DTCON {
  GPUFORMAT fmtBackBuffer = GPUFMT_UNKNOWN;  // the back buffer's format
  GPUFORMAT fmtTexture = GPUFMT_UNKNOWN;     // the format textures are made in
  GPUPRESENTPARAMS pp;                       // how the device was made; a reset makes it so again
  int nAdapter = 0;                          // the display adapter (always the first)
  int devType = 1;                           // hardware
  GPUFORMAT fmtDisplay = GPUFMT_UNKNOWN;     // a copy of fmtBackBuffer
  GPUCAPS caps;                              // what the device can do
  int bPow2 = 0;                             // texture sides must be powers of two
  int bSquareOnly = 0;                       // textures must be square
  int bDynamicTextures = 0;                  // from the capabilities; recorded, not used
  int bVirBackBuffer = 0;                    // draws aimed at the back buffer go to VirBackBufferSD
  DDSURFACEDATA* lpTargetSD = nullptr;       // made the render target again after a draw elsewhere
  int bCopyingVirBack = 0;                   // DDCopyVirBackBuffer runs: blits are not redirected
  DDRGBTRIPLE rgbTransmit;                   // the transparent colour
  DDRGBTRIPLE rgbTransmitKey;                // the transparent colour of 16-bit source pictures
  uint32_t dwTransmitTexel = 0;              // a transparent texel (always 0)
  uint32_t dwTransmitColor = 0;              // the transparent colour as opaque ARGB
  uint16_t wTransmit_16 = 0;                 // a transparent 16-bit texel (0)
  uint16_t wTransmitOpaque_16 = 0;           // the transparent colour as an opaque 16-bit texel
  int bInScene = 0;                          // a scene was begun and not yet ended
  uint32_t dwDiffuse = 0xFFFFFFFF;           // the vertex colour of the following textured draws
  uint32_t dwColorOp = GPUTOP_MODULATE;      // their colour operation
  uint32_t dwAlphaOp = GPUTOP_MODULATE;      // their alpha operation (the start-up resets it)
  int nSurfaceNumber = 0;                    // the next registration number of a texture surface
  int nFontNumber = 0;                       // the next number given to a font
  std::string strAdvice;                     // shown when a texture cannot be made, unless empty
};

// The surface back end's record, made by DDInit.
struct DDCON {
  DDRGBTRIPLE rgbTransmit;     // the transparent colour
  DDRGBTRIPLE rgbTransmitKey;  // the colour of transparent pixels in full-colour pictures (16 bits)
  int nFontNumber = 0;         // the next number given to a font
};

// Width and height in pixels.
struct DDSIZE {
  int cx = 0, cy = 0;
};

// The device's state; its one instance is g_DDState.
struct DDSTATE {
  // ---- the back end ----
  DTCON* lpDTCon = nullptr;  // the textured back end's record (owned); non-null while it runs
  DDCON* lpDDCon = nullptr;  // the surface back end's record (owned)
  int bDDInitialized = 0;    // a back end is up
  uint8_t bDDStarted = 0;    // a DDInit succeeded; a later surface start releases first

  // ---- the arguments of DDInit ----
  int bUseD3D = 0;          // the back end asked for; decides a surface record's holder
  void* hWndDD = nullptr;   // the window
  DDSIZE ScreenSize;        // the back buffer's size (640 x 480 in the program)
  int nBpp = 0;             // display bits per pixel: 8, 16, 24 or 32
  int nBytesPerPixel = 0;   // nBpp / 8
  int bWindowMode = 1;      // 1 window, 0 full screen
  int bVSync = 0;           // presents wait for vertical sync
  int nBackBuffers = 1;     // 1 one back buffer, else two (surface back end, full screen)
  int nRefreshRate = 60;    // the full-screen refresh rate in Hz
  int bUseRefreshRate = 0;  // ask the display for nRefreshRate
  DDSURFACEDATA* lpSDTable = nullptr;      // the application's surface table
  DDSURFACEINFO* lpSurfaceInfo = nullptr;  // its files and memory types, entry for entry
  int nSurfaceCount = 0;                   // entries in both

  // ---- the device objects ----
  cGpuDevice* lpDevice = nullptr;        // the textured device
  cGpu* lpD3D = nullptr;                 // the object that made it
  cDDrawObject* lpDD = nullptr;          // the surface back end's display object
  cDDrawPalette* lpDDPalette = nullptr;  // its palette (what an 8-bit display shows)
  cDDrawClipper* lpDDClipper = nullptr;  // its clipper (window only)

  // ---- pixel formats ----
  uint32_t dwTransmitPixel = 0;    // the transparent colour as a pixel of the display format
  CHANNELFORMAT PixelFormat;       // what colours are converted into: texture or primary format
  CHANNELFORMAT BackBufferFormat;  // the textured back end's 16-bit back buffer
  int nDesktopBpp = 0;             // the desktop's depth (surface back end, window)
  DDRECT ClientRect = {};          // the client rectangle on the screen (surface back end, window)

  // ---- the standard surfaces ----
  DDSURFACEDATA PrimarySD;        // the surface back end's primary
  DDSURFACEDATA BackBufferSD;     // what every scene draws into ("BackBuffer")
  DDSURFACEDATA VirBackBufferSD;  // the textured virtual back buffer ("VirBackBuffer")
  DDSURFACEDATA WorkSD;           // a textured work surface of the back buffer's size ("WorkSD")
  DDSURFACEDATA FadeSD;           // the surface back end's system-memory copy for fades

  // ---- the palettes ----
  PALENTRY Palette[kPaletteEntries];       // as loaded
  PALENTRY PaletteBase[kPaletteEntries];   // what the fades start from
  PALENTRY PaletteShown[kPaletteEntries];  // what fades and palette effects write and 8 bits show
};

extern DDSTATE g_DDState;
