/*
 * Pins down the numbers and texts that boss_rules computes for the boss, piece and treasure menus.
 * The tests call those functions with plain values and need no canvas, save record or engine. Most
 * of them run a table of cases chosen around a border, such as 99 and 100 pieces, and stream the
 * inputs into the failure message so a broken row can be told apart. A change to a price, cap or
 * layout rule has to be matched here.
 */
#include "game/collections/boss_rules.h"

#include <gtest/gtest.h>

namespace orv {
namespace {

namespace rules = boss_rules;

BossMaster Boss(float limitTime, float hpRate, float hpAmount) {
  BossMaster b;
  b.LimitTime = limitTime;
  b.HpRate = hpRate;
  b.HpAmount = hpAmount;
  return b;
}

TEST(BossPanelStatus, ReductionAndExtraTimeBrackets) {
  struct Case {
    float t13, t19;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, "Meadow\n192.3 K\n30s"},                 // no bonus: no brackets at all
      {150, 0, "Meadow\n192.3 K(-99.9%)\n30s"},        // the reduction is capped below 100
      {12.5f, 2.5f, "Meadow\n192.3 K(-12.5%)\n30s(+2.5)"},
      {-5, -1, "Meadow\n192.3 K\n30s"},                // negative totals show nothing
  };
  for (const Case& c : cases) {
    // The braces zero every total, so the text can only react to the two set below: 13 feeds the
    // reduction bracket and 19 the extra seconds.
    rules::Totals t{};
    t[13] = c.t13;
    t[19] = c.t19;
    EXPECT_EQ(rules::BossPanelStatusText("Meadow", Boss(30, 1, 192.3f), t), c.text) << c.t13 << " " << c.t19;
  }
}

TEST(BossPanelStatus, StartsOnlyOnceTheMapIsCleared) {
  // The border is inclusive: 49 of 50 is refused, exactly 50 is enough.
  EXPECT_FALSE(rules::AreaBossStartable(49, 50));
  EXPECT_TRUE(rules::AreaBossStartable(50, 50));
}

TEST(BossCard, VersusStrength) {
  EnemyMaster map;
  map.TaisenBossHpRate = 3.9f;  // truncated to 3
  EXPECT_EQ(rules::CardHpText(rules::MapBossCardHp(map), 3), "4000(+279)");
  // Unlike the panel's brackets, this one stays when the bonus is zero.
  EXPECT_EQ(rules::CardHpText(rules::MapBossCardHp(map), 0), "4000(+0)");

  BossMaster area = Boss(30, 2.7f, 1);  // k = 2 + 1
  EXPECT_EQ(rules::CardHpText(rules::AreaBossCardHp(area), 2), "19000(+324)");
  // Area boss numbers begin at 100, so 99 still counts as a map boss.
  EXPECT_TRUE(rules::IsAreaBossNumber(100));
  EXPECT_FALSE(rules::IsAreaBossNumber(99));
}

TEST(KakeraMenu, TotalOpensTheAreaListAtOneHundred) {
  struct Case {
    int pieces;
    const char* text;
    bool enabled;
    float bar;
  };
  // The "/100" goal is shown only while it is unmet. The bar is pieces / 100, so 99 gives 0.99,
  // and it stops at 1 for 250.
  const Case cases[] = {
      {0, "BOSS pieces 0/100", false, 0.0f},
      {99, "BOSS pieces 99/100", false, 0.99f},
      {100, "BOSS pieces 100", true, 1.0f},
      {250, "BOSS pieces 250", true, 1.0f},
  };
  for (const Case& c : cases) {
    // The text is passed in with its prefix and extended in place, so the caller must set the
    // prefix afresh before each call.
    std::string text = "BOSS pieces ";
    const rules::KakeraTotal total = rules::KakeraTotalFor(c.pieces, text);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(total.areaEnabled, c.enabled) << c.pieces;
    EXPECT_FLOAT_EQ(total.barScale, c.bar) << c.pieces;
  }
}

TEST(KakeraMenu, ListHeightGrowsByRowsOfThree) {
  // One row, even an empty one, keeps the base height. The fourth entry starts a second row (505)
  // and the seventh a third (670), while 6 still fits in two.
  EXPECT_EQ(rules::KakeraListHeight(0, 292), 292);
  EXPECT_EQ(rules::KakeraListHeight(3, 292), 292);
  EXPECT_EQ(rules::KakeraListHeight(4, 292), 505);
  EXPECT_EQ(rules::KakeraListHeight(6, 292), 505);
  EXPECT_EQ(rules::KakeraListHeight(7, 292), 670);
}

TEST(KakeraMenu, AbilityNumberAddsATenthPerPiece) {
  // 0.1 x (1 + 3/10) = 0.13. The last argument is added afterwards and does not grow with the
  // pieces: 2 + 100 = 102.
  EXPECT_FLOAT_EQ(rules::KakeraAbilityNumber(0.1f, 3, 0), 0.13f);
  EXPECT_FLOAT_EQ(rules::KakeraAbilityNumber(2, 0, 100), 102);
}

TEST(Hihou, DrawPriceGrowsWithTheSquareOfTheOwned) {
  // n owned cost n x n + 1, so the first draw costs 1 and the fifth 4 x 4 + 1 = 17.
  const int prices[] = {1, 2, 5, 10, 17};
  for (int n = 0; n < 5; ++n) EXPECT_EQ(rules::HihouDrawPrice(n), prices[n]) << n;
}

TEST(Hihou, BonusPercentTruncatesAndSetsTheLevelPrice) {
  struct Case {
    float bonus;
    int level;
    int percent;
    int price;
  };
  // The price is the level plus one for each full 5 percent: 33 / 5 gives 6, so level 1 costs 7,
  // while 4 percent adds nothing.
  const Case cases[] = {
      {0.05f, 3, 15, 3 + 3},
      {0.333f, 1, 33, 1 + 6},
      {0.05f, 1, 5, 1 + 1},
      {0.07f, 1, 7, 1 + 1},  // 7.0000005 % after the float product: still 7
      {0.04f, 1, 4, 1},
  };
  for (const Case& c : cases) {
    const int percent = rules::HihouBonusPercent(c.bonus, c.level);
    EXPECT_EQ(percent, c.percent) << c.bonus << " x " << c.level;
    EXPECT_EQ(rules::HihouLevelPrice(c.level, percent), c.price) << c.bonus << " x " << c.level;
  }
}

TEST(Hihou, ListHeightFromThreeOwned) {
  EXPECT_EQ(rules::HihouListHeight(2, 304), 304);
  EXPECT_EQ(rules::HihouListHeight(3, 304), 350);
}

TEST(AbilityLine, NameNumberAndUnit) {
  std::string s;
  rules::AppendAbilityLine(s, "Gold +", 0.15f, "%");
  EXPECT_EQ(s, "Gold +0.15%");
  s.clear();
  rules::AppendAbilityLine(s, "Time +", 2, "");
  EXPECT_EQ(s, "Time +2");
}

TEST(NewMark, StepsThroughNewAndSeen) {
  struct Case {
    int state;
    bool visible;
    bool markBefore;
    int stateAfter;
    bool badgeOn, badgeOff, markAfter;
  };
  const Case cases[] = {
      {0, false, false, 0, true, false, false},  // menu closed: only the tab's badge
      {0, true, false, 1, false, true, true},    // seen open: marked new, badge cleared
      {1, true, true, 1, false, false, true},    // still open: stays new
      {1, false, true, 2, false, false, false},  // closed after being shown: seen
      {2, true, true, 2, false, false, false},
  };
  for (const Case& c : cases) {
    // ApplyNewMark changes the state through a reference, so it works on a copy and the messages
    // can still print the starting state.
    int state = c.state;
    const rules::NewMarkStep step = rules::ApplyNewMark(state, c.visible, c.markBefore);
    EXPECT_EQ(state, c.stateAfter) << c.state << c.visible;
    EXPECT_EQ(step.showMenuBadge, c.badgeOn) << c.state << c.visible;
    EXPECT_EQ(step.clearMenuBadge, c.badgeOff) << c.state << c.visible;
    EXPECT_EQ(step.showMark, c.markAfter) << c.state << c.visible;
  }
}

}  // namespace
}  // namespace orv
