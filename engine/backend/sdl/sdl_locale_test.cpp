/*
 * Table-driven checks of the tag conversion, the order of the environment variables and the
 * override list. The real environment is never read, so results don't depend on the machine.
 */
#include "engine/backend/sdl/sdl_locale.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orv {
namespace {

TEST(Locale, PosixValuesBecomeTags) {
  struct Case {
    const char* posix;
    const char* tag;
  };
  for (Case c : {Case{"ja_JP.UTF-8", "ja-JP"}, Case{"en_US", "en-US"}, Case{"zh_TW.Big5", "zh-TW"},
                 Case{"ko", "ko"}, Case{"de_DE@euro", "de-DE"}, Case{"C", ""}, Case{"C.UTF-8", ""},
                 Case{"POSIX", ""}, Case{"", ""}})
    EXPECT_EQ(localeTagFromPosix(c.posix), c.tag) << c.posix;
}

// A global, because languageFromEnvironment takes a plain function pointer and a lambda with
// captures can't become one.
std::map<std::string, std::string> g_env;
const char* fakeEnv(const char* name) {
  auto it = g_env.find(name);
  // The pointer refers into g_env and lasts only until that entry changes; the test replaces the
  // map between calls, not during one.
  return it == g_env.end() ? nullptr : it->second.c_str();
}

TEST(Locale, EnvironmentPrecedence) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* tag;
  };
  for (const Case& c : {Case{{{"LANG", "ko_KR.UTF-8"}}, "ko-KR"},
                        Case{{{"LANG", "ko_KR"}, {"LC_MESSAGES", "ja_JP"}}, "ja-JP"},
                        Case{{{"LANG", "ko_KR"}, {"LC_MESSAGES", "ja_JP"}, {"LC_ALL", "zh_CN"}}, "zh-CN"},
                        Case{{{"LC_ALL", ""}, {"LANG", "en_GB"}}, "en-GB"},  // empty means unset
                        Case{{{"LC_ALL", "C"}, {"LANG", "ja_JP"}}, ""},      // C wins and means unknown
                        Case{{}, ""}}) {
    // Replaces the whole map, so no variable from the previous case is left over.
    g_env = c.env;
    EXPECT_EQ(languageFromEnvironment(fakeEnv), c.tag);
  }
}

TEST(Locale, OnlyTheFourGameLanguagesOverride) {
  for (const char* ok : {"ja", "en", "zh", "ko"}) EXPECT_TRUE(isLanguageOverride(ok));
  // The match is exact: upper case, a region suffix or a full language name is refused.
  for (const char* bad : {"", "fr", "JA", "ja-JP", "english"}) EXPECT_FALSE(isLanguageOverride(bad)) << bad;
}

}  // namespace
}  // namespace orv
