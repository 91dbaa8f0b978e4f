#pragma once
// SDL2_ttf and fontconfig, loaded when the first face lookup or font needs
// them instead of at program start. Linked in, they and the eleven libraries
// under them (FreeType, HarfBuzz, GLib, libpng...) would sit in the symbol
// scope that every later library load searches: under Xvfb the drawing
// driver, which loads the largest libraries of the program as the renderer
// is made, started about 2 ms later with them.
//
// Only the functions the program calls are resolved, each with the type its
// header declares. Each library loads at the first call of its function
// (from any thread; the others wait), so that the two can load on two
// threads at once; later calls return what the first found.

#include <SDL_ttf.h>
#include <fontconfig/fontconfig.h>

struct TRUETYPELIBRARY {
  decltype(&::TTF_Init) TTF_Init;
  decltype(&::TTF_OpenFont) TTF_OpenFont;
  decltype(&::TTF_OpenFontRW) TTF_OpenFontRW;
  decltype(&::TTF_CloseFont) TTF_CloseFont;
  decltype(&::TTF_SetFontHinting) TTF_SetFontHinting;
  decltype(&::TTF_FontHeight) TTF_FontHeight;
  decltype(&::TTF_SizeUTF8) TTF_SizeUTF8;
  decltype(&::TTF_RenderUTF8_Blended) TTF_RenderUTF8_Blended;
};

struct FONTCONFIGLIBRARY {
  decltype(&::FcInit) FcInit;
  decltype(&::FcNameParse) FcNameParse;
  decltype(&::FcPatternAddString) FcPatternAddString;
  decltype(&::FcConfigSubstitute) FcConfigSubstitute;
  decltype(&::FcDefaultSubstitute) FcDefaultSubstitute;
  decltype(&::FcFontMatch) FcFontMatch;
  decltype(&::FcPatternGetString) FcPatternGetString;
  decltype(&::FcPatternGetLangSet) FcPatternGetLangSet;
  decltype(&::FcLangSetHasLang) FcLangSetHasLang;
  decltype(&::FcPatternDestroy) FcPatternDestroy;
};

// The functions, or null when the library or one of its functions cannot be
// loaded: one report-log line says why; without SDL2_ttf text shows as
// boxes, without fontconfig no face is found (and text shows as boxes too).
const TRUETYPELIBRARY* TrueTypeLibrary();
const FONTCONFIGLIBRARY* FontconfigLibrary();
