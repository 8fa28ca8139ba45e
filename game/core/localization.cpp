/*
 * Cuts the system language at its first separator and compares what is left, whole, with lists of
 * names; the first list that matches gives the number.
 */
#include "game/core/localization.h"

#include <algorithm>
#include <cctype>

namespace orv {
namespace {

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, hence the casts where char
           // is signed.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool IsAnyOf(std::string_view s, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return EqualsIgnoreCase(s, n); });
}

}  // namespace

int ChooseLanguageNumber(std::string_view systemLanguage) {
  // The primary language is what comes before the region, script or encoding.
  const std::string_view primary = systemLanguage.substr(0, systemLanguage.find_first_of("-_.@"));
  // Comparing whole words keeps longer codes apart: "jav" is not "ja" and falls through to
  // English.
  if (IsAnyOf(primary, {"ja", "jpn", "japanese"})) return kJapanese;
  if (IsAnyOf(primary, {"ko", "kor", "korean"})) return kKorean;
  if (IsAnyOf(primary, {"zh", "zho", "chi", "chinese", "chinesesimplified", "chinesetraditional"})) {
    return kChinese;
  }
  return kEnglish;
}

}  // namespace orv
