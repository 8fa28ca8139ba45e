// Engine core per-frame costs: component updates and sequence resumes, with the allocation count
// of the measured frames (steady state should allocate nothing).
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"

namespace {

using namespace orv;

class Ticker : public Component {
 public:
  float t = 0;
  // Kept tiny so that the time measured is mostly the engine's cost of reaching each component.
  void Update() override { t += static_cast<float>(GetEngine().DeltaTime()); }
};

class Waiter : public Component {
 public:
  long resumes = 0;
  // Never finishes by itself: each resume adds one and waits for the next frame, so the number of
  // live sequences stays constant during the measurement.
  Sequence Loop() {
    for (;;) {
      co_await NextFrame{};
      ++resumes;
    }
  }
};

// 10,000 components (100 objects x 100 components) updated for 1,000 frames per iteration.
void BM_ComponentUpdate(benchmark::State& state) {
  HeadlessBackend backend;
  Engine engine(backend);
  for (int i = 0; i < 100; ++i) {
    GameObject& o = engine.CreateObject("o");
    for (int j = 0; j < 100; ++j) o.AddComponent<Ticker>();
  }
  engine.Step();  // Start
  long allocs = 0, frames = 0;
  for (auto _ : state) {
    // The counter spans all threads and is read right around the steps, so setup allocations are
    // left out.
    const long before = orv::bench::AllocCount();
    for (int f = 0; f < 1000; ++f) engine.Step();
    allocs += orv::bench::AllocCount() - before;
    frames += 1000;
  }
  // Rate plus invert yields elapsed time divided by the count, in seconds. With 10,000 frames of
  // 10,000 updates in 0.5 s, that is 0.5 / 1e8, or 5 ns per update.
  state.counters["ns_per_update"] =
      benchmark::Counter(static_cast<double>(frames) * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_ComponentUpdate)->Unit(benchmark::kMillisecond);

// 10,000 sequences each resumed every frame.
void BM_SequenceResume(benchmark::State& state) {
  HeadlessBackend backend;
  Engine engine(backend);
  GameObject& o = engine.CreateObject("o");
  std::vector<Waiter*> ws;
  for (int i = 0; i < 100; ++i) ws.push_back(&o.AddComponent<Waiter>());
  // Spreads the sequences evenly, 100 to each of the 100 components.
  for (int i = 0; i < 10000; ++i) ws[i % 100]->StartSequence(ws[i % 100]->Loop());
  // Runs before the timed loop, so first-frame work stays out of both the time and the allocation
  // count.
  engine.Step();
  long allocs = 0, frames = 0;
  for (auto _ : state) {
    const long before = orv::bench::AllocCount();
    for (int f = 0; f < 100; ++f) engine.Step();
    allocs += orv::bench::AllocCount() - before;
    frames += 100;
  }
  // The factor 10,000 is the number of sequences started above and must change with it.
  state.counters["ns_per_resume"] =
      benchmark::Counter(static_cast<double>(frames) * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_SequenceResume)->Unit(benchmark::kMillisecond);

// 10,000 sequences waiting on seconds that are not yet due: the cost of checking a waiting one.
void BM_SequenceWaitingCheck(benchmark::State& state) {
  HeadlessBackend backend;
  Engine engine(backend);
  GameObject& o = engine.CreateObject("o");
  auto& w = o.AddComponent<Waiter>();
  struct Long {
    // A billion seconds is over 31 years of engine time, so no wait comes due while the benchmark
    // runs.
    static Sequence Run() { co_await WaitSeconds{1e9}; }
  };
  // Unlike the resume benchmark, all the sequences belong to one component.
  for (int i = 0; i < 10000; ++i) w.StartSequence(Long::Run());
  engine.Step();
  long frames = 0;
  for (auto _ : state) {
    for (int f = 0; f < 100; ++f) engine.Step();
    frames += 100;
  }
  // Divides by sequences times frames, counting one check for each waiting sequence per frame.
  state.counters["ns_per_check"] =
      benchmark::Counter(static_cast<double>(frames) * 10000, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SequenceWaitingCheck)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
