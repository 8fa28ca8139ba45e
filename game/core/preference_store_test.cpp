/*
 * Checks both stores against one shared contract, then the file store's behaviour on disk and the
 * choice of the data folder. The contract tests run once per StoreKind, whose make function builds
 * the store over the fixture's folder. TempFolderTest provides a fresh folder and gathers log
 * messages for the tests to search. Persistence is tested by building another store over the same
 * folder: its cache starts empty, so what it returns must come from the files.
 */
#include "game/core/preference_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "game/core/log.h"

namespace orv {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Optional;

// mkdtemp writes the chosen name over the X's in place, so it needs the string's own mutable
// buffer. A failure is recorded and gives an empty path.
fs::path MakeTempFolder() {
  std::string pattern = (fs::path(::testing::TempDir()) / "prefstore-XXXXXX").string();
  char* made = ::mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  return made ? fs::path(made) : fs::path();
}

// Reads straight from disk, past the store's cache. A missing file gives an empty string, just as
// an empty file does.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> FileNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  // directory_iterator promises no order, so the names are sorted to make results comparable.
  std::sort(names.begin(), names.end());
  return names;
}

class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    // The sink captures this fixture, so TearDown must put the old one back before the object
    // dies.
    previousSink_ = Log::SetSink([this](LogLevel, std::string_view m) { log_ += m; log_ += '\n'; });
  }
  void TearDown() override {
    Log::SetSink(previousSink_);
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  fs::path folder_;
  std::string log_;
  Log::Sink previousSink_;
};

// ---------------------------------------------------------------------------------------------
// The contract both stores keep.

struct StoreKind {
  const char* name;
  std::function<std::unique_ptr<PreferenceStore>(const fs::path&)> make;
};

class StoreContractTest : public TempFolderTest, public ::testing::WithParamInterface<StoreKind> {};

TEST_P(StoreContractTest, PendingChangesShowAtOnceAndFlushKeepsThePreviousTextAsBackup) {
  auto store = GetParam().make(folder_);
  EXPECT_EQ(store->Get("k"), std::nullopt);
  // A missing key is not the same as one holding an empty text.
  EXPECT_FALSE(store->Holds("k", ""));
  EXPECT_EQ(store->GetBackup("k"), std::nullopt);

  store->Set("k", "one");
  EXPECT_THAT(store->Get("k"), Optional(std::string("one")));
  EXPECT_TRUE(store->Holds("k", "one"));
  // A mere prefix does not match; the whole text is compared.
  EXPECT_FALSE(store->Holds("k", "on"));
  ASSERT_TRUE(store->Flush());
  EXPECT_TRUE(store->Holds("k", "one"));
  EXPECT_EQ(store->GetBackup("k"), std::nullopt) << "a first write has nothing to back up";

  store->Set("k", "two");
  store->Set("other", "x");
  // This flush replaces "one" by "two", so "one" becomes the backup; "other" is written for the
  // first time and has none.
  ASSERT_TRUE(store->Flush());
  EXPECT_THAT(store->Get("k"), Optional(std::string("two")));
  EXPECT_THAT(store->GetBackup("k"), Optional(std::string("one")));
  EXPECT_EQ(store->GetBackup("other"), std::nullopt);

  store->Set("k", "three");  // the backup moves only on a flush
  EXPECT_THAT(store->GetBackup("k"), Optional(std::string("one")));
  EXPECT_TRUE(store->Holds("k", "three"));
  EXPECT_FALSE(store->Holds("k", "two")) << "the pending text, not the flushed one";

  // Checked while pending and again after the flush, since the stores get there differently: first
  // a marker hides the text, then the text itself is gone.
  store->Delete("k");
  EXPECT_EQ(store->Get("k"), std::nullopt);
  EXPECT_FALSE(store->Holds("k", "three"));
  EXPECT_FALSE(store->Holds("k", ""));
  ASSERT_TRUE(store->Flush());
  EXPECT_EQ(store->Get("k"), std::nullopt);
  EXPECT_FALSE(store->Holds("k", ""));
  EXPECT_EQ(store->GetBackup("k"), std::nullopt) << "a deleted key leaves no old copy to fall back on";
  EXPECT_THAT(store->Get("other"), Optional(std::string("x")));
}

TEST_P(StoreContractTest, QuarantineMovesACopyAsideAndTheKeyReadsMissing) {
  auto store = GetParam().make(folder_);
  EXPECT_EQ(store->Quarantine("k", StoredCopy::Current), std::nullopt) << "nothing to move";

  store->Set("k", "good");
  ASSERT_TRUE(store->Flush());
  // After the second flush "bad" is the current copy and "good" the backup, so each can be moved
  // aside on its own.
  store->Set("k", "bad");
  ASSERT_TRUE(store->Flush());

  EXPECT_NE(store->Quarantine("k", StoredCopy::Current), std::nullopt);
  EXPECT_EQ(store->Get("k"), std::nullopt);
  EXPECT_THAT(store->GetBackup("k"), Optional(std::string("good")));

  EXPECT_NE(store->Quarantine("k", StoredCopy::Backup), std::nullopt);
  EXPECT_EQ(store->GetBackup("k"), std::nullopt);

  store->Set("k", "fresh");  // a quarantined key takes new text as usual
  ASSERT_TRUE(store->Flush());
  EXPECT_THAT(store->Get("k"), Optional(std::string("fresh")));
}

// The file store gets a subfolder that does not exist yet, so the first reads must cope with a
// missing folder and the first flush has to make it.
INSTANTIATE_TEST_SUITE_P(
    Stores, StoreContractTest,
    ::testing::Values(
        StoreKind{"Memory", [](const fs::path&) { return std::make_unique<MemoryPreferenceStore>(); }},
        StoreKind{"File",
                  [](const fs::path& f) { return std::make_unique<FilePreferenceStore>(f / "data"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------
// The file store on disk.

using FilePreferenceStoreTest = TempFolderTest;

TEST_F(FilePreferenceStoreTest, OnlyFlushedChangesReachTheNextRun) {
  const fs::path data = folder_ / "nested" / "data";  // made on the first flush
  {
    FilePreferenceStore store(data);
    store.Set("kept", "v1");
    ASSERT_TRUE(store.Flush());
    store.Set("kept", "v2");
    store.Set("unflushed", "lost");
    // Pending only: it dies with the store, so the next one must still find v1.
    store.Delete("kept");
  }  // exits without flushing
  {
    FilePreferenceStore store(data);
    EXPECT_THAT(store.Get("kept"), Optional(std::string("v1")));
    EXPECT_EQ(store.Get("unflushed"), std::nullopt);
    store.Delete("kept");
    ASSERT_TRUE(store.Flush());
  }
  FilePreferenceStore store(data);
  EXPECT_EQ(store.Get("kept"), std::nullopt);
  EXPECT_TRUE(FileNames(data).empty()) << "no temporary or backup files are left behind";
}

TEST_F(FilePreferenceStoreTest, AnyKeyBecomesItsOwnFileInsideTheFolder) {
  // Some keys would clash or leave the folder if used as they are or only partly escaped: "a.b"
  // becomes a%2Eb.pref, so "a%2Eb" must become a%252Eb.pref.
  const std::vector<std::string> keys = {"SaveData", "a/b", "../escape", "..", "", "a.b",
                                         "a%2Eb",    "A",   "a",         "名前", "sp ace"};
  {
    FilePreferenceStore store(folder_);
    for (const auto& k : keys) store.Set(k, "value of " + k);
    ASSERT_TRUE(store.Flush());
  }
  FilePreferenceStore store(folder_);
  // Two keys with the same file name would make this set smaller than the eleven keys.
  std::set<std::string> files;
  for (const auto& k : keys) {
    SCOPED_TRACE("key '" + k + "'");
    const fs::path p = store.PathFor(k);
    EXPECT_EQ(p.parent_path(), folder_);
    EXPECT_EQ(p.filename().string().find('/'), std::string::npos);
    files.insert(p.filename());
    EXPECT_THAT(store.Get(k), Optional("value of " + k));
  }
  EXPECT_EQ(files.size(), keys.size()) << "two keys share a file";
  // One file per key also shows that a first flush leaves no .tmp or .bak files.
  EXPECT_EQ(FileNames(folder_).size(), keys.size());
  EXPECT_EQ(FilePreferenceStore::FileNameFor("SaveData"), "SaveData.pref");
}

TEST_F(FilePreferenceStoreTest, BackupIsThePreviousFileAndQuarantineKeepsTheExactBytes) {
  FilePreferenceStore store(folder_);
  store.Set("SaveData", "old");
  ASSERT_TRUE(store.Flush());
  store.Set("SaveData", "new");
  ASSERT_TRUE(store.Flush());
  EXPECT_EQ(ReadFile(store.PathFor("SaveData")), "new");
  EXPECT_EQ(ReadFile(store.BackupPathFor("SaveData")), "old");

  // Two damaged copies moved aside within one second must not overwrite each other.
  auto first = store.Quarantine("SaveData", StoredCopy::Current);
  ASSERT_NE(first, std::nullopt);
  store.Set("SaveData", "again");
  ASSERT_TRUE(store.Flush());
  auto second = store.Quarantine("SaveData", StoredCopy::Current);
  ASSERT_NE(second, std::nullopt);
  // When both moves fall within the same second, the later name gets the suffix -1.
  EXPECT_NE(*first, *second);
  EXPECT_EQ(ReadFile(*first), "new");
  EXPECT_EQ(ReadFile(*second), "again");
  EXPECT_THAT(*first, HasSubstr("SaveData.pref.bad-"));
  EXPECT_FALSE(fs::exists(store.PathFor("SaveData")));
  // The first store has dropped the key from its cache; only a new one shows what the disk holds.
  EXPECT_EQ(FilePreferenceStore(folder_).Get("SaveData"), std::nullopt);
}

TEST_F(FilePreferenceStoreTest, AFileThatCannotBeReadIsNotTakenForMissing) {
  // A directory where the file should be: it exists, but reading fails.
  fs::create_directory(folder_ / "SaveData.pref");
  FilePreferenceStore store(folder_);
  // Opening a directory for reading works but read fails, so the text is empty yet present.
  // nullopt would make the key look new.
  EXPECT_THAT(store.Get("SaveData"), Optional(std::string()));
  EXPECT_THAT(log_, HasSubstr("cannot read"));
}

TEST_F(FilePreferenceStoreTest, AFailedFlushKeepsTheChangePendingAndSaysWhy) {
  const fs::path notAFolder = folder_ / "file";
  // The temporary stream closes at the end of the statement, so the file is there before the store
  // is used. No folder can be made beneath a plain file, so Flush fails before it writes the key.
  std::ofstream(notAFolder) << "x";
  FilePreferenceStore store(notAFolder / "data");
  store.Set("k", "v");
  EXPECT_FALSE(store.Flush());
  EXPECT_THAT(log_, HasSubstr("cannot create folder"));
  EXPECT_THAT(store.Get("k"), Optional(std::string("v")));
}

// ---------------------------------------------------------------------------------------------

class DefaultDataFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"XDG_DATA_HOME", "HOME"}) {
      const char* v = std::getenv(name);
      // The value is copied because a later setenv may invalidate getenv's pointer. nullopt
      // records an unset variable, which TearDown unsets again instead of leaving it empty.
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DefaultDataFolderTest, FollowsXdgDataHomeOnlyWhenItIsAbsolute) {
  struct Case {
    const char* xdg;  // nullptr = unset
    const char* expected;
  };
  // An empty or relative value falls back to HOME just as an unset one does, because only a
  // leading slash is accepted.
  const Case cases[] = {
      {"/xdg/data", "/xdg/data/orvane-rush"},
      {nullptr, "/home/p/.local/share/orvane-rush"},
      {"", "/home/p/.local/share/orvane-rush"},
      {"relative/dir", "/home/p/.local/share/orvane-rush"},
  };
  ::setenv("HOME", "/home/p", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg ? c.xdg : "(unset)");
    if (c.xdg) {
      ::setenv("XDG_DATA_HOME", c.xdg, 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(DefaultDataFolder(), fs::path(c.expected));
  }
}

}  // namespace
}  // namespace orv
