#include "engine/backend/sdl/letterbox.h"

#include <algorithm>
#include <cmath>

namespace orv {

Letterbox Letterbox::fit(int windowW, int windowH) {
  Letterbox box;
  if (windowW <= 0 || windowH <= 0) return box;  // minimised: keep a usable identity mapping
  box.scale = std::min(windowW / kCanvasWidth, windowH / kCanvasHeight);
  // Float rounding may make 800 * (960 / 800) a hair above 960: never wider than the window.
  box.width = std::min<float>(windowW, kCanvasWidth * box.scale);
  box.height = std::min<float>(windowH, kCanvasHeight * box.scale);
  // Whole-pixel origin keeps pixel art and text on the pixel grid.
  box.offsetX = std::floor((windowW - box.width) / 2 + 0.001f);
  box.offsetY = std::floor((windowH - box.height) / 2 + 0.001f);
  return box;
}

}  // namespace orv
