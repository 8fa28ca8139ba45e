/*
 * Checks line wrapping and UTF-8 decoding with made-up measure functions, so no font is needed and
 * the expected breaks can be worked out by hand. The table cases go through lines(), which turns
 * the byte ranges back into strings. The later layout tests call layoutLines directly to look at
 * offsets, widths and the number of measurements.
 */
#include "engine/backend/sdl/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {
namespace {

// Every character is 10 wide, so widths are easy to reason about.
float tenPerChar(std::string_view run) {
  float n = 0;
  for (std::size_t i = 0; i < run.size();) {
    // Steps by code point, so a three-byte kana adds 10 rather than 30.
    i = nextCodePoint(run, i);
    n += 10;
  }
  return n;
}

std::vector<std::string> lines(std::string_view text, float wrap) {
  std::vector<TextLine> out;
  layoutLines(text, wrap, tenPerChar, out);
  std::vector<std::string> result;
  for (auto& l : out) result.emplace_back(text.substr(l.begin, l.end - l.begin));
  return result;
}

struct WrapCase {
  const char* name;
  const char* text;
  float wrap;
  std::vector<std::string> expected;
};

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksWhereExpected) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(lines(c.text, c.wrap), c.expected);
}

// At width 20, "東京、大阪" has room for two characters, but "、" may not start a line, so the break
// moves back to after "東" and "京、" follows. At width 5 not even one character of "abc" fits, so
// each line takes one anyway.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    testing::Values(
        WrapCase{"NoWrapKeepsOneLine", "hello big world", 0, {"hello big world"}},
        WrapCase{"NewlinesAlwaysBreak", "ab\n\ncd", 0, {"ab", "", "cd"}},
        WrapCase{"EmptyTextIsOneEmptyLine", "", 50, {""}},
        WrapCase{"BreaksAtSpaces", "hello big world", 90, {"hello big", "world"}},
        WrapCase{"TrailingSpacesDoNotCount", "abcd    efgh", 40, {"abcd", "efgh"}},
        WrapCase{"LongWordSplitsBetweenCharacters", "abcdefghij", 40, {"abcd", "efgh", "ij"}},
        WrapCase{"NarrowerThanOneCharacterStillProgresses", "abc", 5, {"a", "b", "c"}},
        WrapCase{"CjkBreaksBetweenAnyCharacters", "東京の空は青い", 30, {"東京の", "空は青", "い"}},
        WrapCase{"ClosingPunctuationStaysWithItsWord", "東京、大阪", 20, {"東", "京、", "大阪"}},
        WrapCase{"MixedScriptsBreakAtTheBoundary", "abc東京", 40, {"abc東", "京"}},
        WrapCase{"KoreanBreaksBetweenWords", "지역 보스 전투 중", 70, {"지역 보스", "전투 중"}},
        WrapCase{"KoreanWordBeforePunctuationStaysWhole", "보스에게 가세요!", 60, {"보스에게", "가세요!"}},
        WrapCase{"KoreanWordWiderThanTheLineStillSplits", "안녕하세요", 30, {"안녕하", "세요"}}),
    [](const testing::TestParamInfo<WrapCase>& i) { return std::string(i.param.name); });

// Proportional widths: the break must land on the exact last character that fits.
float proportional(std::string_view run) {
  float w = 0;
  // Goes by bytes, which is enough because the strings measured here are ASCII.
  for (char c : run) w += c == 'i' ? 3 : c == 'W' ? 17 : c == ' ' ? 4 : 9;
  return w;
}

TEST(TextLayout, ProportionalWidthsBreakAtTheLastFittingCharacter) {
  std::vector<TextLine> out;
  // "iiiiiiiiiiW" is 47 wide; one more 'i' would be 50.
  layoutLines("iiiiiiiiiiWiiii", 47, proportional, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].end, 11u);
  EXPECT_EQ(out[0].width, 47);
  // At a space the line keeps whole words: "Wi ii" stops before "Wii".
  layoutLines("Wi iii Wii", 40, proportional, out);
  // "Wi iii" is 17 + 3 + 4 + 9 = 33 wide; the next space and "W" make it 54, over 40, so "Wii"
  // moves down whole.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(std::string_view("Wi iii Wii").substr(out[0].begin, out[0].end - out[0].begin), "Wi iii");
}

TEST(TextLayout, LongTextIsMeasuredAFewTimesPerLine) {
  // Measuring every prefix made a paragraph's layout quadratic in its length.
  std::string text;
  for (int i = 0; i < 40; ++i) text += "word ";
  int calls = 0;
  std::vector<TextLine> out;
  layoutLines(text, 200, [&](std::string_view run) { ++calls; return tenPerChar(run); }, out);
  // A width of 200 holds four words with the spaces between them (190), so 40 words make 10 lines.
  ASSERT_EQ(out.size(), 10u);
  // Halving at most 200 characters takes about eight measurements a line, plus one for the whole
  // remainder and one for the emitted width.
  EXPECT_LE(calls, 10 * 12);
}

TEST(TextLayout, LineWidthsAreMeasuredWithoutTrailingSpaces) {
  std::vector<TextLine> out;
  layoutLines("ab cd  ", 25, tenPerChar, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].width, 20);
  EXPECT_EQ(out[1].width, 20);
}

TEST(TextLayout, DecodesUtf8AndSurvivesBrokenBytes) {
  char32_t cp = 0;
  EXPECT_EQ(nextCodePoint("あ", 0, &cp), 3u);
  EXPECT_EQ(cp, U'あ');
  EXPECT_EQ(nextCodePoint("\xF0\x9F\x98\x80", 0, &cp), 4u);
  EXPECT_EQ(cp, 0x1F600u);
  // A lone continuation byte or a cut-off sequence counts as one replacement character.
  EXPECT_EQ(nextCodePoint("\x80z", 0, &cp), 1u);
  EXPECT_EQ(cp, 0xFFFDu);
  EXPECT_EQ(nextCodePoint("\xE3\x81", 0, &cp), 1u);
  EXPECT_EQ(lines("\xE3\x81", 0).size(), 1u);
}

}  // namespace
}  // namespace orv
