#include "game/online/taisen_rules.h"

#include <gtest/gtest.h>

#include <set>

#include "game/core/masters.h"

namespace orv::taisen_rules {
namespace {

TEST(TaisenRules, CoolTimeReadsMinutesAndSecondsUncapped) {
  struct Case {
    float sa;
    const char* text;
  };
  for (const Case& c : {Case{425, "07:05"}, Case{3725.4f, "62:05"}, Case{59.9f, "00:59"}, Case{0.5f, "00:00"},
                        Case{3600, "60:00"}}) {
    EXPECT_EQ(CoolTimeText(c.sa), c.text) << c.sa;
  }
}

TEST(TaisenRules, CoolDownIsMeasuredOnTheGameClock) {
  // Free entry at second 1000 + 40 s of run: the next one is allowed at 4640.
  EXPECT_FLOAT_EQ(CoolDownLeft(4640, 1000, 40), 3600);
  EXPECT_FLOAT_EQ(CoolDownLeft(4640, 1000, 3640.5), -0.5f);
  EXPECT_LE(CoolDownLeft(0, 1700000000, 0), 0);  // never entered: free
}

TEST(TaisenRules, BossHitPointsAndReward) {
  EnemyMaster map;
  map.TaisenBossHpRate = 3.7f;
  BossMaster area;
  area.HpRate = 2.0f;
  struct Case {
    const char* name;
    BossStats got;
    int hp, reward;
  };
  for (const Case& c : {Case{"map boss, 10 pieces", MapBossStats(map, 10), 4930, 3},
                        Case{"map boss, no pieces", MapBossStats(map, 0), 4000, 3},
                        Case{"area boss, 10 pieces", AreaBossStats(area, 10), 3540 * 3 + 10000, 3}}) {
    EXPECT_EQ(c.got.hp, c.hp) << c.name;
    EXPECT_EQ(c.got.reward, c.reward) << c.name;
  }
}

TEST(TaisenRules, TapAllyAndCritical) {
  EXPECT_EQ(TapDamage(4, 2), 28);
  EXPECT_EQ(TapDamage(4, 2) * kCriticalMultiplier, 280);
  EXPECT_EQ(TapDamage(0, 0), 10);
  EXPECT_EQ(FriendAmount(5, 2), 53);
  EXPECT_EQ(FriendAmount(0, 0), 1);
  // A zero total still leaves the 0.1 % chance; the end of the range is included.
  EXPECT_TRUE(IsCritical(0.1f, 0));
  EXPECT_FALSE(IsCritical(0.11f, 0));
  EXPECT_TRUE(IsCritical(100, 99.9f));
}

TEST(TaisenRules, SeisekiTextByLanguage) {
  EXPECT_EQ(SeisekiText("12", "8", "4", 0), "12戦 8勝4負");
  EXPECT_EQ(SeisekiText("12", "8", "4", 1), "12BATTLE 8-4");
  EXPECT_EQ(SeisekiText("12", "8", "4", 3), "12BATTLE 8-4");
}

// The base draws its spots from the whole list: no entry is left out for good, none shows twice,
// and a short list fills what it can.
TEST(TaisenRules, OpponentSpotsAreDistinctAndReachEveryEntry) {
  std::uint32_t state = 12345;
  auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  struct Case {
    int listSize, spots;
    std::size_t shown;
  };
  for (const Case& c : {Case{20, 6, 6}, Case{7, 6, 6}, Case{6, 6, 6}, Case{3, 6, 3}, Case{1, 6, 1}, Case{0, 6, 0}}) {
    SCOPED_TRACE(testing::Message() << c.listSize << " entries");
    std::set<int> everSeen;
    for (int roll = 0; roll < 400; ++roll) {
      const std::vector<int> picked = PickOpponents(c.listSize, c.spots, next);
      ASSERT_EQ(picked.size(), c.shown);
      const std::set<int> distinct(picked.begin(), picked.end());
      EXPECT_EQ(distinct.size(), picked.size());
      for (int e : picked) {
        EXPECT_GE(e, 0);
        EXPECT_LT(e, c.listSize);
      }
      everSeen.insert(picked.begin(), picked.end());
    }
    EXPECT_EQ(everSeen.size(), static_cast<std::size_t>(c.listSize));  // entry 0 included
  }
}

}  // namespace
}  // namespace orv::taisen_rules
