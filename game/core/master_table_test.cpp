/*
 * Pins down how table text becomes rows: what is accepted, what is skipped, and what stops the
 * load with a TableDataError. Each test puts text into an in-memory resource store, loads from it,
 * then checks the rows, the collected warnings or the fields of the error. All but the last test
 * go through the equipment table; the last one loads all six tables side by side and also runs the
 * methods that fill derived fields. Value ranges and references between tables play no part in
 * loading, so a row here may point at rows that no table holds.
 */
#include "game/core/master_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/log.h"
#include "game/core/masters.h"
#include "game/core/text_resources.h"

namespace orv {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Tables come from memory; warnings are collected instead of printed.
class MasterTableTest : public testing::Test {
 protected:
  void SetUp() override {
    // The sink in force is kept so that TearDown can put it back. Messages of other levels are
    // dropped while a test runs.
    previous_ = Log::SetSink([this](LogLevel level, std::string_view m) {
      if (level == LogLevel::Warning) warnings_.emplace_back(m);
    });
  }
  // The sink's lambda holds `this`, so it has to be gone before the fixture is destroyed.
  void TearDown() override { Log::SetSink(previous_); }

  // Loads `text` as the equipment table (a handy mix of int, float and text columns).
  SoubiMasterTable LoadSoubi(const std::string& text) {
    // Stored under the table's own path because the one-argument Load below reads FilePath. A test
    // can overwrite this text later and load again.
    resources_.Set(std::string(SoubiMasterTable::FilePath), text);
    SoubiMasterTable table;
    table.Load(resources_);
    return table;
  }

  // The SoubiNumber of every row, in order.
  static std::vector<int> Numbers(const SoubiMasterTable& t) {
    // SoubiNumber comes from its cell, not from the row's position, so these values show which
    // lines survived and in what order.
    std::vector<int> n;
    for (const SoubiMaster& row : t.All()) n.push_back(row.SoubiNumber);
    return n;
  }

  MemoryTextResources resources_;
  // Grows over the whole test, so one check at the end covers all loads before it.
  std::vector<std::string> warnings_;

 private:
  Log::Sink previous_;
};

// The header's order differs from the members' order, so each cell has to find its member by name.
// The cells also try several number forms: 2.5e1 gives 25, .75 gives 0.75, and a whole 3 is
// accepted in a float column.
TEST_F(MasterTableTest, AssignsCellsToPropertiesByColumnNameInFileOrder) {
  // Columns in an order of their own; the ones left out keep their defaults.
  const SoubiMasterTable t = LoadSoubi(
      "Name_en,AmountRate,SoubiNumber,RareRate,Amount\n"
      "Wooden Sword,0.5,0,0,2.5e1\n"
      "Iron Shield,-1.25,1,2,3\n"
      "Star Ring,0,2,3,.75\n");
  // ASSERT rather than EXPECT, because the indexing below would run past the end if rows were
  // missing.
  ASSERT_EQ(t.All().size(), 3u);
  const SoubiMaster& s = t.All()[1];
  EXPECT_EQ(s.Name_en, "Iron Shield");
  EXPECT_EQ(s.AmountRate, -1.25f);
  EXPECT_EQ(s.RareRate, 2);
  EXPECT_EQ(s.Amount, 3.0f);
  // Neither AbilityNumber nor Name_ja is in the header, so both keep their member initialisers.
  EXPECT_EQ(s.AbilityNumber, 0);
  EXPECT_EQ(s.Name_ja, "");
  EXPECT_EQ(t.All()[0].Amount, 25.0f);
  EXPECT_EQ(t.All()[2].Amount, 0.75f);
  EXPECT_THAT(Numbers(t), ElementsAre(0, 1, 2));
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_F(MasterTableTest, LineEndingsAndBlankLinesDoNotChangeTheRows) {
  // All six texts must give the same three rows. They differ in line endings, a missing final
  // newline, blank lines (one of them holding only a carriage return) and a leading UTF-8 byte
  // order mark. If the mark were kept, it would become part of the first column name and the load
  // would fail on an unknown column.
  const char* variants[] = {
      "SoubiNumber,Name_en\n4,a\n5,b\n6,c",
      "SoubiNumber,Name_en\n4,a\n5,b\n6,c\n",
      "SoubiNumber,Name_en\r\n4,a\r\n5,b\r\n6,c\r\n",
      "SoubiNumber,Name_en\r\n4,a\r\n5,b\r\n6,c",
      "\n\nSoubiNumber,Name_en\n4,a\n\n5,b\n\r\n6,c\n\n\n",
      "\xEF\xBB\xBFSoubiNumber,Name_en\n4,a\n5,b\n6,c\n",
  };
  for (const char* text : variants) {
    const SoubiMasterTable t = LoadSoubi(text);
    EXPECT_THAT(Numbers(t), ElementsAre(4, 5, 6)) << text;
    EXPECT_EQ(t.All().back().Name_en, "c") << "no carriage return left in the last cell";
  }
  // Checked once after the loop: blank lines must not be reported as malformed in any variant.
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_F(MasterTableTest, LinesWithTheWrongCellCountAreLoggedAndSkipped) {
  const SoubiMasterTable t = LoadSoubi(
      "SoubiNumber,RareRate,Name_en\n"
      "0,1,a\n"
      "1,1,b,extra\n"
      "2,1,c\n"
      "3,1\n"
      "4,1,e\n"
      "a line without a comma\n");
  // Later rows move up: row 1 is the one numbered 2.
  EXPECT_THAT(Numbers(t), ElementsAre(0, 2, 4));
  EXPECT_THAT(warnings_,
              ElementsAre("can't load: 1,1,b,extra (Table/tap - soubi_table, line 3: 4 cells, the header has 3)",
                          "can't load: 3,1 (Table/tap - soubi_table, line 5: 2 cells, the header has 3)"));
}

TEST_F(MasterTableTest, OneColumnTableHasNoRows) {
  // A data line needs a comma to count as a row. With a single column no line has one, so the
  // table loads as empty, with neither an error nor a warning.
  const SoubiMasterTable t = LoadSoubi("SoubiNumber\n0\n1\n2\n");
  EXPECT_TRUE(t.All().empty());
  EXPECT_THAT(warnings_, IsEmpty());
}

TEST_F(MasterTableTest, TextKeepsItsSpacesAndNumbersMayHaveThem) {
  // Spaces around a number are ignored and a leading plus is allowed, while text cells are stored
  // as written. The space after the last cell disappears only because it sits at the end of the
  // whole resource.
  const SoubiMasterTable t = LoadSoubi(
      "SoubiNumber,RareRate,Amount,Name_en,Name_ja\n"
      " 12,+3 , -1.5 ,  Blade , 剣 \n");
  ASSERT_EQ(t.All().size(), 1u);
  const SoubiMaster& s = t.All()[0];
  EXPECT_EQ(s.SoubiNumber, 12);
  EXPECT_EQ(s.RareRate, 3);
  EXPECT_EQ(s.Amount, -1.5f);
  EXPECT_EQ(s.Name_en, "  Blade ");
  EXPECT_EQ(s.Name_ja, " 剣");  // only the end of the whole text is trimmed
}

TEST_F(MasterTableTest, ReloadReplacesRowsAndAFailedOneKeepsThem) {
  SoubiMasterTable t = LoadSoubi("SoubiNumber,Name_en\n1,a\n2,b\n");
  resources_.Set(std::string(SoubiMasterTable::FilePath), "SoubiNumber,Name_en\n7,x\n");
  t.Load(resources_);
  EXPECT_THAT(Numbers(t), ElementsAre(7));
  // The row 8,y is valid and is read before the next line throws. Load collects rows in a local
  // list and moves it into the table only after the last line, so row 7 survives whole.
  resources_.Set(std::string(SoubiMasterTable::FilePath), "SoubiNumber,Name_en\n8,y\nnope,z\n");
  EXPECT_THROW(t.Load(resources_), TableDataError);
  EXPECT_THAT(Numbers(t), ElementsAre(7));
}

struct DataErrorCase {
  // Also becomes the test's name, so it must stay unique after punctuation and spaces turn into
  // underscores.
  const char* what;
  const char* text;  // nullptr: no resource at all
  int line;
  // Empty when no column is at fault, never null: the test dereferences it.
  const char* column;
};

class TableDataErrors : public MasterTableTest, public testing::WithParamInterface<DataErrorCase> {};

TEST_P(TableDataErrors, StopLoadingAndNameTableLineAndColumn) {
  const DataErrorCase& c = GetParam();
  // With no text nothing is stored, so the lookup itself fails.
  if (c.text) resources_.Set(std::string(SoubiMasterTable::FilePath), c.text);
  SoubiMasterTable table;
  try {
    table.Load(resources_);
    // FAIL records the failure and returns, so a load that wrongly succeeds does not reach the
    // handler.
    FAIL() << "loaded without an error";
  } catch (const TableDataError& e) {
    EXPECT_EQ(e.table(), "Table/tap - soubi_table");
    EXPECT_EQ(e.line(), c.line);
    EXPECT_EQ(e.column(), c.column);
    const std::string message = e.what();
    EXPECT_THAT(message, HasSubstr("Table/tap - soubi_table"));
    if (c.line > 0) {
      EXPECT_THAT(message, HasSubstr("line " + std::to_string(c.line)));
    }
    if (*c.column) {
      EXPECT_THAT(message, HasSubstr(std::string("\"") + c.column + "\""));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    MasterTable, TableDataErrors,
    testing::Values(
        DataErrorCase{"missing resource", nullptr, 0, ""},
        DataErrorCase{"empty resource", " \r\n", 0, ""},
        DataErrorCase{"unknown column", "SoubiNumber,Colour\n1,red\n", 1, "Colour"},
        DataErrorCase{"column names are case-sensitive", "soubiNumber\n", 1, "soubiNumber"},
        DataErrorCase{"derived field", "SoubiNumber,NameList\n1,x\n", 1, "NameList"},
        DataErrorCase{"duplicate column", "SoubiNumber,Amount,SoubiNumber\n1,2,3\n", 1, "SoubiNumber"},
        DataErrorCase{"text in an int column", "SoubiNumber,RareRate\n0,1\n1,2\n2,high\n", 4, "RareRate"},
        DataErrorCase{"decimals in an int column", "SoubiNumber,RareRate\n0,1.5\n", 2, "RareRate"},
        DataErrorCase{"empty int cell", "SoubiNumber,Name_en\n,x\n", 2, "SoubiNumber"},
        DataErrorCase{"int out of range", "SoubiNumber,Name_en\n3000000000,x\n", 2, "SoubiNumber"},
        DataErrorCase{"two signs", "SoubiNumber,Name_en\n+-3,x\n", 2, "SoubiNumber"},
        DataErrorCase{"trailing junk in a float", "SoubiNumber,Amount\n0,1.5x\n", 2, "Amount"},
        DataErrorCase{"infinite float", "SoubiNumber,Amount\n0,inf\n", 2, "Amount"},
        DataErrorCase{"float out of range", "SoubiNumber,Amount\n0,1e99\n", 2, "Amount"},
        DataErrorCase{"lines counted from the file's start", "\n\nSoubiNumber,Amount\n\n0,x\n", 5, "Amount"}),
    [](const testing::TestParamInfo<DataErrorCase>& info) {
      std::string name;
      // Test names may hold only letters, digits and underscores, so "two signs" becomes
      // two_signs. The cast matters because isalnum is undefined for negative char values.
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name;
    });

// Every documented column of every table is accepted, and each table reads its own resource.
TEST_F(MasterTableTest, EveryTableAcceptsItsFullHeaderUnderItsOwnPath) {
  // All six resources are in place before the first load. A table that read another's path would
  // meet columns it does not know and throw.
  resources_.Set("Table/tap - enemy_table",
                 "AreaNumber,MapImageNumber,MapName_ja,MapName_en,MapName_zh,MapName_ko,MaxStage,HpUpRate,"
                 "HpRate,HpAmount,GoldUpRate,GoldRate,GoldAmount,BossRate,TaisenBossHpRate,BossName_ja,"
                 "BossName_en,BossName_zh,BossName_ko,AbilityNumber,AbilityAmount,SoubiDrop0,SoubiDrop1,"
                 "SoubiDrop2,SoubiDrop3\n"
                 "3,4,草原,Meadow,草原zh,초원,50,0.15,0,10,0.12,0,5,3,1.5,大蛇,Serpent,大蛇zh,뱀,7,0.01,60,90,99,100\n");
  resources_.Set("Table/tap - friend_table",
                 "FriendNumber,ZokuseiNumber,DamageRate,DamageAmount,DamageUpRate,Speed,GoldRate,GoldAmount,"
                 "GoldUpRate,SkillNumber,SkillUpRate,SkillUpCount,Name_ja,Name_en,Name_zh,Name_ko\n"
                 "0,2,1,1.5,0.1,2.5,1,20,0.2,11,0.05,25,騎士,Knight,骑士,기사\n");
  resources_.Set("Table/tap - soubi_table",
                 "SoubiNumber,AbilityNumber,RareRate,Amount,AmountRate,Name_ja,Name_en,Name_zh,Name_ko\n"
                 "0,5,3,0.2,0.01,剣,Sword,剑,검\n");
  resources_.Set("Table/tap - boss_table",
                 "BossNumber,LimitTime,HpRate,HpAmount,GoldRate,GoldAmount,Zokusei0,Zokusei1,Zokusei2,Zokusei3,"
                 "Zokusei4,Zokusei5,Drop0,Drop1,Drop2,Drop3,Drop4,StoneAmount,Name_ja,Name_en,Name_zh,Name_ko,"
                 "AbilityNumber,AbilityAmount\n"
                 "9,30,2,1.5,1,800,1,0,0,1,0,1,4,7,-1,-1,12,3,竜,Dragon,龙,용,20,0.5\n");
  resources_.Set("Table/tap - hihou_table",
                 "HihouNumber,AbilityNumber,HihouBonus,Amount,AmountRate,Name_ja,Name_en,Name_zh,Name_ko\n"
                 "0,8,0.1,1,0.5,杯,Cup,杯zh,잔\n");
  resources_.Set("Table/tap - ability_table",
                 "AbilityNumber,Name_ja,Name_en,Name_zh,Name_ko,Tani,TextAmount\n"
                 "8,会心率,Critical chance,暴击率,치명타,%,0\n");

  EnemyMasterTable enemy;
  enemy.Load(resources_);
  ASSERT_EQ(enemy.All().size(), 1u);
  EnemyMaster& e = enemy.All()[0];
  EXPECT_EQ(e.MapName_en, "Meadow");
  EXPECT_EQ(e.MaxStage, 50);
  // 0.15 has no exact binary form; equality holds because the cell and the literal round to the
  // same float.
  EXPECT_EQ(e.HpUpRate, 0.15f);
  EXPECT_EQ(e.SoubiDrop3, 100.0f);
  // Loading fills only the columns, so the lists are checked after this call. Their order is ja,
  // en, zh, ko.
  e.SetNames();
  EXPECT_THAT(e.NameList_Map, ElementsAre("草原", "Meadow", "草原zh", "초원"));
  EXPECT_THAT(e.NameList_Boss, ElementsAre("大蛇", "Serpent", "大蛇zh", "뱀"));

  FriendMasterTable friends;
  friends.Load(resources_);
  ASSERT_EQ(friends.All().size(), 1u);
  FriendMaster& f = friends.All()[0];
  EXPECT_EQ(f.SkillUpCount, 25);
  EXPECT_EQ(f.Speed, 2.5f);
  // Pairs each rate with its amount: 1 and 1.5 for damage, 1 and 20 for gold.
  f.DamageSetInit();
  EXPECT_EQ(f.damageSet.rate, 1.0f);
  EXPECT_EQ(f.damageSet.damage, 1.5f);
  EXPECT_EQ(f.goldSet.rate, 1.0f);
  EXPECT_EQ(f.goldSet.damage, 20.0f);
  f.SetNames();
  EXPECT_THAT(f.NameList, ElementsAre("騎士", "Knight", "骑士", "기사"));

  SoubiMasterTable soubi;
  soubi.Load(resources_);
  ASSERT_EQ(soubi.All().size(), 1u);
  EXPECT_EQ(soubi.All()[0].RareRate, 3);

  BossMasterTable boss;
  boss.Load(resources_);
  ASSERT_EQ(boss.All().size(), 1u);
  BossMaster& b = boss.All()[0];
  // Gathers the numbered columns into arrays and builds the health and gold values, none of which
  // Load touches.
  b.SetBoss();
  b.SetNames();
  EXPECT_THAT(b.ZokuseiList, ElementsAre(1, 0, 0, 1, 0, 1));
  // The -1 entries pass through unchanged and keep their positions.
  EXPECT_THAT(b.DropList, ElementsAre(4, 7, -1, -1, 12));
  EXPECT_EQ(b.damageSet.rate, 2.0f);
  EXPECT_EQ(b.damageSet.damage, 1.5f);
  EXPECT_EQ(b.goldSet.rate, 1.0f);
  EXPECT_EQ(b.goldSet.damage, 800.0f);
  EXPECT_EQ(b.BossNumber, 9);
  EXPECT_THAT(b.NameList, ElementsAre("竜", "Dragon", "龙", "용"));

  HihouMasterTable hihou;
  hihou.Load(resources_);
  ASSERT_EQ(hihou.All().size(), 1u);
  EXPECT_EQ(hihou.All()[0].HihouBonus, 0.1f);

  AbilityMasterTable ability;
  ability.Load(resources_);
  ASSERT_EQ(ability.All().size(), 1u);
  EXPECT_EQ(ability.All()[0].Tani, "%");
  EXPECT_EQ(ability.All()[0].Name_en, "Critical chance");

  EXPECT_THAT(warnings_, IsEmpty());
}

}  // namespace
}  // namespace orv
