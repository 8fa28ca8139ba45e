// The battle under load: the headless game on map 0 with 40 allies hired and attacking, ten taps a
// second on the battle area and the text pools busy, for ten simulated minutes. Reports the CPU
// time of a frame (median, 99th percentile, worst) and the heap allocations per frame once the
// first simulated minute has warmed the pools up (the headless audio recorder's own strings left
// out).
#include <benchmark/benchmark.h>

#include <execinfo.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/ui/ui_rect.h"
#include "game/battle/characters.h"
#include "game/battle/main_panel.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"

namespace {
std::atomic<std::uint64_t> g_allocs{0};
// BATTLE_BENCH_TRACE=1 prints where steady-state allocations come from (return addresses; feed
// them to addr2line -Cfe battle_bench).
bool g_trace = false;
thread_local bool t_inTrace = false;
std::array<void*, 1 << 16> g_traceAddr{};
std::atomic<int> g_traceCount{0};
}  // namespace

void* operator new(std::size_t n) {
  g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (g_trace && !t_inTrace) {
    t_inTrace = true;
    void* frames[12];
    const int depth = backtrace(frames, 12);
    const int slot = g_traceCount.fetch_add(1);
    if (slot < static_cast<int>(g_traceAddr.size() / 8))
      for (int i = 0; i < 8; ++i) g_traceAddr[static_cast<std::size_t>(slot * 8 + i)] = i + 1 < depth ? frames[i + 1] : nullptr;
    t_inTrace = false;
  }
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace orv;

constexpr int kFps = 48;
constexpr int kWarmUpFrames = 60 * kFps;
constexpr int kTotalFrames = 600 * kFps;
constexpr int kAllies = 40;

void BM_BattleTenMinutes(benchmark::State& state) {
  for (auto _ : state) {
    MemoryPreferenceStore store;
    SaveData::SetStore(&store);
    for (int& seen : SaveData::Instance().tutorialBoolIntList) seen = 1;
    GameSettings settings;
    HarnessOptions options;
    options.install = [&settings](Engine& e) { InstallGame(e, settings); };
    GameHarness game(std::move(options));
    game.Boot(kTitleScene);
    game.RunFrames(1);
    GameObject& start = game.Get("TitleCanvas/StartButton");
    const RectF sr = ComputeUiFrame(start).Rect();
    game.Tap(sr.x + sr.w / 2, sr.y + sr.h / 2);
    game.RunUntil([] { return CommonCanvas::s_CommonCanvas && MainPanel::isTapEnable; }, 5);

    CommonCanvas& canvas = *CommonCanvas::s_CommonCanvas;
    const int allies = std::min<int>(kAllies, static_cast<int>(canvas.friendMasterTable.All().size()));
    for (int i = 0; i < allies; ++i) {
      Characters::FriendRecord(i).friendLevel = 1;
      canvas.mainPanel->SetFriendImage(i);
    }
    // Arg 0 detaches the footer, whose menu refresh after every defeat is measured on its own (footer
    // bench); what is left is the battle's own cost.
    if (state.range(0) == 0) canvas.footerPanel = nullptr;
    const RectF area = ComputeUiFrame(game.Get("CommonCanvas/MainPanel/Battle/TapArea")).Rect();
    const float tx = area.x + area.w / 2, ty = area.y + area.h / 2;

    std::vector<double> micros;
    micros.reserve(kTotalFrames);
    std::uint64_t allocs = 0;
    int framesWithAllocs = 0;
    int nextTap = 0;  // taps so far; tap n is pressed on frame n * 48 / 10
    bool released = true;
    const int startDefeats = SaveData::Instance().zakoGekihaCount + SaveData::Instance().bossGekihaCount;
    for (int f = 0; f < kTotalFrames; ++f) {
      if (!released) {
        game.Release(tx, ty);
        released = true;
      } else if (f >= nextTap * kFps / 10) {
        game.Press(tx, ty);
        released = false;
        ++nextTap;
      }
      g_trace = f >= kWarmUpFrames && std::getenv("BATTLE_BENCH_TRACE") != nullptr;
      game.backend().Audio().ClearEvents();
      const std::uint64_t a0 = g_allocs.load(std::memory_order_relaxed);
      const auto t0 = std::chrono::steady_clock::now();
      game.engine().Step();
      const auto t1 = std::chrono::steady_clock::now();
      g_trace = false;
      // The headless audio recorder keeps each sound call with its clip path (one string each);
      // those are the test backend's, not the game's.
      const std::uint64_t recorded = game.backend().Audio().Events().size();
      game.backend().Audio().ClearEvents();
      const std::uint64_t a = g_allocs.load(std::memory_order_relaxed) - a0 - recorded;
      if (f >= kWarmUpFrames) {
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        allocs += a;
        if (a) ++framesWithAllocs;
      }
    }
    if (std::getenv("BATTLE_BENCH_TRACE")) {
      const int n = std::min<int>(g_traceCount.load(), static_cast<int>(g_traceAddr.size() / 8));
      for (int i = 0; i < n; ++i) {
        backtrace_symbols_fd(&g_traceAddr[static_cast<std::size_t>(i * 8)], 8, 2);
        std::fprintf(stderr, "--\n");
      }
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) { return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))]; };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = micros.back();
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(micros.size());
    state.counters["frames_with_allocs"] = framesWithAllocs;
    state.counters["measured_frames"] = static_cast<double>(micros.size());
    state.counters["defeats"] =
        SaveData::Instance().zakoGekihaCount + SaveData::Instance().bossGekihaCount - startDefeats;
    state.counters["stage"] = SaveData::Instance().stageNumberList[0];
    state.counters["taps"] = nextTap;
    SaveData::SetStore(nullptr);
  }
}
BENCHMARK(BM_BattleTenMinutes)->ArgName("footer")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
