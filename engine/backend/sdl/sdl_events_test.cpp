/*
 * Checks the letterbox arithmetic and the event translation by feeding hand-built SDL events to a
 * translator, with no window opened. The fixture's helpers fill in the union member that matches
 * the event type and append the results to one vector. That vector grows through a whole test, so
 * the expectations describe the full sequence of events, including those that must not appear.
 * googletest builds a new fixture for each test, so no touch, background or quit state carries
 * over.
 */
#include "engine/backend/sdl/sdl_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace orv {
namespace {

using K = InputEvent::Kind;

struct FitCase {
  int w, h;
  float scale, offsetX, offsetY;
};

// The expected numbers follow from a 450 x 800 canvas and the smaller of the two ratios. For 1000
// x 1000 these are 2.22 and 1.25, so the canvas is 562.5 wide and leaves 437.5; half of that is
// 218.75, expected as the whole pixel 218.
TEST(Letterbox, FitsTheCanvasCentredWithBars) {
  for (FitCase c : {FitCase{540, 960, 1.2f, 0, 0},      // the default window: exact fit
                    FitCase{450, 800, 1, 0, 0},
                    FitCase{1000, 1000, 1.25f, 218, 0},  // too wide: bars left and right
                    FitCase{450, 1000, 1, 0, 100},       // too tall: bars above and below
                    FitCase{901, 1600, 2, 0, 0}}) {
    Letterbox b = Letterbox::fit(c.w, c.h);
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    EXPECT_FLOAT_EQ(b.scale, c.scale);
    EXPECT_FLOAT_EQ(b.offsetX, c.offsetX);
    EXPECT_FLOAT_EQ(b.offsetY, c.offsetY);
    EXPECT_FLOAT_EQ(b.toCanvasX(b.toWindowX(123)), 123);
    EXPECT_FLOAT_EQ(b.toCanvasY(b.toWindowY(456)), 456);
    // The offset plus the canvas must stay inside the window; the 0.01 allows for float rounding.
    EXPECT_LE(b.offsetX + b.width, c.w + 0.01f);
    EXPECT_LE(b.offsetY + b.height, c.h + 0.01f);
  }
}

// A 0 x 0 window must not give a zero scale, which would break the division back to canvas units.
// Here 10 is expected to map to 10.
TEST(Letterbox, MinimisedWindowKeepsAUsableMapping) {
  Letterbox b = Letterbox::fit(0, 0);
  EXPECT_GT(b.scale, 0);
  EXPECT_FLOAT_EQ(b.toCanvasX(10), 10);
}

class Translator : public testing::Test {
 protected:
  Translator() { t.setLetterbox(Letterbox::fit(1000, 1000)); }  // scale 1.25, bars 218 wide

  // Motion and button events keep their position in different members of the SDL_Event union, so
  // the type decides which one is filled.
  void mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = button;
    }
    t.translate(e, out);
  }
  void window(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    t.translate(e, out);
  }
  void key(SDL_Keycode sym, bool repeat = false, Uint32 type = SDL_KEYDOWN, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    t.translate(e, out);
  }
  // Lets the text field tests ignore the KeyDown that Enter, Escape and letters also produce.
  std::vector<K> textKinds() const {  // without the bindable-key events
    std::vector<K> k;
    for (auto& e : out)
      if (e.kind != K::KeyDown && e.kind != K::KeyUp) k.push_back(e.kind);
    return k;
  }
  std::vector<K> kinds() const {
    std::vector<K> k;
    for (auto& e : out) k.push_back(e.kind);
    return k;
  }

  EventTranslator t;
  std::vector<InputEvent> out;
};

TEST_F(Translator, LeftButtonIsTheTouchMappedThroughTheLetterbox) {
  mouse(SDL_MOUSEMOTION, 500, 500);  // hovering is not touching
  // 343 is 125 pixels past the left bar, and 125 / 1.25 gives canvas x 100; 250 / 1.25 gives y
  // 200.
  mouse(SDL_MOUSEBUTTONDOWN, 218 + 125, 250);
  mouse(SDL_MOUSEMOTION, 218 + 250, 500);
  mouse(SDL_MOUSEBUTTONUP, 218 + 375, 750);
  mouse(SDL_MOUSEMOTION, 600, 600);
  ASSERT_EQ(kinds(), (std::vector<K>{K::PointerDown, K::PointerMove, K::PointerUp}));
  EXPECT_FLOAT_EQ(out[0].x, 100);
  EXPECT_FLOAT_EQ(out[0].y, 200);
  EXPECT_FLOAT_EQ(out[1].x, 200);
  EXPECT_FLOAT_EQ(out[1].y, 400);
  EXPECT_FLOAT_EQ(out[2].x, 300);
  EXPECT_FLOAT_EQ(out[2].y, 600);
}

TEST_F(Translator, PressOnTheBarsOrWithOtherButtonsTouchesNothing) {
  // x 100 is left of the canvas edge at 218, so no touch starts and the motion and release that
  // follow are dropped too.
  mouse(SDL_MOUSEBUTTONDOWN, 100, 500);  // left bar
  mouse(SDL_MOUSEMOTION, 500, 500);
  mouse(SDL_MOUSEBUTTONUP, 500, 500);
  mouse(SDL_MOUSEBUTTONDOWN, 500, 500, SDL_BUTTON_RIGHT);
  mouse(SDL_MOUSEBUTTONUP, 500, 500, SDL_BUTTON_RIGHT);
  EXPECT_TRUE(out.empty());
}

TEST_F(Translator, DragOntoTheBarsStillReleases) {
  mouse(SDL_MOUSEBUTTONDOWN, 500, 500);
  mouse(SDL_MOUSEBUTTONUP, 5, 500);
  ASSERT_EQ(kinds(), (std::vector<K>{K::PointerDown, K::PointerUp}));
  // (5 - 218) / 1.25 is about -170: the release keeps its true position outside the canvas.
  EXPECT_LT(out[1].x, 0);
  EXPECT_FALSE(t.pointerDown());
}

TEST_F(Translator, KeysForTextFields) {
  key(SDLK_BACKSPACE);
  key(SDLK_BACKSPACE, true);  // held backspace keeps deleting
  key(SDLK_RETURN);
  key(SDLK_RETURN, true);     // but a held enter submits once
  key(SDLK_KP_ENTER);
  key(SDLK_LEFT);
  key(SDLK_RIGHT);
  key(SDLK_ESCAPE);
  // A letter edits nothing by itself; its text comes through SDL_TEXTINPUT, so this adds only a
  // filtered KeyDown.
  key(SDLK_a);
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, "日本", sizeof(e.text.text));
  t.translate(e, out);
  EXPECT_EQ(textKinds(), (std::vector<K>{K::KeyBackspace, K::KeyBackspace, K::KeyEnter, K::KeyEnter, K::KeyLeft,
                                         K::KeyRight, K::KeyEscape, K::TextInput}));
  EXPECT_EQ(out.back().text, "日本");
}

// Eleven key calls give ten events: the plain slash and Tab give none, while Escape gives both
// KeyDown and KeyEscape.
TEST_F(Translator, BindableKeysCarryTheirNameAndRepeat) {
  key(SDLK_SPACE);
  key(SDLK_SPACE, true);
  key(SDLK_SPACE, false, SDL_KEYUP);
  key(SDLK_q);
  key(SDLK_6);
  key(SDLK_KP_3);
  key(SDLK_F1);
  key(SDLK_SLASH, false, SDL_KEYDOWN, KMOD_LSHIFT);  // '?'
  key(SDLK_SLASH);                                   // a plain '/' is not bound
  key(SDLK_TAB);
  key(SDLK_ESCAPE);  // the binding comes before the field's own key
  struct Seen { K kind; Key key; bool repeat; };
  std::vector<Seen> seen;
  for (auto& e : out) seen.push_back({e.kind, e.key, e.repeat});
  const std::vector<Seen> want = {{K::KeyDown, Key::Space, false}, {K::KeyDown, Key::Space, true},
                                  {K::KeyUp, Key::Space, false},   {K::KeyDown, Key::Q, false},
                                  {K::KeyDown, Key::Digit6, false}, {K::KeyDown, Key::Digit3, false},
                                  {K::KeyDown, Key::F1, false},    {K::KeyDown, Key::Question, false},
                                  {K::KeyDown, Key::Escape, false}, {K::KeyEscape, Key::None, false}};
  // Stops here on a size mismatch, so the loop below can't index past the end of seen.
  ASSERT_EQ(seen.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(seen[i].kind, want[i].kind) << i;
    EXPECT_EQ(seen[i].key, want[i].key) << i;
    EXPECT_EQ(seen[i].repeat, want[i].repeat) << i;
  }
}

TEST_F(Translator, MinimiseAndHideAreOneBackgroundSpellAndFocusLossIsNone) {
  window(SDL_WINDOWEVENT_FOCUS_LOST);
  window(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_TRUE(kinds().empty());
  EXPECT_FALSE(t.inBackground());
  window(SDL_WINDOWEVENT_MINIMIZED);
  window(SDL_WINDOWEVENT_HIDDEN);      // already in the background
  // Clears the minimised flag alone; the hidden flag holds the background until SHOWN clears both.
  window(SDL_WINDOWEVENT_RESTORED);    // still hidden
  EXPECT_TRUE(t.inBackground());
  window(SDL_WINDOWEVENT_SHOWN);
  window(SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_EQ(kinds(), (std::vector<K>{K::Background, K::Foreground}));
}

// Focus loss gives PointerUp alone, while minimising gives PointerUp and then Background. The
// second press also proves that a forced release leaves the translator ready for a new touch.
TEST_F(Translator, FocusLossAndTheBackgroundReleaseAHeldTouch) {
  mouse(SDL_MOUSEBUTTONDOWN, 500, 500);
  window(SDL_WINDOWEVENT_FOCUS_LOST);
  mouse(SDL_MOUSEBUTTONUP, 500, 500);  // the late release is not a second one
  mouse(SDL_MOUSEBUTTONDOWN, 500, 500);
  window(SDL_WINDOWEVENT_MINIMIZED);
  EXPECT_EQ(kinds(), (std::vector<K>{K::PointerDown, K::PointerUp, K::PointerDown, K::PointerUp, K::Background}));
}

// The window close and SDL_QUIT arrive as a pair here, and the second must add nothing.
TEST_F(Translator, ClosingQuitsOnce) {
  window(SDL_WINDOWEVENT_CLOSE);
  SDL_Event e{};
  e.type = SDL_QUIT;
  t.translate(e, out);
  EXPECT_EQ(kinds(), (std::vector<K>{K::Quit}));
}

TEST_F(Translator, WheelCarriesDirectionAndPosition) {
  SDL_Event e{};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = 1.5f;
  e.wheel.mouseX = 218 + 125;
  e.wheel.mouseY = 250;
  t.translate(e, out);
  // The same event is sent again with only the direction changed, so 1.5 must come back as -1.5.
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  t.translate(e, out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FLOAT_EQ(out[0].wheelY, 1.5f);
  EXPECT_FLOAT_EQ(out[0].x, 100);
  EXPECT_FLOAT_EQ(out[1].wheelY, -1.5f);
}

}  // namespace
}  // namespace orv
