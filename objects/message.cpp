/*
 * Builds and runs the on-screen messages of a running stage: text windows, object icons and one-up
 * marks. Init copies a setup, expands "#" variable references into the shown text, measures it and
 * renders text once into the message's own surface. Update runs once per frame, in order: the
 * countdown, a periodic refresh of the substituted text, the screen position from the anchor
 * character, the screen cell or the stage cell, fixing and keeping on screen, then drawing. The
 * variable_text helpers parse and format the references, and MessageHeldBytes gives the charge a
 * message's setup will cost before it is made.
 */
#include "objects/message.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "app/base/close_request.h"
#include "app/base/sjis.h"
#include "app/core/surface_tables.h"
#include "flow/flow.h"
#include "flow/runtime/flow_context.h"
#include "flow/runtime/flow_units.h"
#include "objects/draw_source.h"
#include "objects/shot.h"
#include "objects/variable_text.h"
#include "objects/world.h"
#include "platform/draw/dd_blit.h"
#include "platform/draw/font/font.h"

namespace {

// Entry of g_SurfaceTable whose 16 x 16 cell at (0, 48) the one-up mark blits.
constexpr int kAccessorySheet = 49;
// Keep-on-screen holds a message's top at least this far down.
constexpr int kStatusBarHeight = 20;

// The same font measures, renders and frames every message window.
Font& MessageFont() { return g_Fonts[1]; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void SubstituteVariables(std::string& strText) { SubstituteVariablesIn(strText); }

// ---- Variable references ------------------------------------------------------------

namespace variable_text {

// Reads the reference starting at byte i (after the "#"); the end of it,
// a "." right after it included.
size_t ReadReference(std::string_view s, size_t i, VARREF& ref) {
  // Once "_" is read, "C", "S" and digits no longer name the variable; only width, "P" and "Z"
  // options follow.
  bool bOptions = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (!bOptions) {
      if (c == 'C' || c == 'c') {
        ref.bCommon = true;
      } else if (c == 'S' || c == 's') {
        ref.bStage = true;
      } else if (IsDigit(c)) {
        ++ref.nDigits;
        // Capped at 1000 so a long run of digits cannot overflow; NamesVariable rejects anything
        // above 255 anyway.
        ref.nNumber = std::min<int64_t>(ref.nNumber * 10 + (c - '0'), 1000);
      } else if (c == '_') {
        bOptions = true;
      } else {
        break;
      }
    } else if (IsDigit(c)) {
      // The width is a single digit and the last one wins: "_25" gives width 5.
      ref.nWidth = c - '0';
    } else if (c == 'P' || c == 'p') {
      ref.bPlus = true;
    } else if (c == 'Z' || c == 'z') {
      ref.bZeros = true;
    } else {
      break;
    }
  }
  // A "." ends the reference and is swallowed, so "#S1.5" reads stage variable 1 followed by a
  // literal "5".
  if (i < s.size() && s[i] == '.') ++i;
  return i;
}

// The value written as the reference asks: at least its digits, padded to
// the width with zeros, or with spaces unless "Z"; then its sign.
std::string FormatReference(int32_t nValue, const VARREF& ref) {
  // Negating in unsigned keeps the minimum int32 value right: its magnitude is 2147483648.
  uint32_t nMagnitude =
      nValue < 0 ? 0u - static_cast<uint32_t>(nValue) : static_cast<uint32_t>(nValue);
  int n = 1;
  for (uint32_t m = nMagnitude; m >= 10; m /= 10) ++n;
  // A width only widens the field; a width smaller than the digit count, or 0, changes nothing.
  if (ref.nWidth != 0 && ref.nWidth >= n) n = ref.nWidth;
  std::string digits(static_cast<size_t>(n), '0');
  for (int i = n - 1; i >= 0; --i, nMagnitude /= 10)
    digits[static_cast<size_t>(i)] = static_cast<char>('0' + nMagnitude % 10);
  // Leading zeros become spaces, though the last digit always stays: 7 at width 3 gives "  7",
  // with "Z" "007"; a sign goes in front of the padding, so -7 gives "-  7".
  if (!ref.bZeros)
    for (size_t i = 0; i + 1 < digits.size() && digits[i] == '0'; ++i) digits[i] = ' ';
  if (nValue < 0) return '-' + digits;
  if (ref.bPlus) return '+' + digits;
  return digits;
}

// Needs "C" or "S", at least one digit and a number of 1..255; when both letters appear,
// FormatVariable reads the common variable.
bool NamesVariable(const VARREF& ref) {
  return (ref.bCommon || ref.bStage) && ref.nDigits != 0 && ref.nNumber >= 1 && ref.nNumber <= 255;
}

std::string FormatVariable(const VARREF& ref) {
  const int n = static_cast<int>(ref.nNumber);
  return FormatReference(ref.bCommon ? ReadCommonVar(n) : ReadStageVar(n), ref);
}

}  // namespace variable_text

// The +2 leaves the one-pixel border Render draws inside at (1, 1); both sides are clamped to
// kMaxMessageSide.
void MeasureText(int& nWidth, int& nHeight, const std::string& strText) {
  const Font& font = MessageFont();
  int64_t w = 0, h = 0;
  if (font.m_nCellWidth != 0) {
    int mw = 0, mh = 0;
    font.MeasureTextLines(strText.c_str(), mw, mh);
    w = mw;
    h = mh;
  } else {
    // Proportional: every line measured, an empty last one counted.
    int64_t nLines = 0;
    size_t nStart = 0;
    while (true) {
      // find gives npos past the last newline; the min turns it into the text's end, so the last
      // line is measured too.
      const size_t nEnd = std::min(strText.find('\n', nStart), strText.size());
      int lw = 0, lh = 0;
      // An empty line adds no width but still counts a line height: "ab\n" is two lines high.
      if (nEnd > nStart) font.GetExtent(strText.substr(nStart, nEnd - nStart).c_str(), lw, lh);
      w = std::max<int64_t>(w, lw);
      ++nLines;
      if (nEnd == strText.size()) break;
      nStart = nEnd + 1;
    }
    h = nLines * font.m_nLineHeight;
  }
  nWidth = static_cast<int>(std::clamp<int64_t>(w + 2, 0, kMaxMessageSide));
  nHeight = static_cast<int>(std::clamp<int64_t>(h + 2, 0, kMaxMessageSide));
}

namespace {

// A window of w x h whose text may be substituted again is counted at the
// widest.
int64_t WindowBytes(int nWidth, int nHeight, bool bRefreshed) {
  // Four bytes a pixel; a refreshed window may grow later, so its width is charged at the largest
  // side up front.
  return int64_t{bRefreshed ? kMaxMessageSide : nWidth} * nHeight * 4;
}

bool IsRefreshed(int bRefresh, int nRefreshInterval, int bSubstitute) {
  return bRefresh && nRefreshInterval != 0 && bSubstitute;
}

}  // namespace

// Charges the object plus two pointers, both the source and the substituted text, and for a text
// message its surface as MeasureText would size it.
int64_t MessageHeldBytes(const MESSAGESETUP& setup) {
  int64_t nBytes = static_cast<int64_t>(sizeof(cMessage) + 2 * sizeof(void*));
  std::string strText = setup.strText;
  if (setup.bSubstitute) SubstituteVariables(strText);
  nBytes += static_cast<int64_t>(TextBytes(setup.strText) + TextBytes(strText));
  if (setup.nKind != MSGKIND_TEXT) return nBytes;
  int w, h;
  MeasureText(w, h, strText);
  return nBytes +
         WindowBytes(w, h, IsRefreshed(setup.bRefresh, setup.nRefreshInterval, setup.bSubstitute));
}

cMessage::cMessage(const MESSAGESETUP& setup) { Init(setup, 0); }

cMessage::~cMessage() { ReleaseSurface(); }

// With bReinit set the existing surface is kept and only rendered again; a non-text kind gives up
// any surface it had.
void cMessage::Init(const MESSAGESETUP& setup, int bReinit) {
  m_nKind = setup.nKind;
  m_strText = m_strSource = setup.strText;
  m_nIconKind = setup.nIconKind;
  m_nIconGraphic = setup.nIconGraphic;
  m_nIconCell = setup.nIconCell;
  m_nPosition = setup.nPosition;
  m_nCellX = setup.nCellX;
  m_nCellY = setup.nCellY;
  m_nOffsetX = setup.nOffsetX;
  m_nOffsetY = setup.nOffsetY;
  m_bKeepOnScreen = setup.bKeepOnScreen;
  m_bFixOnScreen = setup.bFixOnScreen;
  m_nDisplayMode = setup.nDisplayMode;
  m_bSubstitute = setup.bSubstitute;
  m_bRefresh = setup.bRefresh;
  m_nRefreshInterval = setup.nRefreshInterval;
  m_bWindowFrame = setup.bWindowFrame;
  m_bHasId = setup.bHasId;
  m_nId = setup.nId;
  m_bPlaced = 0;
  // m_strSource keeps the unexpanded text so that a refresh can substitute it again.
  if (m_bSubstitute) SubstituteVariables(m_strText);
  if (m_nKind == MSGKIND_TEXT) {
    MeasureText(m_nWidth, m_nHeight, m_strText);
  } else if (m_nKind == MSGKIND_ICON || m_nKind == MSGKIND_ONEUP) {
    m_nWidth = m_nHeight = 16;
  } else {
    m_nWidth = m_nHeight = 0;
  }
  m_nAnchorId = setup.nAnchorId;
  m_bStopsGame = setup.bStopsGame;
  m_nCountdown = setup.nCountdown;
  m_dOpening = 0.0;
  // The opening animation runs only for key-ended messages that are not chained from another.
  m_bOpening = m_nDisplayMode == MSGDISPLAY_KEY && !setup.bChained ? 1 : 0;
  if (m_nKind == MSGKIND_TEXT) {
    if (!bReinit) CreateSurface();
    Render(&m_Surface);
  } else {
    ReleaseSurface();
  }
}

// Any old surface is released first; if the new one cannot be made, the program is asked to close.
void cMessage::CreateSurface() {
  ReleaseSurface();
  // A flow may make such a window in every frame, of sizes in turn that no
  // folding of repeated lines catches.
  if (m_nWidth >= kMaxMessageSide || m_nHeight >= kMaxMessageSide)
    ReportShotFault(kShotReportMessageSize, "メッセージが大きすぎるので %d x %d で表示します",
                    m_nWidth, m_nHeight);
  // The device places the surface in video memory while it has room for it.
  if (!DDCreateSurface(&m_Surface, m_nWidth, m_nHeight, 1, 0, 0, 0, 0)) {
    DDReleaseSurface(&m_Surface);
    RequestClose();
  }
}

void cMessage::ReleaseSurface() {
  if (HasSurface()) DDReleaseSurface(&m_Surface);
}

// Clears to colour 0 and draws at (1, 1), matching the 2-pixel margin MeasureText added.
void cMessage::Render(DDSURFACEDATA* lpSurface) {
  if (lpSurface == nullptr || !HasSurface()) return;
  ++m_nRenders;
  DDPalFillSurface(lpSurface, 0);
  if (m_bWindowFrame)
    MessageFont().DrawBox(lpSurface, 1, 1, 0, 0, m_strText.c_str(), 0);
  else
    MessageFont().Draw(lpSurface, 1, 1, m_strText.c_str(), 0);
}

// Positions are worked out in 64 bits (offsets are stored values of any
// size) and then held within the int range.
bool cMessage::ScreenPosition(int& x, int& y) {
  cPlayScene& scene = PlayScene();
  const int64_t w = m_nWidth, h = m_nHeight, dx = m_nOffsetX, dy = m_nOffsetY;
  const double dScrollX = scene.m_ScrollX.m_dPos, dScrollY = scene.m_ScrollY.m_dPos;
  int64_t nX = 0, nY = 0;
  // The anchored cases find the sprite's screen top-left as the box position, minus the truncated
  // scroll, minus the box offset inside the sprite.
  switch (m_nPosition) {
    case MSGPOS_ABOVE_SELF:
    case MSGPOS_BELOW_SELF:
    case MSGPOS_CENTRE_SELF:
    case MSGPOS_ABOVE_HERO:
    case MSGPOS_BELOW_HERO:
    case MSGPOS_CENTRE_HERO: {
      const cChara* lpAnchor = scene.FindCharaById(m_nAnchorId);
      if (lpAnchor == nullptr) return false;
      const int64_t nLeft =
          int64_t{TruncInt(lpAnchor->m_dX - TruncInt(dScrollX))} - lpAnchor->m_nBoxX;
      const int64_t nTop =
          int64_t{TruncInt(lpAnchor->m_dY - TruncInt(dScrollY))} - lpAnchor->m_nBoxY;
      const int64_t nSpriteW = lpAnchor->m_nSpriteW, nSpriteH = lpAnchor->m_nSpriteH;
      nX = nLeft + (nSpriteW >> 1) - (w >> 1) + dx;
      // Takes the six anchored positions to run above, below, centre for self, then the same for
      // the hero; BELOW_HERO gives 1, for instance.
      const int nPlace = (m_nPosition - MSGPOS_ABOVE_SELF) % 3;
      if (nPlace == 0)
        nY = nTop - h + dy;
      else if (nPlace == 1)
        nY = nTop + nSpriteH + 1 + dy;
      else
        nY = nTop + (nSpriteH >> 1) - (h >> 1) + dy;
      break;
    }
    case MSGPOS_SCREEN_CELL:
      nX = 32 * int64_t{m_nCellX} + dx;
      nY = 32 * int64_t{m_nCellY} + dy;
      break;
    case MSGPOS_STAGE_CELL:
      // Stage cells are counted from inside the scroll margin, so the margin cells are added
      // before the scroll is taken away.
      nX = TruncInt(32.0 * (static_cast<double>(m_nCellX) + scene.m_ScrollX.m_nMargin) +
                    static_cast<double>(dx) - dScrollX);
      nY = TruncInt(32.0 * (static_cast<double>(m_nCellY) + scene.m_ScrollY.m_nMargin) +
                    static_cast<double>(dy) - dScrollY);
      break;
    default:  // the screen's centre, also for a position the command does not offer
      // The centre of the 640 x 480 view.
      nX = 320 - (w >> 1) + dx;
      nY = 240 - (h >> 1) + dy;
      break;
  }
  x = SaturateInt32(nX);
  y = SaturateInt32(nY);
  return true;
}

// Returns 1 when the message has ended and released its surface, 0 while it stays.
int cMessage::Update(DDSURFACEDATA* lpTarget, int bFrozen) {
  // 1. The countdown; a countdown of d shows the message d times.
  if (m_nDisplayMode == MSGDISPLAY_TIME && (m_bStopsGame || !bFrozen)) {
    if (m_nCountdown <= 0) {
      ReleaseSurface();
      return 1;
    }
    --m_nCountdown;
  }

  // 2. The refresh: drawn again only when the substituted text changed.
  cPlayScene& scene = PlayScene();
  // Frame 0 and each multiple of the interval re-expand the source text; an unchanged result costs
  // no rendering.
  if (IsRefreshed(m_bRefresh, m_nRefreshInterval, m_bSubstitute) &&
      int64_t{scene.m_nFrame} % m_nRefreshInterval == 0 && m_nKind == MSGKIND_TEXT) {
    std::string strText = m_strSource;
    SubstituteVariables(strText);
    if (strText != m_strText) {
      m_strText = std::move(strText);
      int w, h;
      MeasureText(w, h, m_strText);
      // A size change needs a new surface; otherwise the text is rendered again into the old one.
      if (w != m_nWidth || h != m_nHeight) {
        m_nWidth = w;
        m_nHeight = h;
        CreateSurface();
      }
      Render(&m_Surface);
    }
  }

  // 3. Where it stands; a message whose character has gone ends.
  int x, y;
  if (!ScreenPosition(x, y)) {
    ReleaseSurface();
    return 1;
  }

  // 4. Fixed on the screen where it first appeared, or in the stage.
  const bool bCentreOrCell =
      m_nPosition == MSGPOS_SCREEN_CENTRE || m_nPosition == MSGPOS_SCREEN_CELL;
  // An anchored message fixed on screen keeps its first screen spot; a centre or cell message that
  // is not fixed instead stores a stage position and moves with the scroll.
  if (m_bFixOnScreen && !bCentreOrCell) {
    if (!m_bPlaced) {
      m_nPlacedX = x;
      m_nPlacedY = y;
      m_bPlaced = 1;
    }
    x = m_nPlacedX;
    y = m_nPlacedY;
  } else if (!m_bFixOnScreen && bCentreOrCell) {
    if (!m_bPlaced) {
      m_nPlacedX = TruncInt(x + scene.m_ScrollX.m_dPos);
      m_nPlacedY = TruncInt(y + scene.m_ScrollY.m_dPos);
      m_bPlaced = 1;
    }
    x = TruncInt(m_nPlacedX - scene.m_ScrollX.m_dPos);
    y = TruncInt(m_nPlacedY - scene.m_ScrollY.m_dPos);
  }

  // 5. Kept inside the view, below the status bar.
  if (m_bKeepOnScreen) {
    const int64_t w = m_nWidth, h = m_nHeight;
    // A right or bottom edge reaching 639 or 479 moves the window flush to the far edge: w 100 at
    // x 545 becomes x 540.
    if (x < 0)
      x = 0;
    else if (x + w >= 639)
      x = SaturateInt32(640 - w);
    if (y < kStatusBarHeight)
      y = kStatusBarHeight;
    else if (y + h >= 479)
      y = SaturateInt32(480 - h);
  }

  m_nScreenX = x;
  m_nScreenY = y;

  // 6. The drawing. Icons rise one pixel every four frames.
  const int nRise = SaturateInt32((int64_t{30} - m_nCountdown) >> 2);
  switch (m_nKind) {
    case MSGKIND_TEXT: {
      if (!HasSurface()) return 0;
      // A lost surface has lost its contents, so the text is rendered again before the blit.
      if (m_Surface.bLost) {
        Render(&m_Surface);
        m_Surface.bLost = 0;
      }
      if (m_strText.empty()) return 0;
      // For nine frames a framed window grows from its centre at 0.1 to 0.9 scale and the text is
      // not blitted; from the tenth frame on, m_dOpening stays at 10 or more and the blit runs.
      if (m_bOpening) {
        m_dOpening += 1.0;
        if (m_dOpening < 10.0) {
          if (m_bWindowFrame) {
            const double f = 0.1 * m_dOpening;
            // In doubles: a window far off the screen stands at the int's end.
            const double dHalfW = m_nWidth >> 1, dHalfH = m_nHeight >> 1;
            MessageFont().DrawWindow(lpTarget, TruncInt(x + dHalfW - f * dHalfW),
                                     TruncInt(y + dHalfH - f * dHalfH), TruncInt(f * m_nWidth),
                                     TruncInt(f * m_nHeight));
          }
          return 0;
        }
      }
      DDBlt(lpTarget, x, y, m_nWidth, m_nHeight, &m_Surface, 0, 0, 1);
      break;
    }
    case MSGKIND_ICON:
      DrawObjectIcon(lpTarget, x, SaturateInt32(int64_t{y} - nRise), m_nIconKind, m_nIconGraphic,
                     m_nIconCell);
      break;
    case MSGKIND_ONEUP:
      DDBlt(lpTarget, x, SaturateInt32(int64_t{y} - nRise), 16, 16,
            &g_SurfaceTable[kAccessorySheet], 0, 48, 1);
      break;
    default:
      break;
  }
  return 0;
}
