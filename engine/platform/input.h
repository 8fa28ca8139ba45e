#pragma once
// Input and application events a backend delivers to the engine, already in canvas units.
#include <cstdint>
#include <string>

namespace orv {

// Keys a game may bind, named by what is printed on them. Letters and digits keep their ASCII
// codes so a binding table reads naturally ('Q', '1').
enum class Key : std::uint16_t {
  None = 0,
  Enter = 13, Escape = 27, Space = 32, Question = '?',
  Digit0 = '0', Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
  A = 'A', B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  F1 = 0x101,
};

struct InputEvent {
  enum class Kind : std::uint8_t {
    PointerDown, PointerMove, PointerUp,  // the single touch (the mouse on desktop)
    Wheel,                                // wheelY > 0 scrolls content down
    TextInput,                            // committed UTF-8 text for the focused field
    KeyBackspace, KeyEnter, KeyLeft, KeyRight, KeyEscape,  // editing keys for the focused field
    KeyDown, KeyUp,                       // a bindable key (`key`), for game controls
    Background, Foreground,               // minimised or focus lost / restored
    Quit,
  };
  Kind kind = Kind::PointerMove;
  float x = 0, y = 0;    // canvas units; pointer events only
  float wheelY = 0;
  std::string text;      // TextInput only
  Key key = Key::None;   // KeyDown / KeyUp only
  bool repeat = false;   // KeyDown sent again by the system while the key is held
};

}  // namespace orv
