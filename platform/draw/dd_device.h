#pragma once
// The drawing library's device: the start-up and release of the two back ends
// (the textured device of gpu_device.h and the surface display of
// ddraw_device.h), the virtual back buffer, scenes and render targets, the
// frame present and the per-draw state setters.
//
// The device's state is one record inside the library (dd_state.h); the rest
// of the program reads what it needs of it through the accessors below.
// Nothing here is thread-safe: one drawing thread at a time, start-up and
// release on the main thread while no thread draws.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/draw/devices/ddraw_device.h"
#include "platform/draw/devices/gpu_device.h"

struct DDSURFACEDATA;
struct DDSURFACEINFO;

// One palette entry {red, green, blue, flag}.
struct PALENTRY {
  uint8_t peRed = 0, peGreen = 0, peBlue = 0, peFlags = 0;
};
inline constexpr int kPaletteEntries = 256;  // entries of a palette

// Channel layout of a pixel: a channel value v (0..maximum) sits at v << shift.
struct CHANNELFORMAT {
  int nRedShift = 0, nGreenShift = 0, nBlueShift = 0, nAlphaShift = 0;
  int nRedMax = 0, nGreenMax = 0, nBlueMax = 0, nAlphaMax = 0;
};

// ---- what the rest of the program reads ----------------------------------------
// The textured back end runs (lpDTCon non-null); otherwise the surface back end.
bool DDIsD3D();
// The back end DDInit was asked for (1 textured, 0 surface); it decides which
// holder a surface record gets. Once DDInit has succeeded it agrees with DDIsD3D.
int DDUseD3D();
// A back end is up.
int DDIsInitialized();
// The display's bits per pixel: 8, 16, 24 or 32.
int DDBpp();
// 1 window, 0 full screen.
int DDWindowMode();
// Presents wait for vertical sync.
int DDVSync();
// The textured back end draws into its virtual back buffer.
bool DDIsVirBackBuffer();
// The text shown when a texture cannot be made (textured back end only).
void DDSetAdvice(const std::string& strAdvice);
// The transparent colour as a pixel of the display format.
uint32_t DDTransmitPixel();
// What every scene draws into.
DDSURFACEDATA* DDBackBufferSD();
// The surface back end's primary surface.
DDSURFACEDATA* DDPrimarySD();
// The window's client rectangle in screen coordinates (surface back end).
const DDRECT& DDClientRect();
// The surface back end's display object; null under the textured back end.
cDDrawObject* DDDirectDraw();
// The three palettes of 256 entries: as loaded, the base the fades start
// from, and the working copy that fades and palette effects write and the
// 8-bit display shows.
PALENTRY* DDPalette();
PALENTRY* DDPaletteBase();
PALENTRY* DDPaletteShown();

// ---- start-up and release ---------------------------------------------------
bool DDInit(int bUseD3D, void* hWnd, int nWidth, int nHeight, int nBpp, int bVSync, int nWindowMode,
            int nBackBuffers, int nRefreshRate, int bUseRefreshRate, DDSURFACEDATA* lpSDTable,
            DDSURFACEINFO* lpSurfaceInfo, int nSurfaceCount, int nReserved = 0);
int DDInitD3D(void* hWnd, int nWidth, int nHeight, int nBpp, int nBackBuffers);
int DDInitFullScreen(void* hWnd, int nWidth, int nHeight, int nBpp, int nBackBuffers);
int DDInitWindow(void* hWnd);
bool DDCheckInitResult(int nCode);
void DDRelease();
void DDEnd();
void DDSetDefaultRenderStates();
void DDGetPixelFormat(CHANNELFORMAT* lpFormat);

// ---- virtual back buffer, scenes, targets ------------------------------------
void DDSetVirBackBuffer(int bOn);
int DDRedirectBackBuffer(DDSURFACEDATA** lplpSD);
void DDCopyVirBackBuffer(DDSURFACEDATA* lpDstSD, DDSURFACEDATA* lpSrcSD);
int DDFlip(int nFrameRate, int nDebug, uint32_t dwColor);
int DDBeginScene();
void DDEndScene();
int DDSetRenderTarget(int nIgnored, DDSURFACEDATA* lpSD);
void DDResolveParentSD(DDSURFACEDATA** lplpSD);

// ---- draw state ---------------------------------------------------------------
void DDSetDiffuse(uint32_t dwColor);
void DDResetDiffuse();
void DDSetColorOp(uint32_t dwOp);
void DDResetColorOp();
void DDSetAlphaOp(uint32_t dwOp);
void DDResetAlphaOp();

// ---- texture size rules -------------------------------------------------------
void DDAdjustTextureSize(int* lpnWidth, int* lpnHeight);
int DDCheckTextureSize(int nWidth, int nHeight);

// ---- seams ----------------------------------------------------------------------
// The frame limiter DDFlip waits on when vertical sync is off: true when the
// frame is due. The application installs its own; the default is WaitRate.
using FramePaceFn = std::function<bool(int nRate, int nDebug, uint32_t dwColor)>;
void SetFramePacer(FramePaceFn fn);
// The display driver check before the textured back end starts (a version
// number; below 9 refuses). The default asks GetDDIVersion.
void SetDriverVersionQuery(std::function<int()> fn);
// What the font caches do around a device reset (DDRestoreSurface) and a
// surface restore (DDRestore): onLostDevice before the textured device is
// reset, onRestore after surfaces came back.
void SetFontDeviceHooks(std::function<void()> onLostDevice, std::function<void()> onRestore);
// Releases everything and puts the device's state (dd_state.h) and the seams
// above back to their start-up values (tests).
void DDResetForTests();
