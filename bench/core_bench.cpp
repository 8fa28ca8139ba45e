// Big-number arithmetic and display: these run for every tap, ally hit and label refresh.
#include <benchmark/benchmark.h>

#include <array>

#include "game/core/big_number.h"

namespace {

using orv::DamageCalcMaster;
using orv::DamageSet;

// A spread of operands covering each exponent-gap branch.
const std::array<DamageSet, 8> kValues = {DamageSet(0, 12.5f), DamageSet(1, 999.9f), DamageSet(1, 1.5f),
                                          DamageSet(2, 0.0005f), DamageSet(3, 7.25f), DamageSet(4, 300),
                                          DamageSet(31, 1.01f), DamageSet(800, 45.5f)};

void BM_CalcPlus(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // The masks wrap within the eight entries, so the operands repeat every eight iterations; i =
    // 6 pairs entry 6 with entry 1, as 9 & 7 is 1.
    const DamageSet r = DamageCalcMaster::CalcPlus(kValues[i & 7], kValues[(i + 3) & 7]);
    benchmark::DoNotOptimize(r);
    ++i;
  }
}
BENCHMARK(BM_CalcPlus);

void BM_CalcBairitu(benchmark::State& state) {
  // Lives outside the loop, so every call works on the previous result instead of a constant
  // operand.
  DamageSet v(0, 10);
  for (auto _ : state) {
    v = DamageCalcMaster::CalcBairitu(v, 0.15f);  // grows through the renormalisation
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_CalcBairitu);

void BM_CalcTani(benchmark::State& state) {
  std::size_t i = 0;
  for (auto _ : state) {
    // Returns a new string each time, so its construction and destruction are part of the measured
    // cost.
    std::string s = DamageCalcMaster::CalcTani(kValues[i & 7]);
    benchmark::DoNotOptimize(s);
    ++i;
  }
}
BENCHMARK(BM_CalcTani);

void BM_CalcTaniTo(benchmark::State& state) {
  std::size_t i = 0;
  char buf[DamageCalcMaster::kTaniMaxLength];
  for (auto _ : state) {
    benchmark::DoNotOptimize(DamageCalcMaster::CalcTaniTo(kValues[i & 7], buf));
    // Makes the compiler treat the characters in buf as used, so the writes can't be dropped as
    // dead stores.
    benchmark::ClobberMemory();
    ++i;
  }
}
BENCHMARK(BM_CalcTaniTo);

}  // namespace

BENCHMARK_MAIN();
