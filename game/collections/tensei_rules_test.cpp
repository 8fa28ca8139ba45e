/*
 * Checks the reset rules on plain records, without an engine or a game. The first two tests pin
 * the gold and stage formulas with tables of numbers, and the next runs ApplyReset over several
 * counts and endless stages. The last two compare a whole record before and after a reset and
 * check that empty list entries stay empty.
 */
#include "game/collections/tensei_rules.h"

#include <gtest/gtest.h>

#include "game/core/test_record.h"

namespace orv {
namespace {

namespace tr = tensei_rules;
// ApplyReset uses battle_rules::kEndlessMapNumber for this index, so a different number there
// makes the stage checks below fail.
constexpr std::size_t kMugen = 14;

// A DamageSet is its damage times 1000 to the power of its rate, so 10 100 appears as rate 1 and
// damage 10.1. The step from two units to three stays at rate 2, since 1.0201 × 101 = 103.0301 is
// below 1000.
TEST(TenseiRulesTest, StartGoldGrowsBy101PerWholeUnitOfBonus25) {
  struct Case {
    float t25;
    float rate, damage;
  } cases[] = {
      {0, 0, 100},          {0.99f, 0, 100},        // below one unit counts nothing
      {-3, 0, 100},                                 // a negative total never shrinks the start
      {1, 1, 10.1f},        {1.99f, 1, 10.1f},      // 100 × 101 = 10 100
      {2, 2, 1.0201f},                              // 100 × 101 × 101 = 1 020 100
      {3, 2, 103.0301f},
  };
  for (const Case& c : cases) {
    const DamageSet gold = tr::StartGold(c.t25);
    EXPECT_EQ(gold.rate, c.rate) << "T25 " << c.t25;
    // The tolerance is relative, one part in 100 000, because each step multiplies floats and
    // rounds; the rate is a whole number and can be compared exactly.
    EXPECT_NEAR(gold.damage, c.damage, c.damage * 1e-5f) << "T25 " << c.t25;
  }
}

TEST(TenseiRulesTest, EndlessMapStartsFiveStagesPerReincarnationUpToTheCap) {
  // 17999 is the last count below the cap, as 17999 × 5 = 89995. The largest int checks that the
  // product doesn't overflow before it is capped.
  struct Case {
    int count, stage;
  } cases[] = {{0, 0}, {1, 5}, {10, 50}, {17999, 89995}, {18000, 90000}, {20000, 90000}, {2147483647, 90000}};
  for (const Case& c : cases) EXPECT_EQ(tr::MugenStartStage(c.count), c.stage) << "count " << c.count;
}

TEST(TenseiRulesTest, StonesCountAndEndlessRecord) {
  struct Case {
    const char* name;
    int pending, countBefore, mugenStage, mugenMax;
    int wantCount, wantStage, wantMax;
  } cases[] = {
      {"first, 7 stones pending", 7, 0, 0, 0, 1, 5, 0},
      {"tenth, run reached 120", 0, 9, 120, 80, 10, 50, 120},
      {"an earlier run went further", 3, 4, 40, 300, 5, 25, 300},
      {"count 20000 after the increment", 2, 19999, 100, 99000, 20000, 90000, 99000},
  };
  // The wanted stage follows the count after the increment, so a count of 9 before the reset gives
  // 10 × 5 = 50. The wanted maximum is the larger of the old maximum and the stage the run
  // reached.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveData r;
    r.stone = 11;
    r.totalDragonStone = 40;
    r.preStageStone = c.pending;
    r.preStageCount = c.countBefore;
    r.stageNumberList[kMugen] = c.mugenStage;
    r.mugenStageMax = c.mugenMax;
    tr::ApplyReset(r, 0);
    EXPECT_EQ(r.stone, 11 + c.pending);
    EXPECT_EQ(r.totalDragonStone, 40 + c.pending);
    EXPECT_EQ(r.preStageStone, 0);
    EXPECT_EQ(r.preStageCount, c.wantCount);
    EXPECT_EQ(r.stageNumberList[kMugen], c.wantStage);
    EXPECT_EQ(r.mugenStageMax, c.wantMax);
  }
}

// A record deep into a run with collections: the reset must change exactly the run's fields.
SaveData RunRecord() {
  SaveData r;
  // The reset test sets expected values for allies 0 and 7 and skill 2 alone, so the entries
  // filled here must already hold what a reset leaves in them.
  FillElementRecords(r);
  r.crystal = 321;
  r.whiteBall = 9;
  r.stone = 5;
  r.totalDragonStone = 12;
  r.preStageStone = 7;
  r.preStageCount = 2;
  r.goldSet = DamageSet(6, 412.5f);
  r.heroLevel = 340;
  r.nowMapNumber = 6;
  r.friendDataList[0] = FriendData{120, 0, 4};
  r.friendDataList[7] = FriendData{15, 1, 0};
  r.skillDataList[2] = SkillData{8, 1700000500};
  r.stageNumberList[0] = 10;
  r.stageNumberList[6] = 37;
  r.stageNumberList[kMugen] = 60;
  // Below the endless stage of 60 set above, so the reset has to raise it.
  r.mugenStageMax = 45;
  r.bossWinList[3] = 1;
  r.bossWinList[12] = 1;
  r.dropSoubiList[4] = 1;
  r.dropAvatorItemList[2] = 1;
  r.heroAvatarGetBoolIntList[5] = 1;
  r.getAvatarAmount = 2;
  r.soubiDataList[3] = SoubiData{2, 5};
  r.soubiSlotList = {3, -1, -10, -10, -10};
  r.soubiStokList = {8, 9};
  r.hihouDataList[1] = HihouData{2, 3};
  r.bossKakeraList[4] = KakeraData{2, 6};
  r.areaBossKakeraList[3] = KakeraData{1, 2};
  r.isAreaBossKakeraEnabled = 1;
  r.setBossNumber = 3;
  r.tutorialBoolIntList.fill(1);
  r.bgmVolume = 2;
  r.tapCount = 900;
  r.totalTapCount = 5000;
  r.areaBossGekihaCount = 4;
  r.pvpResultList = {3, 2, 1};
  r.heroName = "Mira";
  return r;
}

TEST(TenseiRulesTest, ResetChangesTheRunAndKeepsEverythingElse) {
  SaveData after = RunRecord();
  tr::ApplyReset(after, 1);

  SaveData expected = RunRecord();
  // The 7 pending stones go to both totals: 12 + 7 = 19 here and 5 + 7 = 12 in the next line.
  expected.totalDragonStone = 19;
  expected.stone = 12;
  expected.preStageStone = 0;
  expected.preStageCount = 3;
  // Taken from the function itself, since its numbers are pinned by the first test; this one
  // checks that the result reaches the record.
  expected.goldSet = tr::StartGold(1);
  expected.dropSoubiList.fill(0);
  expected.heroLevel = 1;
  expected.nowMapNumber = 0;
  expected.friendDataList[0] = FriendData{0, 0, 4};  // strengthening stays
  expected.friendDataList[7] = FriendData{0, 0, 0};
  expected.skillDataList[2] = SkillData{0, 0};
  expected.mugenStageMax = 60;
  expected.stageNumberList.fill(0);
  // Set after the fill, which would otherwise clear it; the new count of 3 gives 3 × 5 = 15.
  expected.stageNumberList[kMugen] = 15;
  expected.bossWinList.fill(0);

  // Whole documents, so a field changed by mistake shows by name.
  EXPECT_EQ(after.ToJson(), expected.ToJson());
  // The reset clears the boss win that allowed it, so a second reincarnation needs a new win.
  EXPECT_FALSE(tr::CanTensei(after));
  EXPECT_TRUE(tr::CanTensei(RunRecord()));
}

TEST(TenseiRulesTest, AbsentElementRecordsStayAbsent) {
  SaveData r;  // before the first-run preparation every list entry is absent
  // A pending stone shows that the rest of the reset still runs when the lists have no entries.
  r.preStageStone = 1;
  tr::ApplyReset(r, 0);
  EXPECT_FALSE(r.friendDataList[0].has_value());
  EXPECT_FALSE(r.skillDataList[0].has_value());
  EXPECT_EQ(r.stone, 1);
}

}  // namespace
}  // namespace orv
