#pragma once
// A headless engine with the interface, world and physics layers, and helpers to place widgets.
#include <string>

#include "engine/backend/headless/harness.h"
#include "engine/ui/layers.h"
#include "engine/ui/ui_widgets.h"

namespace orv::testing {

struct UiFixture {
  GameHarness h{HarnessOptions{.install = [](Engine& e) { InstallEngineLayers(e); }}};
  Engine& engine = h.engine();
  UiSystem& ui = *engine.Service<UiSystem>();
  GameObject& canvas = MakeCanvas();

  GameObject& MakeCanvas(int sortingOrder = 0) {
    GameObject& c = engine.CreateObject("Canvas" + std::to_string(sortingOrder));
    c.AddComponent<UiCanvas>().sortingOrder = sortingOrder;
    return c;
  }
  // A box whose top-left corner is at (x, y) in its parent.
  GameObject& Box(const std::string& name, GameObject& parent, float x, float y, float w, float h) {
    GameObject& o = engine.CreateObject(name, &parent);
    o.AddComponent<UiRect>(Vec2{0, 0}, Vec2{0, 0});
    o.transform.position = {x, y};
    o.transform.size = {w, h};
    return o;
  }
  // An image button counting its clicks into `clicks`.
  UiButton& Button(const std::string& name, GameObject& parent, RectF r, int& clicks) {
    GameObject& o = Box(name, parent, r.x, r.y, r.w, r.h);
    o.AddComponent<UiImage>();
    return o.AddComponent<UiButton>([&clicks] { ++clicks; });
  }
  const DrawList& Frame() { return h.backend().LastFrame(); }
};

}  // namespace orv::testing
