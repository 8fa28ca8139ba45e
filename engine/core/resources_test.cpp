/*
 * Writes small files into two temporary roots and checks what a Resources object over them finds:
 * text, whole images, and sprites cut by a JSON file beside the image. Paths are asked for without
 * an extension, so root order and extension order decide which file answers. The PNGs hold a
 * header and no pixels, which is enough because the tests look only at sizes, rectangles, image
 * ids and error texts.
 */
#include "engine/core/resources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace orv {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Two roots in a fresh temporary folder: "hand" (searched first) and "gen".
class ResourcesTest : public ::testing::Test {
 protected:
  fs::path base = fs::temp_directory_path() /
                  ("orv_res_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Built from base, so base must stay declared above it.
  fs::path hand = base / "hand", gen = base / "gen";
  // The root folders need not exist yet: SetUp creates them after this member is built and before
  // the test body runs.
  Resources res{{hand, gen}};

  void SetUp() override {
    // Clears what an earlier run may have left if it ended before TearDown.
    fs::remove_all(base);
    fs::create_directories(hand);
    fs::create_directories(gen);
  }
  void TearDown() override { fs::remove_all(base); }

  static void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next load. Binary mode keeps the newline bytes of a PNG signature unchanged.
    std::ofstream(p, std::ios::binary) << text;
  }
  // Just enough of a PNG for its size to be read.
  static void Png(const fs::path& p, int w, int h) {
    // The length is given because the literal contains zero bytes and would otherwise be cut at
    // the first one: 8 signature bytes, 4 length bytes and 4 type bytes make 16.
    std::string s("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Width then height, highest byte first: 128 becomes 00 00 00 80.
    for (int v : {w, h})
      for (int shift : {24, 16, 8, 0}) s.push_back(static_cast<char>((v >> shift) & 0xff));
    Write(p, s);
  }
};

TEST_F(ResourcesTest, TextTriesRootsInOrderThenExtensionsInOrder) {
  Write(gen / "Table/t.csv", "gen csv");
  Write(hand / "Table/t.txt", "hand txt");
  EXPECT_EQ(res.LoadText("Table/t"), "hand txt");  // the hand-made root wins over a better extension
  Write(hand / "Table/t.json", "hand json");
  EXPECT_EQ(res.LoadText("Table/t"), "hand json");  // .json before .txt
  Write(hand / "Table/t.csv", "hand csv");
  EXPECT_EQ(res.LoadText("Table/t"), "hand csv");
  EXPECT_EQ(res.LoadText("Table/t"), "hand csv");
}

TEST_F(ResourcesTest, MissingResourcesNameThePath) {
  try {
    res.LoadText("Table/tap - enemy_table");
    FAIL();
  } catch (const ResourceError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Table/tap - enemy_table"));
  }
  EXPECT_THROW(res.LoadSheet("Boss/3"), ResourceError);
  // At 24 characters this is as long as a file from Png, so its size alone does not give it away.
  Write(gen / "Boss/4.png", "not a png at all, really");
  try {
    res.LoadSheet("Boss/4");
    FAIL();
  } catch (const ResourceError& e) {
    EXPECT_THAT(e.what(), HasSubstr("Boss/4.png"));
  }
}

TEST_F(ResourcesTest, SheetsFromImageAloneFrameListOrGrid) {
  Png(gen / "Boss/3.png", 64, 48);
  Png(gen / "Hero/3.png", 128, 96);
  // The image holds 4 columns by 3 rows, 12 cells, so the count also has to cut off the last two.
  Write(gen / "Hero/3.json", R"({ "grid": { "w": 32, "h": 32, "count": 10 } })");
  Png(gen / "Soubi.png", 100, 20);
  Write(gen / "Soubi.json", R"({ "frames": [ {"x":0,"y":0,"w":20,"h":20}, {"x":20,"y":0,"w":20,"h":20} ] })");

  const Sprite boss = res.LoadSprite("Boss/3");
  EXPECT_EQ(boss.rect, (RectI{0, 0, 64, 48}));
  EXPECT_EQ(res.LoadSprites("Boss/3").size(), 1u);

  auto hero = res.LoadSprites("Hero/3");
  ASSERT_EQ(hero.size(), 10u);
  EXPECT_EQ(hero[3].rect, (RectI{96, 0, 32, 32}));
  EXPECT_EQ(hero[4].rect, (RectI{0, 32, 32, 32}));  // row-major

  auto soubi = res.LoadSprites("Soubi");
  ASSERT_EQ(soubi.size(), 2u);
  EXPECT_EQ(soubi[1].rect, (RectI{20, 0, 20, 20}));

  // Ids name their files for the backends; the same file keeps its id.
  EXPECT_NE(boss.image, hero[0].image);
  EXPECT_EQ(res.imagePath(boss.image), fs::absolute(gen / "Boss/3.png").string());
  EXPECT_EQ(res.LoadSprite("Boss/3").image, boss.image);
  EXPECT_EQ(res.imagePath(999), "");
}

TEST_F(ResourcesTest, BadFrameDescriptionsAreErrorsNamingTheFile) {
  for (const char* text : {"{ not json", R"({ "frames": [] })", R"({ "grid": { "w": 32, "h": 32, "count": 99 } })",
                           R"({ "other": 1 })"}) {
    // A new object for each text, so nothing loaded for the previous one can answer.
    Resources fresh{{gen}};
    Png(gen / "Enemy/1.png", 64, 64);
    Write(gen / "Enemy/1.json", text);
    try {
      fresh.LoadSheet("Enemy/1");
      // Records the failure without leaving the loop, so the remaining texts are still tried.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const ResourceError& e) {
      EXPECT_THAT(e.what(), HasSubstr("Enemy/1.json")) << text;
    }
  }
}

}  // namespace
}  // namespace orv
