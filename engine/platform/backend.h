#pragma once
// A backend is everything platform-specific the engine's main loop drives: the headless one runs a
// simulated clock for tests; the SDL one opens a window.
#include <vector>

#include "engine/platform/audio.h"
#include "engine/platform/input.h"
#include "engine/platform/render.h"
#include "engine/platform/services.h"

namespace orv {

class Backend {
 public:
  virtual ~Backend() = default;
  // Appends the events that arrived since the last call.
  virtual void pollEvents(std::vector<InputEvent>& out) = 0;
  // Images named by DrawCommand::image are looked up here; set before the first present().
  virtual void setImageSource(const ImageSource* images) = 0;
  virtual void present(const DrawList& frame) = 0;
  // False when nothing will look at the frames (a headless simulation): the engine then builds no
  // draw list and does not call present().
  virtual bool presentsFrames() const { return true; }
  // Seconds since start-up: wall clock for real backends, simulated for headless.
  virtual double realtimeSinceStartup() const = 0;
  // Blocks (or, headless, advances the clock) until the next frame is due at `targetFps`;
  // returns the frame time in seconds.
  virtual double waitNextFrame(int targetFps) = 0;
  virtual AudioDevice& audio() = 0;
  virtual PlatformServices& services() = 0;
  virtual TextMeasurer& textMeasurer() = 0;
};

}  // namespace orv
