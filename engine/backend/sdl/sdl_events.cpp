/*
 * Turns one SDL event at a time into zero or more InputEvents appended to the caller's vector,
 * which is never cleared here. One event can yield two: Enter gives KeyDown then KeyEnter, and
 * minimising during a touch gives PointerUp then Background. The mouse branches and releaseTouch
 * share down_, so a PointerDown is closed by a single PointerUp whichever of them ends it. Window
 * and app events set three flags, which updateBackground folds into one state and reports only
 * when it changes. The letterbox must be set before pointer events arrive, since positions are
 * converted on the spot.
 */
#include "engine/backend/sdl/sdl_events.h"

#include <SDL.h>

namespace orv {
namespace {

// The keys a game may bind; everything else only serves text fields.
Key BindableKey(const SDL_Keysym& k) {
  const SDL_Keycode sym = k.sym;
  // Key's letters and digits share their ASCII codes: SDLK_q is 16 past SDLK_a, and 'A' + 16 is
  // 'Q'.
  if (sym >= SDLK_a && sym <= SDLK_z) return static_cast<Key>('A' + (sym - SDLK_a));
  // '?' is Shift+/ on most layouts and a key of its own on a few.
  if (sym == SDLK_QUESTION || (sym == SDLK_SLASH && (k.mod & KMOD_SHIFT))) return Key::Question;
  if (sym >= SDLK_0 && sym <= SDLK_9) return static_cast<Key>('0' + (sym - SDLK_0));
  // SDL numbers keypad 0 after keypad 9, so it falls outside this range and ends as Key::None.
  if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9) return static_cast<Key>('1' + (sym - SDLK_KP_1));
  switch (sym) {
    case SDLK_SPACE: return Key::Space;
    case SDLK_RETURN: case SDLK_KP_ENTER: return Key::Enter;
    case SDLK_ESCAPE: case SDLK_AC_BACK: return Key::Escape;
    case SDLK_F1: return Key::F1;
    default: return Key::None;
  }
}

}  // namespace

// Keeps the canvas position in lastX and lastY for a release that has no mouse event behind it.
// Nothing is clamped, so a drag onto a bar gives coordinates outside the canvas.
void EventTranslator::pointer(InputEvent::Kind kind, float wx, float wy, std::vector<InputEvent>& out) {
  InputEvent ev;
  ev.kind = kind;
  ev.x = lastX = box_.toCanvasX(wx);
  ev.y = lastY = box_.toCanvasY(wy);
  out.push_back(ev);
}

// Ends a held touch at its last known position. With down_ cleared, a button-up that still arrives
// later is ignored by translate().
void EventTranslator::releaseTouch(std::vector<InputEvent>& out) {
  if (!down_) return;
  // The release may never arrive once focus is gone; never leave the touch stuck down.
  down_ = false;
  InputEvent up;
  up.kind = InputEvent::Kind::PointerUp;
  up.x = lastX;
  up.y = lastY;
  out.push_back(up);
}

void EventTranslator::updateBackground(std::vector<InputEvent>& out) {
  // Focus loss is not the background: a desktop player watches the battle beside other windows.
  bool bg = minimised_ || hidden_ || appBackground_;
  // Only a change is reported: hiding a minimised window adds nothing, and restoring it while
  // still hidden does not bring the game back.
  if (bg == background_) return;
  background_ = bg;
  // The touch ends first, so the game sees PointerUp before Background.
  if (bg) releaseTouch(out);
  InputEvent ev;
  ev.kind = bg ? InputEvent::Kind::Background : InputEvent::Kind::Foreground;
  out.push_back(ev);
}

void EventTranslator::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
  using K = InputEvent::Kind;
  auto key = [&](K k) {
    InputEvent ev;
    ev.kind = k;
    out.push_back(ev);
  };
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      if (e.button.button != SDL_BUTTON_LEFT || down_) break;
      // Presses on the bars beside the canvas touch nothing.
      if (!box_.insideCanvas(static_cast<float>(e.button.x), static_cast<float>(e.button.y))) break;
      down_ = true;
      pointer(K::PointerDown, e.button.x, e.button.y, out);
      break;
    case SDL_MOUSEMOTION:
      if (down_) pointer(K::PointerMove, e.motion.x, e.motion.y, out);
      break;
    case SDL_MOUSEBUTTONUP:
      // Drops the release of a press that began on a bar or that releaseTouch has already ended.
      if (e.button.button != SDL_BUTTON_LEFT || !down_) break;
      down_ = false;
      pointer(K::PointerUp, e.button.x, e.button.y, out);
      break;
    case SDL_MOUSEWHEEL: {
      float y = e.wheel.preciseY;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
      // Purely horizontal scrolling has no vertical part and sends no event.
      if (y == 0) break;
      InputEvent ev;
      ev.kind = K::Wheel;
      ev.x = box_.toCanvasX(static_cast<float>(e.wheel.mouseX));
      ev.y = box_.toCanvasY(static_cast<float>(e.wheel.mouseY));
      ev.wheelY = y;
      out.push_back(ev);
      break;
    }
    case SDL_TEXTINPUT: {
      InputEvent ev;
      ev.kind = K::TextInput;
      ev.text = e.text.text;
      out.push_back(std::move(ev));
      break;
    }
    case SDL_KEYDOWN:
      // The game's binding first: it sees a text field still focused, so a key that edits the
      // field (Enter, Escape) is not also a game key.
      if (Key bound = BindableKey(e.key.keysym); bound != Key::None) {
        InputEvent ev;
        ev.kind = K::KeyDown;
        ev.key = bound;
        ev.repeat = e.key.repeat != 0;
        out.push_back(ev);
      }
      switch (e.key.keysym.sym) {
        case SDLK_BACKSPACE: key(K::KeyBackspace); break;
        // A held key repeats its KeyDown above but submits once; Backspace and the arrows do
        // repeat.
        case SDLK_RETURN: case SDLK_KP_ENTER: if (!e.key.repeat) key(K::KeyEnter); break;
        case SDLK_LEFT: key(K::KeyLeft); break;
        case SDLK_RIGHT: key(K::KeyRight); break;
        case SDLK_ESCAPE: case SDLK_AC_BACK: if (!e.key.repeat) key(K::KeyEscape); break;
        default: break;
      }
      break;
    case SDL_KEYUP:
      if (Key bound = BindableKey(e.key.keysym); bound != Key::None) {
        InputEvent ev;
        ev.kind = K::KeyUp;
        ev.key = bound;
        out.push_back(ev);
      }
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
        case SDL_WINDOWEVENT_RESTORED: case SDL_WINDOWEVENT_MAXIMIZED: minimised_ = false; break;
        case SDL_WINDOWEVENT_HIDDEN: hidden_ = true; break;
        case SDL_WINDOWEVENT_SHOWN:
          hidden_ = false;
          minimised_ = false;
          break;
        // Returns before updateBackground because focus changes none of the three flags.
        case SDL_WINDOWEVENT_FOCUS_LOST: releaseTouch(out); return;
        case SDL_WINDOWEVENT_CLOSE:
          if (!quit_) {
            quit_ = true;
            key(K::Quit);
          }
          return;
        default: return;
      }
      updateBackground(out);
      break;
    case SDL_APP_WILLENTERBACKGROUND:
      appBackground_ = true;
      updateBackground(out);
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      appBackground_ = false;
      updateBackground(out);
      break;
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
      // SDL follows the closing of the last window with SDL_QUIT, so quit_ is shared with the
      // close branch to send one Quit.
      if (!quit_) {
        quit_ = true;
        key(K::Quit);
      }
      break;
    default:
      break;
  }
}

}  // namespace orv
