// The desktop window's events as the SDL backend turns them into the game's, for whole-game tests
// on the headless backend (kept apart so the tests need no SDL header).
#pragma once

#include <memory>
#include <vector>

#include "engine/platform/input.h"

namespace orv {

class EventTranslator;

class DesktopWindow {
 public:
  enum class Change { FocusLost, FocusGained };
  DesktopWindow();
  ~DesktopWindow();
  // The game's events for one window change.
  std::vector<InputEvent> Translate(Change change);

 private:
  std::unique_ptr<EventTranslator> translator_;
};

}  // namespace orv
