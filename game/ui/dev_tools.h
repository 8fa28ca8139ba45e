#pragma once
// The developer operations within reach when the game runs with --dev: a DEV button on the field
// view opens buttons that add the next equipment, treasure and boss piece in table order, and one
// that resets the record. Developer-only, so the labels are English in every language.
#include <cstddef>
#include <string>

#include "engine/core/object.h"

namespace orv {

class CommonCanvas;
class Engine;
class UiText;

class DevTools : public Component {
 public:
  GameObject* panel = nullptr;
  UiText *soubiLabel = nullptr, *hihouLabel = nullptr, *kakeraLabel = nullptr;
  int nextSoubi = 0, nextHihou = 0, nextKakera = 0;  // the numbers the buttons add next

  void Start() override { SetLabels(); }
  void PressDevButton();
  void PressAddSoubi();
  void PressAddHihou();
  void PressAddKakera();
  void PressSaveReset();

 private:
  void SetLabels();
  void Refresh();
  void Add(void (CommonCanvas::*add)(int), int& next, std::size_t (*rows)(const CommonCanvas&));
};

// Builds Layout/Dialog/DevTools under `canvas` when the settings ask for --dev; else nothing.
DevTools* BuildDevTools(Engine& engine, GameObject& canvas);

}  // namespace orv
