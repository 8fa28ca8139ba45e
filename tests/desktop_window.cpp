/*
 * Hand-builds an SDL focus event and passes it through one kept EventTranslator, returning the
 * input events that come out.
 */
#include "tests/desktop_window.h"

#include <SDL.h>

#include "engine/backend/sdl/sdl_events.h"

namespace orv {

DesktopWindow::DesktopWindow() : translator_(std::make_unique<EventTranslator>()) {}
// Defined here, where EventTranslator is complete, as unique_ptr's deleter requires.
DesktopWindow::~DesktopWindow() = default;

std::vector<InputEvent> DesktopWindow::Translate(Change change) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  switch (change) {
    case Change::FocusLost: e.window.event = SDL_WINDOWEVENT_FOCUS_LOST; break;
    case Change::FocusGained: e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED; break;
  }
  std::vector<InputEvent> out;
  translator_->translate(e, out);
  return out;
}

}  // namespace orv
