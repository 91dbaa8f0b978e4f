#include "platform/draw/dd_device.h"

#include <cstring>

#include "app/base/clock.h"
#include "app/base/message_box.h"
#include "app/base/report_log.h"
#include "app/base/system_report.h"
#include "app/base/timing.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_internal.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/present/presenter.h"
#include "platform/draw/surface/dd_surface.h"

DDSTATE g_DDState;

namespace {

FramePaceFn g_framePacer;
std::function<int()> g_driverVersion;

// Whatever back-end record is left at program end goes with the program.
struct cDeviceRecordCleanup {
  ~cDeviceRecordCleanup() {
    delete g_DDState.lpDTCon;
    g_DDState.lpDTCon = nullptr;
    delete g_DDState.lpDDCon;
    g_DDState.lpDDCon = nullptr;
  }
} g_deviceRecordCleanup;

bool FramePaceDue(int nRate) {
  if (g_framePacer) return g_framePacer(nRate, 0, 0);
  return WaitRate(static_cast<uint32_t>(nRate > 0 ? nRate : 0));
}

void SetChannel(CHANNELFORMAT& f, int r, int g, int b, int a, int rm, int gm, int bm, int am) {
  f = CHANNELFORMAT{r, g, b, a, rm, gm, bm, am};
}

// A fresh record for the surface back end.
void NewSurfaceRecord() {
  delete g_DDState.lpDDCon;
  g_DDState.lpDDCon = new DDCON;
}

// Gives a record a surface-back-end holder for an existing display surface.
void AttachDDrawSurface(DDSURFACEDATA& sd, cDDrawSurface* pSurface) {
  sd.DDPrepareSurfaceData();
  if (sd.lpDDraw) sd.lpDDraw->lpSurface = pSurface;
}

}  // namespace

void SetFramePacer(FramePaceFn fn) { g_framePacer = std::move(fn); }
void SetDriverVersionQuery(std::function<int()> fn) { g_driverVersion = std::move(fn); }

// ---- what the rest of the program reads ---------------------------------------------

bool DDIsD3D() { return g_DDState.lpDTCon != nullptr; }
int DDUseD3D() { return g_DDState.bUseD3D; }
int DDIsInitialized() { return g_DDState.bDDInitialized; }
int DDBpp() { return g_DDState.nBpp; }
int DDWindowMode() { return g_DDState.bWindowMode; }
int DDVSync() { return g_DDState.bVSync; }
bool DDIsVirBackBuffer() {
  return g_DDState.lpDTCon != nullptr && g_DDState.lpDTCon->bVirBackBuffer != 0;
}
void DDSetAdvice(const std::string& strAdvice) {
  if (g_DDState.lpDTCon) g_DDState.lpDTCon->strAdvice = strAdvice;
}
uint32_t DDTransmitPixel() { return g_DDState.dwTransmitPixel; }
DDSURFACEDATA* DDBackBufferSD() { return &g_DDState.BackBufferSD; }
DDSURFACEDATA* DDPrimarySD() { return &g_DDState.PrimarySD; }
const DDRECT& DDClientRect() { return g_DDState.ClientRect; }
cDDrawObject* DDDirectDraw() { return g_DDState.lpDD; }
PALENTRY* DDPalette() { return g_DDState.Palette; }
PALENTRY* DDPaletteBase() { return g_DDState.PaletteBase; }
PALENTRY* DDPaletteShown() { return g_DDState.PaletteShown; }

// ---- start-up ------------------------------------------------------------------

bool DDInit(int bUseD3D, void* hWnd, int nWidth, int nHeight, int nBpp, int bVSync, int nWindowMode,
            int nBackBuffers, int nRefreshRate, int bUseRefreshRate, DDSURFACEDATA* lpSDTable,
            DDSURFACEINFO* lpSurfaceInfo, int nSurfaceCount, int /*nReserved*/) {
  g_DDState.bUseD3D = bUseD3D;
  g_DDState.hWndDD = hWnd;
  g_DDState.ScreenSize = DDSIZE{nWidth, nHeight};
  g_DDState.nBpp = nBpp;
  g_DDState.nBytesPerPixel = nBpp / 8;
  g_DDState.bVSync = bVSync;
  g_DDState.bWindowMode = nWindowMode;
  g_DDState.nBackBuffers = nBackBuffers;
  g_DDState.nRefreshRate = nRefreshRate;
  g_DDState.bUseRefreshRate = bUseRefreshRate;
  g_DDState.lpSDTable = lpSDTable;
  g_DDState.lpSurfaceInfo = lpSurfaceInfo;
  g_DDState.nSurfaceCount = nSurfaceCount;

  if (bUseD3D) {
    if (!DDInitD3D(hWnd, nWidth, nHeight, nBpp, nBackBuffers)) return false;
  } else if (nWindowMode == 0) {
    // The old device goes first (it owns the old DDCON); the new record is
    // made for the new device.
    if (g_DDState.bDDStarted) DDEnd();
    NewSurfaceRecord();
    if (!DDCheckInitResult(DDInitFullScreen(hWnd, nWidth, nHeight, nBpp, nBackBuffers)))
      return false;
  } else if (nWindowMode == 1) {
    if (g_DDState.lpDD) g_DDState.lpDD->RestoreDisplayMode();
    if (g_DDState.bDDStarted) DDRelease();
    NewSurfaceRecord();
    if (!DDCheckInitResult(DDInitWindow(hWnd))) return false;
  } else {
    NewSurfaceRecord();
  }
  g_DDState.bDDInitialized = 1;
  g_DDState.bDDStarted = 1;
  return true;
}

// ---- the textured back end's start-up, in the order it runs -------------------------

namespace {

// The display driver's check, then the object that makes devices.
bool OpenGpu() {
  const int nVersion = g_driverVersion ? g_driverVersion() : GetDDIVersion();
  if (nVersion < 9) {
    ReportLog("ビデオカードのドライバがDirectX9をサポートしていません！ %d", nVersion);
    return false;
  }
  g_DDState.lpD3D = CreateGpu();
  if (!g_DDState.lpD3D) {
    ReportLog("ビデオカードがDirectX9をサポートしていません！");
    return false;
  }
  return true;
}

// A fresh record for the back end. A start that fails from here on leaves it
// to DDRelease.
DTCON& NewTexturedRecord() {
  delete g_DDState.lpDTCon;
  g_DDState.lpDTCon = new DTCON;
  return *g_DDState.lpDTCon;
}

// The display mode: a window presents at its client area's size and, with
// vertical sync, first asks the desktop for 60 Hz (only when the test of that
// change succeeds); full screen presents at the given size at 60 Hz.
void SetPresentMode(GPUPRESENTPARAMS& pp, int nWidth, int nHeight) {
  pp = GPUPRESENTPARAMS();
  if (g_DDState.bWindowMode) {
    pp.Windowed = 1;
    pp.BackBufferWidth = 0;
    pp.BackBufferHeight = 0;
    pp.FullScreen_RefreshRateInHz = 0;
    cPresenter* pPresenter = GetPresenter();
    if (g_DDState.bVSync && pPresenter->ChangeDesktopRefreshRate(60, true)) {
      if (!pPresenter->ChangeDesktopRefreshRate(60, false))
        ReportLog("ChangeDisplaySettings Err = %x", 0);
    }
  } else {
    pp.Windowed = 0;
    pp.BackBufferWidth = nWidth;
    pp.BackBufferHeight = nHeight;
    pp.FullScreen_RefreshRateInHz = 60;
  }
  pp.PresentationInterval =
      g_DDState.bVSync ? GPUPRESENT_INTERVAL_DEFAULT : GPUPRESENT_INTERVAL_IMMEDIATE;
}

// What the device can do: the swap effect and the texture size rules follow
// from it. A failed query is traced and the start goes on.
void ReadCaps(DTCON& con) {
  con.nAdapter = 0;
  con.devType = 1;
  if (GpuFailed(g_DDState.lpD3D->GetDeviceCaps(0, 1, &con.caps))) TraceLogf("GetDeviceCaps Err");
  con.pp.SwapEffect =
      (con.caps.Caps3 & GPUCAPS3_ALPHA_FULLSCREEN_FLIP_OR_DISCARD) ? GPUSWAP_DISCARD : GPUSWAP_COPY;
  con.bPow2 = (con.caps.TextureCaps & GPUTEXCAPS_POW2) != 0;
  con.bSquareOnly = (con.caps.TextureCaps & GPUTEXCAPS_SQUAREONLY) != 0;
  con.bDynamicTextures = (con.caps.Caps2 & GPUCAPS2_DYNAMICTEXTURES) != 0;
}

// The back buffer's and the textures' formats and the channel layouts colours
// are converted into, by depth: 16 bits (the back buffer 5-6-5 in full
// screen) or 32. False at any other depth.
bool ChooseFormats(DTCON& con, int nBpp) {
  if (nBpp == 16) {
    con.fmtBackBuffer = g_DDState.bWindowMode ? GPUFMT_A1R5G5B5 : GPUFMT_R5G6B5;
    con.fmtTexture = GPUFMT_A1R5G5B5;
    SetChannel(g_DDState.PixelFormat, 10, 5, 0, 15, 31, 31, 31, 1);
    if (g_DDState.bWindowMode)
      SetChannel(g_DDState.BackBufferFormat, 10, 5, 0, 15, 31, 31, 31, 1);
    else
      SetChannel(g_DDState.BackBufferFormat, 11, 5, 0, 16, 31, 63, 31, 0);
    return true;
  }
  if (nBpp == 32) {
    con.fmtBackBuffer = GPUFMT_X8R8G8B8;
    con.fmtTexture = GPUFMT_A8R8G8B8;
    SetChannel(g_DDState.PixelFormat, 16, 8, 0, 24, 255, 255, 255, 255);
    return true;
  }
  return false;
}

// One back buffer of the chosen format, lockable (the dialog-box mode reads
// it), no depth buffer.
void SetBackBufferParams(GPUPRESENTPARAMS& pp, GPUFORMAT fmtBackBuffer) {
  pp.BackBufferFormat = fmtBackBuffer;
  pp.BackBufferCount = 1;
  pp.hDeviceWindow = nullptr;
  pp.EnableAutoDepthStencil = 0;
  pp.AutoDepthStencilFormat = fmtBackBuffer;
  pp.Flags = GPUPRESENTFLAG_LOCKABLE_BACKBUFFER;
}

// The device, with hardware vertex processing or else software, each success
// and the back buffer's format named in the report log. False when neither
// could be made.
bool CreateDevice(void* hWnd, DTCON& con) {
  GPURESULT hr = g_DDState.lpD3D->CreateDevice(0, 1, hWnd, GPUCREATE_HARDWARE_VERTEXPROCESSING,
                                               &con.pp, &g_DDState.lpDevice);
  if (!GpuFailed(hr)) {
    ReportLog("Device HAL-HARD");
  } else {
    hr = g_DDState.lpD3D->CreateDevice(0, 1, hWnd, GPUCREATE_SOFTWARE_VERTEXPROCESSING, &con.pp,
                                       &g_DDState.lpDevice);
    if (!GpuFailed(hr)) ReportLog("Device HAL-SOFT");
  }
  con.fmtDisplay = con.fmtBackBuffer;
  if (GpuFailed(hr) || !g_DDState.lpDevice) {
    TraceLogf("CreateDevice Err");
    return false;
  }
  ReportLog("%s", GpuFormatName(con.fmtBackBuffer));
  return true;
}

// The back buffer record: the device's own back buffer as a render target
// with registration number 0 and a vertex buffer of its own; texture numbers
// go on from 1. False when the record or its vertex buffer cannot be made.
bool AttachBackBuffer(DTCON& con, int nWidth, int nHeight) {
  DDSURFACEDATA& sd = g_DDState.BackBufferSD;
  sd.DDPrepareSurfaceData();
  if (!sd.lpDT) return false;
  DTDATA& bb = *sd.lpDT;
  sd.nWidth = sd.nTextureWidth = nWidth;
  sd.nHeight = sd.nTextureHeight = nHeight;
  sd.nDDMemory = 0;
  bb.nMemoryType = DTMEMORYTYPE_VIDEO_RT;
  std::strcpy(sd.szSurfaceType, "BackBuffer");
  bb.bColorKey = 0;
  bb.bRenderTarget = 1;
  if (!bb.lpVB) {
    const GPURESULT hr = g_DDState.lpDevice->CreateVertexBuffer(
        4 * sizeof(GPUVERTEX), GPUUSAGE_WRITEONLY, GPUFVF_SCREENQUAD, GPUPOOL_MANAGED, &bb.lpVB);
    if (GpuFailed(hr)) {
      ReportLog("Back CreateVertexBuffer Err %x", static_cast<unsigned>(hr));
      return false;
    }
  }
  g_DDState.lpDevice->GetBackBuffer(0, 0, 0, &bb.lpSurface);
  bb.nLevelWidth = bb.lpSurface->Width();
  bb.nLevelHeight = bb.lpSurface->Height();
  bb.levelFormat = bb.lpSurface->Format();
  bb.nNumber = 0;
  con.nSurfaceNumber = 1;
  con.nFontNumber = 0;
  con.lpTargetSD = &sd;
  return true;
}

// The virtual back buffer, switched off, which makes it the resting target
// (lpTargetSD), and the work surface, both of the back buffer's size. A
// surface that cannot be made stays without its texture; the start goes on.
void CreateBackBufferCopies(int nWidth, int nHeight) {
  g_DDState.VirBackBufferSD.DDPrepareSurfaceData();
  DDSetVirBackBuffer(0);
  DDCreateSurface(&g_DDState.VirBackBufferSD, nWidth, nHeight, 0, 0, 0, 0, 0);
  std::strcpy(g_DDState.VirBackBufferSD.szSurfaceType, "VirBackBuffer");
  DDCreateSurface(&g_DDState.WorkSD, nWidth, nHeight, 0, 0, 0, 0, 0);
  std::strcpy(g_DDState.WorkSD.szSurfaceType, "WorkSD");
}

}  // namespace

int DDInitD3D(void* hWnd, int nWidth, int nHeight, int nBpp, int /*nBackBuffers*/) {
  if (!OpenGpu()) return 0;
  DTCON& con = NewTexturedRecord();
  SetPresentMode(con.pp, nWidth, nHeight);
  ReadCaps(con);
  if (!ChooseFormats(con, nBpp)) return 0;
  SetBackBufferParams(con.pp, con.fmtBackBuffer);
  if (!CreateDevice(hWnd, con)) return 0;
  if (!g_DDState.bWindowMode) GetPresenter()->SetFullScreen(true, nWidth, nHeight, 60);
  DDSetDefaultRenderStates();
  DDResetDiffuse();
  DDResetColorOp();
  DDResetAlphaOp();
  if (!AttachBackBuffer(con, nWidth, nHeight)) return 0;
  CreateBackBufferCopies(nWidth, nHeight);
  if (!g_DDState.bWindowMode) GetPresenter()->ShowCursor(false);
  return 1;
}

// ---- the surface back end's start-up ---------------------------------------------------

namespace {

// The sizes and memories of the primary, back buffer and fade records, before
// the display makes their surfaces.
void SizeStandardSurfaces(int nWidth, int nHeight) {
  g_DDState.PrimarySD.nWidth = g_DDState.BackBufferSD.nWidth = g_DDState.FadeSD.nWidth = nWidth;
  g_DDState.PrimarySD.nHeight = g_DDState.BackBufferSD.nHeight = g_DDState.FadeSD.nHeight = nHeight;
  g_DDState.PrimarySD.nDDMemory = 0;
  g_DDState.BackBufferSD.nDDMemory = 0;
  g_DDState.FadeSD.nDDMemory = 1;
}

// The display object, presenting through the presenter. False (reported)
// when it cannot be made.
bool CreateDisplayObject() {
  g_DDState.lpDD = CreateDDrawObject();
  if (!g_DDState.lpDD) {
    ReportLog("DirectDrawCreateEx Err");
    return false;
  }
  g_DDState.lpDD->SetPresenter(GetPresenter());
  return true;
}

// The display's palette of the given entries; above 8 bits the display's
// pixel format is read instead of giving the primary the palette. 0, or the
// start-up code of what failed (6 or 7).
int AttachDisplayPalette(const DDPALETTEENTRY* entries, cDDrawSurface* pPrimary, int nDisplayBpp) {
  if (g_DDState.lpDD->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries,
                                    &g_DDState.lpDDPalette, nullptr) != DD_OK) {
    ReportLog("CreatePalette Err");
    return 6;
  }
  if (nDisplayBpp > 8) {
    DDGetPixelFormat(&g_DDState.PixelFormat);
  } else if (pPrimary->SetPalette(g_DDState.lpDDPalette) != DD_OK) {
    ReportLog("SetPalette Err");
    return 7;
  }
  return 0;
}

}  // namespace

int DDInitFullScreen(void* hWnd, int nWidth, int nHeight, int nBpp, int nBackBuffers) {
  SizeStandardSurfaces(nWidth, nHeight);
  if (!CreateDisplayObject()) return 1;
  if (g_DDState.lpDD->SetCooperativeLevel(
          hWnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT) != DD_OK) {
    ReportLog("SetCooperativeLevel Err");
    return 2;
  }
  DDRESULT hr;
  if (g_DDState.bUseRefreshRate) {
    hr = g_DDState.lpDD->SetDisplayMode(nWidth, nHeight, nBpp, g_DDState.nRefreshRate, 0);
    if (hr != DD_OK) hr = g_DDState.lpDD->SetDisplayMode(nWidth, nHeight, nBpp, 0, 0);
  } else {
    hr = g_DDState.lpDD->SetDisplayMode(nWidth, nHeight, nBpp, 0, 0);
  }
  if (hr != DD_OK) {
    ReportLog("SetDisplayMode Err");
    return 3;
  }
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  desc.nBackBufferCount = nBackBuffers == 1 ? 1 : 2;
  cDDrawSurface* pPrimary = nullptr;
  if (g_DDState.lpDD->CreateSurface(&desc, &pPrimary, nullptr) != DD_OK) {
    ReportLog("Primary CreateSurface Err");
    return 4;
  }
  AttachDDrawSurface(g_DDState.PrimarySD, pPrimary);
  cDDrawSurface* pBack = nullptr;
  if (pPrimary->GetAttachedSurface(DDSCAPS_BACKBUFFER, &pBack) != DD_OK) {
    ReportLog("GetAttachedSurface Err");
    return 5;
  }
  AttachDDrawSurface(g_DDState.BackBufferSD, pBack);
  if (!DDCreateSurface(&g_DDState.FadeSD, nWidth, nHeight, 0, 1, 0, 0, 0)) return 4;

  DDPALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i)
    entries[i] = DDPALETTEENTRY{static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0, PC_RESERVED};
  entries[0].peBlue = 255;
  if (const int nCode = AttachDisplayPalette(entries, pPrimary, nBpp); nCode != 0) return nCode;
  GetPresenter()->ShowCursor(false);
  return 0;
}

int DDInitWindow(void* hWnd) {
  const DDRAWSETUP& setup = DDrawSetup();
  g_DDState.ClientRect = DDRECT{setup.nClientX, setup.nClientY, setup.nClientX + setup.nClientWidth,
                                setup.nClientY + setup.nClientHeight};
  const int w = setup.nClientWidth, h = setup.nClientHeight;
  SizeStandardSurfaces(w, h);
  g_DDState.nDesktopBpp = setup.nDesktopBpp;

  if (!CreateDisplayObject()) return 1;
  if (g_DDState.lpDD->SetCooperativeLevel(hWnd, DDSCL_NORMAL) != DD_OK) {
    ReportLog("SetCooperativeLevel Err");
    return 2;
  }
  DDSURFACEDESC2 desc;
  desc.dwFlags = DDSD_CAPS;
  desc.dwCaps = DDSCAPS_PRIMARYSURFACE;
  cDDrawSurface* pPrimary = nullptr;
  if (g_DDState.lpDD->CreateSurface(&desc, &pPrimary, nullptr) != DD_OK) {
    ReportLog("Primary CreateSurface Err");
    return 4;
  }
  AttachDDrawSurface(g_DDState.PrimarySD, pPrimary);
  if (!DDCreateSurface(&g_DDState.BackBufferSD, w, h, 0, 0, 0, 0, 0)) return 4;
  if (!DDCreateSurface(&g_DDState.FadeSD, w, h, 0, 1, 0, 0, 0)) return 4;

  DDPALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i) {
    bool bSystem = i < 10 || i > 245;
    entries[i] =
        bSystem ? DDPALETTEENTRY{static_cast<uint8_t>(i), 0, 0, PC_EXPLICIT}
                : DDPALETTEENTRY{static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0, PC_RESERVED};
  }
  if (const int nCode = AttachDisplayPalette(entries, pPrimary, g_DDState.nDesktopBpp); nCode != 0)
    return nCode;
  if (g_DDState.lpDD->CreateClipper(0, &g_DDState.lpDDClipper, nullptr) != DD_OK) {
    ReportLog("CreateClipper Err");
    return 10;
  }
  if (g_DDState.lpDDClipper->SetHWnd(0, hWnd) != DD_OK) {
    ReportLog("SetHWnd Err");
    return 11;
  }
  if (pPrimary->SetClipper(g_DDState.lpDDClipper) != DD_OK) {
    ReportLog("SetClipper Err");
    return 12;
  }
  GetPresenter()->ShowCursor(true);
  return 0;
}

bool DDCheckInitResult(int nCode) {
  static const struct {
    int nCode;
    const char* pszName;
  } kNames[] = {{1, "CREATEEX_ERR"},      {2, "SETCOOPLEVEL_ERR"},       {3, "SETDISPLAYMODE_ERR"},
                {4, "CREATESURFACE_ERR"}, {5, "GETATTACHEDSURFACE_ERR"}, {6, "CREATEPALETTE_ERR"},
                {7, "SETPALETTE_ERR"},    {10, "CLIPPER_ERR"},           {11, "SETHWND_ERR"},
                {12, "SETCLIPPER_ERR"}};
  if (nCode == 0) return true;
  for (const auto& n : kNames) {
    if (n.nCode == nCode) {
      TraceLogf("%s", n.pszName);
      return false;
    }
  }
  return true;
}

void DDGetPixelFormat(CHANNELFORMAT* lpFormat) {
  cDDrawSurface* pPrimary = g_DDState.PrimarySD.DDSurface();
  if (!pPrimary) return;
  DDPIXELFORMAT pf;
  pPrimary->GetPixelFormat(&pf);
  auto channel = [&](uint32_t mask, int* pShift, int* pMax) {
    int nShift = 0;
    while (nShift < pf.nBitCount && !(mask & (1u << nShift))) ++nShift;
    *pShift = nShift;
    *pMax = nShift < 32 ? static_cast<int>(mask >> nShift) : 0;
  };
  *lpFormat = CHANNELFORMAT();
  channel(pf.dwRBitMask, &lpFormat->nRedShift, &lpFormat->nRedMax);
  channel(pf.dwGBitMask, &lpFormat->nGreenShift, &lpFormat->nGreenMax);
  channel(pf.dwBBitMask, &lpFormat->nBlueShift, &lpFormat->nBlueMax);
}

// ---- release ---------------------------------------------------------------------

namespace {

// Every surface of the application's table, under either back end.
void ReleaseSurfaceTable() {
  if (!g_DDState.lpSDTable) return;
  for (int i = 0; i < g_DDState.nSurfaceCount; ++i) DDReleaseSurface(&g_DDState.lpSDTable[i]);
}

}  // namespace

void DDRelease() {
  if (g_DDState.lpDD) {
    ReleaseSurfaceTable();
    if (g_DDState.lpDDClipper) {
      g_DDState.lpDDClipper->Release();
      g_DDState.lpDDClipper = nullptr;
    }
    if (g_DDState.lpDDPalette) {
      g_DDState.lpDDPalette->Release();
      g_DDState.lpDDPalette = nullptr;
    }
    DDReleaseSurface(&g_DDState.BackBufferSD);
    DDReleaseSurface(&g_DDState.PrimarySD);
    DDReleaseSurface(&g_DDState.FadeSD);
    if (g_DDState.lpDD->Release() != 0) {
      ShowMessageBox("解放漏れがあります", "DirectDraw",
                     MsgBoxType{MsgBoxButtons::Ok, MsgBoxIcon::Error});
    }
    g_DDState.lpDD = nullptr;
    delete g_DDState.lpDDCon;
    g_DDState.lpDDCon = nullptr;
  }
  if (g_DDState.lpD3D) {
    if (g_DDState.lpDevice) {
      ReleaseSurfaceTable();
      DDReleaseSurface(&g_DDState.WorkSD);
      DDReleaseSurface(&g_DDState.VirBackBufferSD);
      DDReleaseSurface(&g_DDState.BackBufferSD);
      g_DDState.lpDevice->Release();
      g_DDState.lpDevice = nullptr;
    }
    g_DDState.lpD3D->Release();
    g_DDState.lpD3D = nullptr;
  }
  // A textured start that failed after its record was made leaves it here, so
  // that a retry with the surface back end takes the surface paths.
  delete g_DDState.lpDTCon;
  g_DDState.lpDTCon = nullptr;
  g_DDState.bDDInitialized = 0;
}

void DDEnd() { DDRelease(); }

void DDSetDefaultRenderStates() {
  cGpuDevice* lpDevice = g_DDState.lpDevice;
  if (!lpDevice) return;
  lpDevice->SetRenderState(GPURS_CULLMODE, GPUCULL_NONE);
  lpDevice->SetRenderState(GPURS_ZENABLE, 0);
  lpDevice->SetRenderState(GPURS_ALPHABLENDENABLE, 1);
  lpDevice->SetRenderState(GPURS_SRCBLEND, GPUBLEND_SRCALPHA);
  lpDevice->SetRenderState(GPURS_DESTBLEND, GPUBLEND_INVSRCALPHA);
  lpDevice->SetRenderState(GPURS_DIFFUSEMATERIALSOURCE, GPUMCS_COLOR1);
  lpDevice->SetRenderState(GPURS_COLORVERTEX, 1);
  for (int i = 0; i < 2; ++i) {
    lpDevice->SetSamplerState(i, GPUSAMP_ADDRESSU, GPUTADDRESS_WRAP);
    lpDevice->SetSamplerState(i, GPUSAMP_ADDRESSV, GPUTADDRESS_WRAP);
    lpDevice->SetSamplerState(i, GPUSAMP_MINFILTER, GPUTEXF_POINT);
    lpDevice->SetSamplerState(i, GPUSAMP_MAGFILTER, GPUTEXF_POINT);
  }
}

// ---- virtual back buffer, scenes, targets -------------------------------------------

void DDSetVirBackBuffer(int bOn) {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  if (!lpDTCon) return;
  if (lpDTCon->bVirBackBuffer && !bOn && g_DDState.VirBackBufferSD.lpDT &&
      g_DDState.VirBackBufferSD.lpDT->lpSurface)
    DDCopyVirBackBuffer(&g_DDState.BackBufferSD, &g_DDState.VirBackBufferSD);
  lpDTCon->bVirBackBuffer = bOn;
  lpDTCon->lpTargetSD = bOn ? &g_DDState.BackBufferSD : &g_DDState.VirBackBufferSD;
  DDSURFACEDATA* lpSD = lpDTCon->lpTargetSD;
  if (g_DDState.lpDevice && lpSD->lpDT && lpSD->lpDT->lpSurface)
    g_DDState.lpDevice->SetRenderTarget(0, lpSD->lpDT->lpSurface);
}

int DDRedirectBackBuffer(DDSURFACEDATA** lplpSD) {
  if (g_DDState.lpDTCon && g_DDState.lpDTCon->bVirBackBuffer &&
      *lplpSD == &g_DDState.BackBufferSD) {
    *lplpSD = &g_DDState.VirBackBufferSD;
    return 1;
  }
  return 0;
}

void DDCopyVirBackBuffer(DDSURFACEDATA* lpDstSD, DDSURFACEDATA* lpSrcSD) {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  if (!lpDTCon) return;
  lpDTCon->bCopyingVirBack = 1;
  DDSetAlphaOp(GPUTOP_DISABLE);
  DDBlt(lpDstSD, 0, 0, lpSrcSD->nWidth, lpSrcSD->nHeight, lpSrcSD, 0, 0, 0);
  DDResetAlphaOp();
  lpDTCon->bCopyingVirBack = 0;
}

int DDFlip(int nFrameRate, int, uint32_t) {
  if (!g_DDState.lpDTCon || !g_DDState.lpDevice) return 1;
  if (g_DDState.lpDTCon->bVirBackBuffer)
    DDCopyVirBackBuffer(&g_DDState.BackBufferSD, &g_DDState.VirBackBufferSD);
  if (!g_DDState.bVSync)
    while (!FramePaceDue(nFrameRate)) SleepMs(1);
  DDEndScene();
  GPURESULT hr = g_DDState.lpDevice->Present(nullptr, nullptr, nullptr, nullptr);
  if (hr == GPUERR_DEVICELOST) {
    if (!g_DDState.bWindowMode) GetPresenter()->Minimize();
    return 0;
  }
  return 1;
}

int DDBeginScene() {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  if (!g_DDState.lpDevice || !lpDTCon) return 0;
  if (lpDTCon->bInScene) return 1;
  GPURESULT hr = g_DDState.lpDevice->BeginScene();
  if (GpuFailed(hr)) {
    ReportLog("BeginScene Err %x", static_cast<unsigned>(hr));
    return 0;
  }
  lpDTCon->bInScene = 1;
  return 1;
}

void DDEndScene() {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  if (g_DDState.lpDevice && lpDTCon && lpDTCon->bInScene) {
    g_DDState.lpDevice->EndScene();
    lpDTCon->bInScene = 0;
  }
}

int DDSetRenderTarget(int, DDSURFACEDATA* lpSD) {
  if (!g_DDState.lpDevice || !lpSD || !lpSD->lpDT || !lpSD->lpDT->bRenderTarget) return 0;
  // A target whose texture went with a lost device: the draw is dropped
  // quietly until the reset brings it back (no report line per draw).
  if (!lpSD->lpDT->lpSurface) return 0;
  GPURESULT hr = g_DDState.lpDevice->SetRenderTarget(0, lpSD->lpDT->lpSurface);
  if (GpuFailed(hr)) {
    ReportLog("SetRenderTarget Err %x (%s)", static_cast<unsigned>(hr), lpSD->szFileName);
    return 0;
  }
  return 1;
}

void DDResolveParentSD(DDSURFACEDATA** lplpSD) {
  if (g_DDState.lpDTCon && *lplpSD && (*lplpSD)->lpParentSD) *lplpSD = (*lplpSD)->lpParentSD;
}

// ---- draw state ------------------------------------------------------------------------

void DDSetDiffuse(uint32_t dwColor) {
  if (g_DDState.lpDTCon) g_DDState.lpDTCon->dwDiffuse = dwColor;
}
void DDResetDiffuse() { DDSetDiffuse(0xFFFFFFFF); }
void DDSetColorOp(uint32_t dwOp) {
  if (g_DDState.lpDTCon) g_DDState.lpDTCon->dwColorOp = dwOp;
}
void DDResetColorOp() { DDSetColorOp(GPUTOP_MODULATE); }
void DDSetAlphaOp(uint32_t dwOp) {
  if (g_DDState.lpDTCon) g_DDState.lpDTCon->dwAlphaOp = dwOp;
}
void DDResetAlphaOp() { DDSetAlphaOp(GPUTOP_SELECTARG1); }

// ---- texture size rules --------------------------------------------------------------------

void DDAdjustTextureSize(int* lpnWidth, int* lpnHeight) {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  if (!lpDTCon) return;
  auto pow2 = [](int n) {
    if (n <= 0 || (n & (n - 1)) == 0) return n;
    int p = 1;
    while (p <= n && p < (1 << 30)) p <<= 1;
    return p;
  };
  if (lpDTCon->bPow2) {
    *lpnWidth = pow2(*lpnWidth);
    *lpnHeight = pow2(*lpnHeight);
  }
  if (lpDTCon->bSquareOnly) {
    int n = *lpnWidth > *lpnHeight ? *lpnWidth : *lpnHeight;
    *lpnWidth = *lpnHeight = n;
  }
}

int DDCheckTextureSize(int nWidth, int nHeight) {
  DTCON* lpDTCon = g_DDState.lpDTCon;
  if (!lpDTCon) return 1;
  int bOk = 1;
  if (nWidth > lpDTCon->caps.MaxTextureWidth) {
    ReportLog("このビデオカードでは横幅%dを超える画像はサポートされていません！",
              lpDTCon->caps.MaxTextureWidth);
    bOk = 0;
  }
  if (nHeight > lpDTCon->caps.MaxTextureHeight) {
    ReportLog("このビデオカードでは縦幅%dを超える画像はサポートされていません！",
              lpDTCon->caps.MaxTextureHeight);
    bOk = 0;
  }
  return bOk;
}

// ---- tests -----------------------------------------------------------------------------------

void DDResetForTests() {
  DDRelease();
  g_SurfaceList.clear();
  // A surface start that failed before its display object was made leaves
  // its record, which DDRelease keeps.
  delete g_DDState.lpDDCon;
  // Moving fresh records in lets each surface record release what it still
  // holds; every other field takes its start-up value.
  g_DDState = DDSTATE();
  g_framePacer = nullptr;
  g_driverVersion = nullptr;
  ResetGpuAdapterSetup();
  ResetDDrawSetup();
  DDEndBatch();
  DDDropFillBatch();
}
