// The fighters' numbers at a high level: pricing the as-many-as-affordable offer and rebuilding the
// hero's numbers at start-up both replay level steps, so they grow with the levels reached.
#include <benchmark/benchmark.h>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"
#include "game/battle/characters.h"
#include "game/battle/level_steps.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"

namespace {

using namespace orv;

constexpr int kLevel = 100000;
constexpr int kMaxTani = 100000;  // the level-size chooser's MAX setting

// The hero's damage and step price at kLevel, built once.
struct HeroAtLevel {
  DamageSet damage{0, 9.1f}, price{0, 50.1f};
  HeroAtLevel() { level_steps::ReplaySteps(kLevel, level_steps::HeroRates(0), damage, price); }
};
const HeroAtLevel& Hero() {
  static const HeroAtLevel h;
  return h;
}

// Gold for roughly `levels` more levels: the step price grows by at least ×1.1332 per level.
DamageSet GoldFor(int levels) {
  DamageSet gold = Hero().price;
  for (int i = 0; i < levels; ++i) gold = DamageCalcMaster::CalcBairitu(gold, 0.1332f);
  return DamageCalcMaster::CalcBairitu(gold, 8.0f);
}

void BM_PriceMaxOffer(benchmark::State& state) {
  const int affordable = static_cast<int>(state.range(0));
  // Beyond what any run holds: the loop runs the whole offer size.
  const DamageSet gold = affordable >= kMaxTani ? DamageSet(1e7f, 999) : GoldFor(affordable);
  LevelUpContent offer;
  for (auto _ : state) {
    offer = level_steps::PriceLevelUp(kLevel, Hero().damage, Hero().price, gold, kMaxTani, level_steps::HeroRates(0));
    benchmark::DoNotOptimize(offer);
  }
  state.counters["levels"] = offer.levelCount;
}
BENCHMARK(BM_PriceMaxOffer)->Arg(1)->Arg(100)->Arg(1000)->Arg(kMaxTani)->Unit(benchmark::kMicrosecond);

void BM_HeroInit(benchmark::State& state) {
  MemoryPreferenceStore store;
  SaveData::SetStore(&store);
  SaveData::Instance().heroLevel = kLevel;
  HeadlessBackend backend;
  Engine engine(backend);
  Characters& characters = engine.CreateObject("Characters").AddComponent<Characters>();
  for (auto _ : state) {
    characters.HeroInit();
    benchmark::DoNotOptimize(characters.heroDamageSet);
  }
  SaveData::SetStore(nullptr);
}
BENCHMARK(BM_HeroInit)->Unit(benchmark::kMicrosecond);

// Replaying a fighter's levels from level 0, up to the top of the int range.
void BM_ReplaySteps(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  for (auto _ : state) {
    DamageSet damage{0, 9.1f}, price{0, 50.1f};
    level_steps::ReplaySteps(levels, level_steps::HeroRates(0), damage, price);
    benchmark::DoNotOptimize(damage);
    benchmark::DoNotOptimize(price);
  }
}
BENCHMARK(BM_ReplaySteps)->Arg(1000)->Arg(kLevel)->Arg(2147483647)->Unit(benchmark::kMicrosecond);

// The MAX offer with more gold than anything costs and no size limit: bounded by the int range.
void BM_PriceEndlessGold(benchmark::State& state) {
  LevelUpContent offer;
  for (auto _ : state) {
    offer = level_steps::PriceLevelUp(0, DamageSet(0, 9.1f), DamageSet(0, 50.1f), DamageSet(1e9f, 999), 2147483647,
                                      level_steps::HeroRates(0));
    benchmark::DoNotOptimize(offer);
  }
  state.counters["levels"] = offer.levelCount;
}
BENCHMARK(BM_PriceEndlessGold)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
