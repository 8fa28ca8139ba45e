// The interface skin and the small effects.
#include <algorithm>
#include <cmath>

#include "tools/assetgen/art.h"
#include "tools/assetgen/font.h"
#include "tools/assetgen/pixel_art.h"

namespace orv::assetgen {

namespace {

// Rounded box: outline, lit top-left rim, shadowed bottom-right rim, flat face.
Image Box(int w, int h, const Ramp& r, bool sunken = false) {
  Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool corner = (x == 0 || x == w - 1) && (y == 0 || y == h - 1);
      // Skipped corners keep the blank image's initial value, which gives the rounded look.
      if (corner) continue;
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      Rgba c = r.c[1];
      // The order decides the corners: outline wins over rim, and the top and left rim wins over
      // the bottom and right. Sunken swaps the two rim shades, so the box seems pressed in.
      if (edge) c = pal::kOutline;
      else if (y == 1 || x == 1) c = sunken ? r.c[0] : r.c[2];
      else if (y == h - 2 || x == w - 2) c = sunken ? r.c[2] : r.c[0];
      img.At(x, y) = c;
    }
  return img;
}

Image Icon(int which) {
  Sprite s(12, 12);
  switch (which) {
    case 0: {  // coin
      const int g = s.Add(pal::Gold());
      s.Ellipse(6, 6, 5, 5, g);
      // The dark slot goes over the coin first, then a single light cell replaces its upper left
      // end.
      s.Rect(5, 3, 6, 8, g, Shade::Dark);
      s.Dot(5, 3, g, 2);
      break;
    }
    case 1: {  // crystal
      const int c = s.Add(MakeRamp(190, 0.6f, 1.0f));
      s.Poly({{6, 0.5f}, {10.5f, 5}, {6, 11.5f}, {1.5f, 5}}, c);
      s.Line(3, 5, 9, 5, c, 2);
      break;
    }
    case 2: {  // stone
      const int st = s.Add(MakeRamp(330, 0.55f, 0.8f));
      s.Poly({{3, 2}, {9, 1}, {11, 6}, {8, 11}, {2, 10}, {1, 5}}, st);
      s.Dot(4, 4, st, 2), s.Dot(5, 3, st, 2);
      break;
    }
    default: {  // white ball
      const int w = s.Add(MakeRamp(210, 0.08f, 1.0f));
      s.Ellipse(6, 6, 5, 5, w);
      s.Dot(4, 3, w, 2);
      break;
    }
  }
  // The shapes stop short of the canvas edge to leave the outline a free cell; radius 5 around 6
  // fills 1 to 10 of 0 to 11. Scaling comes last so the outline grows with the art.
  return s.Render().Scaled(kScale);
}

// Adds no frame rectangles, so SheetJson writes an empty frame list for such a sheet.
Sheet Single(Image img) {
  Sheet s;
  s.image = std::move(img);
  return s;
}

}  // namespace

std::vector<std::pair<std::string, Sheet>> InterfaceSkin() {
  std::vector<std::pair<std::string, Sheet>> out;
  const Ramp panel = MakeRamp(235, 0.3f, 0.42f), btn = MakeRamp(25, 0.7f, 0.95f), grey = MakeRamp(230, 0.08f, 0.55f);
  {
    Image p = Box(16, 16, panel);
    // Only the middle 8 by 8 cells are darkened, a quarter of the way to the shadow shade, leaving
    // a lighter border of face colour.
    for (int y = 4; y < 12; ++y)
      for (int x = 4; x < 12; ++x) p.At(x, y) = Mix(panel.c[1], panel.c[0], 0.25f);
    out.emplace_back("UI/Panel", Single(p.Scaled(kScale)));
  }
  {
    Image normal = Box(40, 14, btn), pressed = Box(40, 14, btn, true), off = Box(40, 14, grey);
    // 36 by 10 is the 40 by 14 button less two cells on each side, so the outline and the sunken
    // rim survive.
    pressed.FillRect(2, 2, 36, 10, Mix(btn.c[1], btn.c[0], 0.4f));
    // Frame order is normal, pressed, off, stacked in one column.
    out.emplace_back("UI/Button", GridSheet({normal.Scaled(kScale), pressed.Scaled(kScale), off.Scaled(kScale)}, 1));
  }
  {
    Image frame = Box(40, 6, MakeRamp(240, 0.3f, 0.25f), true);
    auto fill = [](Ramp r) {
      // 38 by 4 is the inside of the 40 by 6 frame without its outline.
      Image f(38, 4, r.c[1]);
      for (int x = 0; x < 38; ++x) f.At(x, 0) = r.c[2], f.At(x, 3) = r.c[0];
      return f;
    };
    // Each fill sits at (1, 1) in an image as large as the frame, so all four grid cells match in
    // size and a fill laid over the frame lines up.
    Image hp(40, 6), tm(40, 6), xp(40, 6);
    hp.Blit(fill(pal::Red()), 1, 1), tm.Blit(fill(MakeRamp(50, 0.85f, 0.98f)), 1, 1), xp.Blit(fill(MakeRamp(140, 0.6f, 0.85f)), 1, 1);
    out.emplace_back("UI/Bar", GridSheet({frame.Scaled(kScale), hp.Scaled(kScale), tm.Scaled(kScale), xp.Scaled(kScale)}, 1));
  }
  {
    Image a = Box(24, 14, grey), b = Box(24, 14, btn);
    out.emplace_back("UI/Tab", GridSheet({a.Scaled(kScale), b.Scaled(kScale)}, 2));
  }
  {
    Sprite s(12, 12);
    const int r = s.Add(pal::Red()), w = s.Add(pal::White());
    s.Ellipse(6, 6, 5.5f, 5.5f, r);
    s.Line(4, 4, 7, 7, w, 2), s.Line(7, 4, 4, 7, w, 2);
    // Repeats the cross one row lower in the base shade, making the strokes two cells tall. Being
    // drawn later, it wins where the strokes meet, as at (5, 6).
    s.Line(4, 5, 7, 8, w, 1), s.Line(7, 5, 4, 8, w, 1);
    out.emplace_back("UI/Close", Single(s.Render().Scaled(kScale)));
  }
  {
    Image n = Box(17, 9, pal::Red());
    DrawText(n, 3, 2, "NEW", Hex(0xffffff));
    out.emplace_back("UI/New", Single(n.Scaled(kScale)));
  }
  {
    Sprite s(10, 12);
    const int m = s.Add(pal::Metal()), g = s.Add(pal::Gold());
    s.Ellipse(5, 4, 3.5f, 3.5f, m);
    // The hole must be cut before the body is drawn: it reaches below row 5, where the body
    // starts, and would otherwise bite into the gold.
    s.EraseEllipse(5, 4.5f, 1.7f, 2.2f);
    s.Rect(1, 5, 8, 10, g);
    s.Rect(4, 7, 5, 8, s.Add(pal::Black()), Shade::Mid);
    out.emplace_back("UI/Lock", Single(s.Render().Scaled(kScale)));
  }
  out.emplace_back("UI/Coin", Single(Icon(0)));
  out.emplace_back("UI/Crystal", Single(Icon(1)));
  out.emplace_back("UI/Stone", Single(Icon(2)));
  out.emplace_back("UI/WhiteBall", Single(Icon(3)));
  {
    Image k = Box(16, 16, grey, true);
    out.emplace_back("UI/Kuran", Single(k.Scaled(kScale)));
    Image h = Box(16, 16, grey);
    // The dark copy, one cell right and down, goes first so the white glyph covers it and leaves a
    // drop shadow.
    DrawText(h, 5, 3, "?", pal::kOutline, 2);
    DrawText(h, 4, 2, "?", Hex(0xffffff), 2);
    out.emplace_back("UI/Hatena", Single(h.Scaled(kScale)));
  }
  return out;
}

std::vector<std::pair<std::string, Sheet>> Effects() {
  std::vector<std::pair<std::string, Sheet>> out;
  {
    std::vector<Image> f;
    for (int i = 0; i < 4; ++i) {
      Image img(24, 24);
      // The reach grows 3, 6, 9, 12 over the four frames.
      const float r = 3 + i * 3;
      const Rgba core = i < 2 ? Hex(0xffffff) : Hex(0xfff0a0), ray = i < 3 ? Hex(0xffe040) : Hex(0xff9a30, 180);
      for (int k = 0; k < 8; ++k) {
        // 0.785 is about an eighth of a turn, so eight spokes close the circle.
        const float a = k * 0.785f;
        // Each spoke starts at 40 percent of its reach, so the centre opens up as the spark grows.
        // Half-cell steps leave no gaps.
        for (float t = r * 0.4f; t < r; t += 0.5f)
          img.Set(int(12 + std::cos(a) * t), int(12 + std::sin(a) * t), (k % 2) ? ray : core);
      }
      if (i < 2)
        for (int y = -2; y <= 2; ++y)
          for (int x = -2; x <= 2; ++x)
            if (x * x + y * y <= 4) img.Set(12 + x, 12 + y, core);
      f.push_back(img.Scaled(kScale));
    }
    out.emplace_back("Effect/TapSpark", GridSheet(f, 4));
  }
  {
    std::vector<Image> f;
    for (int i = 0; i < 4; ++i) {
      Sprite s(32, 32);
      const int g = s.Add(pal::Gold());
      for (int k = 0; k < 6; ++k) {
        // Six coins about 60 degrees apart, at distances 3, 7, 11 and 15; the outermost may be
        // clipped by the canvas.
        const float a = k * 1.047f + 0.3f, d = 3 + i * 4.f;
        // The last two terms add a small arc to the spread: 0, -0.9, -0.6, then +0.9, so the burst
        // rises and then drops.
        const float cx = 16 + std::cos(a) * d, cy = 16 + std::sin(a) * d - i * 1.5f + (i * i) * 0.6f;
        // Every other coin is flattened to look as if it were turning.
        s.Ellipse(cx, cy, 2.6f, k % 2 ? 2.6f : 1.4f, g);
      }
      f.push_back(s.Render().Scaled(kScale));
    }
    out.emplace_back("Effect/CoinBurst", GridSheet(f, 4));
  }
  {
    std::vector<Image> f;
    for (int i = 0; i < 2; ++i) {
      Image img(32, 32);
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
          // 15.5 is the midpoint of indices 0 to 31, which keeps the glow symmetrical.
          const float dx = x - 15.5f, dy = y - 15.5f, d = std::sqrt(dx * dx + dy * dy);
          // 0.39 is about half the ray spacing, so the second frame puts its rays into the gaps of
          // the first.
          const float a = std::atan2(dy, dx) + i * 0.39f;
          // atan2 can be negative and fmod keeps the sign, so a full turn is added first. Each
          // 0.785 sector is lit for its first 0.3.
          const bool onRay = std::fmod(a + 6.2832f, 0.785f) < 0.3f;
          if (d < 15 && onRay) img.At(x, y) = Hex(0xfff4a0, uint8_t(200 * (1 - d / 15)));
          // Comes after the ray because the ray assigns the cell outright, while this white core
          // is blended over it. Both fade outwards; at d = 7.5 the ray alpha is 100.
          if (d < 7) img.Blend(x, y, Hex(0xffffff, uint8_t(160 * (1 - d / 7))));
        }
      f.push_back(img.Scaled(kScale));
    }
    out.emplace_back("Effect/ItemGetGlow", GridSheet(f, 2));
  }
  {
    std::vector<Image> f;
    for (int i = 0; i < 3; ++i) {
      Image img(16, 10);
      const float rx = 4 + i * 1.5f, ry = 2 + i * 0.7f;
      for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 16; ++x) {
          const float nx = (x + 0.5f - 8) / rx, ny = (y + 0.5f - 5) / ry, d = nx * nx + ny * ny;
          // d is a squared distance, so 0.45 puts the inner edge at about 67 percent of the radius
          // and leaves a ring.
          if (d <= 1.0f && d >= 0.45f) img.At(x, y) = y < 5 ? Hex(0xfff080) : Hex(0xffb030);
        }
      img.Set(8, 5, Hex(0xffffff));
      f.push_back(img.Scaled(kScale));
    }
    out.emplace_back("Effect/TargetMarker", GridSheet(f, 3));
  }
  {
    Image b(150, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 150; ++x) {
        const bool stripe = y < 4 || y >= 26;
        // Adding x and y makes the stripes diagonal, four cells wide, changing colour with the
        // parity of the quotient.
        if (stripe) b.At(x, y) = ((x + y) / 4) % 2 ? Hex(0xffd020) : Hex(0x1c1226);
        else b.At(x, y) = y < 8 ? Hex(0xe03040) : (y > 21 ? Hex(0x901830) : Hex(0xc02034));
      }
    const int tw = TextWidth("WARNING!", 3);
    // Half the measured width is taken from the middle column, 75, to centre the text. This shadow
    // copy must precede the light one.
    DrawText(b, 75 - tw / 2 + 1, 9, "WARNING!", Hex(0x1c1226), 3);
    DrawText(b, 75 - tw / 2, 8, "WARNING!", Hex(0xfff4d0), 3);
    out.emplace_back("Effect/DangerBanner", Single(b.Scaled(kScale)));
  }
  return out;
}

}  // namespace orv::assetgen
