// The house style: every sprite is built from shaded parts on a small grid, lit from the top
// left with three shades per colour, closed with one dark outline, then scaled by an integer.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "tools/assetgen/image.h"

namespace orv::assetgen {

// Deterministic generator (splitmix64); every asset seeds its own from its name and number.
class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  uint64_t Next() {
    uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  int Int(int lo, int hiExclusive) { return lo + int(Next() % uint64_t(hiExclusive - lo)); }
  float Float() { return float(Next() >> 40) / float(1 << 24); }
  bool Chance(float p) { return Float() < p; }

 private:
  uint64_t s_;
};

uint64_t SeedOf(const char* kind, int number);

// Three shades of one colour: 0 shadow, 1 base, 2 light.
struct Ramp {
  std::array<Rgba, 3> c;
};

// Shadows lean towards violet and lights towards warm yellow, which keeps every colour in one family.
Ramp MakeRamp(float hueDeg, float sat, float val);

namespace pal {
inline constexpr Rgba kOutline = Hex(0x1c1226);
Ramp Skin(int tone);  // 0..3
Ramp Metal();
Ramp Gold();
Ramp Wood();
Ramp White();
Ramp Black();
Ramp Red();
Ramp Leaf();
Ramp Element(int element);  // 0 fire, 1 water, 2 wind, 3 thunder, 4 dark
}  // namespace pal

enum class Shade { Round, Bevel, Dark, Mid, Light };

// A sprite under construction: each pixel remembers its ramp and shade.
class Sprite {
 public:
  Sprite(int w, int h);
  int w() const { return w_; }
  int h() const { return h_; }
  int Add(const Ramp& r);

  void Dot(int x, int y, int ramp, int shade);
  void Ellipse(float cx, float cy, float rx, float ry, int ramp, Shade s = Shade::Round);
  void Rect(int x0, int y0, int x1, int y1, int ramp, Shade s = Shade::Bevel);  // inclusive
  void Poly(const std::vector<std::array<float, 2>>& pts, int ramp, Shade s = Shade::Round);
  void Line(int x0, int y0, int x1, int y1, int ramp, int shade);
  void Erase(int x, int y);
  void EraseEllipse(float cx, float cy, float rx, float ry);
  bool Filled(int x, int y) const;
  // Mirror the left half onto the right (symmetrical monsters).
  void MirrorX();
  void FlipX();
  void Shift(int dx, int dy);

  // outline: silhouette outline in the shared dark colour.
  Image Render(bool outline = true) const;

 private:
  void Put(int x, int y, int ramp, int shade);
  int ShadeFor(Shade s, float nx, float ny) const;
  int w_, h_;
  std::vector<int8_t> ramp_, shade_;
  std::vector<Ramp> ramps_;
};

// Gentle vertical band gradient with ordered dither between bands (skies, banners).
void BandGradient(Image& img, int x0, int y0, int x1, int y1, const std::vector<Rgba>& bands);
Rgba Mix(Rgba a, Rgba b, float t);

}  // namespace orv::assetgen
