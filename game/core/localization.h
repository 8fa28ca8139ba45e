#pragma once
// The display language: one of four, chosen once from the system language.
#include <array>
#include <string>
#include <string_view>

namespace orv {

enum LanguageNumber : int { kJapanese = 0, kEnglish = 1, kChinese = 2, kKorean = 3 };

// A text in the four display languages, indexed by the language number.
using LocalizedText = std::array<std::string, 4>;

// The language number for a system language: a BCP 47 tag or POSIX locale ("ja", "ja-JP",
// "zh_TW.UTF-8", "zh-Hans", "ko-KR"), its three-letter code, or an English name ("Japanese",
// "ChineseTraditional"). Case does not matter. Anything else, the empty text included, is English.
int ChooseLanguageNumber(std::string_view systemLanguage);

}  // namespace orv
