#include "game/battle/run_figures.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

std::string Tani(const DamageSet& d) { return DamageCalcMaster::CalcTani(d); }

TEST(RunFigures, BestSecondIsKeptAfterTheDamageStops) {
  RunFigures f;
  EXPECT_EQ(Tani(f.BestDamagePerSecond(0)), "0 ");
  f.AddDamage(0.1, {0, 300});
  f.AddDamage(0.9, {0, 400});          // one second: 700
  f.AddDamage(1.2, {0, 500});          // the next: 500
  EXPECT_EQ(Tani(f.BestDamagePerSecond(1.5)), "700 ");
  f.AddDamage(5.0, {1, 2});            // a later, better second, still running
  EXPECT_EQ(Tani(f.BestDamagePerSecond(5.5)), "2 K");
  EXPECT_EQ(Tani(f.BestDamagePerSecond(100)), "2 K");
}

TEST(RunFigures, GoldPerMinuteCountsOnlyTheLastSixtySeconds) {
  RunFigures f;
  f.AddGold(0.5, {0, 100});
  f.AddGold(30.0, {0, 200});
  f.AddGold(59.9, {0, 300});
  EXPECT_EQ(Tani(f.GoldPerMinute(59.9)), "600 ");
  EXPECT_EQ(Tani(f.GoldPerMinute(60.0)), "500 ");  // second 0 left the window
  EXPECT_EQ(Tani(f.GoldPerMinute(90.5)), "300 ");
  EXPECT_EQ(Tani(f.GoldPerMinute(500)), "0 ");     // a long pause empties it
  f.AddGold(500.2, {2, 1.5f});
  EXPECT_EQ(Tani(f.GoldPerMinute(500.3)), "1.5 M");
}

}  // namespace
}  // namespace orv
