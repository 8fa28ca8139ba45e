#include "engine/backend/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace orv {
namespace {

namespace fs = std::filesystem;

constexpr Color kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kBlack{0, 0, 0, 255}, kGrey{60, 60, 60, 255};

bool near(Color a, Color b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Per process: ctest runs test cases in parallel processes.
std::string tempPath(const std::string& name) {
  return (fs::temp_directory_path() / ("orvane_sdl_" + std::to_string(getpid()) + "_" + name)).string();
}

bool same(Color a, Color b) { return near(a, b); }

class Images : public ImageSource {
 public:
  std::map<ImageId, std::string> paths;
  ImageId count = 0;  // 0: the backend is not told how many there are
  const std::string& imagePath(ImageId id) const override {
    auto it = paths.find(id);
    return it == paths.end() ? none_ : it->second;
  }
  ImageId imageCount() const override { return count; }

 private:
  std::string none_;
};

// A 2 x 2 image: red, green / blue, white.
std::string writeQuadImage() {
  std::string path = tempPath("quad.png");
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 2, 2, 32, SDL_PIXELFORMAT_ARGB8888);
  auto* px = static_cast<Uint32*>(s->pixels);
  int stride = s->pitch / 4;
  px[0] = 0xFFFF0000;
  px[1] = 0xFF00FF00;
  px[stride] = 0xFF0000FF;
  px[stride + 1] = 0xFFFFFFFF;
  IMG_SavePNG(s, path.c_str());
  SDL_FreeSurface(s);
  return path;
}

DrawCommand rect(RectF r, Color c, float rotation = 0) {
  DrawCommand d;
  d.kind = DrawCommand::Kind::Rect;
  d.dst = r;
  d.color = c;
  d.rotation = rotation;
  return d;
}

DrawCommand sprite(ImageId id, RectF dst, RectI src = {}, bool flipX = false, bool flipY = false) {
  DrawCommand d;
  d.kind = DrawCommand::Kind::Sprite;
  d.image = id;
  d.dst = dst;
  d.src = src;
  d.flipX = flipX;
  d.flipY = flipY;
  return d;
}

DrawCommand clip(bool push, RectF r = {}) {
  DrawCommand d;
  d.kind = push ? DrawCommand::Kind::PushClip : DrawCommand::Kind::PopClip;
  d.dst = r;
  return d;
}

class Offscreen : public testing::Test {
 protected:
  explicit Offscreen(int w = 540, int h = 960) {
    SdlBackendOptions o;
    o.offscreen = true;
    o.windowWidth = w;
    o.windowHeight = h;
    backend = std::make_unique<SdlBackend>(o);
    images.paths[1] = writeQuadImage();
    images.paths[2] = "/no/such/image.png";
    backend->setImageSource(&images);
    frame.clearColor = kGrey;
  }
  ~Offscreen() override {
    backend.reset();
    for (const char* f : {"quad.png", "capture.png", "bad_script.txt"}) fs::remove(tempPath(f));
  }

  // The colour at a canvas point of the last frame.
  Color at(float cx, float cy) {
    const Letterbox& b = backend->pixelLetterbox();
    return backend->pixelAt(static_cast<int>(std::floor(b.toWindowX(cx))), static_cast<int>(std::floor(b.toWindowY(cy))));
  }
  void show() { backend->present(frame); }

  // Pixels (render pixels) in a canvas box that differ from the background, and their extent.
  struct Ink {
    int count = 0, bright = 0, dark = 0;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;  // canvas units
  };
  Ink ink(RectF box) {
    const Letterbox& b = backend->pixelLetterbox();
    Ink r;
    for (int y = int(b.toWindowY(box.y)); y < int(b.toWindowY(box.y + box.h)); ++y) {
      for (int x = int(b.toWindowX(box.x)); x < int(b.toWindowX(box.x + box.w)); ++x) {
        Color c = backend->pixelAt(x, y);
        if (near(c, frame.clearColor, 8)) continue;
        ++r.count;
        if (c.r > 200 && c.g > 200 && c.b > 200) ++r.bright;
        if (c.r < 30 && c.g < 30 && c.b < 30) ++r.dark;
        r.minX = std::min(r.minX, b.toCanvasX(float(x)));
        r.maxX = std::max(r.maxX, b.toCanvasX(float(x + 1)));
        r.minY = std::min(r.minY, b.toCanvasY(float(y)));
        r.maxY = std::max(r.maxY, b.toCanvasY(float(y + 1)));
      }
    }
    return r;
  }

  DrawCommand label(const std::string& s, RectF box, TextAlign a = TextAlign::Left, Color color = kWhite,
                    Color outline = {0, 0, 0, 0}) {
    texts.push_back(std::make_unique<std::string>(s));
    DrawCommand d;
    d.kind = DrawCommand::Kind::Text;
    d.text = *texts.back();
    d.dst = box;
    d.fontSize = 24;
    d.color = color;
    d.outline = outline;
    d.align = a;
    d.cacheKey = texts.back().get();
    return d;
  }

  Images images;
  std::unique_ptr<SdlBackend> backend;
  DrawList frame;
  std::vector<std::unique_ptr<std::string>> texts;
};

TEST_F(Offscreen, DrawsInOrderAndBlends) {
  frame.commands = {rect({10, 10, 100, 100}, kRed), rect({60, 60, 100, 100}, kBlue),
                    rect({200, 10, 50, 50}, {255, 255, 255, 128}), rect({300, 10, 50, 50}, {0, 255, 0, 0})};
  show();
  EXPECT_PRED2(same, at(5, 5), kGrey);
  EXPECT_PRED2(same, at(20, 20), kRed);
  EXPECT_PRED2(same, at(80, 80), kBlue);  // drawn later, so on top
  EXPECT_PRED2(same, at(150, 150), kBlue);
  EXPECT_PRED3(near, at(225, 35), (Color{158, 158, 158, 255}), 4);  // half-transparent white over grey
  EXPECT_PRED2(same, at(325, 35), kGrey);                           // fully transparent
}

TEST_F(Offscreen, SpritesScaleCrispFlipRotateAndTint) {
  frame.commands = {sprite(1, {0, 0, 100, 100}),
                    sprite(1, {100, 0, 100, 100}, {}, true, false),
                    sprite(1, {200, 0, 100, 100}, {}, false, true),
                    sprite(1, {300, 0, 100, 100}, {1, 1, 1, 1}),  // one pixel of the image
                    sprite(1, {0, 200, 100, 100})};
  frame.commands.back().rotation = 90;
  frame.commands.push_back(sprite(1, {200, 200, 100, 100}));
  frame.commands.back().color = {255, 0, 0, 255};  // tint keeps only red
  frame.commands.push_back(sprite(2, {0, 400, 100, 100}));  // unreadable file: nothing drawn
  show();
  EXPECT_PRED2(same, at(25, 25), kRed);
  EXPECT_PRED2(same, at(75, 25), kGreen);
  EXPECT_PRED2(same, at(25, 75), kBlue);
  EXPECT_PRED2(same, at(75, 75), kWhite);
  // Nearest-neighbour: no blend right beside the middle.
  EXPECT_PRED2(same, at(48.5f, 25), kRed);
  EXPECT_PRED2(same, at(51.5f, 25), kGreen);
  EXPECT_PRED2(same, at(125, 25), kGreen);  // mirrored left-right
  EXPECT_PRED2(same, at(175, 25), kRed);
  EXPECT_PRED2(same, at(225, 25), kBlue);   // mirrored top-bottom
  EXPECT_PRED2(same, at(225, 75), kRed);
  EXPECT_PRED2(same, at(350, 50), kWhite);  // src picked the white pixel
  EXPECT_PRED2(same, at(75, 225), kRed);    // clockwise quarter turn: top-left goes top-right
  EXPECT_PRED2(same, at(25, 225), kBlue);
  EXPECT_PRED2(same, at(225, 225), kRed);
  EXPECT_PRED2(same, at(275, 225), kBlack);  // green under a red tint
  EXPECT_PRED2(same, at(225, 275), kBlack);
  EXPECT_PRED2(same, at(275, 275), kRed);    // white under a red tint
  EXPECT_PRED2(same, at(50, 450), kGrey);
}

// Registered images are loaded one a frame before anything draws them (a rare enemy then shows
// without decoding in its first frame); a file that cannot load does not hold up the rest.
TEST_F(Offscreen, RegisteredImagesAreLoadedAheadOfTheirFirstDrawing) {
  show();
  EXPECT_EQ(backend->imagesLoaded(), 0u) << "nothing is loaded ahead while the source cannot tell its count";
  images.paths[3] = images.paths[1];
  images.count = 3;
  for (std::size_t frames = 1; frames <= 4; ++frames) {
    show();
    EXPECT_EQ(backend->imagesLoaded(), std::min<std::size_t>(frames, 3)) << "after frame " << frames;
  }
  frame.commands = {sprite(3, {0, 0, 100, 100})};
  show();
  EXPECT_TRUE(same(at(10, 10), kRed));
  EXPECT_TRUE(same(at(90, 90), kWhite));
}

TEST_F(Offscreen, RotatedRectangles) {
  frame.commands = {rect({100, 100, 100, 100}, kRed, 45)};
  show();
  EXPECT_PRED2(same, at(150, 150), kRed);
  EXPECT_PRED2(same, at(103, 103), kGrey);  // the corner turned away
  EXPECT_PRED2(same, at(150, 90), kRed);    // a diamond tip reaches above the box
}

TEST_F(Offscreen, ClipsNestAndPop) {
  frame.commands = {clip(true, {50, 50, 200, 200}), clip(true, {150, 0, 300, 100}), rect({0, 0, 450, 800}, kRed),
                    clip(false), rect({0, 150, 450, 50}, kBlue), clip(false), clip(false),  // one pop too many
                    rect({400, 700, 50, 100}, kGreen)};
  show();
  EXPECT_PRED2(same, at(200, 75), kRed);    // inside both clips
  EXPECT_PRED2(same, at(100, 75), kGrey);   // outside the inner clip
  EXPECT_PRED2(same, at(300, 75), kGrey);   // inside the inner, outside the outer
  EXPECT_PRED2(same, at(100, 175), kBlue);  // after the inner pop, the outer clip still holds
  EXPECT_PRED2(same, at(300, 175), kGrey);
  EXPECT_PRED2(same, at(425, 750), kGreen);  // after the last pop, nothing clips
}

TEST_F(Offscreen, CaptureWritesTheCanvasAsPng) {
  EXPECT_FALSE(backend->services().captureScreen(tempPath("none.png")))
      << "nothing presented yet";
  frame.commands = {rect({0, 0, 225, 800}, kRed)};
  show();
  auto path = tempPath("capture.png");
  ASSERT_TRUE(backend->services().captureScreen(path));
  SDL_Surface* raw = IMG_Load(path.c_str());
  ASSERT_TRUE(raw);
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(raw);
  EXPECT_EQ(s->w, 540);
  EXPECT_EQ(s->h, 960);
  auto px = [&](int x, int y) { return static_cast<Uint32*>(s->pixels)[y * s->pitch / 4 + x]; };
  EXPECT_EQ(px(10, 10), 0xFFFF0000u);
  EXPECT_EQ(px(530, 950), 0xFF3C3C3Cu);
  SDL_FreeSurface(s);
  EXPECT_FALSE(backend->services().captureScreen("/no/such/folder/x.png"));
}

class Letterboxed : public Offscreen {
 protected:
  Letterboxed() : Offscreen(1000, 1000) {}
};

TEST_F(Letterboxed, BarsStayBlackAndNothingSpillsOntoThem) {
  frame.commands = {rect({-100, -100, 650, 1000}, kRed)};
  show();
  const Letterbox& b = backend->pixelLetterbox();
  EXPECT_FLOAT_EQ(b.scale, 1.25f);
  EXPECT_PRED2(same, backend->pixelAt(10, 500), kBlack);
  EXPECT_PRED2(same, backend->pixelAt(990, 500), kBlack);
  EXPECT_PRED2(same, backend->pixelAt(500, 500), kRed);
  EXPECT_PRED2(same, at(1, 1), kRed);
}

TEST_F(Letterboxed, MousePressesAreMappedToCanvasUnits) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 218 + 250;  // canvas x 200 at scale 1.25
  e.button.y = 500;        // canvas y 400
  e.button.windowID = SDL_GetWindowID(backend->window());
  SDL_PushEvent(&e);
  std::vector<InputEvent> out;
  backend->pollEvents(out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, InputEvent::Kind::PointerDown);
  EXPECT_NEAR(out[0].x, 200, 0.01);
  EXPECT_NEAR(out[0].y, 400, 0.01);
}

TEST_F(Offscreen, TheFontCoversAllFourLanguages) {
  ASSERT_TRUE(backend->text().isOpen()) << "no CJK font found through fontconfig";
  for (char32_t cp : {U'A', U'あ', U'漢', U'한', U'们'}) EXPECT_TRUE(backend->text().hasGlyph(cp)) << int(cp);
}

TEST_F(Offscreen, TextWithOutlineLandsInItsBox) {
  frame.commands = {label("Hello 日本", {50, 100, 350, 40}, TextAlign::Left, kWhite, kBlack)};
  show();
  Ink in = ink({0, 80, 450, 80});
  EXPECT_GT(in.bright, 40);
  EXPECT_GT(in.dark, 40) << "outline drawn";
  EXPECT_NEAR(in.minX, 50, 4);
  EXPECT_GE(in.minY, 96);
  EXPECT_LE(in.maxY, 144);
  RectF m = backend->textMeasurer().measure("Hello 日本", 24, 0);
  EXPECT_NEAR(in.maxX - in.minX, m.w, 6) << "drawn as wide as measured";
  EXPECT_EQ(ink({0, 0, 450, 80}).count, 0);
  EXPECT_EQ(ink({0, 160, 450, 640}).count, 0);
}

TEST_F(Offscreen, TextAlignsWithinItsBox) {
  frame.commands = {label("Right", {50, 100, 350, 40}, TextAlign::Right),
                    label("Mid", {50, 200, 350, 40}, TextAlign::Center)};
  frame.commands[1].valign = TextVAlign::Middle;
  frame.commands[1].dst.h = 100;
  show();
  Ink right = ink({0, 90, 450, 60});
  EXPECT_NEAR(right.maxX, 400, 4);
  Ink mid = ink({0, 190, 450, 120});
  EXPECT_NEAR((mid.minX + mid.maxX) / 2, 225, 3);
  EXPECT_NEAR((mid.minY + mid.maxY) / 2, 250, 6);
}

TEST_F(Offscreen, MeasuringWrapsLikeDrawing) {
  TextMeasurer& m = backend->textMeasurer();
  RectF one = m.measure("東京の空は今日も青い", 20, 0);
  RectF wrapped = m.measure("東京の空は今日も青い", 20, one.w / 2 + 1);
  EXPECT_LE(wrapped.w, one.w / 2 + 1);
  EXPECT_NEAR(wrapped.h, one.h * 2, one.h * 0.6f);  // two lines, with line spacing
  EXPECT_GT(m.measure("W", 40, 0).w, m.measure("W", 20, 0).w * 1.8f);
  EXPECT_EQ(m.measure("", 20, 0).w, 0);

  frame.commands = {label("東京の空は今日も青い", {50, 100, one.w / 2 + 1, 200})};
  frame.commands[0].fontSize = 20;
  frame.commands[0].wrap = true;
  show();
  Ink in = ink({0, 90, 450, 220});
  EXPECT_LE(in.maxX, 50 + one.w / 2 + 2);
  EXPECT_NEAR(in.maxY - 100, wrapped.h, wrapped.h * 0.35f);
}

TEST_F(Offscreen, TextIsRenderedAgainOnlyWhenItsPixelsChange) {
  frame.commands = {label("123", {50, 100, 350, 40})};
  DrawCommand& d = frame.commands[0];
  SdlText& t = backend->text();
  show();
  std::uint64_t first = t.renderCount();
  EXPECT_EQ(first, 1u);
  show();
  EXPECT_EQ(t.renderCount(), first) << "unchanged text reuses its texture";

  std::uint64_t recoloured = t.recolourCount();
  d.color = {255, 0, 0, 255};
  d.revision++;
  show();
  EXPECT_EQ(t.renderCount(), first) << "a colour change keeps the glyphs";
  EXPECT_EQ(t.recolourCount(), recoloured + 1);
  Ink red = ink({0, 90, 450, 60});
  EXPECT_GT(red.count, 0);
  EXPECT_EQ(red.bright, 0);
  show();
  EXPECT_EQ(t.recolourCount(), recoloured + 1) << "nothing changed, nothing recoloured";

  *texts[0] = "124";
  d.text = *texts[0];
  show();
  EXPECT_EQ(t.renderCount(), first + 1) << "new content, even without a revision bump";

  d.fontSize = 30;
  d.revision++;
  show();
  EXPECT_EQ(t.renderCount(), first + 2);
  d.outline = kBlack;
  show();
  EXPECT_EQ(t.renderCount(), first + 3);
}

TEST_F(Offscreen, OutlineLiesBeneathTheFillAndFadesWithIt) {
  // A big bold "I" has a solid stem: its middle must be fill, its sides outline.
  frame.commands = {label("I", {200, 100, 50, 80}, TextAlign::Center, kRed, kBlue)};
  frame.commands[0].fontSize = 64;
  show();
  Ink in = ink({150, 80, 150, 120});
  ASSERT_GT(in.count, 0);
  float midX = (in.minX + in.maxX) / 2, midY = (in.minY + in.maxY) / 2;
  EXPECT_PRED3(near, at(midX, midY), kRed, 40);
  EXPECT_PRED3(near, at(in.minX + 2, midY), kBlue, 40);  // inside the outline ring, past its soft edge

  frame.commands[0].color.a = 128;  // half faded: the fill shows the background through
  show();
  Color c = at(midX, midY);
  EXPECT_NEAR(c.r, (255 + 60) / 2, 12);
  EXPECT_NEAR(c.g, 60 / 2, 12);
  frame.commands[0].color.a = 0;
  show();
  EXPECT_EQ(ink({150, 80, 150, 120}).count, 0);
}

TEST_F(Offscreen, NeighbouringSpritesMeetWithoutSeams) {
  // Thirds of a unit do not fall on whole pixels at this scale.
  for (int i = 0; i < 12; ++i) frame.commands.push_back(sprite(1, {10 + i * 33.3333f, 300, 33.3333f, 33.3333f}, {1, 1, 1, 1}));
  show();
  const Letterbox& b = backend->pixelLetterbox();
  int y = static_cast<int>(b.toWindowY(316));
  for (int x = static_cast<int>(std::ceil(b.toWindowX(10))); x < static_cast<int>(b.toWindowX(10 + 12 * 33.3333f)) - 1; ++x)
    ASSERT_PRED2(same, backend->pixelAt(x, y), kWhite) << "gap at pixel " << x;
}

TEST_F(Offscreen, UnusedTextTexturesAreFreed) {
  frame.commands = {label("a", {0, 0, 100, 30}), label("b", {0, 40, 100, 30})};
  frame.commands[1].cacheKey = nullptr;  // cached by content
  show();
  EXPECT_EQ(backend->text().cachedCount(), 2u);
  frame.commands.clear();
  for (int i = 0; i < 300; ++i) show();
  EXPECT_EQ(backend->text().cachedCount(), 0u);
}

TEST_F(Offscreen, AScaleTweenThroughManySizesKeepsFewFontsOpenAndStillDraws) {
  frame.commands = {label("a", {0, 0, 400, 200})};
  for (int size = 10; size < 60; ++size) {  // a dialog popping in: a new pixel size every frame
    frame.commands[0].fontSize = static_cast<float>(size);
    frame.commands[0].revision++;
    show();
  }
  EXPECT_LE(backend->text().openFontSizes(), SdlText::kMaxFontSizes);
  EXPECT_GT(ink({0, 0, 400, 200}).count, 0) << "the last size drew after older ones were closed";
}

TEST_F(Offscreen, ANumberChangingEveryFrameKeepsItsTextureAndShowsNoStaleDigits) {
  frame.commands = {label("88888888", {50, 100, 350, 40})};
  for (int i = 0; i < 10; ++i) show();  // a size in use for a while is stamped
  const Ink wide = ink({0, 90, 450, 60});
  SdlText& t = backend->text();
  const std::uint64_t made = t.texturesMade(), renders = t.renderCount(), stamped = t.stampedCount();
  for (int i = 0; i < 100; ++i) {
    *texts[0] = std::to_string(i);
    frame.commands[0].text = *texts[0];
    show();
  }
  EXPECT_EQ(t.renderCount(), renders + 100);
  EXPECT_EQ(t.stampedCount(), stamped + 100) << "digits are put together from stamps";
  EXPECT_EQ(t.texturesMade(), made) << "the shorter numbers fit the first texture";
  const Ink last = ink({0, 90, 450, 60});  // "99"
  ASSERT_GT(last.count, 0);
  EXPECT_LT(last.maxX - last.minX, (wide.maxX - wide.minX) / 2) << "nothing left over from the longer number";
}

TEST_F(Offscreen, TweeningSpritesReuseTexturesAndDrawNothingPastTheirBox) {
  auto tween = [&] {
    for (int size = 20; size < 60; ++size) {
      frame.commands = {sprite(1, {100, 100, float(size), float(size)})};
      show();
    }
  };
  auto idle = [&] {
    frame.commands.clear();
    for (int i = 0; i < 300; ++i) show();  // unused copies are swept out
  };
  tween();
  const std::uint64_t made = backend->slabsMade();
  EXPECT_GT(made, 0u);
  EXPECT_LE(made, 8u) << "each size in passing handed its texture on to the larger ones after it";
  idle();
  EXPECT_EQ(backend->scaledCount(), 0u);
  tween();
  EXPECT_EQ(backend->slabsMade(), made) << "the second tween reused the first one's textures";

  // A small copy in a texture left by a larger one: only its own box is drawn.
  idle();
  frame.commands = {sprite(1, {100, 100, 100, 100})};
  show();
  idle();
  const std::uint64_t before = backend->slabsMade();
  frame.commands = {sprite(1, {100, 100, 50, 50})};
  show();
  EXPECT_EQ(backend->slabsMade(), before);
  EXPECT_PRED2(same, at(110, 110), kRed);
  EXPECT_PRED2(same, at(140, 140), kWhite);
  EXPECT_PRED2(same, at(152, 110), kGrey);
  EXPECT_PRED2(same, at(110, 152), kGrey);
  EXPECT_PRED2(same, at(190, 190), kGrey);
}

// Two text drawers on the backend's renderer, one putting short texts together from stamps and
// one always going through SDL_ttf line by line.
class TwoTextDrawers : public Offscreen {
 protected:
  TwoTextDrawers() {
    renderer = SDL_GetRenderer(backend->window());
    for (SdlText* t : {&stamped, &direct}) {
      t->open(backend->text().font());
      t->setRenderer(renderer);
      t->setPixelScale(backend->text().pixelScale());
    }
    direct.setStamping(false);
  }
  ~TwoTextDrawers() override {
    stamped.close();
    direct.close();
  }
  // The whole render target after drawing one command on the background.
  std::vector<Uint32> drawn(SdlText& t, const DrawCommand& cmd) {
    SDL_RenderSetClipRect(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, kGrey.r, kGrey.g, kGrey.b, 255);
    SDL_RenderClear(renderer);
    t.draw(cmd, backend->pixelLetterbox());
    t.endFrame();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    std::vector<Uint32> px(static_cast<std::size_t>(w) * h);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4);
    return px;
  }
  static int differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + static_cast<int>(std::max(a.size(), b.size()) - std::min(a.size(), b.size()));
  }
  SDL_Renderer* renderer = nullptr;
  SdlText stamped, direct;
};

// Stamps are SDL_ttf's own coverage of each character, OR-ed in where SDL_ttf puts them, so the
// result must be the same to the last bit: no tolerance.
TEST_F(TwoTextDrawers, GlyphsMadeAheadDrawTheSamePixelsAsOnFirstUse) {
  stamped.prepareText(24, true, {});
  stamped.prepareText(15, false, {});
  stamped.prepareText(24, false, {});  // already covered by the outlined size
  int glyphs = 0;
  while (stamped.warmGlyph()) ++glyphs;
  EXPECT_TRUE(stamped.warmingDone());
  EXPECT_EQ(glyphs, 3 * 94) << "every printable character but the space, plain and outlined at 24, plain at 15";
  for (const char* text : {"Rogue Goblin Captain", "Clear the meadow first!", "12.3 K HP", "ボス 12"}) {
    for (float size : {24.0f, 15.0f}) {
      DrawCommand cmd = label(text, {30, 300, 390, 120}, TextAlign::Center, kWhite, size == 24 ? kBlack : Color{});
      cmd.fontSize = size;
      EXPECT_EQ(differing(drawn(stamped, cmd), drawn(direct, cmd)), 0) << text << " at " << size;
    }
  }
  // A size only met while drawing is not made ahead.
  DrawCommand fresh = label("Toadstool Queen", {30, 300, 390, 120});
  fresh.fontSize = 31;
  drawn(stamped, fresh);
  EXPECT_FALSE(stamped.warmGlyph());
}

TEST_F(TwoTextDrawers, TextsFromStampsMatchSdlTtfPixelForPixel) {
  ASSERT_TRUE(backend->text().isOpen());
  const Color kFaded{255, 240, 80, 100};
  struct Case {
    const char* text;
    bool stamps;  // put together from stamps, or left to SDL_ttf
  };
  const Case cases[] = {
      {"0123456789", true}, {"12.3 K HP", true}, {"+4.64 K", true}, {"1,234,567", true}, {"-7", true},
      {"99%", true},        {" 42", true},       {"3  ", true},     {"x10", true},
      {"HP", false},        // no digit: a label drawn once, not a changing number
      {"Ta 12", false},     // kerned pair
      {"12\n34", false},    // two lines
      {"12 ゴールド", false},  // not ASCII
  };
  const float sizes[] = {11, 14, 18, 24, 28.5f, 46};
  struct Look {
    Color fill, outline;
    TextAlign align;
  };
  const Look looks[] = {{kWhite, {0, 0, 0, 0}, TextAlign::Left},
                        {kRed, kBlue, TextAlign::Center},
                        {kFaded, kBlack, TextAlign::Right}};
  for (float size : sizes) {
    DrawCommand warm = label("0", {30, 300, 390, 120});
    warm.fontSize = size;
    for (int i = 0; i < 10; ++i) drawn(stamped, warm);  // a size in use for a while is stamped
    for (const Look& look : looks) {
      for (const Case& c : cases) {
        DrawCommand cmd = label(c.text, {30, 300, 390, 120}, look.align, look.fill, look.outline);
        cmd.fontSize = size;
        cmd.valign = TextVAlign::Middle;
        const std::uint64_t before = stamped.stampedCount();
        const std::vector<Uint32> a = drawn(stamped, cmd), b = drawn(direct, cmd);
        EXPECT_EQ(stamped.stampedCount() - before, c.stamps ? 1u : 0u) << '"' << c.text << "\" at " << size;
        EXPECT_EQ(differing(a, b), 0) << '"' << c.text << "\" at " << size << ", outline " << int(look.outline.a);
        const RectF ms = stamped.measure(c.text, size, 0), md = direct.measure(c.text, size, 0);
        EXPECT_EQ(ms.w, md.w) << "measured alike: \"" << c.text << "\" at " << size;
        EXPECT_EQ(ms.h, md.h);
      }
    }
  }
  EXPECT_EQ(direct.stampedCount(), 0u);
}

TEST_F(TwoTextDrawers, AWrapWidthThatBreaksTheSameLinesKeepsTheRasterisedText) {
  DrawCommand cmd = label("Clear Greenleaf Meadow first to fight this boss 東京", {30, 300, 300, 200}, TextAlign::Center,
                          kWhite, kBlack);
  cmd.fontSize = 20;
  cmd.wrap = true;
  drawn(stamped, cmd);
  const std::uint64_t renders = stamped.renderCount();
  cmd.dst.w = 303;  // a scale tween: a little wider, the same lines
  const std::vector<Uint32> kept = drawn(stamped, cmd);
  EXPECT_EQ(stamped.renderCount(), renders);
  EXPECT_EQ(differing(kept, drawn(direct, cmd)), 0) << "drawn as if rasterised at the new width";
  cmd.dst.w = 150;  // other lines
  const std::vector<Uint32> narrow = drawn(stamped, cmd);
  EXPECT_EQ(stamped.renderCount(), renders + 1);
  EXPECT_EQ(differing(narrow, drawn(direct, cmd)), 0);
}

// A dialog popping in: its label is drawn from one rendering at the size it settles at, stretched
// onto the tweened box (a smaller copy of the same picture, in the same place within the box), and
// the landing frame is exactly what a fresh rendering at rest draws.
TEST_F(TwoTextDrawers, TextInAScaleTweenStretchesItsSettledRenderingAndLandsOnFreshPixels) {
  const RectF rest{50, 250, 350, 200};
  DrawCommand cmd = label("Clear Greenleaf Meadow first to fight this boss", rest, TextAlign::Center, kWhite, kBlack);
  cmd.valign = TextVAlign::Middle;
  cmd.wrap = true;
  cmd.restFontSize = cmd.fontSize;
  cmd.restW = rest.w;
  cmd.restH = rest.h;
  const float centreX = rest.x + rest.w / 2, centreY = rest.y + rest.h / 2;
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  const Uint32 grey = drawn(direct, label(" ", rest))[0];
  struct Extent {
    int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
  };
  auto extent = [&](const std::vector<Uint32>& px) {
    Extent e;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (px[static_cast<std::size_t>(y) * w + x] != grey) {
          e.minX = std::min(e.minX, x), e.maxX = std::max(e.maxX, x);
          e.minY = std::min(e.minY, y), e.maxY = std::max(e.maxY, y);
        }
    return e;
  };
  const std::uint64_t before = stamped.renderCount();
  Extent half;
  for (float s : {0.1f, 0.3f, 0.5f, 0.8f, 1.05f}) {  // OutBack overshoots past the rest size
    cmd.dst = {centreX - rest.w * s / 2, centreY - rest.h * s / 2, rest.w * s, rest.h * s};
    cmd.fontSize = 24 * s;
    const std::vector<Uint32> px = drawn(stamped, cmd);
    if (s == 0.5f) half = extent(px);
  }
  EXPECT_EQ(stamped.renderCount(), before + 1) << "one rendering for the whole tween";

  cmd.dst = rest;
  cmd.fontSize = 24;
  cmd.restFontSize = 0;
  const std::vector<Uint32> landed = drawn(stamped, cmd);
  EXPECT_EQ(stamped.renderCount(), before + 1) << "the landing frame keeps the settled rendering";
  EXPECT_EQ(differing(landed, drawn(direct, cmd)), 0);

  // Halfway, the ink is the rest ink halved about the box's centre (to a pixel or two of filtering).
  const Extent full = extent(landed);
  const Letterbox& b = backend->pixelLetterbox();
  const float cx = b.toWindowX(centreX), cy = b.toWindowY(centreY);
  EXPECT_NEAR(half.minX, cx + (full.minX - cx) / 2, 2);
  EXPECT_NEAR(half.maxX, cx + (full.maxX - cx) / 2, 2);
  EXPECT_NEAR(half.minY, cy + (full.minY - cy) / 2, 2);
  EXPECT_NEAR(half.maxY, cy + (full.maxY - cy) / 2, 2);
}

// Once a size is stamped its digit pairs are checked in spare time, so numbers shown later need no
// check of their own (SDL_ttf allocates for each), and what they draw is still SDL_ttf's picture.
TEST_F(TwoTextDrawers, DigitPairsOfAStampedSizeAreCheckedAheadAndStillMatchSdlTtf) {
  for (int frame = 0; frame < 10; ++frame) {  // a damage number: stamped from the eighth frame on
    DrawCommand number = label(frame % 2 ? "7" : "8", {30, 300, 390, 120}, TextAlign::Left, kWhite, kBlack);
    number.fontSize = 31;
    drawn(stamped, number);
  }
  const std::uint64_t stampedBefore = stamped.stampedCount();
  ASSERT_GT(stampedBefore, 0u);
  while (stamped.warmAhead()) {
  }
  const std::uint64_t checks = stamped.pairCheckCount();
  for (const char* n : {"1234567890", "98.76 ", "0.5", "1 002 345", "66.00"}) {
    DrawCommand number = label(n, {30, 300, 390, 120}, TextAlign::Left, kWhite, kBlack);
    number.fontSize = 31;
    EXPECT_EQ(differing(drawn(stamped, number), drawn(direct, number)), 0) << n;
  }
  EXPECT_EQ(stamped.pairCheckCount(), checks) << "every pair was checked ahead";
  EXPECT_GT(stamped.stampedCount(), stampedBefore);
}

// A prepared size is opened and its sample's characters and pairs checked before any text shows at
// it, so the first number there is stamped at once with no check of its own, draws SDL_ttf's
// picture, and the size stays open however many other sizes come and go.
TEST_F(TwoTextDrawers, APreparedSizeShowsItsFirstNumberStampedWithoutChecksOfItsOwn) {
  stamped.prepareText(46, true, "0123456789 K M a ");
  while (stamped.warmAhead()) {
  }
  const std::uint64_t checks = stamped.pairCheckCount(), stampedBefore = stamped.stampedCount();
  ASSERT_GT(checks, 0u);
  auto number = [&](const char* n) {
    DrawCommand cmd = label(n, {30, 300, 390, 120}, TextAlign::Left, kWhite, kBlack);
    cmd.fontSize = 46;
    return cmd;
  };
  for (const char* n : {"110 K", "7 M", "86 a"}) EXPECT_EQ(differing(drawn(stamped, number(n)), drawn(direct, number(n))), 0) << n;
  EXPECT_EQ(stamped.stampedCount(), stampedBefore + 3) << "stamped from the first showing";
  EXPECT_EQ(stamped.pairCheckCount(), checks) << "every pair was checked ahead";

  for (int i = 0; i < 16; ++i) {  // more sizes than stay open, each used in its own frame
    DrawCommand filler = label("Lv 1", {30, 300, 390, 120});
    filler.fontSize = static_cast<float>(10 + i);
    drawn(stamped, filler);
  }
  EXPECT_EQ(differing(drawn(stamped, number("5 K")), drawn(direct, number("5 K"))), 0);
  EXPECT_EQ(stamped.pairCheckCount(), checks) << "the prepared size was never resized to another";
}

TEST_F(TwoTextDrawers, AFontResizedFromAnotherSizeDrawsWhatAFreshOneDraws) {
  // Fill every open size, then ask for one more: the one unused longest is resized to it.
  for (std::size_t i = 0; i < SdlText::kMaxFontSizes; ++i) {
    DrawCommand filler = label("Lv 1", {30, 300, 390, 120});
    filler.fontSize = static_cast<float>(10 + i);
    drawn(stamped, filler);
  }
  ASSERT_EQ(stamped.openFontSizes(), SdlText::kMaxFontSizes);
  DrawCommand cjk = label("Boss 12,345 ゴールド", {30, 300, 390, 120}, TextAlign::Left, kWhite, kBlack);
  cjk.fontSize = 40;
  EXPECT_EQ(differing(drawn(stamped, cjk), drawn(direct, cjk)), 0);
  EXPECT_EQ(stamped.openFontSizes(), SdlText::kMaxFontSizes);
  // Its stamps are made afresh at the new size.
  const std::uint64_t before = stamped.stampedCount();
  for (int i = 0; i < 10; ++i) {
    DrawCommand number = label(std::to_string(12345 + i), {30, 300, 390, 120}, TextAlign::Left, kWhite, kBlack);
    number.fontSize = 40;
    EXPECT_EQ(differing(drawn(stamped, number), drawn(direct, number)), 0) << number.text;
  }
  EXPECT_GT(stamped.stampedCount(), before);
}

TEST_F(Offscreen, LargerWindowRendersSharperText) {
  frame.commands = {label("Sharp", {50, 100, 350, 40})};
  show();
  float before = backend->text().pixelScale();
  backend->setWindowSize(900, 1600);
  show();
  EXPECT_FLOAT_EQ(backend->pixelLetterbox().scale, 2);
  EXPECT_FLOAT_EQ(backend->text().pixelScale(), 2);
  EXPECT_NE(before, 2);
  EXPECT_EQ(backend->text().renderCount(), 2u) << "re-rasterised at the new size";
  Ink in = ink({0, 90, 450, 60});
  EXPECT_NEAR(in.minX, 50, 3);
}

TEST_F(Offscreen, FrameLimitQuitsOnce) {
  SdlBackendOptions o;
  o.offscreen = true;
  o.maxFrames = 2;
  backend.reset();
  backend = std::make_unique<SdlBackend>(o);
  std::vector<InputEvent> out;
  for (int i = 0; i < 4; ++i) {
    backend->pollEvents(out);
    backend->present(frame);
  }
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, InputEvent::Kind::Quit);
  EXPECT_EQ(backend->framesPresented(), 4u);
}

TEST_F(Offscreen, OffscreenClockIsSimulated) {
  double t0 = backend->realtimeSinceStartup();
  EXPECT_DOUBLE_EQ(backend->waitNextFrame(48), 1.0 / 48);
  EXPECT_DOUBLE_EQ(backend->waitNextFrame(48), 1.0 / 48);
  EXPECT_DOUBLE_EQ(backend->realtimeSinceStartup() - t0, 2.0 / 48);
}

TEST_F(Offscreen, ServicesWithoutADesktop) {
  PlatformServices& s = backend->services();
  s.setClipboard("コピー");
  EXPECT_EQ(s.clipboard(), "コピー");
  s.openUrl("https://example.invalid/store");
  s.share("I tapped 100 times", "https://example.invalid/store", "/tmp/image.png");
  EXPECT_EQ(backend->sdlServices().openedUrls(),
            (std::vector<std::string>{"https://example.invalid/store", "https://example.invalid/store"}));
  EXPECT_TRUE(backend->sdlAudio().silent()) << "offscreen runs are silent";
}

TEST(SdlBackendOptions, LanguageOverrideWins) {
  SdlBackendOptions o;
  o.offscreen = true;
  o.language = "ko";
  SdlBackend b(o);
  EXPECT_EQ(b.services().systemLanguage(), "ko");
}

TEST(SdlBackendOptions, SystemLanguageComesFromTheLocale) {
  const char* saved = std::getenv("LANG");
  std::string keep = saved ? saved : "";
  setenv("LANG", "ja_JP.UTF-8", 1);
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  unsetenv("LANGUAGE");
  SdlBackendOptions o;
  o.offscreen = true;
  {
    SdlBackend b(o);
    EXPECT_EQ(b.services().systemLanguage().substr(0, 2), "ja");
  }
  if (saved) setenv("LANG", keep.c_str(), 1); else unsetenv("LANG");
}

TEST(SdlBackendOptions, ABadScriptStopsStartUp) {
  auto path = tempPath("bad_script.txt");
  FILE* f = std::fopen(path.c_str(), "w");
  std::fputs("tap 1 2\nfly 3 4\n", f);
  std::fclose(f);
  SdlBackendOptions o;
  o.offscreen = true;
  o.scriptPath = path;
  struct Remove {
    std::string p;
    ~Remove() { fs::remove(p); }
  } remove{path};
  try {
    SdlBackend b(o);
    FAIL() << "expected an error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("line 2: unknown command \"fly\""), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace orv
