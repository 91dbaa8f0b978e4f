/*
 * Loads SDL2_ttf and fontconfig on demand with dlopen and fills the header's function tables by
 * resolving each function with dlsym. Each Load opens one library by the soname the build
 * recorded, then resolves functions in a chain of &&, so the first failure stops the chain and the
 * remaining members stay unresolved. dlerror's text goes to the report log. Loaded keeps the
 * outcome per table type behind a once_flag: concurrent first callers wait, and every later call
 * returns the same pointer or null.
 */
#include "platform/draw/font/font_libraries.h"

#include <dlfcn.h>

#include <mutex>

#include "app/base/report_log.h"

namespace {

// Resolves one function of a library opened with dlopen.
template <class Fn>
bool Resolve(void* pLibrary, const char* pszName, Fn& fn) {
  // dlsym returns void*; it is cast to the member's function-pointer type, which the header takes
  // from each declaration with decltype.
  fn = reinterpret_cast<Fn>(::dlsym(pLibrary, pszName));
  if (fn == nullptr) ReportLog("fonts: %s", ::dlerror());
  return fn != nullptr;
}

// #name spells the member as the symbol name, so each member must carry exactly the library's
// symbol name.
#define PLAYER_RESOLVE(name) Resolve(pLibrary, #name, lib.name)

// Opens the library of the build's own version (its soname, read from the
// library the build found), kept out of the global symbol scope.
void* Open(const char* pszSoname) {
  void* pLibrary = ::dlopen(pszSoname, RTLD_NOW | RTLD_LOCAL);
  if (pLibrary == nullptr) ReportLog("fonts: %s", ::dlerror());
  return pLibrary;
}

bool Load(TRUETYPELIBRARY& lib) {
  void* pLibrary = Open(PLAYER_SDL2_TTF_SONAME);
  return pLibrary != nullptr && PLAYER_RESOLVE(TTF_Init) && PLAYER_RESOLVE(TTF_OpenFont) &&
         PLAYER_RESOLVE(TTF_OpenFontRW) && PLAYER_RESOLVE(TTF_CloseFont) &&
         PLAYER_RESOLVE(TTF_SetFontHinting) && PLAYER_RESOLVE(TTF_FontHeight) &&
         PLAYER_RESOLVE(TTF_SizeUTF8) && PLAYER_RESOLVE(TTF_RenderUTF8_Blended);
}

bool Load(FONTCONFIGLIBRARY& lib) {
  void* pLibrary = Open(PLAYER_FONTCONFIG_SONAME);
  return pLibrary != nullptr && PLAYER_RESOLVE(FcInit) && PLAYER_RESOLVE(FcNameParse) &&
         PLAYER_RESOLVE(FcPatternAddString) && PLAYER_RESOLVE(FcConfigSubstitute) &&
         PLAYER_RESOLVE(FcDefaultSubstitute) && PLAYER_RESOLVE(FcFontMatch) &&
         PLAYER_RESOLVE(FcPatternGetString) && PLAYER_RESOLVE(FcPatternGetLangSet) &&
         PLAYER_RESOLVE(FcLangSetHasLang) && PLAYER_RESOLVE(FcPatternDestroy);
}

#undef PLAYER_RESOLVE

template <class Library>
const Library* Loaded() {
  static std::once_flag s_once;
  static Library s_lib;
  static bool s_bLoaded = false;
  std::call_once(s_once, [] { s_bLoaded = Load(s_lib); });
  return s_bLoaded ? &s_lib : nullptr;
}

}  // namespace

const TRUETYPELIBRARY* TrueTypeLibrary() { return Loaded<TRUETYPELIBRARY>(); }

const FONTCONFIGLIBRARY* FontconfigLibrary() { return Loaded<FONTCONFIGLIBRARY>(); }
