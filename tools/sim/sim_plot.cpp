/*
 * Scales all runs to one shared pair of axes, draws the grid and labels, then joins each run's
 * events in stored order with straight segments and writes the image out. A first pass over every
 * event finds the largest minute and progress, because the mapping to pixels divides by both.
 */
#include "tools/sim/sim_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/assetgen/font.h"
#include "tools/assetgen/image.h"

namespace orv::sim {
namespace {

using assetgen::Hex;
using assetgen::Image;
using assetgen::Rgba;

// Integer line stepping: err tracks the drift from the true line, and both tests use the same e2,
// so one pass can step diagonally. From (0,0) to (4,2) it visits (1,1), (2,1), (3,2), (4,2).
void Line(Image& img, int x0, int y0, int x1, int y1, Rgba c) {
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    img.FillRect(x0, y0, 2, 2, c);
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

}  // namespace

void WriteProgressPlot(const std::string& path, const std::vector<RunResult>& runs) {
  constexpr int W = 960, H = 540, left = 70, right = 20, top = 40, bottom = 60;
  Image img(W, H, Hex(0x1c1226));
  // Starting at 1 keeps the divisions in X and Y valid when there are no events or all values are
  // zero.
  double maxMinute = 1, maxProgress = 1;
  for (const RunResult& r : runs)
    for (const SimEvent& e : r.events) {
      maxMinute = std::max(maxMinute, e.minute);
      maxProgress = std::max(maxProgress, e.progress);
    }
  maxProgress = std::ceil(maxProgress);
  const int pw = W - left - right, ph = H - top - bottom;
  auto X = [&](double m) { return left + static_cast<int>(m / maxMinute * pw); };
  // Pixel rows grow downwards, so progress is subtracted from the bottom edge: with maxProgress 4,
  // progress 1.5 lands on row 480 - 165 = 315.
  auto Y = [&](double p) { return top + ph - static_cast<int>(p / maxProgress * ph); };

  const Rgba grid = Hex(0x3a2f52), axis = Hex(0xc8bfe0);
  for (int p = 0; p <= static_cast<int>(maxProgress); ++p) {
    img.FillRect(left, Y(p), pw, 1, grid);
    assetgen::DrawText(img, left - 30, Y(p) - 5, "M" + std::to_string(p), axis, 2);
  }
  // Widens label spacing for longer runs: 40 minutes gives a label every 2, 41 every 10, 151 every
  // 30.
  const int step = maxMinute > 150 ? 30 : maxMinute > 40 ? 10 : 2;
  for (int m = 0; m <= static_cast<int>(maxMinute); m += step) {
    img.FillRect(X(m), top, 1, ph, grid);
    assetgen::DrawText(img, X(m) - 8, top + ph + 10, std::to_string(m), axis, 2);
  }
  img.FillRect(left, top + ph, pw, 2, axis);
  img.FillRect(left, top, 2, ph, axis);
  assetgen::DrawText(img, left, 12, "PROGRESS (MAP + SHARE OF ITS STAGES) OVER SIMULATED MINUTES", axis, 2);
  assetgen::DrawText(img, W / 2 - 40, H - 22, "MINUTES", axis, 2);

  const Rgba colours[] = {Hex(0xffd166), Hex(0x6ee7b7), Hex(0x7cc4ff), Hex(0xff7aa8),
                          Hex(0xc3a6ff), Hex(0xffa657), Hex(0x9be564), Hex(0xf2f2f2)};
  int k = 0;
  for (const RunResult& r : runs) {
    const Rgba c = colours[k++ % 8];
    bool first = true;
    int px = 0, py = 0;
    for (const SimEvent& e : r.events) {
      const int x = X(e.minute), y = Y(e.progress);
      if (!first) Line(img, px, py, x, y, c);
      if (e.kind == "reincarnation") img.FillRect(x - 3, y - 3, 7, 7, c);
      first = false;
      px = x;
      py = y;
    }
  }
  assetgen::WritePng(path, img);
}

}  // namespace orv::sim
