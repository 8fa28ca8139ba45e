// The battle under load: the headless game on map 0 with 40 allies hired and attacking, taps on
// the battle area and the text pools busy. Ten simulated minutes report the CPU time of a frame
// (median, 99th percentile, worst); the others report, against their targets, the allocations per
// steady frame at 24/48/96 taps a second, the wall time of one simulated hour, a frame with the
// hero at level 100,000 priced on MAX, and the hit-test cost of a tap. Allocations are counted
// once the first simulated minute has warmed the pools up, on the game thread; the record is saved
// as the game saves it (the file store in a temporary folder behind the writer thread), and the
// writer thread's allocations are reported beside them. ORVANE_ALLOC_TRACE=1 prints where they
// come from (see bench/alloc_counter.h).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/game_store.h"
#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_rect.h"
#include "game/battle/characters.h"
#include "game/battle/main_panel.h"
#include "game/core/async_preference_store.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/auto_save.h"
#include "game/ui/common_canvas.h"

namespace {

using namespace orv;

constexpr int kFps = 48;
constexpr int kWarmUpFrames = 60 * kFps;
constexpr int kTotalFrames = 600 * kFps;
constexpr int kAllies = 40;


// The real game from a fresh record: title, Start, map 0, with `kAllies` allies hired.
struct Battle {
  bench::GameStore saves{"battle-bench"};
  PreferenceStore& store = saves.store;
  GameSettings settings;
  std::unique_ptr<GameHarness> game;
  float tx = 0, ty = 0;  // the middle of the tap area

  // `prepare` edits the fresh record before the game starts.
  explicit Battle(bool footer = true, const std::function<void(SaveData&)>& prepare = {}) {
    SaveData::SetStore(&store);
    for (int& seen : SaveData::Instance().tutorialBoolIntList) seen = 1;
    if (prepare) prepare(SaveData::Instance());
    HarnessOptions options;
    options.install = [this](Engine& e) { InstallGame(e, settings); };
    game = std::make_unique<GameHarness>(std::move(options));
    game->Boot(kTitleScene);
    game->RunFrames(1);
    GameObject& start = game->Get("TitleCanvas/StartButton");
    const RectF sr = ComputeUiFrame(start).Rect();
    game->Tap(sr.x + sr.w / 2, sr.y + sr.h / 2);
    game->RunUntil([] { return CommonCanvas::s_CommonCanvas && MainPanel::isTapEnable; }, 5);
    CommonCanvas& canvas = *CommonCanvas::s_CommonCanvas;
    const int allies = std::min<int>(kAllies, static_cast<int>(canvas.friendMasterTable.All().size()));
    for (int i = 0; i < allies; ++i) {
      Characters::FriendRecord(i).friendLevel = 1;
      canvas.mainPanel->SetFriendImage(i);
    }
    // Without the footer, whose menu refresh after every defeat is measured on its own (footer
    // bench), what is left is the battle's own cost.
    if (!footer) canvas.footerPanel = nullptr;
    // The headless recorder keeps each sound call with its clip path: the test backend's strings,
    // not the game's.
    game->backend().Audio().SetRecording(false);
    const RectF area = ComputeUiFrame(game->Get("CommonCanvas/MainPanel/Battle/TapArea")).Rect();
    tx = area.x + area.w / 2;
    ty = area.y + area.h / 2;
  }
  ~Battle() {
    game.reset();
    SaveData::SetStore(nullptr);
  }

  // Queues the taps due by frame f at `tapsPerSecond` (press and release delivered together, so
  // any rate fits in 48 frames a second); returns how many.
  int QueueTaps(int f, int tapsPerSecond, int& done) {
    const int due = static_cast<int>(static_cast<long>(f) * tapsPerSecond / kFps);
    int n = 0;
    for (; done < due; ++done, ++n) {
      game->Press(tx, ty);
      game->Release(tx, ty);
    }
    return n;
  }

  // One frame; returns every allocation it made on this (the game) thread.
  std::uint64_t Step() {
    const std::uint64_t a0 = static_cast<std::uint64_t>(bench::ThreadAllocCount());
    game->engine().Step();
    return static_cast<std::uint64_t>(bench::ThreadAllocCount()) - a0;
  }
};

// Allocations of the other threads (the record's writer) between two points.
struct OtherThreads {
  long start = bench::AllocCount() - bench::ThreadAllocCount();
  double Since() const { return static_cast<double>(bench::AllocCount() - bench::ThreadAllocCount() - start); }
};

int AutoSaves() {
  const AutoSave* saves = CommonCanvas::s_CommonCanvas ? CommonCanvas::s_CommonCanvas->Object().GetComponent<AutoSave>() : nullptr;
  return saves ? saves->savesMade() : 0;
}

int Defeats() { return SaveData::Instance().zakoGekihaCount + SaveData::Instance().bossGekihaCount; }

void PrintTraces() {
  if (std::getenv("ORVANE_ALLOC_TRACE")) bench::PrintAllocationTraces();
}

// Ten simulated minutes at ten taps a second: CPU time per frame and allocations once warm.
void BM_BattleTenMinutes(benchmark::State& state) {
  for (auto _ : state) {
    Battle battle(state.range(0) != 0);
    std::vector<double> micros;
    micros.reserve(kTotalFrames);
    std::uint64_t allocs = 0;
    int framesWithAllocs = 0;
    int nextTap = 0;  // taps so far; tap n is pressed on frame n * 48 / 10
    bool released = true;
    const int startDefeats = Defeats();
    OtherThreads writer;
    for (int f = 0; f < kTotalFrames; ++f) {
      if (f == kWarmUpFrames) writer = OtherThreads{};
      if (!released) {
        battle.game->Release(battle.tx, battle.ty);
        released = true;
      } else if (f >= nextTap * kFps / 10) {
        battle.game->Press(battle.tx, battle.ty);
        released = false;
        ++nextTap;
      }
      bench::TraceAllocations(f >= kWarmUpFrames);
      const auto t0 = std::chrono::steady_clock::now();
      const std::uint64_t a = battle.Step();
      const auto t1 = std::chrono::steady_clock::now();
      bench::TraceAllocations(false);
      if (f >= kWarmUpFrames) {
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        allocs += a;
        if (a) ++framesWithAllocs;
      }
    }
    PrintTraces();
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    battle.saves.store.Drain();
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(micros.size());
    state.counters["frames_with_allocs"] = framesWithAllocs;
    state.counters["writer_allocs"] = writer.Since();
    state.counters["measured_frames"] = static_cast<double>(micros.size());
    state.counters["defeats"] = Defeats() - startDefeats;
    state.counters["stage"] = SaveData::Instance().stageNumberList[0];
    state.counters["taps"] = nextTap;
  }
}
BENCHMARK(BM_BattleTenMinutes)->ArgName("footer")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// Allocations per steady frame at a tap rate (after a warm-up minute, for five minutes). Target 0.
void BM_AllocationsAtTapRate(benchmark::State& state) {
  const int rate = static_cast<int>(state.range(0));
  for (auto _ : state) {
    Battle battle;
    battle.game->backend().SetPresenting(false);
    std::uint64_t allocs = 0;
    int framesWithAllocs = 0, taps = 0;
    constexpr int kMeasured = 300 * kFps;
    OtherThreads writer;
    int savesBefore = 0;
    for (int f = 0; f < kWarmUpFrames + kMeasured; ++f) {
      if (f == kWarmUpFrames) {
        writer = OtherThreads{};
        savesBefore = AutoSaves();
      }
      battle.QueueTaps(f, rate, taps);
      bench::TraceAllocations(f >= kWarmUpFrames);
      const std::uint64_t a = battle.Step();
      bench::TraceAllocations(false);
      if (f >= kWarmUpFrames) {
        allocs += a;
        if (a) ++framesWithAllocs;
      }
    }
    battle.saves.store.Drain();
    PrintTraces();
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / kMeasured;
    state.counters["target_allocs_per_frame"] = 0;
    state.counters["frames_with_allocs"] = framesWithAllocs;
    state.counters["writer_allocs"] = writer.Since();
    state.counters["auto_saves"] = AutoSaves() - savesBefore;
    state.counters["taps"] = taps;
  }
}
BENCHMARK(BM_AllocationsAtTapRate)->ArgName("taps_per_s")->Arg(24)->Arg(48)->Arg(96)->Iterations(1)->Unit(benchmark::kMillisecond);

// One simulated hour at ten taps a second, nothing presented: wall time of the whole hour.
// Target: under one second (3,600 times real time).
void BM_SimulatedHour(benchmark::State& state) {
  for (auto _ : state) {
    Battle battle;
    battle.game->backend().SetPresenting(false);
    const int startDefeats = Defeats();
    int taps = 0;
    constexpr int kFrames = 3600 * kFps;
    const auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
      battle.QueueTaps(f, 10, taps);
      battle.game->engine().Step();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.counters["hour_s"] = seconds;
    state.counters["target_hour_s"] = 1.0;
    state.counters["times_real_time"] = 3600.0 / seconds;
    state.counters["defeats"] = Defeats() - startDefeats;
    state.counters["taps"] = taps;
  }
}
BENCHMARK(BM_SimulatedHour)->Iterations(1)->Unit(benchmark::kMillisecond);

// The hero at level 100,000 with the level-size chooser on MAX and more gold than any run holds:
// every gold change prices the whole offer again. Mean and 99th percentile of a frame at ten taps
// a second. Target: 0.2 ms.
void BM_HeroMaxAtLevel100k(benchmark::State& state) {
  for (auto _ : state) {
    Battle battle(true, [](SaveData& r) {
      r.heroLevel = 100000;
      r.levelUpTani = 100000;
      r.goldSet = DamageSet(1e7f, 999);
    });
    battle.game->backend().SetPresenting(false);
    std::vector<double> ms;
    int taps = 0;
    constexpr int kFrames = 20 * kFps;
    ms.reserve(kFrames);
    for (int f = 0; f < kFrames; ++f) {
      battle.QueueTaps(f, 10, taps);
      const auto t0 = std::chrono::steady_clock::now();
      battle.game->engine().Step();
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    double sum = 0;
    for (double m : ms) sum += m;
    std::sort(ms.begin(), ms.end());
    state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
    state.counters["target_ms"] = 0.2;
    state.counters["hero_level"] = SaveData::Instance().heroLevel;
  }
}
BENCHMARK(BM_HeroMaxAtLevel100k)->Iterations(1)->Unit(benchmark::kMillisecond);

// What routing one tap costs: the hit tests of its press and its release over the battle screen.
// Target: at most 1 µs.
void BM_TapHitTest(benchmark::State& state) {
  Battle battle;
  battle.game->RunSeconds(5);
  auto* ui = battle.game->engine().Service<UiSystem>();
  Component* handler = nullptr;
  for (auto _ : state) {
    handler = ui->HandlerAt({battle.tx, battle.ty});
    benchmark::DoNotOptimize(handler);
    handler = ui->HandlerAt({battle.tx, battle.ty});
    benchmark::DoNotOptimize(handler);
  }
  state.counters["target_us"] = 1.0;
  state.counters["found_handler"] = handler != nullptr;
}
BENCHMARK(BM_TapHitTest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
