#include "game/ui/float_text.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

TEST(FloatText, ShowsBonusesWithoutFloatNoise) {
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {0.12f + 0.12f, "0.24"}, {0.24000001f, "0.24"}, {0.1f * 3, "0.3"}, {2, "2"},     {1.5f, "1.5"},
      {24.000002f, "24"},      {-0.3f, "-0.3"},       {0.00012f, "0.00012"},        {0, "0"}, {123.456f, "123.456"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatText(c.value), c.text) << c.value;
  std::string s = "+";
  AppendFloatText(s, 0.7f * 0.3f);
  EXPECT_EQ(s, "+0.21");
}

}  // namespace
}  // namespace orv
