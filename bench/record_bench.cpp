// Saving and loading the player record with every list filled, as a late-game record is. Saves run
// at the save points (a few a minute at most), loading once per start.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "game/core/preference_store.h"
#include "game/core/save_data.h"

namespace {

using orv::SaveData;

void FillRecord(SaveData& s) {
  int n = 1;
  auto next = [&n] { return (n++ * 7919) % 100000; };
  s.firstGameSceneBoolInt = 1;
  s.userId = "k3j9x0a7q2mz";
  s.heroName = "Late-game hero";
  s.firstLoginTime = {2024, 5, 17, 21, 3, 44};
  s.goldSet = orv::DamageSet(57, 123.456f);
  for (auto& v : s.tutorialBoolIntList) v = 1;
  for (auto& v : s.heroAvatarGetBoolIntList) v = 1;
  for (auto& v : s.dropAvatorItemList) v = 1;
  for (auto& v : s.dropSoubiList) v = 1;
  for (auto& v : s.stageNumberList) v = next();
  for (auto& v : s.bossWinList) v = 1;
  for (auto& e : s.soubiDataList) e = orv::SoubiData{2, next()};
  for (auto& e : s.hihouDataList) e = orv::HihouData{2, next()};
  for (auto& e : s.bossKakeraList) e = orv::KakeraData{2, next()};
  for (auto& e : s.areaBossKakeraList) e = orv::KakeraData{1, next()};
  for (auto& e : s.friendDataList) e = orv::FriendData{next(), 0, next() % 50};
  for (auto& e : s.skillDataList) e = orv::SkillData{next() % 30, 1700000000 + next()};
  s.soubiStokList.assign(50, 17);
  s.totalTapCount = 123456789;
  s.crystal = 99999;
}

std::filesystem::path TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "record-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) std::abort();
  return pattern;
}

void BM_RecordToJson(benchmark::State& state) {
  SaveData s;
  FillRecord(s);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string json = s.ToJson();
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_RecordToJson);

void BM_RecordFromJson(benchmark::State& state) {
  SaveData full;
  FillRecord(full);
  const std::string json = full.ToJson();
  std::string why;
  for (auto _ : state) {
    SaveData s;
    if (!s.FromJson(json, why)) state.SkipWithError(why.c_str());
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_RecordFromJson);

// Save() into the in-memory store: the cost on the game thread without the disk.
void BM_SaveMemoryStore(benchmark::State& state) {
  orv::MemoryPreferenceStore store;
  SaveData::SetStore(&store);
  FillRecord(SaveData::Instance());
  for (auto _ : state) SaveData::Save();
  SaveData::SetStore(nullptr);
}
BENCHMARK(BM_SaveMemoryStore);

// Save() to disk: temporary file, fsync, backup link, rename, folder fsync.
void BM_SaveFileStore(benchmark::State& state) {
  const auto folder = TempFolder();
  {
    orv::FilePreferenceStore store(folder);
    SaveData::SetStore(&store);
    FillRecord(SaveData::Instance());
    for (auto _ : state) {
      if (!SaveData::Save()) state.SkipWithError("save failed");
    }
    SaveData::SetStore(nullptr);
  }
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveFileStore)->Unit(benchmark::kMicrosecond);

// A start: a new store over the folder, read the file, parse it.
void BM_LoadFileStore(benchmark::State& state) {
  const auto folder = TempFolder();
  {
    orv::FilePreferenceStore store(folder);
    SaveData::SetStore(&store);
    FillRecord(SaveData::Instance());
    SaveData::Save();
  }
  for (auto _ : state) {
    orv::FilePreferenceStore store(folder);
    SaveData::SetStore(&store);
    benchmark::DoNotOptimize(SaveData::Instance().crystal);
    if (SaveData::Origin() != orv::RecordOrigin::Stored) state.SkipWithError("not loaded");
  }
  SaveData::SetStore(nullptr);
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_LoadFileStore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
