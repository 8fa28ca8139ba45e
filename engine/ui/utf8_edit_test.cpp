/*
 * Runs short edit scripts against the line editor and compares text, caret and length with the
 * expected result. The scripts mix scripts of one to four bytes per character, so an edit that
 * worked on bytes would show up.
 */
#include "engine/ui/utf8_edit.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orv {
namespace {

TEST(Utf8LineEdit, EditsWholeCodePoints) {
  struct Case {
    const char* what;
    std::function<void(Utf8LineEdit&)> steps;
    std::string text;
    std::size_t caret;
  };
  // Carets are byte offsets: "a漢" ends at 1 + 3 = 4, and three characters of 3 bytes end at 9.
  const std::vector<Case> cases = {
      {"backspace removes a 3-byte character", [](auto& e) { e.Insert("a漢字"); e.Backspace(); }, "a漢", 4},
      {"left steps over a 4-byte character", [](auto& e) { e.Insert("x😀"); e.Left(); e.Insert("y"); }, "xy😀", 2},
      {"right from home steps over one code point", [](auto& e) { e.Insert("한국"); e.Home(); e.Right(); e.Delete(); }, "한", 3},
      {"backspace at the start does nothing", [](auto& e) { e.Insert("ab"); e.Home(); e.Backspace(); }, "ab", 0},
      {"line breaks, tabs and invalid bytes are dropped", [](auto& e) { e.Insert("a\nb\t\xff\xc3(c"); }, "ab(c", 4},
      {"overlong and surrogate encodings are dropped", [](auto& e) { e.Insert("\xc0\xaf" "z\xed\xa0\x80"); }, "z", 1},
      {"a limit counts code points and cuts an insert", [](auto& e) { e.SetLimit(3); e.Insert("日本語です"); }, "日本語", 9},
      {"lowering the limit cuts the text", [](auto& e) { e.Insert("abcdef"); e.SetLimit(2); }, "ab", 2},
  };
  for (const auto& c : cases) {
    Utf8LineEdit e;
    c.steps(e);
    EXPECT_EQ(e.Text(), c.text) << c.what;
    EXPECT_EQ(e.Caret(), c.caret) << c.what;
    // Recounting the text catches an edit that changed it without updating the stored count.
    EXPECT_EQ(e.Length(), Utf8CodePointCount(e.Text())) << c.what;
  }
}

TEST(Utf8LineEdit, FullFieldRejectsInsertWithoutMovingTheCaret) {
  Utf8LineEdit e;
  e.SetLimit(2);
  EXPECT_TRUE(e.Insert("ab"));
  e.Left();
  // The count already equals the limit, so the room is 0 and the caret stays at 1, between the
  // letters.
  EXPECT_FALSE(e.Insert("c"));
  EXPECT_EQ(e.Text(), "ab");
  EXPECT_EQ(e.Caret(), 1u);
}

}  // namespace
}  // namespace orv
