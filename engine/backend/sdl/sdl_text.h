#pragma once
// Text through SDL_ttf: a CJK-capable font found through fontconfig, glyphs rendered at the
// window's real pixel scale, one texture cached per text command. Glyphs are rasterised again only
// when content, size or wrapping change; a colour change only recolours the kept glyph coverage
// (fill over outline, in one texture), which is cheap.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/letterbox.h"
#include "engine/backend/sdl/text_layout.h"
#include "engine/backend/sdl/texture_pool.h"
#include "engine/platform/render.h"

struct SDL_Renderer;
struct SDL_Texture;
struct _TTF_Font;

namespace orv {

struct FontFile {
  std::string path;
  int index = 0;  // face within a .ttc collection
};

// Asks fontconfig for `family` with Japanese coverage; empty path when nothing usable exists.
FontFile findFont(const std::string& family);

class SdlText : public TextMeasurer {
 public:
  SdlText() = default;
  ~SdlText() override;
  SdlText(const SdlText&) = delete;
  SdlText& operator=(const SdlText&) = delete;

  // Needs TTF_Init done. False (and text is skipped, measured roughly) when the font cannot open.
  bool open(const FontFile& font);
  // Frees every texture and font; must run before TTF_Quit.
  void close();
  bool isOpen() const { return !font_.path.empty(); }
  const FontFile& font() const { return font_; }
  bool hasGlyph(char32_t cp);

  void setRenderer(SDL_Renderer* renderer);  // drops every cached texture
  // Window pixels per canvas unit; glyphs are rasterised at this size.
  void setPixelScale(float scale);
  float pixelScale() const { return scale_; }

  RectF measure(std::string_view text, float fontSize, float wrapWidth) override;
  // With a sample: opens the size (kept open from then on) and checks the sample's characters and
  // pairs for stamping at it, and at every size stamped. Every prepared size gets its glyphs
  // rendered ahead while there is room for its font. All in spare time (warmAhead).
  void prepareText(float fontSize, bool outlined, std::string_view sample) override;
  // Renders one printable ASCII glyph of a prepared size that SDL_ttf has not rendered yet, so that
  // later texts at that size only compose kept glyphs. False when none is left. For spare time
  // between frames: a glyph costs up to a few hundred microseconds. Only prepared sizes: sizes
  // met while drawing include passing ones (fitted labels), and warming those would never end.
  bool warmGlyph();
  bool warmingDone() const { return warmAt_ >= prepared_.size(); }
  // One step of getting texts ready ahead (a glyph rendered, a pair of characters checked against
  // SDL_ttf for stamping, a prepared font opened): false when nothing is left. For spare time.
  bool warmAhead();

  // Draws a Text command; `box` maps canvas units to render-target pixels.
  void draw(const DrawCommand& cmd, const Letterbox& box);
  // Ages the cache once per frame: textures unused for a few seconds are freed.
  void endFrame();

  // How many times glyphs were rasterised (and how many of those from stamps), texture pixels
  // recoloured, and how many textures are held (for tests and benches).
  std::uint64_t renderCount() const { return renders_; }
  std::uint64_t stampedCount() const { return stamped_; }
  std::uint64_t pairCheckCount() const { return pairChecks_; }
  std::uint64_t texturesMade() const { return pool_.made(); }
  // Off: every text goes through SDL_ttf line by line (tests compare the two ways).
  void setStamping(bool on) { stamping_ = on; }
  std::uint64_t recolourCount() const { return recolours_; }
  std::size_t cachedCount() const { return keyed_.size() + anonymous_.size(); }
  std::size_t openFontSizes() const { return fonts_.size(); }

  // Fonts stay open for this many pixel sizes (about the sizes one session of play shows, so its
  // dialogs' sizes can be made ready ahead); past it the size unused the longest is resized to the
  // new one, unless every one was used this frame or is kept. Each size holds one or two fonts of
  // about 2.4 MB (FreeType and HarfBuzz tables of the CJK face): 20 sizes cost ~50 MB over 12.
  static constexpr std::size_t kMaxFontSizes = 20;

 private:
  // Short single-line numbers in printable ASCII (with their suffixes: "12.3 K HP") are put together
  // from stamps: each character's coverage as SDL_ttf draws it alone, OR-ed in at the pen
  // positions the way SDL_ttf composes a line. Only where SDL_ttf puts nothing between two
  // characters (kerning, ligatures): every pair is checked once per size against SDL_ttf's own
  // rendering (its pixels, and its width repeated), and texts with a pair that differs go through
  // SDL_ttf.
  static constexpr int kStampFirst = 0x20, kStampCount = 95;
  static constexpr std::size_t kMaxStampedBytes = 32;
  struct Stamp {
    bool tried = false, ok = false;
    int w = 0, h = 0;    // the character's surface
    int ox = 0, oy = 0;  // its corner from the pen at the line's top
    int advance = 0;
    int left = 0, right = 0, top = 0, bottom = 0;  // the glyph's bounds from the pen
    std::vector<std::uint8_t> coverage;
  };
  struct Stamps {
    Stamp glyph[kStampCount];
    std::vector<std::uint8_t> pairs;  // kStampCount squared: 0 unchecked, 1 same as SDL_ttf, 2 not
    std::size_t warmed = 0;  // how far into warmText_ pairs were looked at ahead of use (warmPairs)
    void reset();
  };
  struct LineBox {
    int w = 0, h = 0, xs = 0, ys = 0;  // as SDL_ttf sizes the line's surface and places its pen
  };
  struct Fonts {
    _TTF_Font* plain = nullptr;
    _TTF_Font* outlined = nullptr;
    int outlinePx = 0;
    std::uint64_t lastUsed = 0;
    std::uint64_t since = 0;  // the frame this size was opened (or resized to)
    bool kept = false;        // prepared: never resized to another size
    std::unique_ptr<Stamps> plainStamps, outlinedStamps;
  };
  // A size asked for only a few frames (a scale tween) draws through SDL_ttf: making its stamps
  // costs more than rendering the text once.
  static constexpr std::uint64_t kStampAfterFrames = 8;
  struct Entry {
    TexturePool::Texture tex;  // null when the text has no ink (spaces only); its top-left is drawn
    bool laidOut = false;
    int blockW = 0, blockH = 0;      // the laid-out lines, as placed in the command's box
    int inkX = 0, inkY = 0;          // the texture's offset from the block (cropped to the ink)
    int texW = 0, texH = 0;
    std::vector<std::uint8_t> fillCoverage, outlineCoverage;  // per texture pixel
    std::vector<TextLine> lines;  // as laid out
    std::vector<std::uint32_t> base;  // coloured pixels at full alpha
    // What the glyphs were rasterised for.
    std::string text;
    int px = 0;
    int wrapPx = 0;
    TextAlign align = TextAlign::Left;
    bool hasOutline = false;
    // What the texture's pixels were coloured for.
    bool coloured = false;
    Color fill, outline;
    std::uint8_t alpha = 255;
    std::uint32_t revision = 0;
    std::uint64_t lastUsed = 0;
  };

  Fonts* fontsFor(int px);
  static int outlineFor(int px);
  _TTF_Font* outlinedFor(Fonts& f, int px);
  int pixelSize(float fontSize) const;
  float widthPx(Fonts& f, std::string_view run);
  static bool stampable(std::string_view run);
  static bool stampableChar(char c) { return c >= kStampFirst && c < kStampFirst + kStampCount; }
  const Stamp* stampFor(_TTF_Font* font, Stamps& stamps, char c);
  bool lineBox(_TTF_Font* font, Stamps& stamps, std::string_view run, LineBox& box);
  bool pairsMatch(_TTF_Font* font, Stamps& stamps, std::string_view run);
  bool pairMatches(_TTF_Font* font, Stamps& stamps, char a, char b);
  // Pairs of warmText_ checked ahead at the prepared sizes, then at every stamped size.
  void warmStamps(_TTF_Font* font, Stamps& stamps, int& budget);
  bool warmPairs();  // one check (or one font opened); false when none is left
  void addWarmText(std::string_view sample);
  void compose(Stamps& stamps, std::string_view run, const LineBox& box, std::vector<std::uint8_t>& cov, int covW,
               int covH, int x, int y);
  bool stampedLine(Fonts& f, _TTF_Font* font, std::string_view run, LineBox& box);
  bool sameLayout(const Entry& e, const DrawCommand& cmd, int px, int wrapPx) const;
  bool sameLinesAt(Entry& e, const DrawCommand& cmd, int px, int wrapPx);
  void rasterise(Entry& e, const DrawCommand& cmd, int px, int wrapPx);
  void recolour(Entry& e, Color fill, Color outline, std::uint8_t alpha);
  void release(Entry& e);
  template <class Map>
  Entry& entryFor(Map& map, std::vector<typename Map::node_type>& spare, const typename Map::key_type& key);
  static void resetEntry(Entry& e);
  void reserveFor(Entry& e);

  _TTF_Font* openFont(int px) const;
  FontFile font_;
  // The font file mapped into memory: every size opens from it without reading the file again
  // (a dialog's scale tween opens a size a frame). Null when mapping failed: open from the path.
  void* fontData_ = nullptr;
  std::size_t fontBytes_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  float scale_ = 1;
  std::unordered_map<int, Fonts> fonts_;
  std::unordered_map<const void*, Entry> keyed_;
  std::unordered_map<std::uint64_t, Entry> anonymous_;  // commands without a cache key, by content
  // Entries swept out are kept (with their buffers) for new texts, up to a few.
  std::vector<decltype(keyed_)::node_type> spareKeyed_;
  std::vector<decltype(anonymous_)::node_type> spareAnonymous_;
  TexturePool pool_{std::size_t(1) << 20};  // 4 MB of spare text textures at most
  bool stamping_ = true;
  std::vector<TextLine> lines_;
  std::string scratch_;  // NUL-terminated copy for SDL_ttf, reused
  std::vector<std::uint32_t> pixels_;  // recolouring buffer, reused
  std::vector<std::uint8_t> fullFill_, fullOutline_;  // uncropped coverage, reused
  std::vector<std::uint8_t> check_;  // stamps put together, compared with SDL_ttf's own
  struct Prepared {
    float fontSize;
    bool outlined;
    bool keep = false;  // given a sample: opened, kept open, its pairs checked (warmPairs)
    // How far its printable ASCII glyphs were rendered ahead (warmGlyph): plain, then outlined.
    int next = kStampFirst;
    bool outlinedPass = false;
    void restartGlyphs() {
      next = kStampFirst;
      outlinedPass = false;
    }
  };
  std::vector<Prepared> prepared_;
  std::size_t warmAt_ = 0;  // prepared_ before it is all rendered ahead
  void rewarm(int px);
  // Every pair of digits, '.' and ' ', then the prepared samples; a NUL between parts makes no pair.
  std::string warmText_;
  // The software renderer blends alpha-modulated textures slowly, so there the fade is baked into
  // the pixels too (in steps of 8); accelerated renderers modulate for free.
  bool bakeAlpha_ = false;
  std::uint64_t frame_ = 0;
  std::uint64_t renders_ = 0;
  std::uint64_t stamped_ = 0;
  std::uint64_t pairChecks_ = 0;
  std::uint64_t recolours_ = 0;
};

}  // namespace orv
