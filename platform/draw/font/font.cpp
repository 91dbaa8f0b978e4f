#include "platform/draw/font/font.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstring>

#include "app/base/close_request.h"
#include "app/base/report_log.h"
#include "app/base/sjis.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/dd_device.h"
#include "platform/draw/dd_state.h"
#include "platform/draw/font/font_paint.h"

std::list<Font*>& g_FontList = *new std::list<Font*>;

const char* const g_szFastFontPrefill =
    "０１２３４５６７８９ー～、。．！？「」（）・…※→↑↓←＋－＝○●×ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱ"
    "ＲＳＴＵＶＷＸＹＺ"
    "ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚあいうえおかきくけこさしすせそたちつてとな"
    "にぬねのはひふへほ"
    "まみむめもやゆよらりるれろわをんがぎぐげござじずぜぞだぢづでどばびぶべぼぱぴぷぺぽぁぃぅぇぉっ"
    "ゃゅょアイウエオ"
    "カキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲンガギグゲゴザ"
    "ジズゼゾダヂヅデト"
    "バビブベボヴパピプペポァィゥェォッャュョ□■☆★％＆＜＞：";

namespace {

inline const unsigned char* U(const char* p) { return reinterpret_cast<const unsigned char*>(p); }

// Bytes of the character at p: 2 for a lead byte with a valid trail byte.
inline int CharBytes(const char* p) { return IsLeadByte(U(p)[0]) && IsTrailByte(U(p)[1]) ? 2 : 1; }

// Single bytes that are characters of their own in CP932.
inline bool IsSingleByteChar(unsigned b) {
  return (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

inline bool IsFullWidthSpace(const char* p) { return U(p)[0] == 0x81 && U(p)[1] == 0x40; }

DDSURFACEDATA* SurfaceOfTable(int n) {
  return g_DDState.lpSDTable && n >= 0 && n < g_DDState.nSurfaceCount ? &g_DDState.lpSDTable[n]
                                                                      : nullptr;
}

// The back buffer's size, or the size DDInit was given while the back buffer
// has none.
DDSIZE BackBufferSize() {
  const DDSURFACEDATA& bb = g_DDState.BackBufferSD;
  return DDSIZE{bb.nWidth > 0 ? bb.nWidth : g_DDState.ScreenSize.cx,
                bb.nHeight > 0 ? bb.nHeight : g_DDState.ScreenSize.cy};
}

bool HasSurface(const DDSURFACEDATA& sd) {
  return (sd.lpDT && sd.lpDT->lpTexture) || sd.DDSurface();
}

// The pixels of img at (x, y) that take ink (any coverage when blended, half
// when solid), within rcClip; all zero when none do.
DDRECT InkOf(const GLYPHIMAGE& img, int x, int y, const DDRECT& rcClip) {
  const uint8_t nMin = g_DDState.lpDTCon ? 1 : 128;
  DDRECT rc{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int iy = 0; iy < img.nHeight; ++iy)
    for (int ix = 0; ix < img.nWidth; ++ix)
      if (img.At(ix, iy) >= nMin) {
        rc.left = std::min(rc.left, x + ix);
        rc.top = std::min(rc.top, y + iy);
        rc.right = std::max(rc.right, x + ix + 1);
        rc.bottom = std::max(rc.bottom, y + iy + 1);
      }
  rc.left = std::max(rc.left, rcClip.left);
  rc.top = std::max(rc.top, rcClip.top);
  rc.right = std::min(rc.right, rcClip.right);
  rc.bottom = std::min(rc.bottom, rcClip.bottom);
  return rc.left < rc.right && rc.top < rc.bottom ? rc : DDRECT{0, 0, 0, 0};
}

}  // namespace

int LineLength(const char* pszText) {
  if (!pszText) return 0;
  const char* p = std::strchr(pszText, '\n');
  return static_cast<int>(p ? p - pszText : std::strlen(pszText));
}

// ---------------------------------------------------------------------------
// Creation and release

Font::~Font() {
  Release();
  g_FontList.remove(this);
}

void Font::DeleteCaches() {
  delete m_lpFastFont_Half;
  delete m_lpFastFont_FullAdd;
  m_lpFastFont_Half = nullptr;
  m_lpFastFont_FullAdd = nullptr;
  m_bFastFont = 0;
}

void Font::ReleasePaintLock() {
  m_lpPaintLock.reset();
  m_lpPaintSD = nullptr;
}

void Font::Release() {
  ReleasePaintLock();
  m_lpRaster.reset();
  DeleteCaches();
  DDReleaseSurface(&m_WorkSD);
  for (auto& lpText : m_QueuedTexts) DDReleaseSurface(&lpText->sd);
  m_QueuedTexts.clear();
}

bool Font::EnsureWorkSurface() {
  if (HasSurface(m_WorkSD)) return true;
  const DDSIZE size = BackBufferSize();
  if (size.cx <= 0 || size.cy <= 0) return false;
  if (!DDCreateSurface(&m_WorkSD, size.cx, size.cy, 1, 1, DTMEMORYTYPE_SYSTEM, 0, 0)) return false;
  std::strncpy(m_WorkSD.szSurfaceType, "Font::Work", sizeof(m_WorkSD.szSurfaceType) - 1);
  return true;
}

bool Font::Create(const char* pszFace, int nCharWidth, int nCharHeight, int nCellWidth,
                  int nLineHeight, int nColorIndex, int nWindowSurface, int nWindowBorder,
                  int nWindowBorderColor, int nGlyphSurface, int nCache) {
  m_lpszFace = pszFace ? std::string(pszFace, strnlen(pszFace, 255)) : std::string();
  m_nCharWidth = nCharWidth;
  m_nCharHeight = nCharHeight;
  m_nCellWidth = std::max(nCellWidth, 0);
  m_nLineHeight = std::max(nLineHeight, 0);
  m_nColorIndex = std::clamp(nColorIndex, 0, 255);
  m_lpWindowSD = SurfaceOfTable(nWindowSurface);
  m_nWindowBorder = nWindowBorder;
  m_nWindowBorderColor = nWindowBorderColor;
  m_lpGlyphSD = SurfaceOfTable(nGlyphSurface);

  // The text colour from the palette, once the display depth is known.
  if (g_DDState.nBpp != 0) {
    const PALENTRY& pe = g_DDState.Palette[m_nColorIndex];
    if (g_DDState.lpDTCon) {
      m_dwColor = 0xFF000000u | uint32_t(pe.peRed) << 16 | uint32_t(pe.peGreen) << 8 | pe.peBlue;
    } else {
      uint32_t r = pe.peRed, g = pe.peGreen, b = pe.peBlue;
      if (g_DDState.nBpp == 16 && g_DDState.PixelFormat.nRedMax > 0 &&
          g_DDState.PixelFormat.nGreenMax > 0 && g_DDState.PixelFormat.nBlueMax > 0) {
        r = r * 255 / g_DDState.PixelFormat.nRedMax;
        g = g * 255 / g_DDState.PixelFormat.nGreenMax;
        b = b * 255 / g_DDState.PixelFormat.nBlueMax;
      }
      m_dwColor = std::min(r, 255u) | std::min(g, 255u) << 8 | std::min(b, 255u) << 16;
    }
  }

  m_lpRaster = CreateRasterizer(m_lpszFace, m_nCharHeight > 0 ? m_nCharHeight : m_nLineHeight);
  if (!EnsureWorkSurface()) {
    TraceLog("DDCreateSurface Font::Work");
    RequestClose();
    return false;
  }

  if (g_DDState.lpDTCon)
    m_nID = g_DDState.lpDTCon->nFontNumber++;
  else if (g_DDState.lpDDCon)
    m_nID = g_DDState.lpDDCon->nFontNumber++;
  if (std::find(g_FontList.begin(), g_FontList.end(), this) == g_FontList.end())
    g_FontList.push_back(this);
  // Device recovery brings the caches back through the font list.
  SetFontDeviceHooks(
      [] {
        // The rasterisers hold no device objects; only the trace remains.
        int i = 0;
        for (Font* lpFont : g_FontList) {
          lpFont->ReleasePaintLock();
          TraceLogf("Font i = %d", i++);
        }
      },
      [] {
        for (Font* lpFont : g_FontList) lpFont->Restore();
      });

  DeleteCaches();
  if (nCache == 0) return true;
  if (m_nCellWidth == 0 || m_nLineHeight == 0) {
    TraceLog("※フォントクラスで文字間が未設定！");
    return true;
  }
  m_lpFastFont_Half = new cFastFont(0, m_nCellWidth, m_nLineHeight, 16, 16);
  if (!m_lpFastFont_Half->IsReady()) {
    TraceLog("m_lpFastFont_Half Err");
    DeleteCaches();
    RequestClose();
    return false;
  }
  int nColumns, nRows;
  if (g_DDState.lpDTCon) {
    nColumns = std::min(1024 / m_nCellWidth, 32);
    nRows = std::min(1024 / m_nLineHeight, 32);
  } else {
    const DDSIZE size = BackBufferSize();
    nColumns = std::min(size.cx / m_nCellWidth, 32);
    nRows = std::min(size.cy / m_nLineHeight, 30);
  }
  m_lpFastFont_FullAdd = new cFastFont(1, m_nCellWidth, m_nLineHeight, nColumns, nRows);
  if (!m_lpFastFont_FullAdd->IsReady()) {
    TraceLog("m_lpFastFont_FullAdd Err");
    DeleteCaches();
    RequestClose();
    return false;
  }
  m_bFastFont = 1;
  BuildHalfCache();
  BuildFullCache(false);
  return true;
}

int CreateFonts(Font* lpFonts, const FONTINFO* lpInfo, int nCount) {
  for (int i = 0; i < nCount; ++i) {
    const FONTINFO& fi = lpInfo[i];
    lpFonts[i].Create(fi.strFace.c_str(), fi.nCharWidth, fi.nCharHeight, fi.nCellWidth,
                      fi.nLineHeight, fi.nColorIndex, fi.nWindowSurface, fi.nWindowBorder,
                      fi.nWindowBorderColor, fi.nGlyphSurface, fi.nCache);
  }
  return 1;
}

void DrawDigits(DDSURFACEDATA* lpSD, Font* lpFont) {
  if (!lpSD || !lpFont) return;
  DDPalFillSurface(lpSD, 0);
  lpFont->Draw(lpSD, 0, 0, "0123456789", 0);
}

int CreateDigitSurfaces(DDSURFACEDATA* lpSD, const DDSURFACEINFO* lpInfo, int nCount, Font* lpFonts,
                        const FONTINFO* lpFontInfo) {
  for (int i = 0; i < nCount; ++i) {
    int w = lpFontInfo[i].nCellWidth * 10, h = lpFontInfo[i].nLineHeight;
    if (w <= 0) lpFonts[i].MeasureTextLines("0123456789", w, h);  // proportional digits
    if (w <= 0 || h <= 0 ||
        !DDCreateSurface(&lpSD[i], w, h, lpInfo[i].bColorKey, lpInfo[i].nDDMemory,
                         lpInfo[i].nDTMemory, lpInfo[i].bVariant, 0)) {
      ReportLog("数字の面 %d (%d x %d) を作れません", i, w, h);
      continue;
    }
    DrawDigits(&lpSD[i], &lpFonts[i]);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Caches

void Font::RenderCacheCell(cFastFont* lpCache, int nCell, std::string_view ch) {
  int cx, cy;
  lpCache->CellOrigin(nCell, cx, cy);
  const DDRECT cell{cx, cy, cx + lpCache->m_nCellWidth, cy + lpCache->m_nCellHeight};
  int px, py;
  GlyphPosition(cx, cy, ch, px, py);
  GLYPHIMAGE img;
  if (!RenderRun(ch, img)) return;
  PaintImage(&lpCache->m_SD, px, py, img, &cell);
  const DDRECT ink = InkOf(img, px, py, cell);
  lpCache->AddInk(nCell, DDRECT{ink.left - cx, ink.top - cy, ink.right - cx, ink.bottom - cy});
}

void Font::BuildHalfCache() {
  cFastFont* lpCache = m_lpFastFont_Half;
  if (!lpCache || !lpCache->IsReady()) return;
  ReleasePaintLock();
  DDPalFillSurface(&lpCache->m_SD, 0);
  lpCache->ClearInk();
  // Byte b lies in cell b. Bytes that are no character of their own (control
  // bytes, lead bytes) keep an empty cell.
  for (unsigned b = 0; b < 256; ++b) {
    if (!IsSingleByteChar(b)) continue;
    const char ch = static_cast<char>(b);
    RenderCacheCell(lpCache, static_cast<int>(b), std::string_view(&ch, 1));
  }
  ReleasePaintLock();
}

void Font::BuildFullCache(bool bRestore) {
  cFastFont* lpCache = m_lpFastFont_FullAdd;
  if (!lpCache || !lpCache->IsReady()) return;
  if (!bRestore) {
    for (const char* p = g_szFastFontPrefill; p[0] && p[1]; p += 2)
      if (!lpCache->AddGlyph(p)) break;
  }
  ReleasePaintLock();
  DDPalFillSurface(&lpCache->m_SD, 0);
  lpCache->ClearInk();
  for (const FASTGLYPH& g : lpCache->m_Glyphs)
    RenderCacheCell(lpCache, g.nIndex, std::string_view(g.szText, 2));
  ReleasePaintLock();
}

void Font::Restore() {
  if (!g_DDState.lpDTCon) {
    if (cDDrawSurface* p = m_WorkSD.DDSurface(); p && p->IsLost() != DD_OK) p->Restore();
  }
  cFastFont* apCache[2] = {m_lpFastFont_Half, m_lpFastFont_FullAdd};
  for (int i = 0; i < 2; ++i) {
    cFastFont* lpCache = apCache[i];
    if (!lpCache) continue;
    bool bRebuild = lpCache->m_SD.bLost != 0;
    if (cDDrawSurface* p = lpCache->m_SD.DDSurface(); p && p->IsLost() != DD_OK) {
      p->Restore();
      bRebuild = true;
    }
    if (!bRebuild) continue;
    if (i == 0)
      BuildHalfCache();
    else
      BuildFullCache(true);
    lpCache->m_SD.bLost = 0;
  }
}

// ---------------------------------------------------------------------------
// Measuring

void Font::GetExtent(const char* pszText, int& nWidth, int& nHeight) const {
  nWidth = nHeight = 0;
  if (m_lpRaster && pszText)
    m_lpRaster->Measure(std::string_view(pszText, LineLength(pszText)), nWidth, nHeight);
}

void Font::MeasureTextLines(const char* pszText, int& nWidth, int& nHeight) const {
  nWidth = nHeight = 0;
  if (!pszText) return;
  int nLines = 0, nWidest = 0;
  for (const char* p = pszText; *p;) {
    const int nLength = LineLength(p);
    int nLineWidth = 0;
    if (m_nCellWidth == 0) {
      int h;
      if (m_lpRaster) m_lpRaster->Measure(std::string_view(p, nLength), nLineWidth, h);
    } else {
      int nChars = 0;
      for (int i = 0; i < nLength; i += (i + 1 < nLength ? CharBytes(p + i) : 1)) ++nChars;
      nLineWidth = nChars * m_nCellWidth;
    }
    nWidest = std::max(nWidest, nLineWidth);
    ++nLines;
    p += nLength;
    if (*p == '\n') ++p;
  }
  nWidth = nWidest;
  nHeight = nLines * m_nLineHeight;
}

// ---------------------------------------------------------------------------
// Drawing

// A cached glyph is one colour-keyed copy from its cache cell onto the
// target. Every other glyph (caches off or full, proportional lines) is
// painted, along one of three routes which Draw chooses once per text from
// the back end, the target and whether a sprite batch is on (cTextPass):
//
//   direct  The textured back end, a video-memory target (DTMEMORYTYPE_
//           VIDEO_RT), no batch on. The glyphs are painted straight onto the
//           target.
//   queued  The textured back end, a video-memory target, a caller's batch
//           on. A batch reads its sources only when it ends, so the glyphs
//           go into a surface of the text's own (QueuedTextSurface), which
//           one queued colour-keyed copy puts on the target.
//   work    Any other target, and the surface back end. The glyphs go into
//           the work surface, which one colour-keyed copy puts on the target.
//
// The batch: under the textured back end a text drawn while no batch is on
// gets a batch of its own, begun by cTextPass and ended by its Finish; a
// text drawn inside a caller's batch joins it and leaves it on, its order
// and registered sources as the caller set them. The one place that ends a
// batch early is a glyph on the direct route, where the batch is always the
// font's own: it is ended and begun again, so that the copies queued so far
// land before the glyph is painted over them.
//
// The surface of the queued and work routes is cleared over the text's
// extent when the first glyph comes, and copied only if one came: a text of
// cached glyphs never touches it.

class Font::cTextPass {
 public:
  cTextPass(Font& font, DDSURFACEDATA* lpTarget, int x, int y, const char* pszText);
  // Lets go of the surface the glyphs were painted on, however the call
  // ends: its owner may release it as soon as the call is over.
  ~cTextPass() { m_font.ReleasePaintLock(); }
  cTextPass(const cTextPass&) = delete;
  cTextPass& operator=(const cTextPass&) = delete;

  // Paints a glyph that is not cached, its top-left at pen position (dx, dy).
  void Paint(int dx, int dy, const GLYPHIMAGE& img);
  // Copies the text's surface to the target if a glyph went there, then ends
  // the font's own batch. Not left to the destructor: a glyph that throws is
  // an error that closes the program, and nothing is drawn while it unwinds.
  void Finish();

  // Cached glyphs are copied straight onto the target, the text's top-left
  // at (m_x, m_y).
  DDSURFACEDATA* const m_lpTarget;
  const int m_x, m_y;

 private:
  enum ROUTE { DIRECT, QUEUED, WORK };
  Font& m_font;
  ROUTE m_route = WORK;
  bool m_bOwnBatch = false;
  // Queued and work routes: the text's extent on its surface, and the
  // surface once the first glyph came (null when none could be made: the
  // glyphs are left out).
  int m_nWidth = 0, m_nHeight = 0;
  bool m_bFirstGlyphCame = false;
  DDSURFACEDATA* m_lpSurface = nullptr;
};

Font::cTextPass::cTextPass(Font& font, DDSURFACEDATA* lpTarget, int x, int y, const char* pszText)
    : m_lpTarget(lpTarget), m_x(x), m_y(y), m_font(font) {
  const bool bCallersBatch = g_DDState.lpDTCon && DDIsBatching();
  const bool bVideoTarget =
      g_DDState.lpDTCon && lpTarget->lpDT && lpTarget->lpDT->nMemoryType == DTMEMORYTYPE_VIDEO_RT;
  m_route = !bVideoTarget ? WORK : bCallersBatch ? QUEUED : DIRECT;
  m_bOwnBatch = g_DDState.lpDTCon && !bCallersBatch;
  if (m_bOwnBatch) DDBeginBatch(0);
  if (m_route != DIRECT) {
    int w, h;
    font.MeasureTextLines(pszText, w, h);
    m_nWidth = std::min(w, font.m_WorkSD.nWidth);
    m_nHeight = std::min(h, font.m_WorkSD.nHeight);
  }
}

void Font::cTextPass::Paint(int dx, int dy, const GLYPHIMAGE& img) {
  if (m_route == DIRECT) {  // the batch is the font's own
    m_font.ReleasePaintLock();
    DDEndBatch();
    DDBeginBatch(0);
    m_font.PaintImage(m_lpTarget, m_x + dx, m_y + dy, img, nullptr);
    return;
  }
  if (!m_bFirstGlyphCame) {
    m_bFirstGlyphCame = true;
    m_font.ReleasePaintLock();
    m_lpSurface =
        m_route == QUEUED ? m_font.QueuedTextSurface(m_nWidth, m_nHeight) : &m_font.m_WorkSD;
    if (m_lpSurface) DDPalFillRect(m_lpSurface, 0, 0, m_nWidth, m_nHeight, 0);
  }
  if (m_lpSurface) m_font.PaintImage(m_lpSurface, dx, dy, img, nullptr);
}

void Font::cTextPass::Finish() {
  m_font.ReleasePaintLock();
  if (m_lpSurface)
    DDBlt(m_lpTarget, m_x, m_y, m_nWidth, m_nHeight, m_lpSurface, 0, 0, DDBLT_TRANSPARENT);
  if (m_bOwnBatch) DDEndBatch();
}

DDSURFACEDATA* Font::QueuedTextSurface(int nWidth, int nHeight) {
  // The first surface not read by the batch that is on: one that is large
  // enough, else one to make again at the larger size, else a new one.
  if (nWidth <= 0 || nHeight <= 0) return nullptr;
  const unsigned nBatch = DDBatchNumber();
  QUEUEDTEXT* lpText = nullptr;
  for (auto& p : m_QueuedTexts) {
    if (p->nBatch == nBatch) continue;
    if (HasSurface(p->sd) && p->sd.nWidth >= nWidth && p->sd.nHeight >= nHeight) {
      lpText = p.get();
      break;
    }
    if (!lpText) lpText = p.get();
  }
  if (!lpText) lpText = m_QueuedTexts.emplace_back(std::make_unique<QUEUEDTEXT>()).get();
  DDSURFACEDATA& sd = lpText->sd;
  if (!HasSurface(sd) || sd.nWidth < nWidth || sd.nHeight < nHeight) {
    const int w = std::max(nWidth, sd.nWidth), h = std::max(nHeight, sd.nHeight);
    DDReleaseSurface(&sd);
    if (!DDCreateSurface(&sd, w, h, 1, 1, DTMEMORYTYPE_VIDEO_RT, 0, 0)) {
      TraceLogf("DDCreateSurface Font::Queued %d x %d", w, h);
      return nullptr;
    }
    std::strncpy(sd.szSurfaceType, "Font::Queued", sizeof(sd.szSurfaceType) - 1);
  }
  lpText->nBatch = nBatch;
  return &sd;
}

void Font::GlyphPosition(int x, int y, std::string_view ch, int& px, int& py) const {
  if (m_bCenter) {
    int gw = 0, gh = 0;
    if (m_lpRaster) m_lpRaster->Measure(ch, gw, gh);
    px = x + (m_nCellWidth >> 1) - (gw >> 1);
    py = y + (m_nLineHeight >> 1) - (gh >> 1);
  } else if (ch.size() == 1) {
    px = x + (m_nCellWidth >> 3);
    py = y + (m_nLineHeight >> 4) - 1;
  } else {
    px = x;
    py = y;
  }
}

bool Font::RenderRun(std::string_view run, GLYPHIMAGE& img) {
  return m_lpRaster && !run.empty() && m_lpRaster->Render(run, img);
}

void Font::PaintImage(DDSURFACEDATA* lpSD, int x, int y, const GLYPHIMAGE& img,
                      const DDRECT* lpClip) {
  if (m_lpPaintSD != lpSD) {
    ReleasePaintLock();
    m_lpPaintLock = std::make_unique<cGlyphCanvas>(lpSD);
    m_lpPaintSD = lpSD;
  }
  GLYPHPAINT paint;
  paint.dwArgb = m_dwColor | 0xFF000000u;
  paint.dwPixel = PalNumToRGB(static_cast<uint32_t>(m_nColorIndex));
  PaintGlyph(*m_lpPaintLock, x, y, img, paint, lpClip);
}

void Font::DrawRun(cTextPass& pass, int dx, int dy, std::string_view ch) {
  int px, py;
  GlyphPosition(dx, dy, ch, px, py);
  GLYPHIMAGE img;
  if (RenderRun(ch, img)) pass.Paint(px, py, img);
}

void Font::DrawChars(cTextPass& pass, const char* pszText, bool bSkipLower) {
  if (m_nCellWidth == 0) {  // proportional: whole lines
    int dy = 0;
    for (const char* p = pszText; *p;) {
      const int nLength = LineLength(p);
      GLYPHIMAGE img;
      if (RenderRun(std::string_view(p, nLength), img)) pass.Paint(0, dy, img);
      dy += m_nLineHeight;
      p += nLength;
      if (*p == '\n') ++p;
    }
    return;
  }
  const bool bCaches = m_bFastFont && m_lpFastFont_Half && m_lpFastFont_FullAdd;
  // The cell at pen position (dx, dy) lies at (x + dx, y + dy) of the target.
  const int x = pass.m_x, y = pass.m_y;
  DDSURFACEDATA* const lpTarget = pass.m_lpTarget;
  int dx = 0, dy = 0;
  for (const char* p = pszText; *p;) {
    if (CharBytes(p) == 2) {
      if (!IsFullWidthSpace(p)) {
        const std::string_view ch(p, 2);
        cFastFont* lpCache = m_lpFastFont_FullAdd;
        if (!bCaches) {
          DrawRun(pass, dx, dy, ch);
        } else {
          ReleasePaintLock();
          if (lpCache->DrawChar(lpTarget, x + dx, y + dy, p, DDBLT_TRANSPARENT)) {
            // cached
          } else if (!lpCache->AddGlyph(p)) {
            DrawRun(pass, dx, dy, ch);  // full: drawn directly every time
          } else {
            RenderCacheCell(lpCache, lpCache->m_nCount - 1, ch);
            ReleasePaintLock();
            lpCache->DrawChar(lpTarget, x + dx, y + dy, p, DDBLT_TRANSPARENT);
          }
        }
      }
      dx += m_nCellWidth;
      p += 2;
      continue;
    }
    const unsigned char c = U(p)[0];
    if (c == '\n') {
      dx = 0;
      dy += m_nLineHeight;
    } else if (c == ' ' || (bSkipLower && m_lpGlyphSD && c >= 'a' && c <= 'z')) {
      dx += m_nCellWidth;
    } else {
      if (bCaches) {
        ReleasePaintLock();
        m_lpFastFont_Half->DrawIndex(lpTarget, x + dx, y + dy, c, DDBLT_TRANSPARENT);
      } else {
        DrawRun(pass, dx, dy, std::string_view(p, 1));
      }
      dx += m_nCellWidth;
    }
    ++p;
  }
}

void Font::DrawImageText(DDSURFACEDATA* lpTarget, int x, int y, const char* pszText) {
  if (!m_bGlyphImage || !m_lpGlyphSD || m_nCellWidth == 0) return;
  int dx = 0, dy = 0;
  for (const char* p = pszText; *p;) {
    const int n = CharBytes(p);
    const unsigned char c = U(p)[0];
    if (n == 1 && c == '\n') {
      dx = 0;
      dy += m_nLineHeight;
    } else {
      if (n == 1 && c >= 'a' && c <= 'z')
        DDBlt(lpTarget, x + dx, y + dy, m_nCellWidth, m_nLineHeight, m_lpGlyphSD,
              (c - 'a') * m_nCellWidth, 0, DDBLT_TRANSPARENT);
      dx += m_nCellWidth;
    }
    p += n;
  }
}

int Font::Draw(DDSURFACEDATA* lpTarget, int x, int y, const char* pszText, int bLowerCase) {
  if (!lpTarget || !pszText || !*pszText || (!g_DDState.lpDTCon && !g_DDState.lpDDCon)) return 0;
  if (g_DDState.lpDTCon) {
    DDResolveParentSD(&lpTarget);
    DDRedirectBackBuffer(&lpTarget);
  }
  cTextPass pass(*this, lpTarget, x, y, pszText);
  DrawChars(pass, pszText, m_bGlyphImage && !bLowerCase);
  pass.Finish();
  // The pictures go over the glyphs: after the font's own batch, or queued
  // after the glyphs in the caller's.
  DrawImageText(lpTarget, x, y, pszText);
  return 1;
}

void Font::Printf(DDSURFACEDATA* lpTarget, int x, int y, const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  const std::string strText = FormatStringV(255, pszFormat, args);
  va_end(args);
  Draw(lpTarget, x, y, strText.c_str(), 0);
}

void Font::DrawWindow(DDSURFACEDATA* lpTarget, int x, int y, int nWidth, int nHeight) {
  const int nSurfW = m_lpWindowSD ? m_lpWindowSD->nWidth : g_DDState.ScreenSize.cx;
  const int nSurfH = m_lpWindowSD ? m_lpWindowSD->nHeight : g_DDState.ScreenSize.cy;
  if (x == 10000) x = nSurfW / 2 - nWidth / 2;
  if (y == 10000) y = nSurfH / 2 - nHeight / 2;
  if (m_lpWindowSD) DDBlt(lpTarget, x, y, nWidth, nHeight, m_lpWindowSD, 0, 0, DDBLT_OPAQUE);
  const int f = m_nWindowBorder;
  if (f <= 0) return;
  const uint32_t c = static_cast<uint32_t>(std::clamp(m_nWindowBorderColor, 0, 255));
  // The frame's edges in 64 bits, saturated: a window may stand at the ends
  // of the int range (the fill clips what reaches past them).
  auto edge = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); };
  const int nLeft = edge(int64_t{x} - f), nTop = edge(int64_t{y} - f);
  const int nFrameW = edge(int64_t{nWidth} + 2 * int64_t{f});
  DDPalFillRect(lpTarget, nLeft, nTop, nFrameW, f, c);
  DDPalFillRect(lpTarget, nLeft, edge(int64_t{y} + nHeight), nFrameW, f, c);
  DDPalFillRect(lpTarget, nLeft, y, f, nHeight, c);
  DDPalFillRect(lpTarget, edge(int64_t{x} + nWidth), y, f, nHeight, c);
}

void Font::DrawBoxEx(DDSURFACEDATA* lpTarget, int x, int y, int nWidth, int nHeight,
                     const char* pszText, int nIndent) {
  if (!pszText) pszText = "";
  if (nWidth == 0 || nHeight == 0) {
    int w, h;
    MeasureTextLines(pszText, w, h);
    if (nWidth == 0) nWidth = nIndent + w;
    if (nHeight == 0) nHeight = h;
  }
  const int nSurfW = m_lpWindowSD ? m_lpWindowSD->nWidth : g_DDState.ScreenSize.cx;
  const int nSurfH = m_lpWindowSD ? m_lpWindowSD->nHeight : g_DDState.ScreenSize.cy;
  if (x == 10000) x = nSurfW / 2 - nWidth / 2;
  if (y == 10000) y = nSurfH / 2 - nHeight / 2;
  DrawWindow(lpTarget, x, y, nWidth, nHeight);
  Draw(lpTarget, x + nIndent, y, pszText, 0);
}

void Font::DrawBox(DDSURFACEDATA* lpTarget, int x, int y, int nWidth, int nHeight,
                   const char* pszText, int nIndent) {
  DrawBoxEx(lpTarget, x, y, nWidth, nHeight, pszText, nIndent);
}

void Font::PrintfBox(DDSURFACEDATA* lpTarget, int x, int y, int nWidth, int nHeight,
                     const char* pszFormat, ...) {
  va_list args;
  va_start(args, pszFormat);
  const std::string strText = FormatStringV(511, pszFormat, args);
  va_end(args);
  DrawBoxEx(lpTarget, x, y, nWidth, nHeight, strText.c_str(), 0);
}
