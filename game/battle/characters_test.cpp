/*
 * Checks the fighters' numbers against an in-memory save and a small ally table, without a screen.
 * The purchase tests buy levels, then rebuild from the saved level and expect the same damage and
 * price, since a restart has only the record to go by. The damage tests compare ratios to the
 * unscaled value, which keeps them independent of the level curve. The timer test passes its own
 * callback, so no main panel is needed.
 */
#include "game/battle/characters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"
#include "game/battle/ability.h"
#include "game/battle/test_tables.h"
#include "game/core/preference_store.h"

namespace orv {
namespace {

// Each unit of rate is a factor of 1000, so DamageSet(2, 5) reads as 5 × 1000² = 5,000,000.
// Comparing plain numbers lets two sets with different rates be checked against each other.
double Value(const DamageSet& d) { return static_cast<double>(d.damage) * std::pow(1000.0, d.rate); }

// Three allies: 0 fire, every 0.5 s, skill on T7 every 5 levels; 1 water, every 2 s, skill on T5;
// 2 wind, every 1 s.
class CharactersTest : public ::testing::Test {
 protected:
  // The store goes in before the first use of the record, so each test works on this fixture's
  // data. Every ally slot is filled because the tests write through friendDataList[i] directly.
  void SetUp() override {
    SaveData::SetStore(&store_);
    SaveData& r = SaveData::Instance();
    for (auto& e : r.friendDataList) e.emplace();
    MemoryTextResources texts;
    texts.Set("Table/tap - friend_table",
              "FriendNumber,ZokuseiNumber,DamageRate,DamageAmount,DamageUpRate,Speed,GoldRate,GoldAmount,GoldUpRate,"
              "SkillNumber,SkillUpRate,SkillUpCount\n"
              "0,0,0,20,0.1,0.5,0,100,0.2,7,0.05,5\n"
              "1,1,1,2,0.1,2,1,1,0.2,5,0.1,10\n"
              "2,2,0,50,0.1,1,0,500,0.2,6,1,10\n");
    testing::LoadTestTables(tables_, texts);
    characters_ = &engine_.CreateObject("Characters").AddComponent<Characters>();
    characters_->tables = &tables_;
    // The totals are static and outlive a test, so values left by an earlier one are cleared here.
    Ability::totalAbilityList = {};
  }
  // The store is a member of the fixture, so the save must let go of its pointer before the
  // fixture is destroyed.
  void TearDown() override { SaveData::SetStore(nullptr); }

  MemoryPreferenceStore store_;
  // Declared ahead of the engine, which is constructed from it and is destroyed first.
  HeadlessBackend backend_;
  Engine engine_{backend_};
  MasterTables tables_;
  Characters* characters_ = nullptr;
};

// Starting from level 7 rather than 0 makes both the purchase and the replay continue from a price
// that has already grown.
TEST_F(CharactersTest, HeroPurchaseLandsWhereAReplayOfTheLevelsLands) {
  SaveData& r = SaveData::Instance();
  r.heroLevel = 7;
  r.goldSet = DamageSet(2, 5);  // 5 M
  r.levelUpTani = 11;           // up to ten levels
  characters_->HeroInit();
  characters_->CheckHeroLevelUp();
  const LevelUpContent offer = characters_->heroLevelUpContent;
  ASSERT_TRUE(offer.isEnableLevelUp);
  ASSERT_EQ(offer.levelCount, 10);
  const double goldBefore = Value(r.goldSet);

  characters_->HeroLevelUp();
  EXPECT_EQ(r.heroLevel, 17);
  // The tolerance scales with the gold held, because the subtraction is done on float values near
  // 5 million.
  EXPECT_NEAR(Value(r.goldSet), goldBefore - Value(offer.totalNeedGold), goldBefore * 1e-5);

  // Copies are needed: HeroInit overwrites both fields in place.
  const DamageSet boughtDamage = characters_->heroDamageSet, boughtPrice = characters_->heroGoldSet;
  characters_->HeroInit();  // what the next start-up rebuilds from the record
  EXPECT_NEAR(Value(boughtDamage) / Value(characters_->heroDamageSet), 1.0, 1e-5);
  EXPECT_FLOAT_EQ(boughtPrice.damage, characters_->heroGoldSet.damage);
  EXPECT_EQ(boughtPrice.rate, characters_->heroGoldSet.rate);
}

// Ten gold is less than even the starting price of 50.1, so the purchase is unaffordable and the
// subtraction has to stop at zero.
TEST_F(CharactersTest, PurchaseNeverDrivesGoldBelowZero) {
  SaveData& r = SaveData::Instance();
  r.goldSet = DamageSet(0, 10);
  characters_->HeroInit();
  characters_->CheckHeroLevelUp();
  EXPECT_FALSE(characters_->heroLevelUpContent.isEnableLevelUp);
  characters_->HeroLevelUp();  // the button would be disabled; the rule still holds
  EXPECT_EQ(r.goldSet.damage, 0.0f);
  EXPECT_EQ(r.goldSet.rate, 0.0f);
}

TEST_F(CharactersTest, RecruitingAndCrossingSkillStepsUpdateTheTotals) {
  SaveData& r = SaveData::Instance();
  // That is 1000⁵ gold, enough that the level setting and not the purse decides how many levels
  // each offer holds.
  r.goldSet = DamageSet(5, 1);
  characters_->FriendDataInit();
  FriendMaster& row = tables_.friendMasterTable.All()[0];
  EXPECT_FLOAT_EQ(row.skillPower, 0.05f);  // set for allies at level 0 too
  // An unrecruited ally has skillPower on its row but adds nothing to the totals.
  EXPECT_FLOAT_EQ(Ability::totalAbilityList[7], 0.0f);

  r.levelUpTani = 1;
  characters_->CheckFriendLevelUp(0);
  characters_->FriendLevelUp(0);  // recruited: level 1
  EXPECT_EQ(r.friendDataList[0]->friendLevel, 1);
  EXPECT_FLOAT_EQ(Ability::totalAbilityList[7], 0.05f);

  // At level 1 the next step is four levels away (5 - 1), so three levels leave both the skill and
  // the total alone.
  r.levelUpTani = 4;  // three levels: 1 → 4, no multiple of 5 crossed
  characters_->CheckFriendLevelUp(0);
  characters_->FriendLevelUp(0);
  EXPECT_EQ(r.friendDataList[0]->friendLevel, 4);
  EXPECT_FLOAT_EQ(Ability::totalAbilityList[7], 0.05f);

  // At level 4 one level is enough, and 5 / 5 + 1 = 2 doubles the skill from 0.05 to 0.1.
  r.levelUpTani = 2;  // one level: 4 → 5 crosses
  characters_->CheckFriendLevelUp(0);
  characters_->FriendLevelUp(0);
  EXPECT_FLOAT_EQ(row.skillPower, 0.1f);
  EXPECT_FLOAT_EQ(Ability::totalAbilityList[7], 0.1f);

  // The numbers match what the next start-up rebuilds.
  const DamageSet damage = row.damageSet, price = row.goldSet;
  characters_->FriendDataInit();
  EXPECT_NEAR(Value(damage) / Value(row.damageSet), 1.0, 1e-5);
  EXPECT_NEAR(Value(price) / Value(row.goldSet), 1.0, 1e-5);
  EXPECT_FLOAT_EQ(row.skillPower, 0.1f);
}

// Thirty levels let the steeper damage rate compound well past the 1% margin, while the price must
// come out the same for either preStageCount.
TEST_F(CharactersTest, ReincarnationSteepensAllyDamageButNotItsPrice) {
  SaveData& r = SaveData::Instance();
  r.friendDataList[2]->friendLevel = 30;
  characters_->FriendDataInit();
  // Both values are copied because the second FriendDataInit rewrites the same row.
  const DamageSet damage = tables_.friendMasterTable.All()[2].damageSet;
  const DamageSet price = tables_.friendMasterTable.All()[2].goldSet;
  r.preStageCount = 3;
  characters_->FriendDataInit();
  EXPECT_GT(Value(tables_.friendMasterTable.All()[2].damageSet), Value(damage) * 1.01);
  EXPECT_FLOAT_EQ(tables_.friendMasterTable.All()[2].goldSet.damage, price.damage);
}

struct HeroDamageCase {
  int avatars;
  float t5, t23, t24;
  double factor;  // expected damage / heroDamageSet
};

// The third case gives 3 × (1 + 3 × 1) = 12. The last has no totals, so only the first avatar
// factor is left and the result is 3.
TEST_F(CharactersTest, TapDamageAppliesAvatarsAndTheTapTotals) {
  const HeroDamageCase cases[] = {
      {1, 0, 0, 0, 1.0},
      {1, 0.5f, 0.25f, 0.25f, 2.0},
      {3, 0.5f, 0.25f, 0.25f, 3.0 * (1 + 3 * 1.0)},
      {3, 0, 0, 0, 3.0},
  };
  SaveData::Instance().heroLevel = 12;
  characters_->HeroInit();
  for (const auto& c : cases) {
    SaveData::Instance().getAvatarAmount = c.avatars;
    Ability::totalAbilityList = {};
    Ability::totalAbilityList[5] = c.t5;
    Ability::totalAbilityList[23] = c.t23;
    Ability::totalAbilityList[24] = c.t24;
    EXPECT_NEAR(Value(characters_->CalcHeroDamage()) / Value(characters_->heroDamageSet), c.factor, 1e-5)
        << c.avatars << " avatars";
  }
}

// Ally 1 has ZokuseiNumber 1, so slots 1 and 7 add up to 0.75 and the factor is 3 × 3.25 = 9.75.
// The large value in slot 0 would swamp the result if the wrong element were read.
TEST_F(CharactersTest, AllyDamageAppliesStrengtheningElementAndAllAllyTotals) {
  SaveData& r = SaveData::Instance();
  r.friendDataList[1]->friendLevel = 1;
  r.friendDataList[1]->kyokaLevel = 2;
  characters_->FriendDataInit();
  Ability::totalAbilityList[1] = 0.5f;   // water allies
  Ability::totalAbilityList[0] = 100.f;  // fire allies: not this one
  Ability::totalAbilityList[7] = 0.25f;  // every ally
  const double base = Value(tables_.friendMasterTable.All()[1].damageSet);
  EXPECT_NEAR(Value(characters_->CalcFriendDamage(1)) / base, 3.0 * (1 + 3 * 0.75), 1e-5);
}

// Attacks are collected in call order, so the list shows both who attacked and how often.
TEST_F(CharactersTest, AttackTimers) {
  SaveData& r = SaveData::Instance();
  r.friendDataList[0]->friendLevel = 1;      // every 0.5 s
  r.friendDataList[1]->friendLevel = 1;      // every 2 s, switched off
  r.friendDataList[1]->isEnableBoolInt = 1;  // (level 0 ally 2 never attacks)
  characters_->FriendDataInit();
  std::vector<int> attacks;
  auto record = [&](int i) { attacks.push_back(i); };

  characters_->AdvanceAttackTimers(0.4f, record);
  EXPECT_TRUE(attacks.empty());
  characters_->AdvanceAttackTimers(0.3f, record);  // 0.7 ≥ 0.5: attack, the extra 0.2 is dropped
  EXPECT_EQ(attacks, std::vector<int>{0});
  EXPECT_FLOAT_EQ(characters_->atkTimerList[0], 0.0f);

  // 1.9 s spans three of ally 0's periods yet yields one attack, since a call fires each ally at
  // most once. Ally 1 is switched off and gathers no time.
  characters_->AdvanceAttackTimers(1.9f, record);
  r.friendDataList[1]->isEnableBoolInt = 0;  // switched on: its timer starts where it stood (0)
  characters_->AdvanceAttackTimers(1.9f, record);
  EXPECT_EQ(attacks, (std::vector<int>{0, 0, 0}));
  EXPECT_FLOAT_EQ(characters_->atkTimerList[1], 1.9f);
  // Ally 1 reaches 2.1 s, past its 2 s, and attacks; ally 0 has only 0.2 s since its last attack
  // and stays quiet.
  characters_->AdvanceAttackTimers(0.2f, record);
  EXPECT_EQ(attacks.back(), 1);
  EXPECT_FLOAT_EQ(characters_->atkTimerList[2], 0.0f);
}

}  // namespace
}  // namespace orv
