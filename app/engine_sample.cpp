/*
 * Runs a small counter screen on the engine. RunEngineSample sets up the engine and a canvas,
 * loads the panel layout under it and enters the main loop; from then on, button presses drive the
 * panel, which updates its number and adds a row.
 */
#include "app/engine_sample.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/ui/layers.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_widgets.h"

namespace orv {

namespace {

// Counts presses of its button and lists every count in its scroll list.
class CounterPanel : public Component {
 public:
  // BuildCounterPanel fills these in before the loop starts; a press uses the pointers without
  // checking them.
  UiText* countText = nullptr;
  UiScrollView* list = nullptr;
  float rowHeight = 0;
  int count = 0;

  void PressPlusButton() {
    ++count;
    countText->SetText(std::to_string(count));
    LayoutRefs row = LoadLayoutRefs(GetEngine(), "Layout/Sample/CounterRow", list->content.get());
    // count is already raised, so the first row sits at 0. With a row height of 50, the third
    // press puts its row at 100 and makes the content 150 high.
    row.Root().transform.position.y = rowHeight * static_cast<float>(count - 1);
    row.Get<UiText>("Text").SetText("Row " + std::to_string(count) + " · 行 " + std::to_string(count));
    list->SetContentHeight(rowHeight * static_cast<float>(count));
  }
};

CounterPanel& BuildCounterPanel(Engine& engine, GameObject* parent) {
  LayoutRefs refs = LoadLayoutRefs(engine, "Layout/Sample/CounterPanel", parent);
  auto& panel = refs.Root().AddComponent<CounterPanel>();
  panel.countText = &refs.Get<UiText>("Card/Count");
  panel.list = &refs.Get<UiScrollView>("Card/List");
  panel.rowHeight = refs.Number("rowHeight");
  refs.Button("Card/Plus", [&panel] { panel.PressPlusButton(); });
  return panel;
}

}  // namespace

int RunEngineSample(Backend& backend, const std::vector<std::filesystem::path>& resourceRoots) {
  EngineOptions options;
  options.resourceRoots = resourceRoots;
  options.targetFrameRate = 48;
  Engine engine(backend, options);
  InstallEngineLayers(engine);
  GameObject& canvas = engine.CreateObject("Canvas");
  canvas.AddComponent<UiCanvas>();
  CounterPanel& panel = BuildCounterPanel(engine, &canvas);
  engine.Run();
  // Read while engine, which holds the panel, is still alive.
  return panel.count;
}

}  // namespace orv
