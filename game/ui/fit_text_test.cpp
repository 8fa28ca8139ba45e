#include "game/ui/fit_text.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

// Every code point is half the font size wide.
float HalfEm(std::string_view text, float size) {
  float n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) n += 1;
  return n * size / 2;
}

TEST(FitText, ShrinksThenCutsWithAnEllipsisAtACharacter) {
  const struct {
    const char* text;
    float width;
    const char* shown;
    float size;
  } cases[] = {
      {"HERO", 100, "HERO", 20},                               // fits as it is
      {"Bartholomew", 100, "Bartholomew", 18},                 // 11 x 9 = 99 at 18
      {"Sir Bartholomew the Unbreakable", 100, "Sir Bartholom…", 14},  // at the floor, then cut
      {"용사님의이름은아주길다", 60, "용사님의이름은…", 14},  // Hangul cut between syllables
      {"", 10, "", 20},
  };
  for (const auto& c : cases) {
    const FittedText fit = FitText(c.text, 20, 14, c.width, HalfEm);
    EXPECT_EQ(fit.text, c.shown) << c.text;
    EXPECT_FLOAT_EQ(fit.fontSize, c.size) << c.text;
    EXPECT_LE(HalfEm(fit.text, fit.fontSize), c.width) << c.text;
  }
}

}  // namespace
}  // namespace orv
