// The real game on the SDL backend's offscreen (software) renderer at the window's default size,
// map 0 with 40 allies hired, saving through the game's own store. Three figures, each against its
// target: the heap allocations per steady frame of the battle at ten taps a second (every malloc
// of the game thread, C++, SDL, SDL_ttf, FreeType and HarfBuzz alike; ORVANE_ALLOC_TRACE=1 prints
// where they come from), the frames of the area-boss dialog opening, and the frames of the allies
// list being dragged. Frame time is the engine step with drawing and presenting. The random
// generator has a fixed seed, so runs (and builds) meet the same enemies and drops.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/alloc_counter.h"
#include "bench/game_store.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/core/engine.h"
#include "engine/ui/ui_rect.h"
#include "game/battle/characters.h"
#include "game/battle/main_panel.h"
#include "game/collections/boss_panel.h"
#include "game/core/async_preference_store.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"

// Every allocation of the process goes through malloc, whichever library asks (FreeType and
// HarfBuzz call it directly, not through SDL_malloc): count them per thread here, then hand them
// to glibc's own.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}
namespace {
thread_local long t_mallocs = 0;
}  // namespace
extern "C" {
void* malloc(std::size_t n) {
  ++t_mallocs;
  orv::bench::TraceAllocation();
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  ++t_mallocs;
  orv::bench::TraceAllocation();
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  ++t_mallocs;
  orv::bench::TraceAllocation();
  return __libc_realloc(p, n);
}
void* aligned_alloc(std::size_t align, std::size_t n) {
  ++t_mallocs;
  orv::bench::TraceAllocation();
  return __libc_memalign(align, n);
}
void* memalign(std::size_t align, std::size_t n) {
  ++t_mallocs;
  orv::bench::TraceAllocation();
  return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
  ++t_mallocs;
  orv::bench::TraceAllocation();
  void* p = __libc_memalign(align, n);
  if (!p) return 12;  // ENOMEM
  *out = p;
  return 0;
}
}

namespace {

using namespace orv;

constexpr int kFps = 48;
constexpr int kAllies = 40;

// The SDL backend with pointer events added in canvas units, delivered with the next frame.
class InjectingBackend : public Backend {
 public:
  explicit InjectingBackend(SdlBackend& sdl) : sdl_(sdl) { queued_.reserve(16); }
  void Push(InputEvent::Kind kind, float x, float y) {
    InputEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    queued_.push_back(e);
  }
  void pollEvents(std::vector<InputEvent>& out) override {
    sdl_.pollEvents(out);
    for (const InputEvent& e : queued_) out.push_back(e);
    queued_.clear();
  }
  void setImageSource(const ImageSource* images) override { sdl_.setImageSource(images); }
  void present(const DrawList& frame) override { sdl_.present(frame); }
  double realtimeSinceStartup() const override { return sdl_.realtimeSinceStartup(); }
  double waitNextFrame(int fps) override { return sdl_.waitNextFrame(fps); }
  AudioDevice& audio() override { return sdl_.audio(); }
  PlatformServices& services() override { return sdl_.services(); }
  TextMeasurer& textMeasurer() override { return sdl_.textMeasurer(); }

 private:
  SdlBackend& sdl_;
  std::vector<InputEvent> queued_;
};

// SDL and its image, font and mixer libraries allocate through SDL_malloc: those are told apart.
thread_local long t_sdlAllocs = 0;
void* CountedMalloc(std::size_t n) {
  ++t_sdlAllocs;
  return std::malloc(n);
}
void* CountedCalloc(std::size_t n, std::size_t size) {
  ++t_sdlAllocs;
  return std::calloc(n, size);
}
void* CountedRealloc(void* p, std::size_t n) {
  ++t_sdlAllocs;
  return std::realloc(p, n);
}
// The calling (game) thread's; the record's writer thread does its file work apart from frames.
long Allocations() { return t_mallocs; }

Vec2 Centre(const GameObject& o) {
  const RectF r = ComputeUiFrame(o).Rect();
  return {r.x + r.w / 2, r.y + r.h / 2};
}

// The game booted from a fresh record to map 0 with kAllies allies hired.
struct SdlGame {
  bench::GameStore saves{"sdl-game-bench"};
  std::unique_ptr<SdlBackend> sdl;
  std::unique_ptr<InjectingBackend> backend;
  std::unique_ptr<Engine> engine;
  GameSettings settings;
  Vec2 tap;

  SdlGame() {
    SaveData::SetStore(&saves.store);
    for (int& seen : SaveData::Instance().tutorialBoolIntList) seen = 1;
    SdlBackendOptions o;
    o.offscreen = true;
    o.audio = false;
    o.language = "en";
    sdl = std::make_unique<SdlBackend>(o);
    backend = std::make_unique<InjectingBackend>(*sdl);
    EngineOptions eo;
    eo.resourceRoots = {ORVANE_SOURCE_ASSETS, ORVANE_GENERATED_ASSETS};
    eo.randomSeed = 17;
    engine = std::make_unique<Engine>(*backend, eo);
    InstallGame(*engine, settings);
    engine->Scenes().LoadSceneImmediately(kTitleScene);
    Step();
    Tap(Centre(*engine->Find("TitleCanvas/StartButton")));
    for (int i = 0; i < 5 * kFps && !(CommonCanvas::s_CommonCanvas && MainPanel::isTapEnable); ++i) Step();
    CommonCanvas& canvas = *CommonCanvas::s_CommonCanvas;
    const int allies = std::min<int>(kAllies, static_cast<int>(canvas.friendMasterTable.All().size()));
    for (int i = 0; i < allies; ++i) {
      Characters::FriendRecord(i).friendLevel = 1;
      canvas.mainPanel->SetFriendImage(i);
    }
    tap = Centre(*engine->Find("CommonCanvas/MainPanel/Battle/TapArea"));
  }
  ~SdlGame() {
    engine.reset();
    SaveData::SetStore(nullptr);
  }
  void Tap(Vec2 p) {
    backend->Push(InputEvent::Kind::PointerDown, p.x, p.y);
    Step();
    backend->Push(InputEvent::Kind::PointerUp, p.x, p.y);
    Step();
  }
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * kFps); ++i) Step();
  }
  // A frame, then the spare time the game has before the next one at 48 frames a second (these
  // frames take a few milliseconds): offscreen frames never wait, so the bench gives it.
  static constexpr double kSpareSeconds = 0.010;
  void Step() {
    engine->Step();
    sdl->idle(kSpareSeconds);
  }
  // One frame's wall time in milliseconds; its CPU time (of this thread) goes to `cpuMs`, which
  // other programs on a shared machine disturb less, and its allocations (all, and SDL's) to
  // `stepAllocs`, `stepSdlAllocs`. Then the frame's spare time, outside all three.
  std::vector<double> cpuMs;
  long stepAllocs = 0, stepSdlAllocs = 0;
  double TimedStep() {
    const double c0 = ThreadCpuMs();
    const long a0 = Allocations(), s0 = t_sdlAllocs;
    const auto t0 = std::chrono::steady_clock::now();
    engine->Step();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    stepAllocs = Allocations() - a0;
    stepSdlAllocs = t_sdlAllocs - s0;
    cpuMs.push_back(ThreadCpuMs() - c0);
    sdl->idle(kSpareSeconds);
    return wall;
  }
  static double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
  }
};

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
}

// Steady battle at ten taps a second. Target: no allocation per frame.
void BM_SdlBattle(benchmark::State& state) {
  SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, std::free);
  for (auto _ : state) {
    SdlGame game;
    constexpr int kWarmUp = 30 * kFps, kMeasured = 60 * kFps;
    std::vector<double> ms;
    ms.reserve(kMeasured);
    game.cpuMs.reserve(kWarmUp + kMeasured);  // the bench's own record: not the game's allocation
    long allocs = 0, sdlAllocs = 0;
    int framesWithAllocs = 0, taps = 0;
    for (int f = 0; f < kWarmUp + kMeasured; ++f) {
      for (const int due = f * 10 / kFps; taps < due; ++taps) {
        game.backend->Push(InputEvent::Kind::PointerDown, game.tap.x, game.tap.y);
        game.backend->Push(InputEvent::Kind::PointerUp, game.tap.x, game.tap.y);
      }
      bench::TraceAllocations(f >= kWarmUp);
      const double t = game.TimedStep();
      const long a = game.stepAllocs, s = game.stepSdlAllocs;
      if (f < kWarmUp) game.cpuMs.clear();
      bench::TraceAllocations(false);
      if (f >= kWarmUp) {
        ms.push_back(t);
        allocs += a;
        sdlAllocs += s;
        if (a) ++framesWithAllocs;
      }
    }
    if (std::getenv("ORVANE_ALLOC_TRACE")) bench::PrintAllocationTraces();
    state.counters["allocs_per_frame"] = static_cast<double>(allocs) / kMeasured;
    state.counters["sdl_allocs_per_frame"] = static_cast<double>(sdlAllocs) / kMeasured;  // of those
    state.counters["target_allocs_per_frame"] = 0;
    state.counters["frames_with_allocs"] = framesWithAllocs;
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["cpu_median_ms"] = Percentile(game.cpuMs, 0.5);
    state.counters["cpu_p99_ms"] = Percentile(game.cpuMs, 0.99);
    state.counters["rasterised_texts"] = static_cast<double>(game.sdl->text().renderCount());
    state.counters["stamped_texts"] = static_cast<double>(game.sdl->text().stampedCount());
    state.counters["images_loaded"] = static_cast<double>(game.sdl->imagesLoaded());  // drawn or ahead
  }
}
BENCHMARK(BM_SdlBattle)->Iterations(1)->Unit(benchmark::kMillisecond);

// The area-boss dialog popping in: the frames of its opening (half a second), slowest and mean.
// Target: every frame at most 4 ms.
void BM_SdlAreaBossDialogOpening(benchmark::State& state) {
  for (auto _ : state) {
    SdlGame game;
    game.Seconds(2);
    std::vector<double> ms, cpu;
    for (int round = 0; round < 5; ++round) {
      if (!BossPanel::Open(0)) state.SkipWithError("the area-boss dialog did not open");
      game.cpuMs.clear();
      for (int f = 0; f < kFps / 2; ++f) ms.push_back(game.TimedStep());
      cpu.insert(cpu.end(), game.cpuMs.begin(), game.cpuMs.end());
      if (BossPanel* panel = BossPanel::s_bossPanel.get()) panel->Object().SetActive(false);
      game.Seconds(1);
    }
    double sum = 0;
    for (double m : ms) sum += m;
    state.counters["max_ms"] = *std::max_element(ms.begin(), ms.end());
    state.counters["mean_ms"] = sum / static_cast<double>(ms.size());
    state.counters["p90_ms"] = Percentile(ms, 0.9);
    state.counters["cpu_max_ms"] = *std::max_element(cpu.begin(), cpu.end());
    state.counters["target_max_ms"] = 4;
    state.counters["fonts_open"] = static_cast<double>(game.sdl->text().openFontSizes());
  }
}
BENCHMARK(BM_SdlAreaBossDialogOpening)->Iterations(1)->Unit(benchmark::kMillisecond);

// The allies list dragged up and down for ten seconds. Target: 99th percentile at most 3 ms.
void BM_SdlAlliesListScrolling(benchmark::State& state) {
  for (auto _ : state) {
    SdlGame game;
    game.Seconds(1);
    game.Tap(Centre(*game.engine->Find("CommonCanvas/Footer/FooterBar/Tab1/Button")));
    game.Seconds(1);
    std::vector<double> ms;
    game.cpuMs.clear();
    const float x = 225, top = 330, bottom = 600;
    for (int stroke = 0; stroke < 10; ++stroke) {
      const bool up = stroke % 2 == 0;
      game.backend->Push(InputEvent::Kind::PointerDown, x, up ? bottom : top);
      ms.push_back(game.TimedStep());
      for (int f = 1; f <= kFps; ++f) {
        const float t = static_cast<float>(f) / kFps;
        game.backend->Push(InputEvent::Kind::PointerMove, x, up ? bottom - (bottom - top) * t : top + (bottom - top) * t);
        ms.push_back(game.TimedStep());
      }
      game.backend->Push(InputEvent::Kind::PointerUp, x, up ? top : bottom);
      ms.push_back(game.TimedStep());
    }
    state.counters["median_ms"] = Percentile(ms, 0.5);
    state.counters["p99_ms"] = Percentile(ms, 0.99);
    state.counters["cpu_median_ms"] = Percentile(game.cpuMs, 0.5);
    state.counters["cpu_p99_ms"] = Percentile(game.cpuMs, 0.99);
    state.counters["target_p99_ms"] = 3;
  }
}
BENCHMARK(BM_SdlAlliesListScrolling)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
