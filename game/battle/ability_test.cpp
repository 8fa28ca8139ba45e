/*
 * Checks the bonus totals against small hand-made tables whose sums can be worked out on paper.
 * Each case starts from a prepared record, changes what the player owns, and lists the totals that
 * should differ from zero. One parameterised test then compares all fifty, so a bonus that lands
 * on the wrong number fails as well as a wrong amount.
 */
#include "game/battle/ability.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "game/battle/test_tables.h"

namespace orv {
namespace {

using testing::Csv;

// Twelve allies (0-9 feed T23, 10 feeds T5, 11 an unread total), thirty maps and five area bosses
// whose pieces feed T24, three pieces of equipment feeding T9, two treasures.
MasterTables SmallTables() {
  MemoryTextResources texts;
  texts.Set("Table/tap - friend_table", Csv("FriendNumber,SkillNumber,SkillUpRate,SkillUpCount", 12, [](int i) {
              return std::to_string(i) + "," + (i < 10 ? "23" : i == 10 ? "5" : "45") + ",0.5,10";
            }));
  texts.Set("Table/tap - enemy_table",
            Csv("AreaNumber,AbilityNumber,AbilityAmount", 30, [](int i) { return std::to_string(i) + ",24,0.5"; }));
  texts.Set("Table/tap - boss_table",
            Csv("BossNumber,AbilityNumber,AbilityAmount", 5, [](int i) { return std::to_string(i) + ",24,0.5"; }));
  texts.Set("Table/tap - soubi_table", Csv("SoubiNumber,AbilityNumber,RareRate,Amount,AmountRate", 3,
                                           [](int i) { return std::to_string(i) + ",9,0,1,0.5"; }));
  // Treasure 0 feeds T0, which the treasure factor scales; treasure 1 feeds T8, which it does not.
  texts.Set("Table/tap - hihou_table", "HihouNumber,AbilityNumber,HihouBonus,Amount,AmountRate\n"
                                       "0,0,0.5,2,1\n"
                                       "1,8,0.25,1,0\n");
  MasterTables tables;
  testing::LoadTestTables(tables, texts);
  // The calculation reads skillPower, which is not among the CSV columns above, so it is filled in
  // here; each ally then gives 0.5.
  for (auto& row : tables.friendMasterTable.All()) row.skillPower = row.SkillUpRate;
  return tables;
}

// A record after the first-run preparation: every list slot holds a default element.
SaveData FreshRecord() {
  SaveData r;
  // The cases reach into elements with ->, which is only valid on a filled optional, so every slot
  // is given a value first.
  for (auto& e : r.friendDataList) e.emplace();
  for (auto& e : r.soubiDataList) e.emplace();
  for (auto& e : r.hihouDataList) e.emplace();
  for (auto& e : r.bossKakeraList) e.emplace();
  for (auto& e : r.areaBossKakeraList) e.emplace();
  return r;
}

struct TotalsCase {
  std::string name;
  std::function<void(SaveData&)> own;
  std::map<int, float> expected;  // every other total must be 0
};

// Expected values are written as sum times factor, so that a failure can be traced to one of the
// two.
const std::vector<TotalsCase> kTotals = {
    {"nothing_owned", [](SaveData&) {}, {}},
    {"an_empty_record_counts_nothing", [](SaveData& r) { r = SaveData(); }, {}},
    {"treasure_factor_scales_only_the_damage_and_gold_totals",
     [](SaveData& r) {
       r.hihouDataList[0]->level = 5;     // T0 += 2 + 5 × 1; factor += 0.5 once, whatever the level
       r.hihouDataList[1]->level = 1;     // T8 += 1; factor += 0.25
       r.friendDataList[10]->friendLevel = 3;  // T5 += 0.5
       // Only the first slot holds equipment; the negative entries are skipped. T9 is outside the
       // scaled set, so 2.5 stays 2.5 despite the factor of 1.75.
       r.soubiSlotList = {1, -1, -10, -10, -10};
       r.soubiDataList[1]->level = 3;     // T9 += 1 + 0.5 × 3
       r.soubiDataList[2]->level = 7;     // not in a slot
     },
     {{0, 7.0f * 1.75f}, {5, 0.5f * 1.75f}, {8, 1.0f}, {9, 2.5f}}},
    {"ten_allies_double_T23",
     [](SaveData& r) {
       // Ten skills of 0.5 sum to 5, and 10 / 10 + 1 doubles that to 10.
       for (int i = 0; i < 10; ++i) r.friendDataList[i]->friendLevel = 1;
     },
     {{23, 5.0f * 2.0f}}},
    {"eleven_allies_count_even_when_feeding_another_total",
     [](SaveData& r) {
       // Ally 10 adds nothing to T23 but still raises the ally count, so the factor is 11 / 10 + 1
       // = 2.1 and T23 is 10.5.
       for (int i = 0; i < 11; ++i) r.friendDataList[i]->friendLevel = 1;
     },
     {{23, 5.0f * 2.1f}, {5, 0.5f}}},
    {"thirty_piece_kinds_double_T24",
     [](SaveData& r) {
       for (int m = 0; m < 25; ++m) r.bossKakeraList[m]->kakera = 1;
       for (int b = 0; b < 5; ++b) r.areaBossKakeraList[b]->kakera = 1;
       // The kinds stay at 25 + 5 = 30 while the pieces become 32, so T24 is 32 × 0.5 = 16,
       // doubled to 32.
       r.bossKakeraList[0]->kakera = 3;  // pieces multiply the amount, not the kinds
     },
     {{24, (30.0f * 0.5f + 1.0f) * 2.0f}}},
    {"pieces_beyond_the_tables_count_nowhere",
     [](SaveData& r) {
       // Indexes 40 and 7 exist in the record, but the tables have 30 and 5 rows, and the loops
       // run over the rows.
       r.bossKakeraList[40]->kakera = 2;
       r.areaBossKakeraList[7]->kakera = 2;
     },
     {}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const TotalsCase& c, std::ostream* os) { *os << c.name; }

class TotalsTest : public ::testing::TestWithParam<TotalsCase> {};

TEST_P(TotalsTest, EveryTotal) {
  const MasterTables tables = SmallTables();
  SaveData record = FreshRecord();
  GetParam().own(record);
  const Ability::Totals t = Ability::CalcTotalAbility(record, tables);
  for (int k = 0; k < Ability::kCount; ++k) {
    const auto it = GetParam().expected.find(k);
    const float want = it == GetParam().expected.end() ? 0.0f : it->second;
    // Compares within 4 units in the last place, because the expected products may round
    // differently from the running sums.
    EXPECT_FLOAT_EQ(t[static_cast<std::size_t>(k)], want) << "T" << k;
  }
}

// The case names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Rules, TotalsTest, ::testing::ValuesIn(kTotals),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orv
