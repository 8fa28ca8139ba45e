/*
 * Draws small sprites as index maps: each cell holds a ramp number and a shade number in two
 * parallel arrays, and colours are looked up only in Render. A ramp must therefore be registered
 * with Add before anything is drawn with its index. The shape calls end in Put, which drops cells
 * off the canvas and lets later shapes overwrite earlier ones. Palette helpers derive three shades
 * from one hue, and BandGradient works directly on a finished Image instead.
 */
#include "tools/assetgen/pixel_art.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orv::assetgen {

// The text is hashed byte by byte, so letter order matters. Multiplying by an odd constant keeps
// different numbers distinct for the same kind, and the uint32_t cast stops a negative number from
// being sign-extended.
uint64_t SeedOf(const char* kind, int number) {
  uint64_t h = 1469598103934665603ull;
  for (const char* p = kind; *p; ++p) h = (h ^ uint8_t(*p)) * 1099511628211ull;
  return h ^ (uint64_t(uint32_t(number)) * 0x9E3779B97F4A7C15ull);
}

namespace {
Rgba Hsv(float h, float s, float v) {
  // HueToward can return a hue outside 0 to 360, and fmod keeps the sign, hence the second pass:
  // -30 becomes 330.
  h = std::fmod(std::fmod(h, 360.f) + 360.f, 360.f);
  s = std::clamp(s, 0.f, 1.f);
  v = std::clamp(v, 0.f, 1.f);
  const float c = v * s, x = c * (1 - std::fabs(std::fmod(h / 60.f, 2.f) - 1)), m = v - c;
  float r = 0, g = 0, b = 0;
  if (h < 60) r = c, g = x;
  else if (h < 120) r = x, g = c;
  else if (h < 180) g = c, b = x;
  else if (h < 240) g = x, b = c;
  else if (h < 300) r = x, b = c;
  else r = c, b = x;
  // r + m never exceeds v, which is at most 1, so the largest sum is 255.5 and still truncates to
  // 255.
  return {uint8_t((r + m) * 255 + .5f), uint8_t((g + m) * 255 + .5f), uint8_t((b + m) * 255 + .5f), 255};
}

// Moves hue h a fraction t of the way towards target along the short way round.
float HueToward(float h, float target, float t) {
  // Wraps the difference into -180 to 180. From 350 to 55 gives 245 - 180 = 65, so the hue moves
  // forward through 0 instead of back by 295.
  float d = std::fmod(target - h + 540.f, 360.f) - 180.f;
  return h + d * t;
}
}  // namespace

Ramp MakeRamp(float hue, float sat, float val) {
  Ramp r;
  // The added 0.08 saturation tints even a near-grey shadow.
  r.c[0] = Hsv(HueToward(hue, 265.f, 0.25f), std::min(1.f, sat * 1.1f + 0.08f), val * 0.62f);
  r.c[1] = Hsv(hue, sat, val);
  // A bright base reaches full value here, so the lower saturation is what still sets the light
  // shade apart.
  r.c[2] = Hsv(HueToward(hue, 55.f, 0.18f), sat * 0.7f, std::min(1.f, val * 1.18f + 0.08f));
  return r;
}

Rgba Mix(Rgba a, Rgba b, float t) {
  // The channels promote to int, so y - x may be negative. Keep t within 0 to 1, or the result may
  // not fit a byte; 200 to 100 at 0.25 gives 175.
  auto m = [&](uint8_t x, uint8_t y) { return uint8_t(x + (y - x) * t + 0.5f); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

namespace pal {
Ramp Skin(int tone) {
  static const float v[] = {0.98f, 0.9f, 0.72f, 0.55f};
  static const float s[] = {0.28f, 0.38f, 0.45f, 0.5f};
  // The mask wraps any tone into the tables: 4 reads entry 0 and -1 reads entry 3.
  return MakeRamp(25, s[tone & 3], v[tone & 3]);
}
Ramp Metal() { return MakeRamp(215, 0.12f, 0.78f); }
Ramp Gold() { return MakeRamp(45, 0.75f, 0.95f); }
Ramp Wood() { return MakeRamp(28, 0.55f, 0.6f); }
Ramp White() { return MakeRamp(220, 0.05f, 0.95f); }
Ramp Black() { return MakeRamp(250, 0.3f, 0.28f); }
Ramp Red() { return MakeRamp(355, 0.75f, 0.88f); }
Ramp Leaf() { return MakeRamp(110, 0.6f, 0.7f); }
Ramp Element(int e) {
  switch (e) {
    case 0: return MakeRamp(8, 0.8f, 0.95f);
    case 1: return MakeRamp(205, 0.75f, 0.92f);
    case 2: return MakeRamp(120, 0.65f, 0.8f);
    case 3: return MakeRamp(50, 0.85f, 0.98f);
    default: return MakeRamp(280, 0.55f, 0.7f);
  }
}
}  // namespace pal

// Ramp -1 marks an empty cell; its shade is kept at 1.
Sprite::Sprite(int w, int h) : w_(w), h_(h), ramp_(size_t(w) * h, -1), shade_(size_t(w) * h, 1) {}

// The returned index is valid for this sprite only. Cells store it as int8_t, so it has to stay at
// or below 127.
int Sprite::Add(const Ramp& r) {
  ramps_.push_back(r);
  return int(ramps_.size()) - 1;
}

void Sprite::Put(int x, int y, int ramp, int shade) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  ramp_[size_t(y) * w_ + x] = int8_t(ramp);
  shade_[size_t(y) * w_ + x] = int8_t(shade);
}

void Sprite::Dot(int x, int y, int ramp, int shade) { Put(x, y, ramp, shade); }
void Sprite::Erase(int x, int y) { Put(x, y, -1, 1); }
// Cells off the canvas count as empty, which lets Render ask about neighbours at the border.
bool Sprite::Filled(int x, int y) const {
  return x >= 0 && y >= 0 && x < w_ && y < h_ && ramp_[size_t(y) * w_ + x] >= 0;
}

int Sprite::ShadeFor(Shade s, float nx, float ny) const {
  switch (s) {
    case Shade::Dark: return 0;
    case Shade::Mid: return 1;
    case Shade::Light: return 2;
    default: break;
  }
  // Light comes from the top left.
  const float l = -(nx * 0.6f + ny * 0.8f);
  // y grows downwards, so the upper left gives a positive l: (-0.5, -0.5) yields 0.7 and the light
  // shade, (0.5, 0.5) yields -0.7 and shadow, and the centre stays base.
  if (s == Shade::Round) return l > 0.38f ? 2 : (l < -0.3f ? 0 : 1);
  return 1;
}

void Sprite::Ellipse(float cx, float cy, float rx, float ry, int ramp, Shade s) {
  for (int y = int(std::floor(cy - ry)); y <= int(std::ceil(cy + ry)); ++y)
    for (int x = int(std::floor(cx - rx)); x <= int(std::ceil(cx + rx)); ++x) {
      // Tests cell centres, so a centre of 6 with radius 5 fills columns 1 to 10 symmetrically.
      // The radii must not be zero.
      const float nx = (x + 0.5f - cx) / rx, ny = (y + 0.5f - cy) / ry;
      if (nx * nx + ny * ny > 1.0f) continue;
      int sh = ShadeFor(s == Shade::Bevel ? Shade::Round : s, nx, ny);
      Put(x, y, ramp, sh);
    }
}

void Sprite::Rect(int x0, int y0, int x1, int y1, int ramp, Shade s) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      int sh;
      if (s == Shade::Bevel) {
        // Top and left are tested first, so the top right and bottom left corners are lit. A box
        // of two by two or less has no room for a rim and stays flat.
        sh = (y == y0 || x == x0) ? 2 : ((y == y1 || x == x1) ? 0 : 1);
        if (y1 - y0 < 2 && x1 - x0 < 2) sh = 1;
      } else {
        // Maps the span to -1 to 1; a single column or row would divide by zero and counts as
        // centred.
        const float nx = (x1 == x0) ? 0 : (2.f * (x - x0) / (x1 - x0) - 1);
        const float ny = (y1 == y0) ? 0 : (2.f * (y - y0) / (y1 - y0) - 1);
        sh = ShadeFor(s, nx, ny);
      }
      Put(x, y, ramp, sh);
    }
}

void Sprite::Poly(const std::vector<std::array<float, 2>>& pts, int ramp, Shade s) {
  float minx = 1e9f, miny = 1e9f, maxx = -1e9f, maxy = -1e9f;
  for (auto& p : pts) {
    minx = std::min(minx, p[0]), maxx = std::max(maxx, p[0]);
    miny = std::min(miny, p[1]), maxy = std::max(maxy, p[1]);
  }
  const float cx = (minx + maxx) / 2, cy = (miny + maxy) / 2;
  // The half-cell minimum keeps the shading division finite for a shape without width or height.
  const float hx = std::max(0.5f, (maxx - minx) / 2), hy = std::max(0.5f, (maxy - miny) / 2);
  for (int y = int(std::floor(miny)); y <= int(std::ceil(maxy)); ++y)
    for (int x = int(std::floor(minx)); x <= int(std::ceil(maxx)); ++x) {
      const float px = x + 0.5f, py = y + 0.5f;
      bool in = false;
      // Even-odd test: each edge crossed to the right of the centre toggles the result, so winding
      // does not matter. Starting j at the last point closes the outline.
      for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
        const auto &a = pts[i], &b = pts[j];
        // A horizontal edge fails the first comparison, so the division never sees a zero height.
        if ((a[1] > py) != (b[1] > py) && px < (b[0] - a[0]) * (py - a[1]) / (b[1] - a[1]) + a[0]) in = !in;
      }
      if (in) Put(x, y, ramp, ShadeFor(s == Shade::Bevel ? Shade::Round : s, (px - cx) / hx, (py - cy) / hy));
    }
}

void Sprite::Line(int x0, int y0, int x1, int y1, int ramp, int shade) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    Put(x0, y0, ramp, shade);
    if (x0 == x1 && y0 == y1) break;
    // Both tests must use the error saved before either step, which allows a diagonal move. From
    // (0,0) to (3,1) this visits (1,0), (2,1), (3,1).
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

void Sprite::EraseEllipse(float cx, float cy, float rx, float ry) {
  // The extra cell on each side makes up for int() truncating towards zero.
  for (int y = int(cy - ry) - 1; y <= int(cy + ry) + 1; ++y)
    for (int x = int(cx - rx) - 1; x <= int(cx + rx) + 1; ++x) {
      const float nx = (x + 0.5f - cx) / rx, ny = (y + 0.5f - cy) / ry;
      if (nx * nx + ny * ny <= 1.0f) Erase(x, y);
    }
}

void Sprite::MirrorX() {
  // The mirrored half faces away from the light: its highlights become base colour.
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_ / 2; ++x) {
      // An odd width leaves the middle column alone. Empty cells are copied too, so anything drawn
      // earlier on the right is lost; add one-sided details afterwards.
      const size_t s = size_t(y) * w_ + x, d = size_t(y) * w_ + (w_ - 1 - x);
      ramp_[d] = ramp_[s];
      shade_[d] = int8_t(shade_[s] == 2 ? 1 : shade_[s]);
    }
}

// Shades travel with their cells, so the lit side moves to the right.
void Sprite::FlipX() {
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_ / 2; ++x) {
      std::swap(ramp_[size_t(y) * w_ + x], ramp_[size_t(y) * w_ + w_ - 1 - x]);
      std::swap(shade_[size_t(y) * w_ + x], shade_[size_t(y) * w_ + w_ - 1 - x]);
    }
}

void Sprite::Shift(int dx, int dy) {
  // Fresh buffers are needed because an in-place move would read cells already overwritten.
  // Whatever leaves the canvas is dropped, and uncovered cells become empty.
  std::vector<int8_t> r(ramp_.size(), -1), s(shade_.size(), 1);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const int sx = x - dx, sy = y - dy;
      if (sx < 0 || sy < 0 || sx >= w_ || sy >= h_) continue;
      r[size_t(y) * w_ + x] = ramp_[size_t(sy) * w_ + sx];
      s[size_t(y) * w_ + x] = shade_[size_t(sy) * w_ + sx];
    }
  ramp_.swap(r);
  shade_.swap(s);
}

Image Sprite::Render(bool outline) const {
  Image img(w_, h_);
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const int r = ramp_[size_t(y) * w_ + x];
      if (r >= 0) img.At(x, y) = ramps_[size_t(r)].c[size_t(shade_[size_t(y) * w_ + x])];
    }
  if (outline) {
    Image out = img;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        // The outline takes only empty cells, so it needs a free cell around the shape, and
        // enclosed holes get it as well. Diagonal contact does not count, which leaves corners
        // open.
        if (Filled(x, y)) continue;
        if (Filled(x - 1, y) || Filled(x + 1, y) || Filled(x, y - 1) || Filled(x, y + 1))
          out.At(x, y) = pal::kOutline;
      }
    return out;
  }
  return img;
}

void BandGradient(Image& img, int x0, int y0, int x1, int y1, const std::vector<Rgba>& bands) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  const int n = int(bands.size());
  for (int y = y0; y <= y1; ++y) {
    const float t = (y1 == y0) ? 0 : float(y - y0) / float(y1 - y0) * float(n - 1);
    // Capping i at n - 2 keeps i + 1 valid on the last row, where f becomes 1. With three bands
    // over rows 0 to 10, row 7 gives t = 1.4, so i = 1 and f = 0.4. The list must not be empty.
    const int i = std::min(int(t), n - 2 < 0 ? 0 : n - 2);
    const float f = t - float(i);
    for (int x = x0; x <= x1; ++x) {
      // The threshold turns f into a share of each 4 by 4 tile: 0.4 gives 6.4, which passes for
      // entries 0 to 5, so 6 of 16 cells take the next band.
      const bool upper = f * 16.f > float(kBayer[y & 3][x & 3]) + 0.5f;
      img.Set(x, y, n == 1 ? bands[0] : bands[size_t(upper ? i + 1 : i)]);
    }
  }
}

}  // namespace orv::assetgen
