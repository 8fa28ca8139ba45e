#include "game/battle/drop_select.h"

#include <gtest/gtest.h>

#include "game/battle/test_tables.h"

namespace orv {
namespace {

// Two maps with different odds; rarity lists as the canvas builds them, rank 2 left empty.
class DropSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MemoryTextResources texts;
    texts.Set("Table/tap - enemy_table", "AreaNumber,SoubiDrop0,SoubiDrop1,SoubiDrop2\n"
                                         "0,30,10,2\n"
                                         "1,90,50,20\n");
    testing::LoadTestTables(tables, texts);
  }
  MasterTables tables;
  std::array<std::vector<int>, 4> ranks{std::vector<int>{0, 3, 6}, {1, 4}, {}, {9}};
};

TEST_F(DropSelectTest, TheMapRowsThresholdsPickTheRankAndThePickAnEntryOfIt) {
  struct Case {
    int map;
    float r;
    std::uint32_t pick;
    int soubi;
  } const cases[] = {
      {0, 100, 0, 0}, {0, 30.5f, 2, 6}, {0, 30.5f, 4, 3},  // rank 0, the pick wraps round the list
      {0, 30, 1, 4},  {0, 10.5f, 0, 1},                    // exactly 30 is not above it: rank 1
      {0, 2, 7, 9},   {0, 0, 0, 9},                        // rank 3
      {1, 60, 0, 1},  {1, 91, 1, 3},                       // another map's odds
  };
  for (const Case& c : cases)
    EXPECT_EQ(DropSelect::SelectDropSoubiNumber(tables, ranks, c.map, c.r, c.pick), c.soubi) << c.map << " " << c.r;
}

TEST_F(DropSelectTest, AMissingMapRowOrAnEmptyRankGivesNothing) {
  EXPECT_EQ(DropSelect::SelectDropSoubiNumber(tables, ranks, 2, 50, 0), -1);
  EXPECT_EQ(DropSelect::SelectDropSoubiNumber(tables, ranks, -1, 50, 0), -1);
  EXPECT_EQ(DropSelect::SelectDropSoubiNumber(tables, ranks, 0, 5, 0), -1);  // rank 2 is empty
}

}  // namespace
}  // namespace orv
