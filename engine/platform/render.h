#pragma once
// What the engine hands a backend to draw each frame: a flat list of commands in canvas units
// (450 x 800, origin top-left, y down), back to front. The world layer converts camera space to
// canvas units before it appends, so a backend only ever deals with one space.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

// The canvas every frame is laid out on, in canvas units (y down); backends scale it to the window.
inline constexpr float kCanvasWidth = 450;
inline constexpr float kCanvasHeight = 800;

struct Color {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;
  friend bool operator==(const Color&, const Color&) = default;
};

struct RectF {
  float x = 0, y = 0, w = 0, h = 0;
  bool contains(float px, float py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  friend bool operator==(const RectF&, const RectF&) = default;
};

struct RectI {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const RectI&, const RectI&) = default;
};

// An image file known to the resource registry (see ImageRegistry); 0 means none.
using ImageId = std::uint32_t;

enum class TextAlign : std::uint8_t { Left, Center, Right };
enum class TextVAlign : std::uint8_t { Top, Middle, Bottom };

struct DrawCommand {
  enum class Kind : std::uint8_t { Sprite, Rect, Text, PushClip, PopClip };
  Kind kind = Kind::Rect;
  RectF dst;             // Sprite/Rect/Text box; PushClip: the clip rectangle
  Color color;           // sprite tint, rectangle fill, text colour
  float rotation = 0;    // degrees, clockwise, about the centre of dst

  // Sprite
  ImageId image = 0;
  RectI src;             // pixels within the image
  bool flipX = false, flipY = false;

  // Text. `text` points into the widget's own storage and stays valid until present() returns.
  // `cacheKey` + `revision` identify the rendered text: a backend may reuse its texture while
  // both are unchanged, so a widget bumps `revision` whenever content, size or colours change.
  std::string_view text;
  float fontSize = 16;
  Color outline{0, 0, 0, 0};  // alpha 0: no outline
  TextAlign align = TextAlign::Left;
  TextVAlign valign = TextVAlign::Top;
  bool wrap = false;          // wrap within dst.w
  const void* cacheKey = nullptr;
  std::uint32_t revision = 0;
  // A text whose scale is tweening: the size and box (only its width and height) it settles at.
  // A backend may draw its rendering at that size stretched onto dst instead of rasterising a new
  // size each frame; it is laid out in the settled box, which maps onto dst. 0: at rest.
  float restFontSize = 0;
  float restW = 0, restH = 0;
};

// Reused frame to frame: clear() keeps the capacity, so steady-state frames allocate nothing.
struct DrawList {
  std::vector<DrawCommand> commands;
  Color clearColor{0, 0, 0, 255};
  void clear() { commands.clear(); }
};

// Where a backend finds the file behind an ImageId (the engine's resource registry implements it).
class ImageSource {
 public:
  virtual ~ImageSource() = default;
  // Absolute path of the PNG file; empty for an unknown id.
  virtual const std::string& imagePath(ImageId id) const = 0;
  // Ids run from 1 to this; 0 when the source cannot tell (a backend then loads images only as
  // they are drawn).
  virtual ImageId imageCount() const { return 0; }
};

// Measures text the way the backend will draw it (layout needs widths for alignment and wrapping).
class TextMeasurer {
 public:
  virtual ~TextMeasurer() = default;
  // Width and height in canvas units of `text` at `fontSize`; with wrapWidth > 0 the height of the
  // wrapped block.
  virtual RectF measure(std::string_view text, float fontSize, float wrapWidth) = 0;
  // Texts at `fontSize` (outlined or not) will show what `sample` holds: its characters, each next
  // to the ones beside it there (and short texts at every other size shown will too). Lets a
  // backend get fonts and glyphs ready in spare time between frames, so a first showing costs no
  // more than a later one. An empty sample: labels of any text at that size (a dialog built
  // hidden), made ready as room allows. A hint: drawing is the same without it.
  virtual void prepareText(float fontSize, bool outlined, std::string_view sample) {
    (void)fontSize, (void)outlined, (void)sample;
  }
};

}  // namespace orv
