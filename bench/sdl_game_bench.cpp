// The real game on the SDL backend's offscreen (software) renderer at the window's default size:
// map 0 with 40 allies attacking and ten taps a second, after half a simulated minute of warm-up.
// Reports every heap allocation per steady frame, C++ and SDL's own (target 0; ORVANE_ALLOC_TRACE=1
// prints where the C++ ones come from) and the frame time (engine step, drawing and presenting).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "bench/alloc_counter.h"
#include "engine/backend/sdl/sdl_backend.h"
#include "engine/core/engine.h"
#include "engine/ui/ui_rect.h"
#include "game/battle/characters.h"
#include "game/battle/main_panel.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/common_canvas.h"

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

// SDL and its image, font and mixer libraries allocate through SDL_malloc: count those too.
std::atomic<long> g_sdlAllocs{0};
void* CountedMalloc(std::size_t n) {
  g_sdlAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(n);
}
void* CountedCalloc(std::size_t n, std::size_t size) {
  g_sdlAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::calloc(n, size);
}
void* CountedRealloc(void* p, std::size_t n) {
  g_sdlAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::realloc(p, n);
}
long Allocations() { return bench::AllocCount() + g_sdlAllocs.load(std::memory_order_relaxed); }

Vec2 Centre(const GameObject& o) {
  const RectF r = ComputeUiFrame(o).Rect();
  return {r.x + r.w / 2, r.y + r.h / 2};
}

void BM_SdlBattle(benchmark::State& state) {
  SDL_SetMemoryFunctions(CountedMalloc, CountedCalloc, CountedRealloc, std::free);
  for (auto _ : state) {
    MemoryPreferenceStore store;
    SaveData::SetStore(&store);
    for (int& seen : SaveData::Instance().tutorialBoolIntList) seen = 1;
    SdlBackendOptions o;
    o.offscreen = true;
    o.audio = false;
    o.language = "en";
    SdlBackend sdl(o);
    InjectingBackend backend(sdl);
    {
      EngineOptions eo;
      eo.resourceRoots = {ORVANE_SOURCE_ASSETS, ORVANE_GENERATED_ASSETS};
      Engine engine(backend, eo);
      GameSettings settings;
      InstallGame(engine, settings);
      engine.Scenes().LoadSceneImmediately(kTitleScene);
      engine.Step();
      const Vec2 start = Centre(*engine.Find("TitleCanvas/StartButton"));
      backend.Push(InputEvent::Kind::PointerDown, start.x, start.y);
      engine.Step();
      backend.Push(InputEvent::Kind::PointerUp, start.x, start.y);
      for (int i = 0; i < 5 * kFps && !(CommonCanvas::s_CommonCanvas && MainPanel::isTapEnable); ++i) engine.Step();
      CommonCanvas& canvas = *CommonCanvas::s_CommonCanvas;
      const int allies = std::min<int>(kAllies, static_cast<int>(canvas.friendMasterTable.All().size()));
      for (int i = 0; i < allies; ++i) {
        Characters::FriendRecord(i).friendLevel = 1;
        canvas.mainPanel->SetFriendImage(i);
      }
      const Vec2 tap = Centre(*engine.Find("CommonCanvas/MainPanel/Battle/TapArea"));

      constexpr int kWarmUp = 30 * kFps, kMeasured = 60 * kFps;
      std::vector<double> ms;
      ms.reserve(kMeasured);
      long allocs = 0;
      int framesWithAllocs = 0, taps = 0;
      for (int f = 0; f < kWarmUp + kMeasured; ++f) {
        for (const int due = f * 10 / kFps; taps < due; ++taps) {
          backend.Push(InputEvent::Kind::PointerDown, tap.x, tap.y);
          backend.Push(InputEvent::Kind::PointerUp, tap.x, tap.y);
        }
        bench::TraceAllocations(f >= kWarmUp);
        const long a0 = Allocations();
        const auto t0 = std::chrono::steady_clock::now();
        engine.Step();
        const auto t1 = std::chrono::steady_clock::now();
        const long a = Allocations() - a0;
        bench::TraceAllocations(false);
        if (f >= kWarmUp) {
          ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
          allocs += a;
          if (a) ++framesWithAllocs;
        }
      }
      if (std::getenv("ORVANE_ALLOC_TRACE")) bench::PrintAllocationTraces();
      std::sort(ms.begin(), ms.end());
      state.counters["allocs_per_frame"] = static_cast<double>(allocs) / kMeasured;
      state.counters["target_allocs_per_frame"] = 0;
      state.counters["frames_with_allocs"] = framesWithAllocs;
      state.counters["median_ms"] = ms[ms.size() / 2];
      state.counters["p99_ms"] = ms[ms.size() * 99 / 100];
      state.counters["rasterised_texts"] = static_cast<double>(sdl.text().renderCount());
    }
    SaveData::SetStore(nullptr);
  }
}
BENCHMARK(BM_SdlBattle)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
