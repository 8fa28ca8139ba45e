/*
 * Finds the user's language by asking SDL first and falling back to the POSIX variables when SDL
 * has no usable answer. An empty string means unknown throughout.
 */
#include "engine/backend/sdl/sdl_locale.h"

#include <SDL.h>

#include <cstdlib>

namespace orv {

std::string localeTagFromPosix(std::string_view value) {
  // Strip ".codeset" and "@modifier".
  std::size_t cut = value.find_first_of(".@");
  if (cut != std::string_view::npos) value = value.substr(0, cut);
  // Tested after the cut, so "C.UTF-8" counts as "C" and gives no language.
  if (value.empty() || value == "C" || value == "POSIX") return "";
  std::string tag(value);
  for (char& c : tag)
    if (c == '_') c = '-';
  return tag;
}

std::string languageFromEnvironment(const char* (*getEnv)(const char*)) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = getEnv(name);
    if (v && *v) return localeTagFromPosix(v);  // the first one set decides, even if it is "C"
  }
  return "";
}

std::string systemLanguageTag() {
  if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
    std::string tag;
    if (locales[0].language) {
      tag = locales[0].language;
      if (locales[0].country) tag += std::string("-") + locales[0].country;
    }
    // The language and country strings belong to this block, so tag has copied them before it is
    // freed.
    SDL_free(locales);
    if (!tag.empty() && tag != "C" && tag != "POSIX") return tag;
  }
  // std::getenv returns char*, so a lambda adapts it to the expected function pointer type.
  return languageFromEnvironment([](const char* n) -> const char* { return std::getenv(n); });
}

bool isLanguageOverride(std::string_view value) {
  return value == "ja" || value == "en" || value == "zh" || value == "ko";
}

}  // namespace orv
