// The desktop icon: the first hero's portrait on a rounded tile, drawn once at 32 design pixels
// and resized nearest-neighbour to each size a desktop asks for.
#include "tools/assetgen/art.h"
#include "tools/assetgen/pixel_art.h"

namespace orv::assetgen {
namespace {

constexpr int kDesign = 32;

Image IconDesign() {
  Image icon(kDesign, kDesign);
  // Tile: rounded corners (radius 4), dark outline, violet lit from the top.
  auto inside = [](int x, int y, int inset) {
    const int lo = inset, hi = kDesign - 1 - inset, r = 4 - inset / 2;
    const int cx = x < lo + r ? lo + r : x > hi - r ? hi - r : x;
    const int cy = y < lo + r ? lo + r : y > hi - r ? hi - r : y;
    return x >= lo && x <= hi && y >= lo && y <= hi && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  };
  for (int y = 0; y < kDesign; ++y) {
    for (int x = 0; x < kDesign; ++x) {
      if (inside(x, y, 1)) {
        icon.Set(x, y, y < 11 ? Hex(0x9a5ce0) : y < 22 ? Hex(0x7a3cc2) : Hex(0x5a2a9a));
      } else if (inside(x, y, 0)) {
        icon.Set(x, y, pal::kOutline);
      }
    }
  }
  // A gold tap spark behind the hero's shoulder.
  const Rgba gold = Hex(0xffd75a), light = Hex(0xfff4d0);
  for (int d = -3; d <= 3; ++d) {
    icon.Set(24 + d, 8, d == 0 ? light : gold);
    icon.Set(24, 8 + d, d == 0 ? light : gold);
  }
  icon.Set(23, 7, gold), icon.Set(25, 9, gold), icon.Set(25, 7, gold), icon.Set(23, 9, gold);
  // Frame 0 of the hero sheet (48 x 60 output pixels) is 16 x 20 design pixels.
  const Sheet hero = HeroSheet(0);
  Image portrait(48, 60);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 48; ++x) portrait.At(x, y) = hero.image.At(x, y);
  icon.Blit(portrait.Shrunk(kScale), 8, 7);
  return icon;
}

}  // namespace

Image AppIcon(int size) {
  static const Image design = IconDesign();
  Image out(size, size);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) out.At(x, y) = design.At(x * kDesign / size, y * kDesign / size);
  return out;
}

}  // namespace orv::assetgen
