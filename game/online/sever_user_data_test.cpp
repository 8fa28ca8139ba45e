// The server record's wire rules: the integer parse, the conversion series that stops at the first
// bad text, which answers count as readable, the summary's field order and the player id.
#include "game/online/sever_user_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include <set>

#include "game/online/password_generator.h"
#include "game/online/ranking_panel.h"

namespace orv {
namespace {

// Pins both ends of the int range and the first value past the upper one, along with white space,
// signs and text that is only partly a number.
TEST(ParseInt32, AcceptsWhatTheStandardDecimalParseAccepts) {
  struct Case {
    const char* text;
    std::optional<int> value;
  };
  // The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int literal.
  // The twenty nines exceed even 64 bits, so they also check that the parse stops before its
  // running value overflows.
  for (const Case& c : {Case{"0", 0}, Case{"42", 42}, Case{"-7", -7}, Case{"+5", 5}, Case{" 12 ", 12},
                        Case{"2147483647", 2147483647}, Case{"-2147483648", -2147483647 - 1},
                        Case{"2147483648", std::nullopt}, Case{"99999999999999999999", std::nullopt},
                        Case{"", std::nullopt}, Case{"-", std::nullopt}, Case{"abc", std::nullopt},
                        Case{"1.5", std::nullopt}, Case{"1 2", std::nullopt}, Case{"0x10", std::nullopt}})
    EXPECT_EQ(ParseInt32(c.text), c.value) << '"' << c.text << '"';
}

// The first record has a bad "boss" in the middle of the series; the second lacks several keys but
// has no bad text.
TEST(SeverUserData, ConversionStopsAtTheFirstBadTextAndSkipsAbsentOnes) {
  auto list = ParseSeverUserDataArray(
      R"([{"heroimage":"3","tenseicount":"8","mugenstage":"120","kakin":"0","tap":"5000","boss":"abc","kakera":"9","crystal":"40"},
          {"heroimage":"4","tap":"77","boss":"105","kakera":"2","crystal":"1"}])");
  ASSERT_TRUE(list);
  ASSERT_EQ(list->size(), 2u);
  SeverUserData& bad = (*list)[0];
  bad.SetIntegerData();
  EXPECT_EQ(bad.int_heroimage, 3);
  EXPECT_EQ(bad.int_tenseicount, 8);
  EXPECT_EQ(bad.int_mugenstage, 120);
  EXPECT_EQ(bad.int_kakin, 0);
  EXPECT_EQ(bad.int_tap, 5000);
  // These three zeros are the members' defaults: "abc" stops the series, so the good "9" and "40"
  // after it are not converted.
  EXPECT_EQ(bad.int_boss, 0);
  EXPECT_EQ(bad.int_kakera, 0);
  EXPECT_EQ(bad.int_crystal, 0);
  // Absent keys read as null texts: 0, and the series goes on.
  SeverUserData& sparse = (*list)[1];
  sparse.SetIntegerData();
  EXPECT_EQ(sparse.int_heroimage, 4);
  EXPECT_EQ(sparse.int_tenseicount, 0);
  EXPECT_EQ(sparse.int_tap, 77);
  EXPECT_EQ(sparse.int_boss, 105);
  EXPECT_EQ(sparse.int_kakera, 2);
  EXPECT_EQ(sparse.int_crystal, 1);
}

// The unknown "extra" key holds an array, which would refuse the answer in a text field but is
// ignored here. The absent "battle" stays an empty text.
TEST(SeverUserData, ReadsTextsAndTheServerClock) {
  auto list = ParseSeverUserDataArray(R"([{"uid":"u1","name":"勇者","tenseicount":"3","nowtime":1700000000,"extra":[1]}])");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0].name, "勇者");
  EXPECT_EQ((*list)[0].tenseicount, "3");
  EXPECT_EQ((*list)[0].nowtime, 1700000000);
  EXPECT_EQ((*list)[0].battle, "");

  // A name past what anyone can type is cut; a clock past int64 saturates instead of wrapping.
  std::string longName;
  // Each of these characters takes three bytes in UTF-8, so the expected 24 characters are 72
  // bytes. A cut that counted bytes would fail this check.
  for (int i = 0; i < 5000; ++i) longName += "勇";
  list = ParseSeverUserDataArray("[{\"name\":\"" + longName + "\",\"nowtime\":18446744073709551615}]");
  ASSERT_TRUE(list);
  EXPECT_EQ((*list)[0].name, longName.substr(0, 24 * 3));
  EXPECT_EQ((*list)[0].nowtime, std::numeric_limits<std::int64_t>::max());
}

// Covers text that is not JSON, valid JSON of the wrong shape, wrong field types and an array left
// unclosed. In the nesting case the array, the record and nine brackets make eleven levels against
// a limit of eight.
TEST(SeverUserData, UnreadableAnswersAreRefusedWhole) {
  for (const char* text : {"null", "", "<html><body>502 Bad Gateway</body></html>", "{\"uid\":\"x\"}", "[1,2]",
                           "[{\"name\":[1]}]", "[{\"nowtime\":\"soon\"}]", "[{\"uid\":\"a\"}"})
    EXPECT_FALSE(ParseSeverUserDataArray(text)) << text;
  // Deeper or larger than any answer: refused before parsing.
  EXPECT_FALSE(ParseSeverUserDataArray("[{\"name\":" + std::string(9, '[') + std::string(9, ']') + "}]"));
  // One record plus kMaxAnswerValues more makes 20,001 objects, which is past the limit even
  // before the outer array is counted.
  std::string many = "[{}";
  for (std::size_t i = 0; i < kMaxAnswerValues; ++i) many += ",{}";
  EXPECT_FALSE(ParseSeverUserDataArray(many + "]"));
  EXPECT_TRUE(ParseSeverUserDataArray("[]"));  // readable, merely empty: callers decide
}

// "oldtime" is given a value to show that even a filled one stays out of the form.
TEST(SeverUserData, SummaryFormHasTheFourteenFieldsInOrder) {
  SeverUserData s;
  s.uid = "id";
  s.localnum = "2";
  s.oldtime = "never sent";
  const FormFields form = s.SummaryForm();
  std::vector<std::string> names;
  for (const auto& [name, value] : form) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"uid", "name", "heroimage", "tenseicount", "mugenstage", "kakin", "tap",
                                             "boss", "kakera", "crystal", "battle", "win", "lose", "localnum"}));
  // The first and last values show that each name is paired with its own member and not just
  // listed in order.
  EXPECT_EQ(form.front().second, "id");
  EXPECT_EQ(form.back().second, "2");
}

TEST(PasswordGenerator, TwelveCharactersOfDigitsAndLowerCaseThatDoNotRepeat) {
  std::set<std::string> seen;
  std::set<char> used;
  for (int i = 0; i < 200; ++i) {
    const std::string id = PasswordGenerator::GeneratePassword(12);
    ASSERT_EQ(id.size(), 12u);
    for (char c : id) {
      ASSERT_NE(PasswordGenerator::passwordChars.find(c), std::string_view::npos) << id;
      used.insert(c);
    }
    seen.insert(id);
  }
  // There are 36^12, about 4.7e18, possible ids, so a repeat among 200 points to a broken source
  // rather than bad luck.
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(used.size(), 36u);  // 2400 draws miss a character with odds around 1e-27
}

TEST(RankingPanel, EqualReincarnationCountsShareARank) {
  auto rows = [](std::vector<std::string> tensei) {
    std::vector<SeverUserData> list;
    for (auto& t : tensei) list.emplace_back().tenseicount = t;
    return list;
  };
  // Three records share rank 2, so the next one is fifth.
  EXPECT_EQ(RankingPanel::Ranks(rows({"50", "42", "42", "42", "30"}), 100), (std::vector<int>{1, 2, 2, 2, 5}));
  // The larger counts come last on purpose: ranks follow the order given, and nothing is sorted.
  EXPECT_EQ(RankingPanel::Ranks(rows({"7", "7", "9", "9"}), 100), (std::vector<int>{1, 1, 3, 3}));
  // Only two rows are available, so the third record gets no rank.
  EXPECT_EQ(RankingPanel::Ranks(rows({"5", "4", "3"}), 2), (std::vector<int>{1, 2}));
  EXPECT_TRUE(RankingPanel::Ranks({}, 100).empty());
}

}  // namespace
}  // namespace orv
