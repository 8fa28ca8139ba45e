#pragma once
// Input and application events a backend delivers to the engine, already in canvas units.
#include <cstdint>
#include <string>

namespace orv {

struct InputEvent {
  enum class Kind : std::uint8_t {
    PointerDown, PointerMove, PointerUp,  // the single touch (the mouse on desktop)
    Wheel,                                // wheelY > 0 scrolls content down
    TextInput,                            // committed UTF-8 text for the focused field
    KeyBackspace, KeyEnter, KeyLeft, KeyRight, KeyEscape,
    Background, Foreground,               // minimised or focus lost / restored
    Quit,
  };
  Kind kind = Kind::PointerMove;
  float x = 0, y = 0;    // canvas units; pointer events only
  float wheelY = 0;
  std::string text;      // TextInput only
};

}  // namespace orv
