#include "tools/testcalc/test_calc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace orv {
namespace {

TEST(TestCalc, BossStagesDoNotGrowAndTheCurveIsWritten) {
  const auto path = std::filesystem::temp_directory_path() / ("orvane-loghero-" + std::to_string(::getpid()));
  std::ofstream(path) << "an older, longer curve that must go\n\n\n\n\n\n\n\n\n\n\n\n";
  TestCalc calc;
  calc.logPath = path;
  calc.maxStage = 12;
  calc.syokiRate = 0;
  calc.syokiDamage = 1;
  calc.upRate = 9;  // x10 per stage
  calc.syokiGoldRare = 1;
  calc.syokiGoldAmount = 2;
  calc.upGoldRate = 1;  // x2 per stage
  ASSERT_TRUE(calc.PressButton());

  // Stages 0-8 grow HP to 10^9, stage 9 (the boss) does not, 10 and 11 add two more tens.
  EXPECT_EQ(calc.txt,
            "0.00\n0.00\n1.00\n1.00\n1.00\n2.00\n2.00\n2.00\n3.00\n3.00\n3.00\n3.00\n");
  EXPECT_EQ(calc.rateAmount, "3");
  EXPECT_EQ(calc.hpText, "100 T");
  EXPECT_EQ(calc.boss, "400 T");
  // Gold doubles 11 times: 2 K * 2048 = 4.096 M.
  EXPECT_EQ(calc.rateAmount2, "2");
  EXPECT_EQ(calc.goldText, "4.1 M");

  std::ifstream in(path);
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_EQ(written.str(), calc.txt);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace orv
