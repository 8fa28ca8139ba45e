// Interface and physics costs: hit testing among 2,000 widgets, drawing them, and a physics step
// with 200 bodies, with the allocation count of the measured iterations (steady state: none).
#include <benchmark/benchmark.h>

#include "bench/alloc_counter.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/ui/layers.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_widgets.h"

namespace {

using namespace orv;

// 2,000 widgets: 40 panels of 49 rows (image + button + label), like long menu lists.
struct WidgetScreen {
  // Members are built in this order because the engine takes the backend and the layers take the
  // engine; they are destroyed in reverse, so each outlives what was built on it.
  HeadlessBackend backend;
  Engine engine{backend};
  EngineLayers layers{engine};
  GameObject* canvas = nullptr;

  WidgetScreen() {
    canvas = &engine.CreateObject("Canvas");
    canvas->AddComponent<UiCanvas>();
    int made = 0;
    // A full panel adds 75 to made: the panel itself, 49 rows and 25 labels on the even rows.
    // After 26 panels made is 1950, so the 27th reaches 2000 at its 33rd row.
    for (int p = 0; made < 2000; ++p) {
      GameObject& panel = engine.CreateObject("Panel", canvas);
      panel.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0});
      panel.transform.size = {450, 800};
      ++made;
      for (int r = 0; r < 49 && made < 2000; ++r) {
        GameObject& row = engine.CreateObject("Row", &panel);
        row.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0});
        row.transform.position = {static_cast<float>(p % 5) * 4, static_cast<float>(r) * 16};
        row.transform.size = {440, 16};
        row.AddComponent<UiImage>();
        row.AddComponent<UiButton>();
        ++made;
        // Tested again because the row just added may have been the 2000th object; it then gets no
        // label and the total stays exact.
        if (made < 2000 && r % 2 == 0) {
          GameObject& label = engine.CreateObject("Label", &row);
          label.transform.size = {440, 16};
          label.AddComponent<UiText>("Row");
          ++made;
        }
      }
    }
  }
};

void BM_HitTest2000Widgets(benchmark::State& state) {
  WidgetScreen s;
  // Points near the bottom-left hit late siblings early; the far right misses every row.
  const Vec2 points[] = {{10, 10}, {200, 400}, {449, 799}, {449.5f, 5}};
  // One untimed pass over the points lets first-use allocations happen before the counter is read.
  for (const Vec2& p : points) benchmark::DoNotOptimize(s.layers.ui.HitTest(p));
  const long before = orv::bench::AllocCount();
  std::size_t i = 0;
  // The mask cycles the index through 0 to 3, so it fits only while points has four entries.
  for (auto _ : state) benchmark::DoNotOptimize(s.layers.ui.HitTest(points[i++ & 3]));
  state.counters["allocs"] = static_cast<double>(orv::bench::AllocCount() - before);
}
BENCHMARK(BM_HitTest2000Widgets);

void BM_Draw2000Widgets(benchmark::State& state) {
  WidgetScreen s;
  DrawList out;
  out.commands.reserve(8192);
  // An untimed first render lets buffers grow, so the count covers only the frames after it.
  s.layers.ui.Render(out);
  const long before = orv::bench::AllocCount();
  for (auto _ : state) {
    out.clear();
    s.layers.ui.Render(out);
    benchmark::DoNotOptimize(out.commands.data());
  }
  state.counters["allocs"] = static_cast<double>(orv::bench::AllocCount() - before);
  state.counters["commands"] = static_cast<double>(out.commands.size());
}
BENCHMARK(BM_Draw2000Widgets);

// 200 bodies: 150 static boxes and trigger areas in a grid, 50 dynamic circles walking through.
class Drift : public Component {
 public:
  float dx = 0.02f;
  void FixedUpdate() override {
    auto& p = Object().transform.position;
    p.x += dx;
    // The sign flips after the move: from 29.99 a step of 0.02 gives 30.01, and the next step
    // returns to 29.99.
    if (p.x > 30 || p.x < 0) dx = -dx;
  }
};

void BM_PhysicsStep200Bodies(benchmark::State& state) {
  HeadlessBackend backend;
  Engine engine(backend);
  EngineLayers layers(engine);
  for (int i = 0; i < 150; ++i) {
    GameObject& o = engine.CreateObject("Static");
    // 15 columns by 10 rows, 2 units apart: i = 149 lands at (28, 18).
    o.transform.position = {static_cast<float>(i % 15) * 2, static_cast<float>(i / 15) * 2};
    o.AddComponent<BoxCollider2D>(Vec2{0.8f, 0.8f}, i % 3 == 0);
  }
  for (int i = 0; i < 50; ++i) {
    GameObject& o = engine.CreateObject("Walker");
    o.SetTag("Hero");
    o.transform.position = {static_cast<float>(i % 10) * 3 + 0.5f, static_cast<float>(i / 10) * 4 + 1};
    o.AddComponent<Rigidbody2D>();
    o.AddComponent<CircleCollider2D>(0.3f);
    o.AddComponent<Drift>();
  }
  for (int i = 0; i < 100; ++i) engine.Step();  // settle, grow the contact queues
  std::vector<Drift*> drifters;
  // Collected before the count is read, so the growth of this vector is not measured.
  engine.FindObjectsOfType(drifters);
  const long before = orv::bench::AllocCount();
  for (auto _ : state) {
    // The loop steps the physics layer alone, not the engine, so the walkers' movement has to be
    // called by hand.
    for (Drift* d : drifters) d->FixedUpdate();
    layers.physics.FixedStep(0.02);
  }
  state.counters["allocs"] = static_cast<double>(orv::bench::AllocCount() - before);
}
BENCHMARK(BM_PhysicsStep200Bodies);

}  // namespace

BENCHMARK_MAIN();
