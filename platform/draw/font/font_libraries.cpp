#include "platform/draw/font/font_libraries.h"

#include <dlfcn.h>

#include <mutex>

#include "app/base/report_log.h"

namespace {

// Opens a library of the build's own version (its soname, read from the
// library the build found), kept out of the global symbol scope.
void* OpenLibrary(const char* pszSoname) {
  void* pLibrary = ::dlopen(pszSoname, RTLD_NOW | RTLD_LOCAL);
  if (pLibrary == nullptr) ReportLog("fonts: %s", ::dlerror());
  return pLibrary;
}

template <class Fn>
bool Resolve(void* pLibrary, const char* pszName, Fn& fn) {
  fn = reinterpret_cast<Fn>(::dlsym(pLibrary, pszName));
  if (fn == nullptr) ReportLog("fonts: %s", ::dlerror());
  return fn != nullptr;
}

bool Load(FONTLIBRARIES& lib) {
  void* pTtf = OpenLibrary(PLAYER_SDL2_TTF_SONAME);
  void* pFc = OpenLibrary(PLAYER_FONTCONFIG_SONAME);
  if (pTtf == nullptr || pFc == nullptr) return false;
#define PLAYER_RESOLVE(library, name) Resolve(library, #name, lib.name)
  return PLAYER_RESOLVE(pTtf, TTF_Init) && PLAYER_RESOLVE(pTtf, TTF_OpenFont) &&
         PLAYER_RESOLVE(pTtf, TTF_OpenFontRW) && PLAYER_RESOLVE(pTtf, TTF_CloseFont) &&
         PLAYER_RESOLVE(pTtf, TTF_SetFontHinting) && PLAYER_RESOLVE(pTtf, TTF_FontHeight) &&
         PLAYER_RESOLVE(pTtf, TTF_SizeUTF8) && PLAYER_RESOLVE(pTtf, TTF_RenderUTF8_Blended) &&
         PLAYER_RESOLVE(pFc, FcInit) && PLAYER_RESOLVE(pFc, FcNameParse) &&
         PLAYER_RESOLVE(pFc, FcPatternAddString) && PLAYER_RESOLVE(pFc, FcConfigSubstitute) &&
         PLAYER_RESOLVE(pFc, FcDefaultSubstitute) && PLAYER_RESOLVE(pFc, FcFontMatch) &&
         PLAYER_RESOLVE(pFc, FcPatternGetString) && PLAYER_RESOLVE(pFc, FcPatternGetLangSet) &&
         PLAYER_RESOLVE(pFc, FcLangSetHasLang) && PLAYER_RESOLVE(pFc, FcPatternDestroy);
#undef PLAYER_RESOLVE
}

}  // namespace

const FONTLIBRARIES* FontLibraries() {
  static std::once_flag s_once;
  static FONTLIBRARIES s_lib;
  static bool s_bLoaded = false;
  std::call_once(s_once, [] { s_bLoaded = Load(s_lib); });
  return s_bLoaded ? &s_lib : nullptr;
}
