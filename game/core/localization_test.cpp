/*
 * Runs ChooseLanguageNumber over a table of tags, locales and English names, printing the tag of a
 * row that fails.
 */
#include "game/core/localization.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(ChooseLanguageNumber, MapsSystemLanguagesToTheFourTexts) {
  struct Case { const char* tag; int number; };
  // "jav" and "kok" begin like supported codes and "zu" shares a first letter with "zh"; they
  // would fail if matching went by prefix.
  const Case cases[] = {
      {"ja", 0},          {"ja-JP", 0},       {"ja_JP.UTF-8", 0}, {"JA", 0},        {"Japanese", 0},
      {"en", 1},          {"en-US", 1},       {"fr", 1},          {"de-DE", 1},     {"", 1},
      {"C", 1},           {"POSIX", 1},       {"jav", 1},         {"kok", 1},       {"zu", 1},
      {"zh", 2},          {"zh-Hans", 2},     {"zh-Hant", 2},     {"zh-TW", 2},     {"zh_CN.UTF-8", 2},
      {"zh-Hant-HK", 2},  {"ChineseTraditional", 2},              {"ChineseSimplified", 2},
      {"ko", 3},          {"ko-KR", 3},       {"ko_KR.UTF-8", 3}, {"Korean", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseLanguageNumber(c.tag), c.number) << '"' << c.tag << '"';
}

}  // namespace
}  // namespace orv
