/*
 * Packs images into one sheet with a rectangle per frame, then writes the layout as JSON, where
 * the grid flag set during packing selects the short form.
 */
#include <algorithm>
#include <sstream>

#include "tools/assetgen/art.h"

namespace orv::assetgen {

Sheet GridSheet(const std::vector<Image>& frames, int columns) {
  Sheet s;
  s.grid = true;
  // The first frame sets the cell size for all, so frames should match; an empty list throws here.
  const int fw = frames.at(0).w, fh = frames[0].h;
  // Rounds up: 5 frames in 2 columns need 3 rows.
  const int rows = (int(frames.size()) + columns - 1) / columns;
  s.image = Image(fw * std::min<int>(columns, int(frames.size())), fh * rows);
  for (size_t i = 0; i < frames.size(); ++i) {
    const int x = int(i % columns) * fw, y = int(i / columns) * fh;
    s.image.Blit(frames[i], x, y);
    s.frames.push_back({x, y, fw, fh});
  }
  return s;
}

Sheet RowSheet(const std::vector<Image>& frames) {
  Sheet s;
  int w = 0, h = 0;
  // Widths add up and the tallest frame sets the height, so frames of mixed sizes fit.
  for (auto& f : frames) w += f.w, h = std::max(h, f.h);
  s.image = Image(w, h);
  int x = 0;
  for (auto& f : frames) {
    s.image.Blit(f, x, 0);
    s.frames.push_back({x, 0, f.w, f.h});
    x += f.w;
  }
  return s;
}

std::string SheetJson(const Sheet& s) {
  std::ostringstream o;
  // Positions are omitted because they follow from cell size and count.
  if (s.grid && !s.frames.empty()) {
    o << "{ \"grid\": { \"w\": " << s.frames[0].w << ", \"h\": " << s.frames[0].h << ", \"count\": "
      << s.frames.size() << " } }\n";
    return o.str();
  }
  o << "{ \"frames\": [\n";
  for (size_t i = 0; i < s.frames.size(); ++i) {
    const Frame& f = s.frames[i];
    o << "  { \"x\": " << f.x << ", \"y\": " << f.y << ", \"w\": " << f.w << ", \"h\": " << f.h << " }"
      << (i + 1 < s.frames.size() ? ",\n" : "\n");
  }
  o << "] }\n";
  return o.str();
}

}  // namespace orv::assetgen
