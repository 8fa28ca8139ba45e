#pragma once
// Fits the 450 x 800 canvas into a window of any shape, centred, with bars on the long sides.
#include "engine/platform/render.h"

namespace orv {

struct Letterbox {
  float scale = 1;             // window units per canvas unit
  float offsetX = 0, offsetY = 0;  // top-left of the canvas in the window
  float width = kCanvasWidth, height = kCanvasHeight;  // canvas size in window units

  static Letterbox fit(int windowW, int windowH);

  float toWindowX(float cx) const { return offsetX + cx * scale; }
  float toWindowY(float cy) const { return offsetY + cy * scale; }
  float toCanvasX(float wx) const { return (wx - offsetX) / scale; }
  float toCanvasY(float wy) const { return (wy - offsetY) / scale; }
  bool insideCanvas(float wx, float wy) const {
    return wx >= offsetX && wy >= offsetY && wx < offsetX + width && wy < offsetY + height;
  }
};

}  // namespace orv
