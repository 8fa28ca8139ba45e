#pragma once
// Extension points of the main loop, for layers above the core (interface, world, physics,
// network). A hook registers itself with the Engine and must unregister before it dies.
#include "engine/platform/input.h"
#include "engine/platform/render.h"

namespace orv {

// Called once per frame after the frame's events are polled, before input handlers and Update
// (e.g. the HTTP client delivering completions).
class FrameHook {
 public:
  virtual ~FrameHook() = default;
  virtual void BeginFrame() = 0;
};

// Receives each of the frame's input events, in order, before Update.
class InputHandler {
 public:
  virtual ~InputHandler() = default;
  virtual void HandleInput(const InputEvent& event) = 0;
};

// Called on each fixed step after every component's FixedUpdate (e.g. the physics world step).
class FixedStepHook {
 public:
  virtual ~FixedStepHook() = default;
  virtual void FixedStep(double stepSeconds) = 0;
};

// Appends draw commands after LateUpdate; passes run in ascending order into one reused DrawList.
class RenderPass {
 public:
  virtual ~RenderPass() = default;
  virtual void Render(DrawList& out) = 0;
};

// Conventional orders (lower runs first).
namespace hook_order {
inline constexpr int kWorld = 100;   // world sprites, drawn first
inline constexpr int kCanvas = 200;  // the interface canvas, on top
inline constexpr int kOverlay = 300;
}  // namespace hook_order

}  // namespace orv
