/*
 * Turns Shift-JIS text into 8-bit coverage images through one of three sources: an installed
 * factory, a TrueType face opened through SDL2_ttf, or box patterns when no face opens.
 * CreateRasterizer starts SDL2_ttf and asks FindFontFile for a file through fontconfig, whose
 * start StartFontLookup may already have put on its own thread. It then opens that file at the
 * given pixel height. Font files are memory-mapped once and shared through weak references, so a
 * mapping lives while any face uses it. The SDL2_ttf and fontconfig starts each happen at most
 * once per process.
 */
#include "platform/draw/font/font_raster.h"

#include <SDL.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>

#include "app/base/encoding.h"
#include "app/base/report_log.h"
#include "app/base/sjis.h"
#include "platform/draw/font/font_libraries.h"

// ---------------------------------------------------------------------------
// Box patterns

namespace {

// Width, code and whether the character is drawn, for the character at p.
struct BoxChar {
  int nBytes;
  unsigned nCode;
  bool bDrawn;
};

// Reads one character at byte i: a lead byte L followed by a trail byte T gives the code L << 8 |
// T; a lead byte at the end or before a non-trail byte counts as one byte.
BoxChar NextBoxChar(std::string_view s, size_t i) {
  const auto c = static_cast<unsigned char>(s[i]);
  if (IsLeadByte(c) && i + 1 < s.size() && IsTrailByte(static_cast<unsigned char>(s[i + 1]))) {
    const unsigned nCode = c << 8 | static_cast<unsigned char>(s[i + 1]);
    // Every two-byte code but 0x8140 gets a pattern; 0x8140 takes a full cell and stays blank.
    return {2, nCode, nCode != 0x8140};
  }
  // Single bytes in 0x21 to 0x7E or 0xA1 to 0xDF are drawn; space, control and other bytes leave a
  // blank half cell.
  const bool bDrawn = (c >= 0x21 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF);
  return {1, c, bDrawn};
}

}  // namespace

void cBoxRasterizer::Measure(std::string_view s, int& nWidth, int& nHeight) {
  nWidth = 0;
  for (size_t i = 0; i < s.size();) {
    const BoxChar ch = NextBoxChar(s, i);
    // Two-byte characters take a square cell of the height, single bytes half of it rounded down:
    // at height 16, "A" plus one two-byte character measures 8 + 16 = 24.
    nWidth += ch.nBytes == 2 ? m_nHeight : m_nHeight / 2;
    i += ch.nBytes;
  }
  nHeight = m_nHeight;
}

bool cBoxRasterizer::Render(std::string_view s, GLYPHIMAGE& out) {
  int nHeight;
  Measure(s, out.nWidth, nHeight);
  out.nHeight = nHeight;
  // The whole image is zeroed first, so blank characters and the parts IsCovered leaves out stay
  // transparent.
  out.coverage.assign(static_cast<size_t>(out.nWidth) * out.nHeight, 0);
  // An empty string, or a height of 1 with only single bytes (1 / 2 = 0), gives width 0 and
  // returns false.
  if (out.nWidth == 0) return false;
  int x0 = 0;
  for (size_t i = 0; i < s.size();) {
    const BoxChar ch = NextBoxChar(s, i);
    const int w = ch.nBytes == 2 ? m_nHeight : m_nHeight / 2;
    if (ch.bDrawn) {
      for (int y = 0; y < nHeight; ++y)
        for (int x = 0; x < w; ++x)
          if (IsCovered(x, y, ch.nCode))
            out.coverage[static_cast<size_t>(y) * out.nWidth + x0 + x] = 255;
    }
    x0 += w;
    i += ch.nBytes;
  }
  return true;
}

// ---------------------------------------------------------------------------
// TrueType faces

namespace {

// A font file mapped into memory, shared by every face opened from it: the
// program's fonts are often one file at several sizes, and a face reading
// its glyphs through a file would seek and read for each of them.
class cFontFileMap {
 public:
  // The mapping of the file, made on the first call for it; null when the
  // file cannot be mapped.
  static std::shared_ptr<const cFontFileMap> Get(const std::string& strFile) {
    // The map is allocated and never freed, so it outlives faces closed during static teardown;
    // its slots hold weak pointers, so the last face to close unmaps the file and the next Get
    // maps it again.
    static std::mutex s_lock;
    static auto* s_pMaps = new std::map<std::string, std::weak_ptr<const cFontFileMap>>();
    std::lock_guard lock(s_lock);
    // operator[] adds an empty slot for a new name; an empty or expired slot fails lock() and
    // falls through to mapping.
    std::weak_ptr<const cFontFileMap>& slot = (*s_pMaps)[strFile];
    std::shared_ptr<const cFontFileMap> pMap = slot.lock();
    if (pMap != nullptr) return pMap;
    const int fd = ::open(strFile.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    void* p = MAP_FAILED;
    // Only regular, non-empty files of at most INT_MAX bytes are mapped, as SDL_RWFromConstMem
    // takes an int size.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= INT_MAX)
      p = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return nullptr;
    pMap = std::make_shared<const cFontFileMap>(p, static_cast<size_t>(st.st_size));
    slot = pMap;
    return pMap;
  }

  cFontFileMap(void* p, size_t nBytes) : m_p(p), m_nBytes(nBytes) {}
  ~cFontFileMap() { ::munmap(m_p, m_nBytes); }
  cFontFileMap(const cFontFileMap&) = delete;
  cFontFileMap& operator=(const cFontFileMap&) = delete;

  const void* Data() const { return m_p; }
  size_t Size() const { return m_nBytes; }

 private:
  void* m_p;
  size_t m_nBytes;
};

class cTtfRasterizer : public cGlyphRasterizer {
 public:
  cTtfRasterizer(const TRUETYPELIBRARY& lib, TTF_Font* pFont,
                 std::shared_ptr<const cFontFileMap> pFile)
      : m_lib(lib), m_pFont(pFont), m_pFile(std::move(pFile)) {}
  // The face closes in the body, before m_pFile is destroyed, so the mapping outlives every read
  // the face makes.
  ~cTtfRasterizer() override { m_lib.TTF_CloseFont(m_pFont); }

  bool Render(std::string_view cp932, GLYPHIMAGE& out) override {
    out = GLYPHIMAGE{};
    // Text arrives in code page 932 and SDL2_ttf takes UTF-8; a string that converts to nothing
    // gives no image.
    const std::string strUtf8 = Cp932ToUtf8(cp932);
    if (strUtf8.empty()) return false;
    SDL_Surface* pText =
        m_lib.TTF_RenderUTF8_Blended(m_pFont, strUtf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (pText == nullptr) return false;
    // Converted only when SDL did not already give ARGB8888, so alpha is always the top byte of
    // each 32-bit pixel.
    SDL_Surface* pArgb = pText->format->format == SDL_PIXELFORMAT_ARGB8888
                             ? pText
                             : SDL_ConvertSurfaceFormat(pText, SDL_PIXELFORMAT_ARGB8888, 0);
    bool bOk = false;
    if (pArgb != nullptr && SDL_LockSurface(pArgb) == 0) {
      out.nWidth = pArgb->w;
      out.nHeight = pArgb->h;
      out.coverage.resize(static_cast<size_t>(out.nWidth) * out.nHeight);
      for (int y = 0; y < out.nHeight; ++y) {
        const auto* pRow = reinterpret_cast<const uint32_t*>(
            static_cast<const uint8_t*>(pArgb->pixels) + static_cast<size_t>(y) * pArgb->pitch);
        for (int x = 0; x < out.nWidth; ++x)
          out.coverage[static_cast<size_t>(y) * out.nWidth + x] =
              static_cast<uint8_t>(pRow[x] >> 24);
      }
      SDL_UnlockSurface(pArgb);
      bOk = true;
    }
    // Frees the converted copy only when one was made, then the rendered surface.
    if (pArgb != nullptr && pArgb != pText) SDL_FreeSurface(pArgb);
    SDL_FreeSurface(pText);
    return bOk;
  }

  void Measure(std::string_view cp932, int& nWidth, int& nHeight) override {
    nWidth = 0;
    // The height starts as the face's line height; when TTF_SizeUTF8 fails the width is set back
    // to 0.
    nHeight = m_lib.TTF_FontHeight(m_pFont);
    const std::string strUtf8 = Cp932ToUtf8(cp932);
    if (!strUtf8.empty() && m_lib.TTF_SizeUTF8(m_pFont, strUtf8.c_str(), &nWidth, &nHeight) != 0)
      nWidth = 0;
  }

 private:
  const TRUETYPELIBRARY& m_lib;
  TTF_Font* m_pFont;
  std::shared_ptr<const cFontFileMap> m_pFile;  // what m_pFont reads, when mapped
};

std::once_flag g_ttfInitOnce;
bool g_bTtfReady = false;

// SDL2_ttf loaded and started (once), or null.
const TRUETYPELIBRARY* TrueTypeReady() {
  const TRUETYPELIBRARY* pLib = TrueTypeLibrary();
  std::call_once(g_ttfInitOnce, [pLib] {
    // Without the library its loader has said why already.
    g_bTtfReady = pLib != nullptr && pLib->TTF_Init() == 0;
    if (pLib != nullptr && !g_bTtfReady) ReportLog("TTF_Init failed: %s", TTF_GetError());
  });
  return g_bTtfReady ? pLib : nullptr;
}

}  // namespace

std::unique_ptr<cGlyphRasterizer> CreateTtfRasterizer(const std::string& strFile,
                                                      int nPixelHeight) {
  const TRUETYPELIBRARY* pLib = TrueTypeReady();
  if (pLib == nullptr || strFile.empty()) return nullptr;
  const TRUETYPELIBRARY& lib = *pLib;
  // Heights below 1 are raised to 1 pixel.
  const int nSize = nPixelHeight < 1 ? 1 : nPixelHeight;
  // From the mapped file where it can be mapped, else through the file.
  std::shared_ptr<const cFontFileMap> pFile = cFontFileMap::Get(strFile);
  SDL_RWops* pRw = pFile != nullptr
                       ? SDL_RWFromConstMem(pFile->Data(), static_cast<int>(pFile->Size()))
                       : nullptr;
  // freesrc 1 hands the RWops to the face, which closes it with TTF_CloseFont; the mapped bytes
  // stay alive through m_pFile.
  TTF_Font* pFont =
      pRw != nullptr ? lib.TTF_OpenFontRW(pRw, 1, nSize) : lib.TTF_OpenFont(strFile.c_str(), nSize);
  if (pFont == nullptr) {
    ReportLog("フォント %s を開けません: %s", strFile.c_str(), TTF_GetError());
    return nullptr;
  }
  lib.TTF_SetFontHinting(pFont, TTF_HINTING_NORMAL);
  return std::make_unique<cTtfRasterizer>(lib, pFont, std::move(pFile));
}

// ---------------------------------------------------------------------------
// Face names to files

namespace {

// A family asked of fontconfig; empty unless the match really has it (and,
// when asked, covers Japanese: the program's texts are Japanese).
std::string MatchFamily(const FONTCONFIGLIBRARY& lib, const std::string& strFamilyUtf8,
                        bool bNeedJapanese) {
  std::string strFile;
  // An empty name parses to an empty pattern; only the family is added, and the two substitutions
  // fill in defaults before matching.
  FcPattern* pPattern = lib.FcNameParse(reinterpret_cast<const FcChar8*>(""));
  if (pPattern == nullptr) return strFile;
  lib.FcPatternAddString(pPattern, FC_FAMILY,
                         reinterpret_cast<const FcChar8*>(strFamilyUtf8.c_str()));
  lib.FcConfigSubstitute(nullptr, pPattern, FcMatchPattern);
  lib.FcDefaultSubstitute(pPattern);
  FcResult result;
  FcPattern* pMatch = lib.FcFontMatch(nullptr, pPattern, &result);
  if (pMatch != nullptr) {
    bool bSameFamily = false;
    FcChar8* pszFamily = nullptr;
    // fontconfig returns its closest face even for an unknown family, so the match counts only
    // when one of its family names equals the asked one, ignoring case.
    for (int i = 0; lib.FcPatternGetString(pMatch, FC_FAMILY, i, &pszFamily) == FcResultMatch; ++i)
      if (strcasecmp(reinterpret_cast<const char*>(pszFamily), strFamilyUtf8.c_str()) == 0)
        bSameFamily = true;
    FcLangSet* pLangs = nullptr;
    // With the Japanese check, a match that has no language set or does not cover ja is rejected
    // as well.
    if (bNeedJapanese && (lib.FcPatternGetLangSet(pMatch, FC_LANG, 0, &pLangs) != FcResultMatch ||
                          lib.FcLangSetHasLang(pLangs, reinterpret_cast<const FcChar8*>("ja")) ==
                              FcLangDifferentLang))
      bSameFamily = false;
    FcChar8* pszFile = nullptr;
    if (bSameFamily && lib.FcPatternGetString(pMatch, FC_FILE, 0, &pszFile) == FcResultMatch)
      strFile = reinterpret_cast<const char*>(pszFile);
    // pszFile points into pMatch, so strFile has copied it before pMatch is destroyed.
    lib.FcPatternDestroy(pMatch);
  }
  lib.FcPatternDestroy(pPattern);
  return strFile;
}

bool Contains(const std::string& s, const char* pszUtf8) {
  return s.find(pszUtf8) != std::string::npos;
}

// The Windows faces whose letters have their own widths.
bool IsProportionalFace(const std::string& strUtf8) {
  // Decided from the name alone: a full-width P anywhere, an HGP or HGS prefix, or one of the
  // listed names.
  return Contains(strUtf8, reinterpret_cast<const char*>(u8"Ｐ")) || strUtf8.rfind("HGP", 0) == 0 ||
         strUtf8.rfind("HGS", 0) == 0 || strUtf8 == "MS UI Gothic" ||
         strUtf8 == reinterpret_cast<const char*>(u8"メイリオ") || strUtf8 == "MS PGothic";
}

bool IsJapaneseWindowsFace(const std::string& strUtf8) {
  // These names are never looked up as given; FindFontFile sends them straight to the IPA
  // families.
  return strUtf8.rfind(reinterpret_cast<const char*>(u8"ＭＳ"), 0) == 0 ||
         strUtf8.rfind("HG", 0) == 0 || strUtf8.rfind("MS ", 0) == 0 ||
         strUtf8 == reinterpret_cast<const char*>(u8"メイリオ");
}

}  // namespace

namespace {

// fontconfig's start: at most once, on the thread StartFontLookup made or
// else on the first caller's; its library loads with it.
std::mutex g_fcMutex;
std::future<bool> g_fcStarting;
bool g_bFcTried = false;
bool g_bFc = false;

bool StartFontconfig() {
  const FONTCONFIGLIBRARY* pLib = FontconfigLibrary();
  return pLib != nullptr && pLib->FcInit() == FcTrue;
}

bool FontconfigReady() {
  std::lock_guard lock(g_fcMutex);
  if (!g_bFcTried) {
    // A start already running on StartFontLookup's thread is waited for, else this caller starts
    // fontconfig; under the mutex the outcome is taken once and a failure is never retried.
    g_bFc = g_fcStarting.valid() ? g_fcStarting.get() : StartFontconfig();
    g_bFcTried = true;
  }
  return g_bFc;
}

}  // namespace

void StartFontLookup() {
  std::lock_guard lock(g_fcMutex);
  // Does nothing once a start has run or begun, so at most one start is ever made.
  if (g_bFcTried || g_fcStarting.valid()) return;
  try {
    g_fcStarting = std::async(std::launch::async, StartFontconfig);
  } catch (const std::system_error&) {
    // No thread to spare: the first lookup starts fontconfig itself.
  }
}

std::string FindFontFile(const std::string& strFaceCp932) {
  if (!FontconfigReady()) return {};
  // FontconfigReady true means the library table loaded, so the pointer is not null here.
  const FONTCONFIGLIBRARY& lib = *FontconfigLibrary();

  const std::string strFace = Cp932ToUtf8(strFaceCp932);
  const bool bProportional = IsProportionalFace(strFace);
  // Other faces must match their own family and cover Japanese; Japanese Windows faces and empty
  // names go straight to the fallbacks.
  if (!strFace.empty() && !IsJapaneseWindowsFace(strFace)) {
    std::string strFile = MatchFamily(lib, strFace, true);
    if (!strFile.empty()) return strFile;
  }
  // The fallbacks try the IPA family of the face's spacing first, then the other: "MS PGothic"
  // tries IPAPGothic, then IPAGothic.
  const char* apszFamilies[2] = {bProportional ? "IPAPGothic" : "IPAGothic",
                                 bProportional ? "IPAGothic" : "IPAPGothic"};
  for (const char* pszFamily : apszFamilies) {
    std::string strFile = MatchFamily(lib, pszFamily, false);
    if (!strFile.empty()) return strFile;
  }
  return {};
}

namespace {
RasterizerFactory g_rasterizerFactory;
}

void SetRasterizerFactory(RasterizerFactory factory) { g_rasterizerFactory = std::move(factory); }

std::unique_ptr<cGlyphRasterizer> CreateRasterizer(const std::string& strFaceCp932, int nHeight) {
  // An installed factory replaces the whole lookup, and whatever it returns, null included, is
  // passed on.
  if (g_rasterizerFactory) return g_rasterizerFactory(strFaceCp932, nHeight);
  // SDL2_ttf loads and starts first, here, while fontconfig may still be
  // starting on its own thread (StartFontLookup): the face lookup then waits
  // the less.
  TrueTypeReady();
  const std::string strFile = FindFontFile(strFaceCp932);
  std::unique_ptr<cGlyphRasterizer> pRaster = CreateTtfRasterizer(strFile, nHeight);
  // Any failure (no library, no file, a face that will not open) ends in box patterns at the same
  // height, with one log line naming the face.
  if (pRaster) return pRaster;
  ReportLog("フォント「%s」が見つからないため、文字を記号で表示します", strFaceCp932.c_str());
  return std::make_unique<cBoxRasterizer>(nHeight);
}
