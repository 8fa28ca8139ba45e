#include "server/record.h"

#include <gtest/gtest.h>

#include <set>

#include "server/secure_random.h"

namespace orv::server {
namespace {

TEST(ParseInt32, AcceptsExactlyDecimal32BitText) {
  struct Case {
    const char* text;
    std::optional<int32_t> want;
  };
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.5", std::nullopt},
      {"1e3", std::nullopt},
      {"abc", std::nullopt},
      {"0x10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseInt32(c.text), c.want) << '"' << c.text << '"';
}

TEST(CleanText, CutsAtCodePointsDropsControlsAndInvisiblesRefusesBadUtf8) {
  struct Case {
    std::string text;
    size_t max;
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {"HERO", 24, "HERO"},
      {"", 24, ""},
      {"abcdef", 3, "abc"},
      // Three-byte characters are never split.
      {"\xE5\x8B\x87\xE8\x80\x85\xE3\x81\x82", 2, "\xE5\x8B\x87\xE8\x80\x85"},
      // Four-byte character counts as one.
      {"\xF0\x9F\x98\x80x", 1, "\xF0\x9F\x98\x80"},
      {"a\nb\tc\x7F" "d", 24, "abcd"},
      {"\xC2\x85x", 24, "x"},                // C1 control
      // Direction overrides and isolates, zero-width characters, byte-order mark, tags.
      {"ab\xE2\x80\xAE" "cd\xE2\x81\xA6" "e", 24, "abcde"},
      {"a\xE2\x80\x8B" "b\xE2\x80\x8D" "c\xEF\xBB\xBF", 24, "abc"},
      {"\xF3\xA0\x80\x81x\xC2\xAD", 24, "x"},
      // Dropped characters do not count towards the cut.
      {"\xE2\x80\x8B\xE2\x80\x8B" "abc", 2, "ab"},
      {"caf\xC3\xA9 \xE3\x80\x80!", 24, "caf\xC3\xA9 \xE3\x80\x80!"},  // visible ones stay
      {"\xFF", 24, std::nullopt},            // not a lead byte
      {"\xE5\x8B", 24, std::nullopt},        // truncated sequence
      {"\xC0\xAF", 24, std::nullopt},        // overlong '/'
      {"\xED\xA0\x80", 24, std::nullopt},    // surrogate
      {"abc\xFF", 2, std::nullopt},          // a bad tail past the cut is still refused
  };
  for (const Case& c : cases) EXPECT_EQ(CleanText(c.text, c.max), c.want) << c.text;
}

TEST(Ids, UidsAndHandlesHaveDistinctShapes) {
  EXPECT_TRUE(IsUid("0123456789az"));
  EXPECT_FALSE(IsUid("0123456789aZ"));
  EXPECT_FALSE(IsUid("0123456789a"));
  EXPECT_FALSE(IsUid("0123456789a'"));
  EXPECT_TRUE(IsHandle(std::string(kHandleLength, 'q')));
  EXPECT_FALSE(IsHandle("0123456789az"));
  EXPECT_FALSE(IsUid(std::string(kHandleLength, 'q')));
}

TEST(RandomToken, UsesEveryCharacterOfTheSetAndNothingElse) {
  std::set<char> seen;
  std::set<std::string> tokens;
  for (int i = 0; i < 400; ++i) {
    const std::string t = RandomToken(kHandleLength);
    ASSERT_TRUE(IsHandle(t)) << t;
    tokens.insert(t);
    seen.insert(t.begin(), t.end());
  }
  EXPECT_EQ(tokens.size(), 400u);
  EXPECT_EQ(seen.size(), 36u);  // 9600 draws leave no character of 36 out in practice
}

TEST(PlayerRecord, ShownTotalsAddDefencesAndStayIn32Bits) {
  PlayerRecord r;
  r.summary.battle = 10;
  r.summary.win = 4;
  r.summary.lose = 6;
  r.defBattle = 3;
  r.defWin = 1;
  r.defLose = 2;
  EXPECT_EQ(r.ShownBattle(), 13);
  EXPECT_EQ(r.ShownWin(), 5);
  EXPECT_EQ(r.ShownLose(), 8);
  r.summary.battle = INT32_MAX;
  EXPECT_EQ(r.ShownBattle(), INT32_MAX);
}

}  // namespace
}  // namespace orv::server
