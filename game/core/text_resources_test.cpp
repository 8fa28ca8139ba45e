/*
 * Checks the disk lookup against real files in a scratch folder that is emptied before and removed
 * after each test. One test fixes the order of roots and extensions, the other the refusal of
 * paths that lead outside the roots.
 */
#include "game/core/text_resources.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace orv {
namespace {

namespace fs = std::filesystem;

class FolderTextResourcesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("orvane-text-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  fs::path dir_;
};

TEST_F(FolderTextResourcesTest, FirstRootThenCsvJsonTxt) {
  Write(dir_ / "a/Table/tap - enemy_table.txt", "a txt");
  Write(dir_ / "a/Table/tap - enemy_table.json", "a json");
  Write(dir_ / "b/Table/tap - enemy_table.csv", "b csv");
  Write(dir_ / "b/Table/only_b.txt", "b\r\ntxt");
  Write(dir_ / "a/Table/both.txt", "a both");
  Write(dir_ / "b/Table/both.csv", "b both");
  FolderTextResources res({dir_ / "a", dir_ / "b"});

  EXPECT_EQ(res.LoadText("Table/tap - enemy_table"), "a json");  // first root wins over a better extension
  EXPECT_EQ(res.LoadText("Table/only_b"), "b\r\ntxt");            // read as bytes
  EXPECT_EQ(res.LoadText("Table/both"), "a both");
  EXPECT_EQ(res.LoadText("Table/missing"), std::nullopt);
  EXPECT_EQ(res.LoadText(""), std::nullopt);
}

TEST_F(FolderTextResourcesTest, PathsStayInsideTheRoots) {
  Write(dir_ / "secret.txt", "outside");
  Write(dir_ / "root/Table/x.txt", "inside");
  FolderTextResources res({dir_ / "root"});
  EXPECT_EQ(res.LoadText("Table/x"), "inside");
  EXPECT_EQ(res.LoadText("../secret"), std::nullopt);
  // Joining an absolute path to a root with operator/ would drop the root, so such a path has to
  // be refused beforehand.
  EXPECT_EQ(res.LoadText((dir_ / "secret").string()), std::nullopt);
  // Makes Table/dir.csv a directory, which the lookup must pass over because it accepts regular
  // files only.
  Write(dir_ / "root/Table/dir.csv/keep", "a folder named like a resource");
  EXPECT_EQ(res.LoadText("Table/dir"), std::nullopt);
}

}  // namespace
}  // namespace orv
