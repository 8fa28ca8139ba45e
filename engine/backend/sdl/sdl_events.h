#pragma once
// Turns SDL events into the game's InputEvents: the left mouse button is the single touch, keys
// serve text fields. Minimising or hiding the window sends the game to the background; losing
// focus only releases a held touch; closing is one Quit (the engine goes away first).
#include <vector>

#include "engine/backend/sdl/letterbox.h"
#include "engine/platform/input.h"

union SDL_Event;

namespace orv {

class EventTranslator {
 public:
  // Maps window coordinates (the mouse's, not render pixels) to canvas units.
  void setLetterbox(const Letterbox& windowBox) { box_ = windowBox; }
  const Letterbox& letterbox() const { return box_; }

  void translate(const SDL_Event& e, std::vector<InputEvent>& out);

  bool pointerDown() const { return down_; }
  bool inBackground() const { return background_; }
  bool quitSent() const { return quit_; }

 private:
  void pointer(InputEvent::Kind kind, float wx, float wy, std::vector<InputEvent>& out);
  void updateBackground(std::vector<InputEvent>& out);
  void releaseTouch(std::vector<InputEvent>& out);

  Letterbox box_;
  bool down_ = false;
  float lastX = 0, lastY = 0;  // canvas units of the last pointer event
  bool minimised_ = false, hidden_ = false, appBackground_ = false;
  bool background_ = false;
  bool quit_ = false;
};

}  // namespace orv
