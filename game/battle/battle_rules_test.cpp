/*
 * Checks the battle rules with tables of inputs and expected results, with rows placed on and just
 * beside the limits. Map supplies a row whose values reveal how many growth steps ran, and Zero
 * supplies bonus totals in which a test sets only the entries it studies. ExpectNear compares
 * magnitudes within a tolerance, while ExpectSame demands the identical exponent and mantissa. Two
 * longer tests carry one stage index and its values through a whole map, so there the order of the
 * calls matters.
 */
#include "game/battle/battle_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace orv {
namespace battle_rules {
namespace {

using DCM = DamageCalcMaster;

// The value a big number stands for, for comparing across exponents.
double Value(const DamageSet& d) { return static_cast<double>(d.damage) * std::pow(1000.0, d.rate); }

// Dividing by the expected value makes the tolerance relative, so 3 and 5e6 are held to the same
// precision. The expected value must therefore not be zero.
void ExpectNear(const DamageSet& actual, double expected, const std::string& what) {
  EXPECT_NEAR(Value(actual) / expected, 1.0, 1e-5) << what << ": (" << actual.rate << ", " << actual.damage << ")";
}

// Equality is exact and covers the representation too: (1, 1) and (0, 1000) stand for the same
// amount but fail here.
void ExpectSame(const DamageSet& a, const DamageSet& b, const std::string& what) {
  EXPECT_EQ(a.rate, b.rate) << what;
  EXPECT_EQ(a.damage, b.damage) << what;
}

// A map whose hit points double per growth step and whose gold grows by half, so a value tells
// how many steps were applied.
EnemyMaster Map(int maxStage) {
  EnemyMaster row;
  row.MaxStage = maxStage;
  row.HpRate = 0;
  row.HpAmount = 1;
  // Both values start at 1, so after n growths the hit points are 2^n and the gold is 1.5^n.
  row.HpUpRate = 1.0f;
  row.GoldRate = 0;
  row.GoldAmount = 1;
  row.GoldUpRate = 0.5f;
  row.BossRate = 2.0f;  // bosses have three times the stage's values
  // The thresholds descend because SoubiDropRank tests them in this order; a later one that was
  // not smaller would leave its rank unreachable.
  row.SoubiDrop0 = 30;
  row.SoubiDrop1 = 10;
  row.SoubiDrop2 = 2;
  return row;
}

// Value-initialising the array sets all fifty totals to zero, which means no bonus.
Totals Zero() { return Totals{}; }

// ---- Stage values and entering a map --------------------------------------------------------

TEST(BattleRulesStageValues, EnteringAMapLowersABossStageAndGrowsOncePerNonBossStep) {
  struct Case {
    int maxStage, saved, entered, growths;
  };
  // The growths are the indices below the entered one, less the boss indices among them. Saved 29
  // enters at 28, and 28 steps less indices 9 and 19 make 26. Index 50 passes five bosses and gets
  // 45, while 39 passes three and gets 36.
  const std::vector<Case> cases = {
      {50, 0, 0, 0},   {50, 1, 1, 1},   {50, 8, 8, 8},   {50, 9, 8, 8},     // never entered on a boss
      {50, 10, 10, 9}, {50, 18, 18, 17}, {50, 19, 18, 17}, {50, 29, 28, 26},
      {50, 50, 50, 45},                                                    // cleared
      {39, 39, 39, 36},  // a map cleared on a boss index stays cleared
  };
  for (const Case& c : cases) {
    const EnemyMaster row = Map(c.maxStage);
    // SetNowStageEnemy changes the index through a reference, so it works on a copy and the table
    // keeps the saved value for the message.
    int s = c.saved;
    const StageValues v = SetNowStageEnemy(row, s);
    const std::string what = "saved " + std::to_string(c.saved);
    EXPECT_EQ(s, c.entered) << what;
    ExpectNear(v.maxD, std::pow(2.0, c.growths), what + " hp");
    ExpectNear(v.addGold, std::pow(1.5, c.growths), what + " gold");
  }
}

// Playing up through the stages must give the very values a later visit computes from scratch,
// or a player's enemies would change strength on re-entering a map.
TEST(BattleRulesStageValues, PlayingThroughAMapMatchesEnteringItAtEveryStage) {
  EnemyMaster row = Map(60);
  row.HpUpRate = 0.37f;  // inexact in float, so any extra or reordered step shows
  row.GoldUpRate = 0.213f;
  row.HpRate = 1;
  row.HpAmount = 3.7f;
  int s = 0;
  StageValues live = SetNowStageEnemy(row, s);
  StageValues before = live;
  // AdvanceStage returns false at MaxStage, which ends the loop. The arrival at 60 itself is still
  // compared, because that last move returns true.
  while (AdvanceStage(row, s, false, live)) {
    const std::string what = "stage " + std::to_string(s);
    // A fresh entry on a boss index would be lowered to the stage before, so there is no entry at
    // this index to compare with. The values are checked against the previous stage instead.
    if (IsBossStage(s)) {
      // The boss stage itself brings no growth: the boss is built on the stage before.
      ExpectSame(live.maxD, before.maxD, what);
      ExpectSame(live.addGold, before.addGold, what);
    } else {
      // The entry gets its own index, so that SetNowStageEnemy cannot move the one that drives the
      // loop.
      int entered = s;
      const StageValues fresh = SetNowStageEnemy(row, entered);
      ExpectSame(live.maxD, fresh.maxD, what + " hp");
      ExpectSame(live.addGold, fresh.addGold, what + " gold");
    }
    before = live;
  }
  EXPECT_EQ(s, 60);
}

TEST(BattleRulesStageValues, AdvanceStopsAtMaxStageAndWhileWaitingForTheBoss) {
  const EnemyMaster row = Map(50);
  const StageValues start = StageStartValues(row);
  struct Case {
    int s;
    bool wait;
    int after;
    bool moved, grew;
  };
  // Moving from 49 to 50 grows because the new index is not a boss, even though it is the end of
  // the map. Index 60 lies past MaxStage and is left there rather than pulled back to 50. Index 28
  // could move, but the waiting flag holds it.
  const std::vector<Case> cases = {
      {0, false, 1, true, true},    {8, false, 9, true, false},  // into a boss stage: no growth
      {9, false, 10, true, true},   {49, false, 50, true, true}, {50, false, 50, false, false},
      {60, false, 60, false, false}, {28, true, 28, false, false},
  };
  for (const Case& c : cases) {
    int s = c.s;
    StageValues v = start;
    EXPECT_EQ(AdvanceStage(row, s, c.wait, v), c.moved) << c.s;
    EXPECT_EQ(s, c.after) << c.s;
    // Comparing mantissas is enough here: one growth turns 1 into 2 without touching the exponent.
    EXPECT_EQ(v.maxD.damage != start.maxD.damage, c.grew) << c.s;
  }
}

// The stage cycle a player lives through: enter on a boss index, meet the boss, lose one, farm,
// challenge again, clear the map.
TEST(BattleRulesStageCycle, EnterLoseFarmRetryAndClear) {
  const EnemyMaster row = Map(30);
  const Totals t = Zero();
  int s = 19;
  StageValues v = SetNowStageEnemy(row, s);
  EXPECT_EQ(s, 18);
  EXPECT_EQ(EnemyCreatePlan(s, row.MaxStage, false), EnemyCreateKind::Normal);
  EXPECT_EQ(StageText(s, row.MaxStage, false, false), "19/30");

  ASSERT_TRUE(AdvanceStage(row, s, false, v));
  EXPECT_EQ(s, 19);
  EXPECT_EQ(EnemyCreatePlan(s, row.MaxStage, false), EnemyCreateKind::Boss);
  // The boss is built from the stage's values, and the next stage must grow from those too, not
  // from the tripled boss values. They are therefore set aside and put back before the index
  // advances.
  const StageValues taihi = v;
  const StageValues boss = CreateBossValues(v, row, t);
  // BossRate 2 makes three times the stage value, and with T12 at zero nothing is cut from it.
  ExpectNear(boss.maxD, 3 * Value(taihi.maxD), "boss hp");

  // Beat this one; the next boss (index 29) is lost.
  v = taihi;
  ASSERT_TRUE(AdvanceStage(row, s, false, v));
  while (s < 29) ASSERT_TRUE(AdvanceStage(row, s, false, v));
  // The index is already 29 here, but entering a boss stage adds no growth, so these are still the
  // values of stage 28.
  const StageValues stage28 = v;
  EXPECT_EQ(EnemyCreatePlan(s, row.MaxStage, false), EnemyCreateKind::Boss);
  // Only the index moves back after a loss. The values need no undoing, since stages 28 and 29
  // share them.
  s = BossLoseStageIndex(s);
  bool wait = true;
  EXPECT_EQ(s, 28);
  EXPECT_EQ(EnemyCreatePlan(s, row.MaxStage, wait), EnemyCreateKind::WaitBoss);
  EXPECT_EQ(StageText(s, row.MaxStage, false, wait), "29/30");
  // Defeats while waiting change neither the index nor the values, so the player can repeat the
  // stage at constant strength.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(AdvanceStage(row, s, wait, v));  // farming
  EXPECT_EQ(s, 28);
  ExpectSame(v.maxD, stage28.maxD, "farmed stage keeps its hp");

  // The button moves the index without AdvanceStage and so without growth, which matches the rule
  // that a boss stage adds none.
  s = BossBattleButtonStageIndex(s, row.MaxStage);
  wait = false;
  EXPECT_EQ(s, 29);
  EXPECT_EQ(EnemyCreatePlan(s, row.MaxStage, wait), EnemyCreateKind::Boss);

  // Beating the boss moves 29 to 30, a non-boss index, so the values grow once more before the map
  // counts as cleared.
  ASSERT_TRUE(AdvanceStage(row, s, wait, v));
  EXPECT_EQ(s, 30);
  const StageValues last = v;
  EXPECT_EQ(EnemyCreatePlan(s, row.MaxStage, wait), EnemyCreateKind::Clear);
  EXPECT_EQ(StageText(s, row.MaxStage, false, wait), "CLEAR!");
  EXPECT_FALSE(AdvanceStage(row, s, wait, v));  // enemies keep coming, the index stays
  EXPECT_EQ(s, 30);
  ExpectSame(v.maxD, last.maxD, "cleared map keeps the last stage's hp");
}

TEST(BattleRulesStageCycle, CreatePlanAndStageText) {
  struct Case {
    int s, maxStage;
    bool endless, wait;
    EnemyCreateKind kind;
    const char* text;
  };
  // The cleared rows include one with the waiting flag set, one past MaxStage and one on the
  // endless map, and all of them show the clear text. The last row takes the shown number up to
  // the int maximum and needs 21 characters of the buffer.
  const std::vector<Case> cases = {
      {0, 50, false, false, EnemyCreateKind::Normal, "1/50"},
      {9, 50, false, false, EnemyCreateKind::Boss, "10/50"},
      {28, 50, false, true, EnemyCreateKind::WaitBoss, "29/50"},
      {14, 99999, true, false, EnemyCreateKind::Normal, "15/ ???"},
      {14, 99999, true, true, EnemyCreateKind::WaitBoss, "15/???"},
      {19, 99999, true, false, EnemyCreateKind::Boss, "20/ ???"},
      {50, 50, false, false, EnemyCreateKind::Clear, "CLEAR!"},
      {50, 50, false, true, EnemyCreateKind::Clear, "CLEAR!"},
      {70, 50, false, false, EnemyCreateKind::Clear, "CLEAR!"},
      {99999, 99999, true, false, EnemyCreateKind::Clear, "CLEAR!"},
      {2147483646, 2147483647, false, false, EnemyCreateKind::Normal, "2147483647/2147483647"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EnemyCreatePlan(c.s, c.maxStage, c.wait), c.kind) << c.text;
    EXPECT_EQ(StageText(c.s, c.maxStage, c.endless, c.wait), c.text);
  }
  EXPECT_TRUE(IsEndlessMap(14));
  EXPECT_FALSE(IsEndlessMap(13));
}

// ---- Bosses -----------------------------------------------------------------------------------

TEST(BattleRulesBosses, MapBossHitPointsShrinkWithT12DownToOnePercent) {
  const EnemyMaster row = Map(50);
  const StageValues stage{DamageSet(0, 100), DamageSet(0, 8)};
  struct Case {
    float t12;
    double hp;
  };
  // With BossRate 2, 100 hit points become 300 before the cut. T12 at 0.99 leaves 3, and 1 and 5
  // stop at the same floor. A negative T12 works the other way: -1 doubles the boss to 600.
  const std::vector<Case> cases = {{0, 300}, {0.5f, 150}, {0.9f, 30}, {0.99f, 3}, {1, 3}, {5, 3}, {-1, 600}};
  for (const Case& c : cases) {
    Totals t = Zero();
    t[12] = c.t12;
    const StageValues boss = CreateBossValues(stage, row, t);
    ExpectNear(boss.maxD, c.hp, "T12 " + std::to_string(c.t12));
    ExpectNear(boss.addGold, 24, "boss gold ignores T12");
  }
}

TEST(BattleRulesBosses, AreaBossTakesItsRowCutByT13AndTimeLimitPlusT19) {
  BossMaster b;
  b.HpRate = 2;
  b.HpAmount = 5;
  b.GoldRate = 1;
  b.GoldAmount = 7;
  b.LimitTime = 30;
  // CreateAreaBossValues reads damageSet and goldSet, which this test does not fill directly, so
  // SetBoss has to run after the rate and amount fields are set.
  b.SetBoss();
  struct Case {
    float t13, t19;
    double hp;
    float time;
  };
  // Exponent 2 with mantissa 5 stands for 5e6. A T13 of 150 hits the floor of one percent and
  // leaves 5e4, and T19 simply adds its seconds to the limit of 30.
  const std::vector<Case> cases = {{0, 0, 5e6, 30}, {0.5f, 0, 2.5e6, 30}, {150, 0, 5e4, 30}, {0, 5.5f, 5e6, 35.5f}};
  for (const Case& c : cases) {
    Totals t = Zero();
    t[13] = c.t13;
    t[19] = c.t19;
    const AreaBossValues a = CreateAreaBossValues(b, t);
    ExpectNear(a.values.maxD, c.hp, "T13 " + std::to_string(c.t13));
    ExpectSame(a.values.addGold, DamageSet(1, 7), "area boss gold");
    EXPECT_FLOAT_EQ(a.maxBossTime, c.time);
  }
}

TEST(BattleRulesBosses, ClockRunsOnlyDuringAFightWithTapsOnAndNoVersus) {
  struct Case {
    float timer, dt;
    bool tapEnable, taisen, fight;
    float after;
    bool ran, lost;
  };
  // The first four rows differ only in the flags, so each condition is shown to stop the clock by
  // itself. Going from 0.01 down by 0.02 would be negative, but the result is held at 0.
  const std::vector<Case> cases = {
      {10, 0.5f, true, false, true, 9.5f, true, false},
      {10, 0.5f, false, false, true, 10, false, false},  // enemy being replaced
      {10, 0.5f, true, true, true, 10, false, false},    // versus battle
      {10, 0.5f, true, false, false, 10, false, false},  // no fight
      {0.01f, 0.02f, true, false, true, 0, true, true},
      {0.5f, 0.5f, true, false, true, 0, true, true},  // exactly zero is a loss
  };
  for (const Case& c : cases) {
    const BossTimerTick tick = BossTimerStep(c.timer, c.dt, c.tapEnable, c.taisen, c.fight);
    EXPECT_FLOAT_EQ(tick.bossTimer, c.after);
    EXPECT_EQ(tick.ran, c.ran);
    EXPECT_EQ(tick.lost, c.lost);
  }
}

// ---- Enemy kinds, rewards and drops ---------------------------------------------------------

TEST(BattleRulesEnemyKinds, RollAgainstT20T21T22) {
  struct Case {
    float t20, t21, t22, r;
    int kind;
  };
  // T20 = 4 raises the upper limit of the special kinds from 1 to 5. T21 = 0.5 lifts the start of
  // the rare band from 0.1 to 0.6. T22 = 0.05 gives the lowest rolls to the ultra-rare kind, and a
  // roll of exactly 0.05 stays super rare.
  const std::vector<Case> cases = {
      // No bonuses: 0.9 % rare, 0.1 % super rare, never ultra rare.
      {0, 0, 0, 0, kSuperRareEnemy},  {0, 0, 0, 0.09f, kSuperRareEnemy}, {0, 0, 0, 0.1f, kRareEnemy},
      {0, 0, 0, 0.99f, kRareEnemy},   {0, 0, 0, 1, kNormalEnemy},        {0, 0, 0, 100, kNormalEnemy},
      {4, 0, 0, 4.9f, kRareEnemy},    {4, 0, 0, 5, kNormalEnemy},
      {0, 0.5f, 0, 0.55f, kSuperRareEnemy}, {0, 0.5f, 0, 0.6f, kRareEnemy},
      {0, 0, 0.05f, 0.04f, kUltraRareEnemy}, {0, 0, 0.05f, 0.05f, kSuperRareEnemy},
  };
  for (const Case& c : cases) {
    // The totals are rebuilt for each row, so no bonus carries over from the row before.
    Totals t = Zero();
    t[20] = c.t20;
    t[21] = c.t21;
    t[22] = c.t22;
    EXPECT_EQ(EnemySpriteKind(c.r, t), c.kind) << "r " << c.r << " T20 " << c.t20 << " T21 " << c.t21;
  }
}

TEST(BattleRulesDefeats, KindRewardAndCounterByEnemy) {
  Totals t = Zero();
  // The totals differ from one another, so a reward that used the wrong one would miss its
  // expected value.
  t[6] = 0.5f;
  t[14] = 0.25f;
  t[15] = 2;
  t[16] = 3;
  t[17] = 4;
  const DamageSet g(0, 1);
  struct Case {
    bool area, boss;
    int rare;
    DefeatKind kind;
    double reward;
    // A pointer to member lets each row name the one record field that its defeat should raise.
    int SaveData::*counter;
  };
  // With gold 1 the reward is 1 plus the bonuses: an ordinary enemy gives 1 + 0.5 + 0.25 = 1.75, a
  // rare one 1 + 0.5 + 10 + 3 = 14.5, and an area boss 1 + 0.5 + 4 = 5.5. The area-boss row sets
  // both flags to show which one wins.
  const std::vector<Case> cases = {
      {false, false, 0, DefeatKind::Zako, 1.75, &SaveData::zakoGekihaCount},
      {false, false, 1, DefeatKind::Rare, 14.5, &SaveData::rareGekihaCount},
      {false, false, 2, DefeatKind::SuperRare, 104.5, &SaveData::superRareGekihaCount},
      {false, false, 3, DefeatKind::UltraRare, 1004.5, &SaveData::ultraRareGekihaCount},
      {false, true, 2, DefeatKind::MapBoss, 3.5, &SaveData::bossGekihaCount},  // the kind is the boss's
      {true, true, 0, DefeatKind::AreaBoss, 5.5, &SaveData::areaBossGekihaCount},
  };
  const std::vector<int SaveData::*> counters = {
      &SaveData::zakoGekihaCount,     &SaveData::rareGekihaCount, &SaveData::superRareGekihaCount,
      &SaveData::ultraRareGekihaCount, &SaveData::bossGekihaCount, &SaveData::areaBossGekihaCount};
  for (const Case& c : cases) {
    const DefeatKind kind = DeathKind(c.area, c.boss, c.rare);
    EXPECT_EQ(kind, c.kind);
    ExpectNear(DefeatReward(g, kind, t), c.reward, "reward");
    SaveData record;
    CountGekiha(record, kind);
    // All six counters are read after one defeat: its own must be 1 and the other five must still
    // be 0.
    for (auto counter : counters) EXPECT_EQ(record.*counter, counter == c.counter ? 1 : 0);
  }
  // The ultra-rare reward carries into the next unit.
  const DamageSet ultra = DefeatReward(g, DefeatKind::UltraRare, t);
  EXPECT_EQ(ultra.rate, 1);
}

TEST(BattleRulesDefeats, DeathAtNoPositiveMantissa) {
  // Subtracting an equal amount leaves a mantissa of zero, which already counts as dead.
  EXPECT_TRUE(IsDead(DCM::CalcMainasu(DamageSet(1, 1.5f), DamageSet(1, 1.5f))));
  EXPECT_TRUE(IsDead(DamageSet(3, 0)));
  EXPECT_FALSE(IsDead(DamageSet(1, 0.0004f)));  // a sliver left below one unit is still alive
}

TEST(BattleRulesDrops, EquipmentDropRollBelowT9PlusATenthAndNeverFromAnAreaBoss) {
  struct Case {
    DefeatKind kind;
    float t9, roll;
    bool drops;
  };
  // The limit is T9 + 0.1 and is exclusive, so with T9 = 5 a roll of 5.09 drops and 5.1 does not.
  // The area-boss row would pass on its roll alone, so only the kind can refuse it.
  const std::vector<Case> cases = {
      {DefeatKind::Zako, 0, 0.09f, true},    {DefeatKind::Zako, 0, 0.1f, false},
      {DefeatKind::MapBoss, 0, 0, true},     {DefeatKind::UltraRare, 5, 5.09f, true},
      {DefeatKind::Rare, 5, 5.1f, false},    {DefeatKind::AreaBoss, 100, 0, false},
  };
  for (const Case& c : cases) {
    Totals t = Zero();
    t[9] = c.t9;
    EXPECT_EQ(SoubiDrops(c.kind, c.roll, t), c.drops) << c.roll;
  }
}

TEST(BattleRulesDrops, EquipmentRankFromTheMapThresholds) {
  const EnemyMaster row = Map(50);  // 30 / 10 / 2
  const std::vector<std::pair<float, int>> cases = {{100, 0}, {30.01f, 0}, {30, 1}, {10.5f, 1}, {10, 2},
                                                    {2.01f, 2}, {2, 3},     {0, 3}};
  for (auto [r, rank] : cases) EXPECT_EQ(SoubiDropRank(r, row), rank) << r;
}

TEST(BattleRulesDrops, MapBossPieceFirstOnMapZeroAlwaysThenTenPercentThenT10PlusOne) {
  struct Case {
    int map, held;
    float t10, roll;
    bool drops;
  };
  // A T10 of 50 does not help a first piece, whose chance on map 3 stays at 10. With a piece held,
  // T10 = 4 makes the chance 5, and T10 = 120 makes it 121, which drops even on a roll of 100.
  const std::vector<Case> cases = {
      {0, 0, 0, 99.99f, true}, {0, 0, 0, 100, true},  // the first piece of map 0 is certain
      {3, 0, 0, 9.99f, true},  {3, 0, 0, 10, false},  {3, 0, 50, 10, false},  // T10 not for a first piece
      {3, 2, 0, 0.99f, true},  {3, 2, 0, 1, false},   {0, 1, 0, 1, false},    // map 0 after its first
      {5, 1, 4, 4.99f, true},  {5, 1, 4, 5, false},   {5, 1, 120, 100, true},
  };
  for (const Case& c : cases) {
    Totals t = Zero();
    t[10] = c.t10;
    const float chance = BossKakeraChance(c.map, c.held, t);
    EXPECT_EQ(BossKakeraDrops(c.roll, chance), c.drops) << "map " << c.map << " held " << c.held << " roll " << c.roll;
  }
}

TEST(BattleRulesDrops, AreaBossEquipmentEntryAndPiece) {
  // An r1 of exactly 90 still gives equipment. In the last row r2 alone would pick entry 4, but r1
  // rules it out first.
  const std::vector<std::tuple<float, float, int>> entries = {
      {0, 100, 0}, {90, 50, 0}, {0, 49.99f, 1}, {0, 25, 1}, {0, 24.99f, 2}, {0, 12.5f, 2},
      {0, 12.49f, 3}, {0, 3, 3}, {0, 2.99f, 4}, {0, 0, 4}, {90.01f, 50, -1}, {100, 0, -1},
  };
  for (auto [r1, r2, entry] : entries) EXPECT_EQ(AreaBossDropEntry(r1, r2), entry) << r1 << " " << r2;

  struct Case {
    int enabled;
    float t10, r3;
    bool drops;
  };
  // The disabled row has the lowest possible roll, so only the switch can refuse it. The limit T10
  // + 3 is inclusive: 3 passes with no bonus, and 5 passes with T10 = 2.
  const std::vector<Case> pieces = {{0, 0, 0, false}, {1, 0, 3, true}, {1, 0, 3.01f, false}, {1, 2, 5, true}};
  for (const Case& c : pieces) {
    Totals t = Zero();
    t[10] = c.t10;
    EXPECT_EQ(AreaBossKakeraDrops(c.enabled, c.r3, t), c.drops) << c.r3;
  }
}

// ---- Taps ---------------------------------------------------------------------------------------

TEST(BattleRulesTaps, TheNewRecordFindsCrystalsOnThe201stTapThenAfterThePickPlusOne) {
  const SaveData fresh;
  int tapCount = fresh.tapCount, total = fresh.totalTapCount, getCount = fresh.crystalGetCount;
  // Taps until a find and returns how many it took. The pick passed in becomes the threshold for
  // the following call, not for this one. The bound of 9999 taps turns a missing find into -1
  // instead of an endless loop.
  auto tapsUntilFind = [&](int pick) {
    for (int n = 1; n < 10000; ++n) {
      if (CountTap(tapCount, total, getCount, pick)) return n;
    }
    return -1;
  };
  EXPECT_EQ(tapsUntilFind(kCrystalGetCountMin), 201);
  EXPECT_EQ(tapCount, 0);
  EXPECT_EQ(getCount, kCrystalGetCountMin);
  EXPECT_EQ(total, 201);
  // The earlier find set the threshold to 300, so this one comes on tap 301. It leaves 1999
  // behind, which the next call then has to exceed.
  EXPECT_EQ(tapsUntilFind(kCrystalGetCountEnd - 1), kCrystalGetCountMin + 1);
  EXPECT_EQ(tapsUntilFind(555), kCrystalGetCountEnd);  // the largest pick waits 2000 taps
  // The total runs on across finds; only tapCount restarts.
  EXPECT_EQ(total, 201 + 301 + 2000);
}

TEST(BattleRulesTaps, TapGoldIsATenthOfTheEnemyGoldTimesSkillOne) {
  struct Case {
    DamageSet gold;
    float p1;
    double gain;
  };
  // The gold (2, 5) is 5e6, so a tenth is 5e5, and a power of 399 multiplies that by 400 to give
  // 2e8.
  const std::vector<Case> cases = {{{0, 100}, 0, 10}, {{0, 100}, 1, 20}, {{2, 5}, 0, 5e5}, {{2, 5}, 399, 2e8}};
  for (const Case& c : cases) ExpectNear(TapGold(c.gold, c.p1), c.gain, "tap gold");
  EXPECT_EQ(TapGold(DamageSet(2, 5), 0).rate, 2);  // a tenth is not renormalised downward
}

TEST(BattleRulesTaps, TapDamageWithSkillsAndCriticals) {
  struct Case {
    std::vector<int> active;
    float t8, roll;
    double damage;
    bool critical, skill2;
  };
  // Skill 0 doubles the damage and skill 2 multiplies it by five. Skill 4 lifts the critical
  // chance from 0.1 to 20.1, and a roll exactly on the chance still counts.
  const std::vector<Case> cases = {
      {{}, 0, 50, 10, false, false},
      {{}, 0, 0.1f, 110, true, false},  // no bonus: critical at r <= 0.1, and ×11
      {{}, 0, 0.11f, 10, false, false},
      {{}, 0, 0, 110, true, false},
      {{}, 5, 5.1f, 110, true, false},
      {{}, 5, 5.2f, 10, false, false},
      {{4}, 0, 20.1f, 110, true, false},  // skill 4 adds its power to the chance
      {{0}, 0, 50, 20, false, false},
      {{2}, 0, 50, 50, false, true},
      {{0, 2}, 0, 0, 1100, true, true},
      {{3, 5}, 0, 50, 10, false, false},  // ally and element skills leave taps alone
  };
  Totals t = Zero();
  for (const Case& c : cases) {
    SkillEffects skills;
    skills.skillPower = {1, 7, 4, 7, 20, 7};  // inactive skills must not count
    for (int n : c.active) skills.isUsing[static_cast<std::size_t>(n)] = true;
    // Only this total changes between rows, so the array can be shared by all of them.
    t[8] = c.t8;
    const TapHit hit = CalcTapDamage(DamageSet(0, 10), skills, c.roll, t);
    ExpectNear(hit.amount, c.damage, "roll " + std::to_string(c.roll));
    EXPECT_EQ(hit.critical, c.critical) << c.roll;
    EXPECT_EQ(hit.skill2Struck, c.skill2) << c.roll;
  }
}

TEST(BattleRulesTaps, AllyHitsOnlyTakeSkillThree) {
  SkillEffects skills;
  skills.skillPower = {9, 9, 9, 0.5f, 9, 9};
  // Every skill but the third is on with power 9, so any of them leaking into the ally hit would
  // multiply it by ten.
  skills.isUsing = {true, true, true, false, true, true};
  ExpectNear(CalcFriendHit(DamageSet(1, 2), skills), 2000, "without skill 3");
  skills.isUsing[3] = true;
  ExpectNear(CalcFriendHit(DamageSet(1, 2), skills), 3000, "with skill 3");
}

// ---- Healing ------------------------------------------------------------------------------------

TEST(BattleRulesHealing, AbsorbedElementsHealOnlyInAnAreaBossFightWithoutSkillFive) {
  struct Case {
    int zokusei;
    bool areaBoss, skill5;
    bool heals;
  };
  // The boss absorbs elements 2 and 5, and 5 is the hero's own, so taps can heal it as well.
  const std::array<int, kZokuseiCount> marks = {0, 0, 1, 0, 0, 1};
  // The three hero rows change one condition at a time. The elements -1 and 6 lie just outside the
  // array on either side and must be refused before it is indexed.
  const std::vector<Case> cases = {
      {kHeroZokusei, true, false, true}, {kHeroZokusei, true, true, false}, {kHeroZokusei, false, false, false},
      {2, true, false, true},            {0, true, false, false},
      {-1, true, false, false},          {6, true, false, false},  // a bad table element never heals
  };
  for (const Case& c : cases) {
    SkillEffects skills;
    skills.isUsing[5] = c.skill5;
    EXPECT_EQ(IsHeal(c.zokusei, c.areaBoss, marks, skills), c.heals) << c.zokusei;
  }
}

TEST(BattleRulesHealing, HealingStopsAtFullAndDamageStopsAtZero) {
  struct Case {
    DamageSet d, maxD, amount;
    bool heal;
    DamageSet after;
  };
  // In the row across units, 900 + 500 passes the maximum of 1000 and is cut to it. The last row
  // takes 70 from 50 and must end at zero, not below.
  const std::vector<Case> cases = {
      {{0, 50}, {0, 100}, {0, 30}, true, {0, 80}},
      {{0, 50}, {0, 100}, {0, 50}, true, {0, 100}},  // exactly full
      {{0, 50}, {0, 100}, {0, 70}, true, {0, 100}},
      {{1, 0.9f}, {1, 1}, {0, 500}, true, {1, 1}},     // across units
      {{1, 0.5f}, {1, 1}, {3, 1}, true, {1, 1}},       // a huge heal still stops at full
      {{0, 50}, {0, 100}, {0, 30}, false, {0, 20}},
      {{0, 50}, {0, 100}, {0, 70}, false, {0, 0}},
  };
  for (const Case& c : cases) {
    const DamageSet after = HitEnemy(c.d, c.maxD, c.amount, c.heal);
    // The comparison is exact, so a heal to full must return the maximum in its own form, (1, 1)
    // rather than (0, 1000).
    ExpectSame(after, c.after, "hit (" + std::to_string(c.amount.rate) + ", " + std::to_string(c.amount.damage) + ")");
  }
}

}  // namespace
}  // namespace battle_rules
}  // namespace orv
