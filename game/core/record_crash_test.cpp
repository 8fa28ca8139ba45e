// The record survives a crash at every file operation of a save and of the recovery from a damaged
// record: the store is stopped dead at operation N (for every N), and a fresh start over what it
// left must give back at least the newest progress whose save had returned.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/core/log.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

struct SimulatedCrash {};

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const fs::path& p, std::string_view bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Every text the folder holds under a moved-aside name.
std::vector<std::string> AsideTexts(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().find(".bad-") != std::string::npos) out.push_back(ReadFile(e.path()));
  }
  return out;
}

constexpr int kNoCrash = -1;
constexpr std::string_view kDamaged = "{\"heroName\":\"Mid";
constexpr std::string_view kDamagedBackup = "\x01\x02 not a record";

// What the crashing run did: the progress of every save that returned, and how many file
// operations it got through.
struct CrashRun {
  std::vector<int> acked;
  int operations = 0;
  bool crashed = false;
};

class RecordCrashTest : public ::testing::Test {
 public:
  void SetUp() override {
    previousSink_ = Log::SetSink([](LogLevel, std::string_view) {});
  }
  void TearDown() override {
    SaveData::SetStore(nullptr);
    store_.reset();
    Log::SetSink(previousSink_);
    for (const fs::path& f : folders_) {
      std::error_code ec;
      fs::remove_all(f, ec);
    }
  }

  // Memory-backed where there is one: the test makes some thousand fsyncs, which prove nothing here.
  fs::path NewFolder() {
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::path(::testing::TempDir());
    std::string pattern = (base / "orvane-crash-XXXXXX").string();
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    folders_.push_back(pattern);
    return pattern;
  }

  // A fresh process over `folder`, whose store stops dead before file operation `crashAt`.
  SaveData& Boot(const fs::path& folder, int crashAt, int* count = nullptr) {
    SaveData::SetStore(nullptr);
    store_ = std::make_unique<FilePreferenceStore>(folder);
    if (crashAt != kNoCrash || count) {
      store_->SetFileOpHook([crashAt, count, n = 0](std::string_view, const fs::path&) mutable {
        if (n == crashAt) throw SimulatedCrash{};
        ++n;
        if (count) *count = n;
      });
    }
    SaveData::SetStore(store_.get());
    return SaveData::Instance();
  }

  // Two saves of progress 1 and 2, so the folder holds a record and its last good copy.
  void TwoSaves(const fs::path& folder) {
    SaveData& r = Boot(folder, kNoCrash);
    r.heroName = "Keeper";
    for (int progress : {1, 2}) {
      r.totalTapCount = progress;
      ASSERT_TRUE(SaveData::Save());
    }
  }

  // Starts over `folder` and saves progress 10 and 11, stopping dead at operation `crashAt`.
  CrashRun StartAndSave(const fs::path& folder, int crashAt) {
    CrashRun run;
    try {
      SaveData& r = Boot(folder, crashAt, &run.operations);
      run.acked.push_back(r.totalTapCount);  // what the start recovered counts as progress
      for (int progress : {10, 11}) {
        r.totalTapCount = progress;
        if (SaveData::Save()) run.acked.push_back(progress);
      }
    } catch (const SimulatedCrash&) {
      run.crashed = true;
    }
    SaveData::SetStore(nullptr);
    store_.reset();
    return run;
  }

  // After a crash: the next start, and the one after it, give back at least the newest progress
  // that was acknowledged, and never a new player.
  void ExpectRecovered(const fs::path& folder, int newestAcked, const std::vector<int>& allowed) {
    for (int start = 0; start < 2; ++start) {
      SCOPED_TRACE(start == 0 ? "first start after the crash" : "second start");
      const SaveData& r = Boot(folder, kNoCrash);
      const RecordOrigin origin = SaveData::Origin();
      EXPECT_TRUE(origin == RecordOrigin::Stored || origin == RecordOrigin::LastGoodCopy)
          << "origin " << static_cast<int>(origin);
      EXPECT_EQ(r.heroName, "Keeper");
      EXPECT_GE(r.totalTapCount, newestAcked);
      EXPECT_THAT(allowed, ::testing::Contains(r.totalTapCount));
    }
  }

  std::unique_ptr<FilePreferenceStore> store_;
  std::vector<fs::path> folders_;
  Log::Sink previousSink_;
};

struct Scenario {
  const char* name;
  // Leaves the folder as the crashing run finds it; returns the progress a start must recover.
  std::function<void(RecordCrashTest&, const fs::path&)> prepare;
  int recovered;
};

TEST_F(RecordCrashTest, AKillAtAnyFileOperationOfSaveOrRecoveryLosesNoAcknowledgedProgress) {
  const Scenario scenarios[] = {
      {"saving over an intact record", [](RecordCrashTest& t, const fs::path& f) { t.TwoSaves(f); }, 2},
      {"recovering from a damaged record",
       [](RecordCrashTest& t, const fs::path& f) {
         t.TwoSaves(f);
         WriteFile(FilePreferenceStore(f).PathFor("SaveData"), kDamaged);
       },
       1},
      {"recovering when the record itself is gone",
       [](RecordCrashTest& t, const fs::path& f) {
         t.TwoSaves(f);
         fs::remove(FilePreferenceStore(f).PathFor("SaveData"));
       },
       1},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    // How many file operations the whole run takes when nothing goes wrong.
    const fs::path clean = NewFolder();
    s.prepare(*this, clean);
    const CrashRun full = StartAndSave(clean, kNoCrash);
    ASSERT_FALSE(full.crashed);
    ASSERT_EQ(full.acked, (std::vector<int>{s.recovered, 10, 11}));
    ASSERT_GT(full.operations, 10);
    std::printf("  %s: %d file operations, a crash before each\n", s.name, full.operations);

    for (int at = 0; at <= full.operations; ++at) {
      SCOPED_TRACE("crash before file operation " + std::to_string(at));
      const fs::path folder = NewFolder();
      s.prepare(*this, folder);
      const CrashRun run = StartAndSave(folder, at);
      EXPECT_EQ(run.crashed, at < full.operations);
      // Before the start finished, the progress to keep is what the folder held.
      const int newest = run.acked.empty() ? s.recovered : run.acked.back();
      ExpectRecovered(folder, newest, {s.recovered, 10, 11});
      if (s.recovered == 1 && std::string_view(s.name).find("damaged") != std::string_view::npos) {
        EXPECT_THAT(AsideTexts(folder), ::testing::Contains(std::string(kDamaged)))
            << "the damaged text is kept";
      }
      if (HasFailure()) return;
    }
  }
}

// Both copies damaged: nothing to recover, but a crash anywhere in the start and the first saves
// never loses either damaged text.
TEST_F(RecordCrashTest, ACrashNeverDestroysADamagedCopy) {
  auto prepare = [&](const fs::path& f) {
    TwoSaves(f);
    FilePreferenceStore files(f);
    WriteFile(files.PathFor("SaveData"), kDamaged);
    WriteFile(files.BackupPathFor("SaveData"), kDamagedBackup);
  };
  const fs::path clean = NewFolder();
  prepare(clean);
  const CrashRun full = StartAndSave(clean, kNoCrash);
  ASSERT_FALSE(full.crashed);
  for (int at = 0; at <= full.operations; ++at) {
    SCOPED_TRACE("crash before file operation " + std::to_string(at));
    const fs::path folder = NewFolder();
    prepare(folder);
    StartAndSave(folder, at);
    const SaveData& r = Boot(folder, kNoCrash);
    const auto aside = AsideTexts(folder);
    EXPECT_THAT(aside, ::testing::Contains(std::string(kDamaged)));
    EXPECT_THAT(aside, ::testing::Contains(std::string(kDamagedBackup)));
    EXPECT_TRUE(r.totalTapCount == 0 || r.totalTapCount == 10 || r.totalTapCount == 11) << r.totalTapCount;
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace orv
