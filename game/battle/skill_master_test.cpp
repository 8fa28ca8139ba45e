/*
 * Drives SkillMaster through a headless engine, with a memory store for the record and a settable
 * server time. Each test starts from fresh skill entries, cleared abilities and the three small
 * skills below, then moves time either by stepping frames, which runs Update, or by advancing the
 * clock alone. Results are checked on the live Skill, on the shared record and, for saves, on the
 * record read back from the store.
 */
#include "game/battle/skill_master.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"
#include "game/battle/ability.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/online/backend_master.h"

namespace orv {
namespace {

// Turns a DamageSet into a plain number, `rate` being the power of 1000: {1, 5} is 5000.
double Value(const DamageSet& d) { return static_cast<double>(d.damage) * std::pow(1000.0, d.rate); }

Skill MakeSkill(int maxLevel, int limitTime, int waitTime, float rate, float gold, float growth, float power,
                float up) {
  Skill s;
  s.maxLevel = maxLevel;
  s.limitTime = limitTime;
  s.waitTime = waitTime;
  s.defaultRate = rate;
  s.defaultGold = gold;
  s.levelUpGoldRate = growth;
  s.baseSkillPower = s.skillPower = power;
  s.skillUpAmount = up;
  return s;
}

// Three skills: 0 doubles its price per level (5 K at level 1) and gains 1 power from 2; 1 is
// active 10 s and waits 100 s; 2 waits 50 s.
std::vector<Skill> ThreeSkills() {
  return {MakeSkill(5, 30, 600, 1, 5, 1, 2, 1), MakeSkill(5, 10, 100, 1, 8, 1, 0, 0.5f), MakeSkill(1, 5, 50, 2, 1, 0, 9, 0)};
}

class SkillMasterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SaveData::SetStore(&store_);
    // The record and the ability list are shared by the whole process, so each test must replace
    // what the one before it left there.
    for (auto& e : SaveData::Instance().skillDataList) e.emplace();
    Ability::totalAbilityList = {};
    SkillMaster::backGroundTime = 0;
    // A quarter of a second is exact in binary, so timers counted down by frames reach 0 without
    // rounding error.
    backend_.SetFrameTime(0.25);
    server_ = &engine_.CreateObject("Backend").AddComponent<BackendMaster>();
    goldUp_ = &engine_.CreateObject("GoldUp");
    master_ = MakeMaster();
  }
  void TearDown() override {
    // The store is a member of the fixture and dies with it, so the record must let go of it
    // first.
    SaveData::SetStore(nullptr);
    Ability::totalAbilityList = {};
  }
  SkillMaster* MakeMaster() {
    auto& m = engine_.CreateObject("Skills").AddComponent<SkillMaster>();
    m.skillList = ThreeSkills();
    m.goldUpEffect = goldUp_;
    return &m;
  }
  SkillData& Data(int n) { return *SaveData::Instance().skillDataList[static_cast<std::size_t>(n)]; }
  Skill& S(int n) { return master_->skillList[static_cast<std::size_t>(n)]; }
  void RunSeconds(double s) {
    // The small margin keeps rounding in the clock from adding a frame: 9.5 s is 38 steps, not 39.
    const double end = backend_.realtimeSinceStartup() + s - 1e-9;
    while (backend_.realtimeSinceStartup() < end) engine_.Step();
  }
  // The record as stored, read back.
  SaveData Stored() {
    SaveData r;
    std::string why;
    EXPECT_TRUE(r.FromJson(store_.Flushed(SaveData::kSaveKey).value_or(""), why)) << why;
    return r;
  }

  MemoryPreferenceStore store_;
  HeadlessBackend backend_;
  Engine engine_{backend_};
  BackendMaster* server_ = nullptr;
  GameObject* goldUp_ = nullptr;
  SkillMaster* master_ = nullptr;
};

TEST_F(SkillMasterTest, InitRebuildsPriceAndPowerFromTheLevel) {
  struct Case {
    int level;
    double price;
    float power;
  };
  // Three levels double 5 K to 40 K and raise the power from 2 to 5. The last case returns to
  // level 0 on the same component, which fails if Init builds on the earlier result instead of the
  // configured values.
  for (const Case c : {Case{0, 5e3, 2}, Case{1, 1e4, 3}, Case{3, 4e4, 5}, Case{0, 5e3, 2}}) {
    Data(0).skillLevel = c.level;
    master_->Init();
    EXPECT_NEAR(Value(S(0).needGoldSet), c.price, c.price * 1e-6) << c.level;
    EXPECT_FLOAT_EQ(S(0).skillPower, c.power) << c.level;
  }
}

TEST_F(SkillMasterTest, BuyingPaysThePriceAndSavesTheLevel) {
  SaveData::Instance().goldSet = DamageSet(2, 1);  // 1 M
  master_->Init();
  master_->SkillLevelUp(0);
  // 1 M less the level 0 price of 5 K; paying the price after the level-up would leave 990 K.
  EXPECT_NEAR(Value(SaveData::Instance().goldSet), 995e3, 1);
  EXPECT_EQ(Data(0).skillLevel, 1);
  EXPECT_FLOAT_EQ(S(0).skillPower, 3);
  EXPECT_NEAR(Value(S(0).needGoldSet), 1e4, 1e-2);
  EXPECT_EQ(Stored().skillDataList[0]->skillLevel, 1);

  // After a reincarnation (levels back to 0, then Init) level 1 is what a fresh game's level 1 is.
  master_->SkillLevelUp(0);
  // Before the reset the skill stands at level 2, with a price of 20 K and a power of 4, so
  // anything carried over would show up in the two checks below.
  Data(0).skillLevel = 0;
  master_->Init();
  master_->SkillLevelUp(0);
  EXPECT_FLOAT_EQ(S(0).skillPower, 3);
  EXPECT_NEAR(Value(S(0).needGoldSet), 1e4, 1e-2);
}

TEST_F(SkillMasterTest, InitRestoresOnlyCooldownsThatEndLater) {
  struct Case {
    std::int64_t serverTime;
    int usedTime;
    bool waiting;
    float waitTimer;
  };
  const Case cases[] = {
      {1000, 1400, true, 400},
      {1000, 1000, false, 0},  // ended this very second
      {1000, 900, false, 0},   // ended in the past
      {0, 1400, false, 0},     // no server time: nothing is restored
  };
  for (const Case& c : cases) {
    // Init starts waits but does not clear them, so each case needs a new component; otherwise the
    // 400 s of the first would still be there in the second.
    master_->Object().Destroy();
    master_ = MakeMaster();
    server_->userData.nowtime = c.serverTime;
    Data(1).usedTime = c.usedTime;
    master_->Init();
    EXPECT_EQ(S(1).isWaiting, c.waiting) << c.usedTime << " at " << c.serverTime;
    EXPECT_FLOAT_EQ(S(1).waitTimer, c.waitTimer) << c.usedTime << " at " << c.serverTime;
  }
}

TEST_F(SkillMasterTest, UseStoresTheCooldownEndAndARestartWaitsTheRest) {
  server_->userData.nowtime = 50'000;
  master_->Init();
  // Only the clock moves here, without a frame, so no timer counts down and the stored end can be
  // checked exactly.
  backend_.AdvanceClock(100);
  Ability::totalAbilityList[11] = 5;  // longer active time
  master_->SkillUse(0);
  EXPECT_TRUE(S(0).isUsing);
  EXPECT_FALSE(S(0).isWaiting);
  EXPECT_FLOAT_EQ(S(0).usingTimer, 35);
  // The cooldown starts when the active time ends: 100 s in, 35 active, 600 waiting.
  EXPECT_EQ(Data(0).usedTime, 50'735);
  EXPECT_EQ(Stored().skillDataList[0]->usedTime, 50'735);

  // A shorter cooldown (T18) is taken off the stored end; the clock's fraction is dropped.
  Ability::totalAbilityList[18] = 20;
  backend_.AdvanceClock(0.75);
  master_->SkillUse(1);
  // Ability 11 is still 5, so skill 1 is active for 15 s. 100.75 + 15 + 100 - 20 is 195.75, stored
  // as 50,195.
  EXPECT_EQ(Data(1).usedTime, 50'000 + static_cast<int>(100.75 + S(1).usingTimer + 100 - 20));

  // The next start, 300 s later by the server: skill 0 waits the 35 active and 400 s more.
  master_->Object().Destroy();
  master_ = MakeMaster();
  server_->userData.nowtime = 50'300;
  master_->Init();
  EXPECT_TRUE(S(0).isWaiting);
  // The stored end 50,735 less the new server time 50,300.
  EXPECT_FLOAT_EQ(S(0).waitTimer, 435);
  EXPECT_FALSE(S(0).isUsing) << "an active skill does not survive a restart";
}

TEST_F(SkillMasterTest, ActiveTimeThenCooldownThenReady) {
  master_->Init();
  engine_.Step();
  Ability::totalAbilityList[18] = 40;  // 100 s cooldown shortened to 60
  master_->SkillUse(1);
  goldUp_->SetActive(true);  // what the use button shows
  // 38 frames leave 0.5 s of active time. Of the three frames run next, the second ends it and the
  // third takes 0.25 s off the cooldown, so the timer reads 59.75, which the tolerance of 0.5
  // below allows for.
  RunSeconds(9.5);
  EXPECT_TRUE(S(1).isUsing);
  EXPECT_TRUE(goldUp_->ActiveSelf());
  RunSeconds(0.75);
  EXPECT_FALSE(S(1).isUsing);
  EXPECT_TRUE(S(1).isWaiting);
  EXPECT_FALSE(goldUp_->ActiveSelf()) << "the effect goes with the active time";
  EXPECT_FLOAT_EQ(S(1).usingTimer, 10) << "ready for the next use";
  EXPECT_NEAR(S(1).waitTimer, 60, 0.5);
  RunSeconds(59);
  EXPECT_TRUE(S(1).isWaiting);
  // 0.75 s of the wait is left at this point. Three frames bring it to 0 and a fourth clears
  // `isWaiting`, so the run has to go past the end of the cooldown.
  RunSeconds(1.5);
  EXPECT_FALSE(S(1).isWaiting);
  EXPECT_EQ(S(1).waitTimer, 0);
  EXPECT_FALSE(S(0).isUsing || S(0).isWaiting || S(2).isUsing || S(2).isWaiting) << "others untouched";
}

TEST_F(SkillMasterTest, BackgroundTimeComesOffCooldownsButNotActiveTime) {
  master_->Init();
  S(0).isWaiting = true;
  S(0).waitTimer = 1200;
  S(1).isWaiting = true;
  S(1).waitTimer = 200;
  S(2).isUsing = true;
  S(2).usingTimer = 5;
  SkillMaster::backGroundTime = 1000;
  master_->BackGroundTimeCheck();
  EXPECT_EQ(SkillMaster::backGroundTime, 0);
  EXPECT_FLOAT_EQ(S(0).waitTimer, 200);
  EXPECT_FLOAT_EQ(S(2).usingTimer, 5);
  // The check leaves skill 1 at -800 with `isWaiting` still set; it takes a frame of Update to
  // clear both.
  engine_.Step();
  EXPECT_TRUE(S(0).isWaiting);
  EXPECT_FALSE(S(1).isWaiting) << "a cooldown shorter than the time away ends at once";
  EXPECT_EQ(S(1).waitTimer, 0);
  EXPECT_TRUE(S(2).isUsing);
}

TEST_F(SkillMasterTest, CooldownResetEndsEveryWaitAndKeepsActiveSkills) {
  server_->userData.nowtime = 10'000;
  master_->Init();
  master_->SkillUse(0);
  master_->SkillUse(1);
  // Skill 1 has 10 s of active time and skill 0 has 30 s, so 10.5 s puts them in different phases
  // for the reset.
  RunSeconds(10.5);  // skill 1 is cooling down, skill 0 still active
  ASSERT_TRUE(S(1).isWaiting);
  ASSERT_TRUE(S(0).isUsing);
  master_->SetSkillTaikiOff();
  EXPECT_FALSE(S(1).isWaiting);
  EXPECT_EQ(S(1).waitTimer, 0);
  EXPECT_TRUE(S(0).isUsing);
  EXPECT_EQ(Data(0).usedTime, 0);
  EXPECT_EQ(Data(1).usedTime, 0);
  // One more frame shows that Update does not bring the wait back after the reset.
  engine_.Step();
  EXPECT_FALSE(S(1).isWaiting);
}

}  // namespace
}  // namespace orv
