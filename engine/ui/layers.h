#pragma once
// The interface, world and physics systems as one unit. The game, tools and tests install them on
// an engine before building any scene:
//
//   orv::InstallEngineLayers(engine);        // owned by a hidden persistent object
//   auto* ui = engine.Service<orv::UiSystem>();
//
// or own them directly (`EngineLayers layers(engine);`, made after and destroyed before the engine).
#include <memory>

#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui_canvas.h"
#include "engine/world/world.h"

namespace orv {

struct EngineLayers {
  explicit EngineLayers(Engine& engine) : world(engine), ui(engine), physics(engine) {}
  WorldSystem world;
  UiSystem ui;
  PhysicsWorld physics;
};

// Creates the layers on a persistent root object named "EngineLayers" (once per engine) and
// returns them. They go away with the engine.
EngineLayers& InstallEngineLayers(Engine& engine);

}  // namespace orv
