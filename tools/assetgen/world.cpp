// Battle backgrounds and field-map tiles, one look per theme.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/art.h"
#include "tools/assetgen/pixel_art.h"

namespace orv::assetgen {

namespace {

// Both entry points below paint from this one set, so changing a ramp alters a theme's battle
// backgrounds and its field tiles together.
struct ThemeColours {
  std::vector<Rgba> sky;
  Ramp far, mid, ground, detail;
};

// The values stand in the order sky, far, mid, ground, detail. The switch has no default, so a
// Theme without a case ends at the empty set below, with no sky bands and default ramps; a new
// theme needs its own case before it can be drawn.
ThemeColours Colours(Theme t) {
  switch (t) {
    case Theme::Grass:
      return {{Hex(0x5fa8ff), Hex(0x86c4ff), Hex(0xbfe4ff)}, MakeRamp(210, 0.3f, 0.8f), MakeRamp(120, 0.55f, 0.6f),
              MakeRamp(95, 0.6f, 0.75f), MakeRamp(340, 0.5f, 0.95f)};
    case Theme::Forest:
      return {{Hex(0x3c7a6a), Hex(0x5f9f7a), Hex(0x9ccf90)}, MakeRamp(150, 0.45f, 0.45f), MakeRamp(130, 0.6f, 0.45f),
              MakeRamp(100, 0.55f, 0.55f), MakeRamp(30, 0.6f, 0.55f)};
    case Theme::Sand:
      return {{Hex(0x5fb0f0), Hex(0xa8d8f0), Hex(0xffe6b0)}, MakeRamp(30, 0.45f, 0.85f), MakeRamp(40, 0.55f, 0.85f),
              MakeRamp(45, 0.5f, 0.95f), MakeRamp(110, 0.55f, 0.6f)};
    case Theme::Snow:
      return {{Hex(0x8fb4e8), Hex(0xb8d0f0), Hex(0xe8f0ff)}, MakeRamp(220, 0.2f, 0.9f), MakeRamp(160, 0.35f, 0.45f),
              MakeRamp(210, 0.08f, 0.97f), MakeRamp(200, 0.5f, 0.9f)};
    case Theme::Cave:
      return {{Hex(0x1c1830), Hex(0x2c2446), Hex(0x3e3258)}, MakeRamp(260, 0.3f, 0.35f), MakeRamp(250, 0.25f, 0.45f),
              MakeRamp(30, 0.25f, 0.45f), MakeRamp(185, 0.7f, 0.9f)};
    case Theme::Lava:
      return {{Hex(0x2a1020), Hex(0x6a1c20), Hex(0xc04a20)}, MakeRamp(350, 0.45f, 0.3f), MakeRamp(10, 0.4f, 0.35f),
              MakeRamp(15, 0.35f, 0.35f), MakeRamp(30, 0.95f, 1.0f)};
    case Theme::Castle:
      return {{Hex(0x241c40), Hex(0x3a2c5a), Hex(0x5a4078)}, MakeRamp(250, 0.2f, 0.45f), MakeRamp(230, 0.12f, 0.6f),
              MakeRamp(240, 0.1f, 0.55f), MakeRamp(0, 0.8f, 0.75f)};
    case Theme::Sky:
      return {{Hex(0x4a8cf0), Hex(0x8ab8ff), Hex(0xffe0f0)}, MakeRamp(210, 0.1f, 1.0f), MakeRamp(200, 0.05f, 0.98f),
              MakeRamp(210, 0.1f, 0.95f), MakeRamp(50, 0.7f, 1.0f)};
  }
  return {};
}

// The foot stands on row base and the trunk is centred on column x; the height and the crown scale
// with size. trunk and leaf are indices from Add() on the same sprite.
void Tree(Sprite& s, int x, int base, int size, int trunk, int leaf, bool pine) {
  s.Rect(x - 1, base - size / 2, x + 1, base, trunk, Shade::Bevel);
  if (pine) {
    for (int i = 0; i < 3; ++i) {
      // top is the wide lower edge of each triangle, as y grows downwards. Each layer sits 0.3 of
      // size higher but is 0.45 tall, so neighbours overlap. With size 20 and base 70 the edges
      // lie at 60, 54 and 48, the tips at 51, 45 and 39.
      const float w = size * (0.55f - i * 0.13f), top = base - size / 2.f - i * size * 0.3f;
      s.Poly({{x - w, top}, {float(x), top - size * 0.45f}, {x + w, top}}, leaf);
    }
  } else {
    s.Ellipse(float(x), base - size * 0.75f, size * 0.45f, size * 0.4f, leaf);
    s.Ellipse(x - size * 0.3f, base - size * 0.55f, size * 0.3f, size * 0.28f, leaf);
    s.Ellipse(x + size * 0.3f, base - size * 0.55f, size * 0.3f, size * 0.28f, leaf);
  }
}

}  // namespace

// Paints back to front: sky, far ridge, clouds, furniture, ground, shadow, each pass covering what
// it overlaps, and enlarges the result once at the end. The random numbers come from one stream
// seeded by number, so the same arguments give the same picture, while an added or moved draw
// changes what is drawn after it.
Image MapBackground(int number, Theme theme) {
  constexpr int W = 150, H = 100, kGround = 68;
  Rng rng(SeedOf("map", number));
  const ThemeColours c = Colours(theme);
  Image img(W, H);
  BandGradient(img, 0, 0, W - 1, kGround, c.sky);

  // Far layer: a ridge drawn as columns, lit by its slope.
  const float phase = rng.Float() * 6.28f, f1 = 0.04f + 0.03f * rng.Float(), f2 = 0.11f + 0.05f * rng.Float();
  // The two sines shift the line by at most 15 rows around row 50, so the ridge stays between rows
  // 35 and 65 and never drops to the horizon at kGround.
  auto ridge = [&](int x) {
    return int(kGround - 18 - 10 * std::sin(x * f1 + phase) - 5 * std::sin(x * f2 + phase * 2));
  };
  for (int x = 0; x < W; ++x) {
    const int top = theme == Theme::Cave ? 0 : ridge(x);
    const int slope = ridge(x + 1) - ridge(x);
    for (int y = top; y < kGround; ++y) {
      Rgba col = slope > 0 ? c.far.c[2] : (slope < 0 ? c.far.c[0] : c.far.c[1]);
      if (y > top + 2) col = c.far.c[1];
      if (theme == Theme::Snow && y < top + 4) col = Hex(0xffffff);
      // In a cave the column starts at row 0 and hangs down as a ceiling. With ridge(x) at 50 it
      // paints rows 0 to 10; where ridge(x) is less than 40 it paints nothing.
      if (theme == Theme::Cave && y > ridge(x) - 40) break;
      img.Set(x, y, col);
    }
  }
  // The clouds take eight numbers from the shared stream, so for the same map number these three
  // themes place their furniture differently from the others.
  if (theme == Theme::Sky || theme == Theme::Grass || theme == Theme::Sand) {
    // Clouds.
    Sprite cl(W, kGround);
    const int wr = cl.Add(MakeRamp(215, 0.06f, 1.0f));
    for (int i = 0; i < 4; ++i) {
      const float cx = rng.Float() * W, cy = 8 + rng.Float() * 20;
      cl.Ellipse(cx, cy, 9, 4, wr);
      cl.Ellipse(cx + 6, cy - 2, 6, 4, wr);
      cl.Ellipse(cx - 7, cy + 1, 5, 3, wr);
    }
    img.Blit(cl.Render(false), 0, 0);
  }

  // Mid layer: theme furniture.
  Sprite mid(W, H);
  const int trunk = mid.Add(pal::Wood()), leaf = mid.Add(c.mid), rock = mid.Add(c.far), glow = mid.Add(c.detail);
  const int stone = mid.Add(c.mid);
  for (int i = 0; i < 7; ++i) {
    // Slots lie 22 pixels apart from column 8, shifted by a few pixels. The shift is drawn before
    // the test for the middle, so skipped slots use up a number too. The fourth slot, at 74, is
    // always skipped; those at 52 and 96 depend on their shift.
    const int x = 8 + i * 22 + rng.Int(-5, 6);
    if (x > 52 && x < 98) continue;  // keep the middle clear for the enemy
    switch (theme) {
      case Theme::Grass: Tree(mid, x, kGround + 2, 16 + rng.Int(0, 6), trunk, leaf, false); break;
      case Theme::Forest: Tree(mid, x, kGround + 4, 26 + rng.Int(0, 10), trunk, leaf, i % 2 == 0); break;
      case Theme::Snow: Tree(mid, x, kGround + 2, 20 + rng.Int(0, 8), trunk, leaf, true); break;
      case Theme::Sand:
        mid.Rect(x - 1, kGround - 14, x + 1, kGround + 1, leaf, Shade::Bevel);
        mid.Rect(x - 4, kGround - 9, x - 3, kGround - 5, leaf, Shade::Bevel);
        mid.Rect(x - 4, kGround - 5, x - 2, kGround - 5, leaf, Shade::Mid);
        mid.Rect(x + 3, kGround - 11, x + 4, kGround - 7, leaf, Shade::Dark);
        break;
      case Theme::Cave:
        mid.Poly({{x - 5.f, 0.f}, {x + 5.f, 0.f}, {float(x), 14.f + rng.Int(0, 10)}}, rock);
        mid.Poly({{x - 4.f, kGround + 1.f}, {x + 4.f, kGround + 1.f}, {float(x + 1), kGround - 12.f}}, rock);
        mid.Ellipse(float(x + 3), kGround - 2.f, 1.5f, 1.5f, glow, Shade::Light);
        break;
      case Theme::Lava:
        mid.Poly({{x - 6.f, kGround + 1.f}, {x + 6.f, kGround + 1.f}, {x + 2.f, kGround - 16.f}, {x - 2.f, kGround - 18.f}}, rock);
        mid.Rect(x - 1, kGround - 16, x, kGround - 4, glow, Shade::Light);
        break;
      case Theme::Castle:
        mid.Rect(x - 4, kGround - 30, x + 4, kGround, stone, Shade::Bevel);
        mid.Rect(x - 5, kGround - 33, x + 5, kGround - 30, stone, Shade::Bevel);
        mid.Rect(x - 1, kGround - 26, x + 1, kGround - 20, glow, Shade::Light);
        break;
      case Theme::Sky:
        mid.Ellipse(float(x), kGround - 4.f, 10, 5, leaf);
        mid.Ellipse(float(x - 6), kGround - 1.f, 7, 4, leaf);
        break;
    }
  }
  // Furniture is placed before the ground because its feet reach down to kGround or below; the
  // ground pass then covers them and leaves a straight base line.
  img.Blit(mid.Render(), 0, 0);

  // Ground with a lit rim and scattered details.
  const Ramp g = c.ground;
  // Rows 68 and 69 form the rim. Rows 91 to 95 are dark where x + y is a multiple of 3, a loose
  // pattern that leads into the solid dark of rows 96 to 99.
  for (int y = kGround; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      Rgba col = y < kGround + 2 ? g.c[2] : g.c[1];
      if (y > H - 10 && ((x + y) % 3 == 0 || y > H - 5)) col = g.c[0];
      img.Set(x, y, col);
    }
  for (int i = 0; i < 60; ++i) {
    const int x = rng.Int(0, W), y = rng.Int(kGround + 3, H - 2);
    img.Set(x, y, g.c[0]);
    img.Set(x + 1, y, g.c[2]);
    if (i % 6 == 0) img.Set(x, y - 1, c.detail.c[1]);
  }
  // The enemy's shadow spot.
  for (int y = -3; y <= 3; ++y)
    for (int x = -26; x <= 26; ++x)
      if (x * x / 676.f + y * y / 9.f <= 1.f) img.Set(75 + x, kGround + 14 + y, Mix(g.c[0], Hex(0x1c1226), 0.25f));
  return img.Scaled(3);
}

// Builds eight tiles of 16 by 16 pixels. The order in which they are pushed is their index in the
// sheet, so a new tile belongs at the end, where it moves none of the others.
Sheet TileSheet(Theme theme) {
  const ThemeColours c = Colours(theme);
  Rng rng(SeedOf("tile", int(theme)));
  std::vector<Image> tiles;
  // Each call seeds its own generator, so ground(0) gives the same pixels for the plain tile and
  // under the obstacle and the rune circle, and these join without a visible change. The seed
  // leaves room for variants 0 to 9 before two themes share one.
  auto ground = [&](int variant) {
    Image t(16, 16, c.ground.c[1]);
    Rng r(SeedOf("tileground", int(theme) * 10 + variant));
    for (int i = 0; i < 10 + variant * 6; ++i) {
      const int x = r.Int(0, 15), y = r.Int(0, 16);
      t.Set(x, y, c.ground.c[0]);
      t.Set(x + 1, y, c.ground.c[2]);
    }
    return t;
  };
  // 0, 1: ground and its variant.
  tiles.push_back(ground(0));
  tiles.push_back(ground(1));
  // 2: path.
  {
    const Ramp p = theme == Theme::Castle ? c.mid : MakeRamp(35, 0.35f, 0.75f);
    Image t(16, 16, p.c[1]);
    for (int y = 0; y < 16; y += 4)
      for (int x = 0; x < 16; ++x) {
        t.Set(x, y, p.c[2]);
        // Joints shift by five columns per course of four rows: they fall at x 0 and 8 in the
        // first, 3 and 11 in the second, 6 and 14 in the third, 1 and 9 in the last.
        if ((x + (y / 4) * 5) % 8 == 0) t.Set(x, y + 1, p.c[0]), t.Set(x, y + 2, p.c[0]), t.Set(x, y + 3, p.c[0]);
      }
    tiles.push_back(t);
  }
  // 3: obstacle on ground.
  {
    Image t = ground(0);
    Sprite s(16, 16);
    const int trunk = s.Add(pal::Wood()), leaf = s.Add(c.mid), rock = s.Add(c.far);
    switch (theme) {
      case Theme::Grass: case Theme::Forest: Tree(s, 8, 15, 14, trunk, leaf, theme == Theme::Forest); break;
      case Theme::Snow: Tree(s, 8, 15, 14, trunk, leaf, true); break;
      case Theme::Sand: s.Rect(7, 3, 9, 14, leaf); s.Rect(3, 6, 4, 10, leaf); s.Rect(12, 5, 13, 9, leaf, Shade::Dark);
        s.Rect(4, 10, 6, 10, leaf, Shade::Mid); s.Rect(10, 9, 12, 9, leaf, Shade::Mid); break;
      default: s.Ellipse(8, 10, 6.5f, 5, rock); s.Ellipse(5, 8, 3, 3, rock); break;
    }
    t.Blit(s.Render(), 0, 0);
    tiles.push_back(t);
  }
  // 4: liquid (water, ice, lava, void).
  {
    Ramp w = theme == Theme::Lava ? MakeRamp(20, 0.95f, 1.0f)
             : theme == Theme::Snow ? MakeRamp(195, 0.3f, 0.95f)
             : theme == Theme::Sky ? MakeRamp(215, 0.5f, 0.95f)
             : theme == Theme::Cave || theme == Theme::Castle ? MakeRamp(250, 0.5f, 0.3f)
                                                              : MakeRamp(205, 0.7f, 0.85f);
    Image t(16, 16, w.c[1]);
    for (int y = 2; y < 16; y += 5)
      for (int x = 0; x < 16; ++x)
        if (((x + y) / 3) % 3 == 0) t.Set(x, y, w.c[2]);
    for (int x = 0; x < 16; ++x) t.Set(x, 15, w.c[0]);
    tiles.push_back(t);
  }
  // 5: decoration.
  {
    Image t = ground(1);
    Sprite s(16, 16);
    const int d = s.Add(c.detail), l = s.Add(c.mid);
    for (int i = 0; i < 3; ++i) {
      const int x = 3 + i * 5, y = 5 + (i % 2) * 5;
      s.Rect(x, y + 1, x, y + 3, l, Shade::Mid);
      s.Ellipse(x + 0.5f, y + 0.5f, 1.6f, 1.6f, d);
    }
    t.Blit(s.Render(), 0, 0);
    tiles.push_back(t);
  }
  // 6: wall.
  {
    const Ramp b = c.far;
    Image t(16, 16, b.c[1]);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // Odd courses are shifted by half a brick, so the upright joints fall at x 7 and 15 in
        // even courses and at 3 and 11 in odd ones. The outline is set last and cuts through the
        // light top row.
        const int off = (y / 4) % 2 ? 4 : 0;
        if (y % 4 == 0) t.Set(x, y, b.c[2]);
        if (y % 4 == 3 || (x + off) % 8 == 7) t.Set(x, y, pal::kOutline);
      }
    tiles.push_back(t);
  }
  // 7: floor to another map: a glowing rune circle.
  {
    Image t = ground(0);
    Sprite s(16, 16);
    const int a = s.Add(MakeRamp(190, 0.6f, 1.0f)), b = s.Add(MakeRamp(270, 0.6f, 0.7f));
    s.Ellipse(8, 8, 7, 5, b, Shade::Round);
    s.Ellipse(8, 8, 5, 3.4f, a, Shade::Round);
    s.Ellipse(8, 8, 3, 1.8f, b, Shade::Mid);
    t.Blit(s.Render(), 0, 0);
    tiles.push_back(t);
  }
  (void)rng;
  std::vector<Image> scaled;
  for (auto& t : tiles) scaled.push_back(t.Scaled(3));
  return GridSheet(scaled, 8);
}

}  // namespace orv::assetgen
