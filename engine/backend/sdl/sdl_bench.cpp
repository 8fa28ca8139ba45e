// Frame CPU time of the SDL backend on the offscreen (software) renderer: 300 visible widgets
// (panels, sprites, labels) and 100 floating damage numbers rising and fading, at 48 fps.
// Reports the median and 99th percentile of build + present per frame.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/backend/sdl/sdl_backend.h"

namespace orv {
namespace {

class SheetSource : public ImageSource {
 public:
  SheetSource() {
    path_ = (std::filesystem::temp_directory_path() / "orvane_sdl_bench_sheet.png").string();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 128, 32, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<Uint32*>(s->pixels);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 128; ++x)
        px[y * s->pitch / 4 + x] = ((x / 4 + y / 4) % 3 == 0) ? 0 : 0xFF000000u | (x * 2u << 16) | (y * 8u << 8) | 0x80u;
    IMG_SavePNG(s, path_.c_str());
    SDL_FreeSurface(s);
  }
  const std::string& imagePath(ImageId id) const override { return id == 1 ? path_ : none_; }

 private:
  std::string path_, none_;
};

struct Floating {
  std::string text;
  float x = 0, y = 0, age = 0;
  std::uint32_t revision = 0;
  unsigned value = 0;
};

void setNumber(Floating& f, unsigned value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  f.text.assign(buf, end);  // capacity reserved: no allocation
  f.text += 'K';
  ++f.revision;
}

// changingPerFrame: how many of the 100 numbers get a new value each frame.
void FrameTime(benchmark::State& state) {
  const int changingPerFrame = static_cast<int>(state.range(0));
  SdlBackendOptions o;
  o.offscreen = true;
  SdlBackend backend(o);
  SheetSource sheet;
  backend.setImageSource(&sheet);

  std::vector<std::string> labels(100);
  for (int i = 0; i < 100; ++i) labels[i] = (i % 3 == 0 ? "レベル " : i % 3 == 1 ? "Lv. " : "攻撃力 ") + std::to_string(i * 37);
  std::vector<Floating> floats(100);
  for (int i = 0; i < 100; ++i) {
    floats[i].text.reserve(32);
    floats[i].x = 20.0f + (i * 37) % 400;
    floats[i].y = 200.0f + (i * 53) % 400;
    floats[i].age = (i % 48) / 48.0f;
    setNumber(floats[i], 1000u + i * 7919u);
  }

  DrawList list;
  list.commands.reserve(512);
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(state.max_iterations));
  unsigned frame = 0, next = 0;
  const double dt = 1.0 / 48;

  auto build = [&] {
    list.clear();
    list.clearColor = {20, 24, 40, 255};
    // 100 panels, 100 sprites, 100 labels: the 300 widgets.
    for (int i = 0; i < 100; ++i) {
      DrawCommand r;
      r.kind = DrawCommand::Kind::Rect;
      r.dst = {float((i % 10) * 45), float((i / 10) * 80), 42, 76};
      r.color = {Uint8(40 + i), 90, 140, 255};
      list.commands.push_back(r);
    }
    for (int i = 0; i < 100; ++i) {
      DrawCommand s;
      s.kind = DrawCommand::Kind::Sprite;
      s.image = 1;
      s.src = {(i % 4) * 32, 0, 32, 32};
      s.dst = {float((i % 10) * 45 + 5), float((i / 10) * 80 + 5), 32, 32};
      s.flipX = i % 2;
      list.commands.push_back(s);
    }
    for (int i = 0; i < 100; ++i) {
      DrawCommand t;
      t.kind = DrawCommand::Kind::Text;
      t.text = labels[i];
      t.cacheKey = &labels[i];
      t.fontSize = 12;
      t.dst = {float((i % 10) * 45), float((i / 10) * 80 + 50), 45, 20};
      t.align = TextAlign::Center;
      list.commands.push_back(t);
    }
    for (Floating& f : floats) {
      DrawCommand t;
      t.kind = DrawCommand::Kind::Text;
      t.text = f.text;
      t.cacheKey = &f;
      t.revision = f.revision;
      t.fontSize = 22;
      t.dst = {f.x, f.y - f.age * 60, 80, 30};
      t.color = {255, 240, 80, Uint8(255 * (1 - f.age))};
      t.outline = {0, 0, 0, 255};
      list.commands.push_back(t);
    }
  };

  // Warm the caches the way a running game would have them.
  for (int i = 0; i < 10; ++i) {
    build();
    backend.present(list);
  }
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // Every number rises and fades over a second, then starts again; some change value.
    for (Floating& f : floats) f.age = std::fmod(f.age + float(dt), 1.0f);
    for (int c = 0; c < changingPerFrame; ++c) {
      Floating& f = floats[next++ % floats.size()];
      setNumber(f, ++f.value * 104729u + frame);
    }
    build();
    backend.present(list);
    auto t1 = std::chrono::steady_clock::now();
    samples.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    backend.waitNextFrame(48);  // simulated clock offscreen: no sleeping
    ++frame;
  }
  std::sort(samples.begin(), samples.end());
  state.counters["median_ms"] = samples[samples.size() / 2];
  state.counters["p99_ms"] = samples[std::min(samples.size() - 1, samples.size() * 99 / 100)];
  state.counters["rasterised"] = static_cast<double>(backend.text().renderCount());
  state.counters["recoloured"] = static_cast<double>(backend.text().recolourCount());
}

// 2 new numbers a frame is a fast tapper with allies (about 100 a second); 100 is every number
// changing every frame, the worst case.
BENCHMARK(FrameTime)->Arg(2)->Arg(10)->Arg(100)->Iterations(480)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace orv

BENCHMARK_MAIN();
