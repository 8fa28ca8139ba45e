/*
 * Builds a fixed demonstration screen as a list of draw commands and keeps the small state that
 * input changes. The constructor writes the sprite sheet to disk and registers the screen as the
 * backend's image source, which maps the sheet's id to its path. Input handling records the
 * pointer, taps and typed text, the clock advances separately, and each build reads both to append
 * commands in order. Strings that change carry a revision number, which has to rise with every
 * edit.
 */
#include "app/sample_screen.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <filesystem>

namespace orv {

namespace {

constexpr ImageId kSheet = 1;
constexpr int kFrame = 16, kFrames = 4;

// A 16 x 16 figure, blue on the left and orange on the right (so mirroring shows), bobbing by
// one pixel per frame.
bool writeSheet(const std::string& path) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kFrame * kFrames, kFrame, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  // Zero is fully transparent in this format, so pixels the loop below skips stay see-through.
  SDL_FillRect(s, nullptr, 0);
  auto put = [&](int x, int y, Color c) {
    // pitch counts bytes and may include row padding, so the offset is applied before the cast to
    // 32-bit pixels.
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
    row[x] = (Uint32(c.a) << 24) | (Uint32(c.r) << 16) | (Uint32(c.g) << 8) | c.b;
  };
  for (int f = 0; f < kFrames; ++f) {
    // Frames 0 to 3 give 0, -1, 0, 1: rest, up, rest, down.
    int bob = f == 1 ? -1 : f == 3 ? 1 : 0;
    for (int y = 2; y < 15; ++y) {
      for (int x = 2; x < 14; ++x) {
        float dx = x - 7.5f, dy = (y - bob) - 8.5f;
        // Keeps pixels inside an ellipse centred at (7.5, 8.5 + bob). With bob 0, (2, 8) gives
        // 0.84 + 0.01 and is drawn, while (2, 2) gives 0.84 + 1.01 and is skipped.
        if (dx * dx / 36 + dy * dy / 42 > 1) continue;
        put(f * kFrame + x, y, x < 8 ? sample::kSpriteLeft : sample::kSpriteRight);
      }
    }
    put(f * kFrame + 5, 6 + bob, {255, 255, 255, 255});
    put(f * kFrame + 10, 6 + bob, {20, 20, 20, 255});
  }
  std::error_code ec;
  // The error code keeps a failure here from throwing; a missing folder then shows up as a failed
  // save.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  bool ok = IMG_SavePNG(s, path.c_str()) == 0;
  SDL_FreeSurface(s);
  return ok;
}

DrawCommand rect(RectF r, Color c, float rotation = 0) {
  DrawCommand d;
  d.kind = DrawCommand::Kind::Rect;
  d.dst = r;
  d.color = c;
  d.rotation = rotation;
  return d;
}

}  // namespace

SampleScreen::SampleScreen(Backend& backend, const std::string& dataDir) : backend_(backend) {
  sheetPath_ = dataDir + "/sample/sample_sheet.png";
  if (!writeSheet(sheetPath_)) SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "can't write %s", sheetPath_.c_str());
  count_ = "Taps: 0";
  // Done last, so sheetPath_ is set and the write has been tried before the backend can ask for
  // the image.
  backend_.setImageSource(this);
}

// Returns a reference, so an unknown id needs a lasting empty string to refer to.
const std::string& SampleScreen::imagePath(ImageId id) const { return id == kSheet ? sheetPath_ : none_; }

void SampleScreen::handle(const InputEvent& e) {
  using K = InputEvent::Kind;
  switch (e.kind) {
    case K::PointerDown:
      down_ = true;
      px_ = e.x;
      py_ = e.y;
      pressedOnButton_ = sample::kButton.contains(e.x, e.y);
      break;
    case K::PointerMove:
      px_ = e.x;
      py_ = e.y;
      break;
    case K::PointerUp:
      down_ = false;
      // A tap needs both press and release on the button. Moves don't clear the flag, so sliding
      // off and back before letting go still counts.
      if (pressedOnButton_ && sample::kButton.contains(e.x, e.y)) {
        ++taps_;
        count_ = "Taps: " + std::to_string(taps_);
        ++countRev_;
      }
      pressedOnButton_ = false;
      break;
    case K::TextInput:
      typed_ += e.text;
      ++typedRev_;
      break;
    case K::KeyBackspace:
      // Drop one whole UTF-8 character.
      while (!typed_.empty() && (static_cast<unsigned char>(typed_.back()) & 0xC0) == 0x80) typed_.pop_back();
      // The loop removed the continuation bytes, so this drops the lead byte: for C3 A9 the loop
      // takes A9 and this takes C3. Plain ASCII skips the loop.
      if (!typed_.empty()) typed_.pop_back();
      ++typedRev_;
      break;
    default:
      break;
  }
}

void SampleScreen::update(double dt) { time_ += dt; }

void SampleScreen::text(DrawList& out, const std::string& s, RectF box, float size, Color color, Color outline,
                        TextAlign align, TextVAlign valign, bool wrap, std::uint32_t revision) const {
  DrawCommand d;
  d.kind = DrawCommand::Kind::Text;
  d.dst = box;
  d.color = color;
  d.outline = outline;
  d.text = s;
  d.fontSize = size;
  d.align = align;
  d.valign = valign;
  d.wrap = wrap;
  // The key is the string's address, not its content, so callers pass members rather than
  // temporaries. An edit in place leaves the key unchanged; only the revision shows it.
  d.cacheKey = &s;
  d.revision = revision;
  out.commands.push_back(d);
}

void SampleScreen::build(DrawList& out) {
  using A = TextAlign;
  using V = TextVAlign;
  const Color white{255, 255, 255, 255}, black{0, 0, 0, 255}, none{0, 0, 0, 0};
  out.clearColor = sample::kBackground;

  out.commands.push_back(rect(sample::kHeader, sample::kHeaderColor));
  text(out, title_, sample::kTitle, 36, white, black, A::Center, V::Middle, false);
  text(out, subtitle_, {0, 56, 450, 30}, 20, {255, 220, 80, 255}, {60, 20, 0, 255}, A::Center, V::Middle, false);

  out.commands.push_back(rect(sample::kPanel, sample::kPanelColor));
  // A quarter second per frame, wrapping after four: at 1.6 s, 6.4 truncates to 6 and 6 % 4
  // selects frame 2.
  int frame = static_cast<int>(time_ / 0.25) % kFrames;
  DrawCommand sprite;
  sprite.kind = DrawCommand::Kind::Sprite;
  sprite.image = kSheet;
  sprite.src = {frame * kFrame, 0, kFrame, kFrame};
  sprite.dst = sample::kSprite;
  out.commands.push_back(sprite);
  // The list holds its own copy, so the command can be reused. The mirrored figure stays on frame
  // 0.
  sprite.src = {0, 0, kFrame, kFrame};
  sprite.dst = sample::kSpriteMirrored;
  sprite.flipX = true;
  out.commands.push_back(sprite);
  text(out, body_, {45, 240, 360, 110}, 18, white, none, A::Left, V::Top, true);

  Color button = down_ && pressedOnButton_ ? Color{200, 120, 20, 255} : sample::kButtonColor;
  out.commands.push_back(rect(sample::kButton, button));
  text(out, tapLabel_, sample::kButton, 30, black, none, A::Center, V::Middle, false);
  // Three taps light lamps 0 to 2; from five taps on, all stay lit.
  for (int i = 0; i < sample::kLamps; ++i)
    out.commands.push_back(rect(sample::lamp(i), i < taps_ ? sample::kLampOn : sample::kLampOff));
  text(out, count_, {0, 530, 450, 34}, 22, white, black, A::Center, V::Middle, false, countRev_);

  DrawCommand clip;
  // Everything up to the matching PopClip is limited to kClip; the rectangles between deliberately
  // reach past its edges.
  clip.kind = DrawCommand::Kind::PushClip;
  clip.dst = sample::kClip;
  out.commands.push_back(clip);
  out.commands.push_back(rect({-100, 570, 650, 130}, {36, 44, 72, 255}));
  out.commands.push_back(rect(sample::kClipped, sample::kClippedColor));
  out.commands.push_back(rect({205, 635, 40, 40}, {40, 200, 220, 255}, 45 + static_cast<float>(time_) * 90));
  clip.kind = DrawCommand::Kind::PopClip;
  out.commands.push_back(clip);

  text(out, greet_, {0, 700, 450, 36}, 22, white, {30, 30, 120, 255}, A::Center, V::Middle, false);
  out.commands.push_back(rect({0, 745, 450, 55}, {50, 50, 70, 255}));
  // Both choices are members, so the reference binds without a copy and text() gets a lasting
  // address as its key.
  const std::string& footer = typed_.empty() ? title_ : typed_;
  text(out, footer, {10, 745, 430, 55}, 16, {200, 200, 210, 255}, none, A::Right, V::Middle, false,
       typed_.empty() ? 0 : typedRev_);

  // Added last so that it lies over the rest, centred on the pointer.
  if (down_) out.commands.push_back(rect({px_ - 6, py_ - 6, 12, 12}, {255, 255, 255, 200}));
}

}  // namespace orv
