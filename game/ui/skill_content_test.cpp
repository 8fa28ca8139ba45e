/*
 * Checks the two timer texts of SkillContent, which differ in that active time is rounded and
 * waiting time is cut.
 */
#include "game/ui/skill_content.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {
namespace {

TEST(SkillContentTexts, ActiveAndWaitingTimes) {
  // 29.96 has to round up to "30.0s", and 0.04 down to "0.0s" although time is left.
  const std::pair<float, const char*> active[] = {{30, "30.0s"}, {29.96f, "30.0s"}, {0.04f, "0.0s"}, {5.26f, "5.3s"}};
  for (const auto& [t, text] : active) {
    char buf[32];
    EXPECT_EQ(std::string(buf, SkillContent::UsingTimeText(t, buf, sizeof buf)), text) << t;
  }
  // Whole seconds only; the minutes go past 59.
  const std::pair<float, const char*> waiting[] = {
      {125.9f, "02:05"}, {3725, "62:05"}, {59.99f, "00:59"}, {0, "00:00"}, {6000, "100:00"}};
  for (const auto& [t, text] : waiting) {
    char buf[32];
    EXPECT_EQ(std::string(buf, SkillContent::WaitingTimeText(t, buf, sizeof buf)), text) << t;
  }
}

}  // namespace
}  // namespace orv
