// Checks the tables and data files we ship: what the game code relies on and cannot check itself
// at run time (rows it indexes, ranks it draws from, numbers it divides by).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/log.h"
#include "game/core/masters.h"
#include "game/core/text_resources.h"

namespace orv {
namespace {

using nlohmann::json;

// The bonus totals that something reads; 26 to 49 count nowhere.
constexpr int kEffectiveAbilities = 26;
// The ability table must have exactly this many rows, numbered 0 to 49. The other tables only have
// an upper limit.
constexpr int kAbilityCount = 50;
constexpr std::size_t kRecordListSize = 100;  // the player record keeps 100 entries per kind
// A row position counted from 0, so the map table needs at least 15 rows before this one can be
// read.
constexpr int kEndlessMap = 14;
// The map's MaxStage must be strictly greater: 90000 fails and 90001 passes.
constexpr int kEndlessStartCap = 90000;  // a reincarnation never starts the endless map further in
// This is a BossNumber, not a row position, so the area boss table may be reordered as long as one
// row keeps the number.
constexpr int kReincarnationBoss = 3;

// Loads the six tables once, through the real loader, and remembers any skipped-line warning.
class ShippedContent : public testing::Test {
 protected:
  // One instance serves the whole suite. Tests reach it through T(), which is const, so one test
  // cannot disturb the rows another one reads.
  struct Tables {
    EnemyMasterTable enemy;
    FriendMasterTable ally;
    SoubiMasterTable soubi;
    BossMasterTable boss;
    HihouMasterTable hihou;
    AbilityMasterTable ability;
    std::vector<std::string> warnings;
  };

  // googletest calls this once, before the first test of the suite. A table error is stored here
  // and turned into a failure by SetUp(), so each test reports it.
  static void SetUpTestSuite() {
    tables_ = new Tables;
    // The lambda captures nothing and writes through the static pointer, so tables_ must be
    // assigned before the sink is installed. Each message is copied into a string because a
    // string_view does not own its text.
    const auto previous = Log::SetSink([](LogLevel level, std::string_view m) {
      if (level == LogLevel::Warning) tables_->warnings.emplace_back(m);
    });
    const FolderTextResources resources({ORVANE_SOURCE_ASSETS});
    // The first table that throws ends the loading, and the tables after it stay unloaded. No test
    // body may run in that state.
    try {
      tables_->enemy.Load(resources);
      tables_->ally.Load(resources);
      tables_->soubi.Load(resources);
      tables_->boss.Load(resources);
      tables_->hihou.Load(resources);
      tables_->ability.Load(resources);
    } catch (const TableDataError& e) {
      loadError_ = e.what();
    }
    // This runs after a good load and after a caught table error alike. The old sink has to be
    // back before TearDownTestSuite() deletes the object the temporary one writes to.
    Log::SetSink(previous);
  }
  static void TearDownTestSuite() {
    delete tables_;
    tables_ = nullptr;
  }
  // A fatal failure in SetUp() makes googletest skip the test body, so no test goes on to index
  // rows of a half-loaded set.
  void SetUp() override { ASSERT_EQ(loadError_, "") << "a shipped table does not load"; }

  // There is no null check: the reference is valid only between SetUpTestSuite() and
  // TearDownTestSuite().
  static const Tables& T() { return *tables_; }

  // A missing file is reported here and gives a null value. Callers must test the shape of the
  // result before they index it.
  static json ReadData(const std::string& name) {
    const std::filesystem::path path = std::filesystem::path(ORVANE_SOURCE_ASSETS) / "Data" / name;
    std::ifstream in(path);
    if (!in) {
      ADD_FAILURE() << "missing " << path;
      return json();
    }
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, malformed text yields a discarded value and no failure is recorded
    // here. For that value is_object() and contains() are false, so the caller's first assertion
    // catches it.
    return json::parse(text.str(), nullptr, /*allow_exceptions=*/false);
  }

  // A big number read from two columns: a whole exponent and a mantissa in [1, 1000), as the
  // arithmetic expects of a fresh value.
  static void ExpectBigNumber(float rate, float amount, const std::string& where) {
    EXPECT_GE(rate, 0) << where;
    // An exponent of 3 passes, while 2.5 truncates to 2 and fails.
    EXPECT_EQ(rate, std::trunc(rate)) << where << ": exponent must be whole";
    EXPECT_GE(amount, 1) << where;
    EXPECT_LT(amount, 1000) << where;
  }

  static void ExpectBonusNumber(int ability, const std::string& where) {
    EXPECT_GE(ability, 0) << where;
    // 25 is the last number accepted. 26 fails even though the ability table has a row for it.
    EXPECT_LT(ability, kEffectiveAbilities) << where << ": that total counts nowhere";
  }

  static void ExpectNames(const LocalizedText& names, const std::string& where) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      // This expectation does not stop the loop, so the emptiness test below is still needed:
      // front() and back() are undefined on an empty string.
      EXPECT_FALSE(names[i].empty()) << where << " language " << i;
      // Cells are not trimmed, so a stray blank would show on screen.
      if (!names[i].empty()) {
        EXPECT_NE(names[i].front(), ' ') << where << " language " << i;
        EXPECT_NE(names[i].back(), ' ') << where << " language " << i;
      }
    }
  }

  static inline Tables* tables_ = nullptr;
  static inline std::string loadError_;
};

TEST_F(ShippedContent, TablesLoadEveryLineAndFitTheRecord) {
  EXPECT_THAT(T().warnings, testing::IsEmpty()) << "a line was skipped";
  const std::vector<std::pair<const char*, std::size_t>> sizes = {
      {"enemy", T().enemy.All().size()}, {"ally", T().ally.All().size()},   {"equipment", T().soubi.All().size()},
      {"boss", T().boss.All().size()},   {"treasure", T().hihou.All().size()},
  };
  for (const auto& [name, size] : sizes) {
    // An empty table would pass the row-by-row tests without checking anything, so this is where
    // it gets caught.
    EXPECT_GT(size, 0u) << name;
    // Exactly 100 rows still fit, at positions 0 to 99.
    EXPECT_LE(size, kRecordListSize) << name;
  }
  EXPECT_EQ(T().ability.All().size(), static_cast<std::size_t>(kAbilityCount));
}

TEST_F(ShippedContent, EveryRowIsNamedInFourLanguages) {
  // Rows are taken by value, so SetNames() works on a copy and the shared table stays as loaded.
  // Maps are handled apart from the other kinds because each row carries two name lists.
  for (EnemyMaster row : T().enemy.All()) {
    row.SetNames();
    ExpectNames(row.NameList_Map, "map " + row.MapName_en);
    ExpectNames(row.NameList_Boss, "map boss " + row.BossName_en);
  }
  // A generic lambda, since the five tables have different row types that share only SetNames()
  // and NameList. The counter restarts with each call, so a failure reads like "ally 0" for the
  // first row.
  const auto each = [](auto rows, const std::string& kind) {
    int i = 0;
    for (auto row : rows) {
      row.SetNames();
      ExpectNames(row.NameList, kind + " " + std::to_string(i++));
    }
  };
  each(T().ally.All(), "ally");
  each(T().soubi.All(), "equipment");
  each(T().boss.All(), "area boss");
  each(T().hihou.All(), "treasure");
  each(T().ability.All(), "ability");
}

TEST_F(ShippedContent, BonusesNameTotalsThatHaveAnEffect) {
  for (const auto& r : T().enemy.All()) ExpectBonusNumber(r.AbilityNumber, "map " + r.MapName_en);
  for (const auto& r : T().ally.All()) ExpectBonusNumber(r.SkillNumber, "ally " + r.Name_en);
  for (const auto& r : T().soubi.All()) ExpectBonusNumber(r.AbilityNumber, "equipment " + r.Name_en);
  for (const auto& r : T().boss.All()) ExpectBonusNumber(r.AbilityNumber, "area boss " + r.Name_en);
  for (const auto& r : T().hihou.All()) ExpectBonusNumber(r.AbilityNumber, "treasure " + r.Name_en);
  // Ability row k describes total k.
  const auto abilities = T().ability.All();
  // Only the order is checked here; that there are exactly 50 rows is checked by the first test.
  for (std::size_t k = 0; k < abilities.size(); ++k) EXPECT_EQ(abilities[k].AbilityNumber, static_cast<int>(k));
}

TEST_F(ShippedContent, MapsHoldTheRowsTheGameIndexes) {
  // The size assertion below has to be fatal, because the endless map's row is read by position
  // right after it.
  const auto maps = T().enemy.All();
  // Field items draw with map 5, the crystal draw with map 9, and 14 is the endless map.
  ASSERT_GT(maps.size(), static_cast<std::size_t>(kEndlessMap));
  // The endless map must never be cleared by where a reincarnation starts it.
  EXPECT_GT(maps[kEndlessMap].MaxStage, kEndlessStartCap);
  for (const auto& m : maps) {
    const std::string where = "map " + m.MapName_en;
    EXPECT_GT(m.MaxStage, 0) << where;
    EXPECT_GT(m.HpUpRate, 0) << where;
    EXPECT_GT(m.GoldUpRate, 0) << where;
    ExpectBigNumber(m.HpRate, m.HpAmount, where + " hit points");
    ExpectBigNumber(m.GoldRate, m.GoldAmount, where + " gold");
    // Thresholds fall from rank 1 to rank 3, so every rank can drop.
    EXPECT_LT(m.SoubiDrop0, 100) << where;
    // The steps are strict, so equal neighbours fail: 40, 15, 3 passes, but 40, 40, 3 does not.
    EXPECT_GT(m.SoubiDrop0, m.SoubiDrop1) << where;
    EXPECT_GT(m.SoubiDrop1, m.SoubiDrop2) << where;
    EXPECT_GT(m.SoubiDrop2, 0) << where;
    // Truncated, this is the versus boss's strength and white-ball reward; 0 would pay nothing.
    EXPECT_GE(m.TaisenBossHpRate, 1) << where;
    EXPECT_GT(m.AbilityAmount, 0) << where;
  }
}

TEST_F(ShippedContent, EveryRarityHasEquipmentAndRarerMeansFewer) {
  std::vector<int> perRank(4, 0);
  for (const auto& s : T().soubi.All()) {
    // Both range checks are fatal because the value then indexes perRank, which has four entries.
    // A negative rarity would turn into a huge index once cast.
    ASSERT_GE(s.RareRate, 0) << s.Name_en;
    ASSERT_LE(s.RareRate, 3) << s.Name_en;
    ++perRank[static_cast<std::size_t>(s.RareRate)];
    EXPECT_GT(s.Amount, 0) << s.Name_en;
  }
  for (int k = 0; k < 4; ++k) EXPECT_GT(perRank[k], 0) << "no equipment of rarity " << k << " to draw";
  // Equal counts are allowed: 12, 8, 8, 3 passes, while 8, 12, 5, 3 fails and names rarity 1.
  for (int k = 0; k < 3; ++k) EXPECT_GE(perRank[k], perRank[k + 1]) << "rarity " << k + 1;
}

TEST_F(ShippedContent, AlliesAttackAndGrowTheirBonus) {
  std::vector<int> perElement(5, 0);
  for (const auto& a : T().ally.All()) {
    const std::string where = "ally " + a.Name_en;
    EXPECT_GT(a.SkillUpCount, 0) << where;  // divides the level
    EXPECT_GT(a.Speed, 0) << where;         // seconds between hits
    EXPECT_LE(a.Speed, 5) << where;
    // Fatal for the same reason as with rarities: the number indexes the five counters.
    ASSERT_GE(a.ZokuseiNumber, 0) << where;
    ASSERT_LE(a.ZokuseiNumber, 4) << where;
    ++perElement[static_cast<std::size_t>(a.ZokuseiNumber)];
    EXPECT_GT(a.SkillUpRate, 0) << where;
    ExpectBigNumber(a.DamageRate, a.DamageAmount, where + " damage");
    ExpectBigNumber(a.GoldRate, a.GoldAmount, where + " price");
  }
  // Area bosses absorb elements; every element needs allies to switch to.
  const auto [fewest, most] = std::minmax_element(perElement.begin(), perElement.end());
  // Counts of 7, 7, 6, 7, 6 differ by 1 and pass; 8, 7, 6, 7, 6 differ by 2 and fail.
  EXPECT_LE(*most - *fewest, 1);
}

TEST_F(ShippedContent, AreaBossesCanBeFoughtAndPay) {
  // Kept as a signed int so it can be compared with drop values, which may be -1.
  const auto soubiCount = static_cast<int>(T().soubi.All().size());
  std::set<int> numbers;
  for (const auto& b : T().boss.All()) {
    const std::string where = "area boss " + b.Name_en;
    // The number indexes the record's 100-entry win list and must be one boss's alone.
    EXPECT_GE(b.BossNumber, 0) << where;
    EXPECT_LT(b.BossNumber, static_cast<int>(kRecordListSize)) << where;
    // insert() also fills the set that the last check reads. Its second member is false when the
    // number was already there.
    EXPECT_TRUE(numbers.insert(b.BossNumber).second) << where << ": number used twice";
    EXPECT_GT(b.LimitTime, 0) << where;
    ExpectBigNumber(b.HpRate, b.HpAmount, where + " hit points");
    ExpectBigNumber(b.GoldRate, b.GoldAmount, where + " gold");
    // The sum below works as a count only if each flag is 0 or 1; a 2 and a -1 could otherwise
    // cancel out.
    for (const int z : {b.Zokusei0, b.Zokusei1, b.Zokusei2, b.Zokusei3, b.Zokusei4, b.Zokusei5}) {
      EXPECT_TRUE(z == 0 || z == 1) << where;
    }
    // Absorbing every element and the taps would make the fight unwinnable without skill 5.
    EXPECT_LT(b.Zokusei0 + b.Zokusei1 + b.Zokusei2 + b.Zokusei3 + b.Zokusei4 + b.Zokusei5, 6) << where;
    // Each drop is -1 or a row position in the equipment table. With 40 rows, 39 passes and 40
    // fails, so removing equipment can break bosses that drop the last rows.
    for (const int d : {b.Drop0, b.Drop1, b.Drop2, b.Drop3, b.Drop4}) {
      EXPECT_TRUE(d == -1 || (d >= 0 && d < soubiCount)) << where << " drops " << d;
    }
    EXPECT_GT(b.StoneAmount, 0) << where;
  }
  EXPECT_TRUE(numbers.contains(kReincarnationBoss)) << "nobody opens reincarnation";
}

TEST_F(ShippedContent, TreasuresAddToTheTreasureFactor) {
  for (const auto& h : T().hihou.All()) {
    EXPECT_GT(h.HihouBonus, 0) << h.Name_en;
    // The bonus is a fraction: 0.05 passes, while the same share written as 5 fails.
    EXPECT_LT(h.HihouBonus, 1) << h.Name_en;
    EXPECT_GT(h.Amount, 0) << h.Name_en;
  }
}

TEST_F(ShippedContent, SkillListIsComplete) {
  const json data = ReadData("skills.json");
  // Stops the test for a missing or malformed file. The const operator[] used below must not be
  // given an absent key, so contains() comes first each time.
  ASSERT_TRUE(data.is_object());
  ASSERT_TRUE(data.contains("skillList"));
  const json& skills = data["skillList"];
  ASSERT_TRUE(skills.is_array());
  // The battle gives skills 0 to 5 their effects; the record has room for 10.
  ASSERT_EQ(skills.size(), 6u);
  for (std::size_t n = 0; n < skills.size(); ++n) {
    const json& s = skills[n];
    const std::string where = "skill " + std::to_string(n);
    for (const char* key : {"skillNum", "maxLevel", "unlockLevel", "limitTime", "waitTime", "defaultRate",
                            "defaultGold", "levelUpGoldRate", "skillPower", "skillUpAmount", "name", "description"}) {
      ASSERT_TRUE(s.contains(key)) << where << " lacks " << key;
    }
    // The number must equal the position in the list, so entries cannot be reordered without
    // renumbering them.
    EXPECT_EQ(s["skillNum"].get<int>(), static_cast<int>(n)) << where;
    for (const char* key : {"maxLevel", "unlockLevel", "limitTime", "waitTime"}) {
      // get<int>() would quietly turn 2.5 into 2, so the stored type is checked before the ranges.
      EXPECT_TRUE(s[key].is_number_integer()) << where << " " << key;
    }
    EXPECT_GE(s["maxLevel"].get<int>(), 1) << where;
    EXPECT_GE(s["unlockLevel"].get<int>(), 1) << where;
    EXPECT_GT(s["limitTime"].get<int>(), 0) << where;
    // Unlike the time limit, the wait may be 0.
    EXPECT_GE(s["waitTime"].get<int>(), 0) << where;
    ExpectBigNumber(s["defaultRate"].get<float>(), s["defaultGold"].get<float>(), where + " price");
    EXPECT_GE(s["levelUpGoldRate"].get<float>(), 0) << where;
    for (const char* key : {"name", "description"}) {
      ASSERT_TRUE(s[key].is_array()) << where << " " << key;
      ASSERT_EQ(s[key].size(), 4u) << where << " " << key;
      for (const json& text : s[key]) EXPECT_FALSE(text.get<std::string>().empty()) << where << " " << key;
    }
  }
}

TEST_F(ShippedContent, ShopSlotsPoolsAndLevelSizes) {
  const json shop = ReadData("crystal_shop.json");
  ASSERT_TRUE(shop.contains("useAmountList"));
  ASSERT_EQ(shop["useAmountList"].size(), 3u);  // gold pack, skill reset, equipment draw
  for (const json& v : shop["useAmountList"]) {
    ASSERT_TRUE(v.is_number_integer());
    // Prices are stored as negative amounts: -50 passes, while 0 and 50 fail.
    EXPECT_LT(v.get<int>(), 0) << "a price is taken off the crystals";
  }

  const json slots = ReadData("soubi_slots.json");
  ASSERT_TRUE(slots.contains("kaihouAmount"));
  const std::vector<int> kaihou = slots["kaihouAmount"].get<std::vector<int>>();
  ASSERT_EQ(kaihou.size(), 5u);
  EXPECT_EQ(kaihou[0], 0) << "the first slot is open from the start";
  // Strictly rising from 0: 0, 10, 30, 60, 100 passes, but a repeated amount fails.
  for (std::size_t i = 1; i < kaihou.size(); ++i) EXPECT_GT(kaihou[i], kaihou[i - 1]);

  const json pools = ReadData("pools.json");
  // Pools are listed per panel because the two differ: TaisenPanel is not asked for tapEffectPool
  // or goldTextPool.
  const std::vector<std::pair<const char*, std::vector<const char*>>> panels = {
      {"MainPanel", {"tapEffectPool", "damageTextPool", "criticalDamageTextPool", "friendDamageTextPool", "goldTextPool"}},
      {"TaisenPanel", {"damageTextPool", "criticalDamageTextPool", "friendDamageTextPool"}},
  };
  for (const auto& [panel, names] : panels) {
    ASSERT_TRUE(pools.contains(panel)) << panel;
    for (const char* pool : names) {
      ASSERT_TRUE(pools[panel].contains(pool)) << panel << "." << pool;
      // at() throws when prepareCount is absent, and googletest by default reports that as a
      // failure of this test.
      const int keep = pools[panel][pool].at("prepareCount").get<int>();
      EXPECT_GE(keep, 0) << panel << "." << pool;
      EXPECT_LE(keep, 100) << panel << "." << pool << " keeps more than a pool may hold";
    }
  }

  // The chooser's labels read x1, x10, x100 and MAX.
  const json sizes = ReadData("level_sizes.json");
  ASSERT_TRUE(sizes.contains("levelUpTaniList"));
  const std::vector<int> tani = sizes["levelUpTaniList"].get<std::vector<int>>();
  ASSERT_EQ(tani.size(), 4u);
  EXPECT_EQ(tani[0], 1);
  // The stored sizes differ from the labels: x10 goes with 11 and x100 with 101, while x1 is plain
  // 1. Changing the data to 10 or 100 fails here.
  EXPECT_EQ(tani[1], 11);
  EXPECT_EQ(tani[2], 101);
  // The MAX entry has no fixed value; it only has to exceed the x100 size.
  EXPECT_GT(tani[3], 101);
}

}  // namespace
}  // namespace orv
