#pragma once
// The system language as a BCP-47-like tag ("ja", "en-US", "zh-TW").
#include <string>
#include <string_view>

namespace orv {

// "ja_JP.UTF-8" -> "ja-JP", "ko" -> "ko"; "C", "POSIX" and "" -> "".
std::string localeTagFromPosix(std::string_view value);

// LC_ALL, then LC_MESSAGES, then LANG, through `getEnv` (returns nullptr for unset).
std::string languageFromEnvironment(const char* (*getEnv)(const char*));

// SDL's preferred locales first, then the environment.
std::string systemLanguageTag();

// The languages a --lang override may name.
bool isLanguageOverride(std::string_view value);

}  // namespace orv
