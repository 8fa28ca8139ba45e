#include "engine/backend/sdl/sdl_text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace orv {

FontFile findFont(const std::string& family) {
  FontFile result;
  if (!FcInit()) return result;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
  if (!pattern) return result;
  // Insist on kana coverage so a Latin-only fallback is never taken for the CJK font.
  FcCharSet* kana = FcCharSetCreate();
  FcCharSetAddChar(kana, 0x3042);
  FcCharSetAddChar(kana, 0x6F22);
  FcPatternAddCharSet(pattern, FC_CHARSET, kana);
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult res = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &res);
  if (match) {
    FcChar8* file = nullptr;
    FcCharSet* covered = nullptr;
    int index = 0;
    bool hasKana = FcPatternGetCharSet(match, FC_CHARSET, 0, &covered) == FcResultMatch &&
                   FcCharSetHasChar(covered, 0x3042);
    if (hasKana && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      result.path = reinterpret_cast<const char*>(file);
      result.index = index;
    }
    FcPatternDestroy(match);
  }
  FcCharSetDestroy(kana);
  FcPatternDestroy(pattern);
  return result;
}

namespace {
SDL_Surface* toArgb(SDL_Surface* s);
}  // namespace

SdlText::~SdlText() { close(); }

void SdlText::close() {
  setRenderer(nullptr);
  for (auto& [px, f] : fonts_) {
    if (f.plain) TTF_CloseFont(f.plain);
    if (f.outlined) TTF_CloseFont(f.outlined);
  }
  fonts_.clear();
  for (Prepared& p : prepared_) p.restartGlyphs();
  warmAt_ = 0;
  if (fontData_) munmap(fontData_, fontBytes_);
  fontData_ = nullptr;
  fontBytes_ = 0;
  font_ = {};
}

TTF_Font* SdlText::openFont(int px) const {
  if (fontData_)
    if (SDL_RWops* rw = SDL_RWFromConstMem(fontData_, static_cast<int>(fontBytes_)))
      return TTF_OpenFontIndexRW(rw, 1, px, font_.index);
  return TTF_OpenFontIndex(font_.path.c_str(), px, font_.index);
}

bool SdlText::open(const FontFile& font) {
  font_ = {};
  if (fontData_) munmap(fontData_, fontBytes_);
  fontData_ = nullptr;
  fontBytes_ = 0;
  if (font.path.empty()) return false;
  TTF_Font* probe = TTF_OpenFontIndex(font.path.c_str(), 16, font.index);
  if (!probe) {
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "can't open font %s: %s", font.path.c_str(), TTF_GetError());
    return false;
  }
  TTF_CloseFont(probe);
  font_ = font;
  if (const int fd = ::open(font.path.c_str(), O_RDONLY); fd >= 0) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < (1LL << 31)) {
      void* data = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      if (data != MAP_FAILED) {
        fontData_ = data;
        fontBytes_ = static_cast<std::size_t>(st.st_size);
      }
    }
    ::close(fd);
  }
  return true;
}

bool SdlText::hasGlyph(char32_t cp) {
  Fonts* f = fontsFor(16);
  return f && TTF_GlyphIsProvided32(f->plain, cp);
}

void SdlText::setRenderer(SDL_Renderer* renderer) {
  for (auto& [k, e] : keyed_) release(e);
  for (auto& [k, e] : anonymous_) release(e);
  keyed_.clear();
  anonymous_.clear();
  spareKeyed_.clear();
  spareAnonymous_.clear();
  pool_.setRenderer(renderer);
  renderer_ = renderer;
  bakeAlpha_ = false;
  SDL_RendererInfo info;
  if (renderer && SDL_GetRendererInfo(renderer, &info) == 0) bakeAlpha_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
}

void SdlText::release(Entry& e) {
  pool_.give(e.tex);
  e.tex = {};
  e.coloured = false;
}

void SdlText::resetEntry(Entry& e) {
  // Keeps the buffers' capacity: a reused entry draws its new text without allocating.
  e.tex = {};
  e.laidOut = false;
  e.blockW = e.blockH = e.inkX = e.inkY = e.texW = e.texH = 0;
  e.fillCoverage.clear();
  e.outlineCoverage.clear();
  e.lines.clear();
  e.base.clear();
  e.text.clear();
  e.px = e.wrapPx = 0;
  e.align = TextAlign::Left;
  e.hasOutline = e.coloured = false;
  e.fill = e.outline = {};
  e.alpha = 255;
  e.revision = 0;
  e.lastUsed = 0;
}

// The entry's pixel buffers (and the shared recolouring one) get room for the whole texture, so a
// text that changes within it (a number ticking up a digit) is drawn again without allocating.
void SdlText::reserveFor(Entry& e) {
  const std::size_t n = static_cast<std::size_t>(e.tex.w) * e.tex.h;
  e.fillCoverage.reserve(n);
  if (e.hasOutline) e.outlineCoverage.reserve(n);
  e.base.reserve(n);
  pixels_.reserve(n);
}

template <class Map>
SdlText::Entry& SdlText::entryFor(Map& map, std::vector<typename Map::node_type>& spare,
                                  const typename Map::key_type& key) {
  auto it = map.find(key);
  if (it != map.end()) return it->second;
  if (spare.empty()) return map[key];
  typename Map::node_type node = std::move(spare.back());
  spare.pop_back();
  node.key() = key;
  resetEntry(node.mapped());
  return map.insert(std::move(node)).position->second;
}

int SdlText::pixelSize(float fontSize) const {
  return std::max(1, static_cast<int>(std::lround(fontSize * scale_)));
}

int SdlText::outlineFor(int px) { return std::max(1, static_cast<int>(std::lround(px / 12.0))); }

SdlText::Fonts* SdlText::fontsFor(int px) {
  if (!isOpen()) return nullptr;
  auto it = fonts_.find(px);
  if (it != fonts_.end()) {
    it->second.lastUsed = frame_;
    return &it->second;
  }
  if (fonts_.size() >= kMaxFontSizes) {
    auto oldest = fonts_.end();
    for (auto i = fonts_.begin(); i != fonts_.end(); ++i)
      if (!i->second.kept && i->second.lastUsed < frame_ && (oldest == fonts_.end() || i->second.lastUsed < oldest->second.lastUsed))
        oldest = i;
    if (oldest != fonts_.end()) {
      // Resizing an open font costs a hundredth of opening one (a dialog's scale tween asks for a
      // new size every frame) and draws the same pixels.
      auto node = fonts_.extract(oldest);
      Fonts& f = node.mapped();
      const int outlinePx = outlineFor(px);
      if (TTF_SetFontSize(f.plain, px) == 0 &&
          (!f.outlined || (TTF_SetFontSize(f.outlined, px) == 0 && (TTF_SetFontOutline(f.outlined, outlinePx), true)))) {
        f.outlinePx = outlinePx;
        f.lastUsed = frame_;
        f.since = frame_;
        if (f.plainStamps) f.plainStamps->reset();
        if (f.outlinedStamps) f.outlinedStamps->reset();
        node.key() = px;
        rewarm(px);
        return &fonts_.insert(std::move(node)).position->second;
      }
      if (f.plain) TTF_CloseFont(f.plain);
      if (f.outlined) TTF_CloseFont(f.outlined);
    }
  }
  Fonts f;
  f.plain = openFont(px);
  if (!f.plain) return nullptr;
  f.outlinePx = outlineFor(px);
  f.lastUsed = f.since = frame_;
  rewarm(px);
  return &fonts_.emplace(px, std::move(f)).first->second;
}

// A font opened (or resized) afresh has none of the glyphs an earlier one at that size kept.
void SdlText::rewarm(int px) {
  for (std::size_t i = 0; i < prepared_.size(); ++i) {
    Prepared& p = prepared_[i];
    if (pixelSize(p.fontSize) != px || (p.next == kStampFirst && !p.outlinedPass)) continue;
    p.restartGlyphs();
    warmAt_ = std::min(warmAt_, i);
  }
}

// FreeType renders (and for outlines strokes) a glyph the first time SDL_ttf meets it at a size,
// and keeps it: a dialog whose six labels all met new letters took 5 ms in its first frame.
bool SdlText::warmGlyph() {
  const SDL_Color white{255, 255, 255, 255};
  constexpr int kEnd = kStampFirst + kStampCount;
  while (warmAt_ < prepared_.size()) {
    Prepared& p = prepared_[warmAt_];
    if (p.next >= kEnd && p.outlined && !p.outlinedPass) {
      p.outlinedPass = true;
      p.next = kStampFirst;
    }
    const int px = pixelSize(p.fontSize);
    // Only into free places: each size holds fonts of a few megabytes, and resizing an open font
    // to warm another would throw its glyphs away.
    if (p.next >= kEnd || (!fonts_.contains(px) && fonts_.size() >= kMaxFontSizes)) {
      ++warmAt_;
      continue;
    }
    Fonts* f = fontsFor(px);
    TTF_Font* font = !f ? nullptr : p.outlinedPass ? outlinedFor(*f, px) : f->plain;
    if (!font) {
      ++warmAt_;
      continue;
    }
    const char glyph[2] = {static_cast<char>(p.next++), 0};
    if (glyph[0] == ' ') continue;  // no ink to keep
    if (SDL_Surface* g = TTF_RenderUTF8_Blended(font, glyph, white)) SDL_FreeSurface(g);
    return true;
  }
  return false;
}

TTF_Font* SdlText::outlinedFor(Fonts& f, int px) {
  if (!f.outlined) {
    f.outlined = openFont(px);
    if (f.outlined) TTF_SetFontOutline(f.outlined, f.outlinePx);
  }
  return f.outlined;
}

float SdlText::widthPx(Fonts& f, std::string_view run) {
  LineBox box;
  if (stampedLine(f, f.plain, run, box)) return static_cast<float>(box.w);
  scratch_.assign(run);
  int w = 0, h = 0;
  TTF_SizeUTF8(f.plain, scratch_.c_str(), &w, &h);
  return static_cast<float>(w);
}

void SdlText::Stamps::reset() {
  for (Stamp& g : glyph) {
    g.tried = g.ok = false;
    g.coverage.clear();
  }
  pairs.assign(static_cast<std::size_t>(kStampCount) * kStampCount, 0);
  warmed = 0;
}

void SdlText::setPixelScale(float scale) {
  scale = scale > 0 ? scale : 1;
  if (scale == scale_) return;
  scale_ = scale;
  // The prepared sizes are other pixel sizes now.
  for (auto& [px, f] : fonts_) f.kept = false;
  for (Prepared& p : prepared_) p.restartGlyphs();
  warmAt_ = 0;
}

void SdlText::prepareText(float fontSize, bool outlined, std::string_view sample) {
  if (fontSize <= 0) return;  // draws nothing
  bool known = false;
  for (std::size_t i = 0; i < prepared_.size(); ++i) {
    Prepared& p = prepared_[i];
    if (p.fontSize != fontSize) continue;
    known = true;
    p.keep = p.keep || !sample.empty();
    if (outlined && !p.outlined) {
      p.outlined = true;
      p.restartGlyphs();
      warmAt_ = std::min(warmAt_, i);
    }
  }
  if (!known) prepared_.push_back({fontSize, outlined, !sample.empty()});
  addWarmText(sample);
}

// Each sample once; its characters and pairs go to every size. The digits' pairs come first.
void SdlText::addWarmText(std::string_view sample) {
  if (warmText_.empty()) {
    static constexpr std::string_view kDigits = "0123456789. ";
    for (char a : kDigits)
      for (char b : kDigits) warmText_ += {a, b, '\0'};
  }
  const std::string part = std::string(sample) + '\0';
  if (!sample.empty() && warmText_.find(part) == std::string::npos) warmText_ += part;
}

// Looks at the next pairs of warmText_ for one font until they or the budget run out.
void SdlText::warmStamps(TTF_Font* font, Stamps& stamps, int& budget) {
  while (stamps.warmed + 1 < warmText_.size() && budget > 0) {
    const char a = warmText_[stamps.warmed], b = warmText_[stamps.warmed + 1];
    ++stamps.warmed;
    if (!stampableChar(a) || !stampableChar(b)) continue;
    std::uint8_t& state = stamps.pairs[static_cast<std::size_t>(a - kStampFirst) * kStampCount +
                                       static_cast<std::size_t>(b - kStampFirst)];
    if (state != 0) continue;
    --budget;
    state = pairMatches(font, stamps, a, b) ? 1 : 2;
  }
}

// Numbers change every frame, and the first showing of a character or pair at a size is checked
// through SDL_ttf, which allocates. Checking them in spare time between frames, at the prepared
// sizes before they show and at every size once it is stamped, takes that out of later play.
bool SdlText::warmPairs() {
  if (warmText_.empty()) addWarmText({});  // the digits alone
  int budget = 1;
  auto warm = [&](Fonts& f) {
    for (int outlined = 0; outlined < 2 && budget > 0; ++outlined) {
      TTF_Font* font = outlined ? f.outlined : f.plain;
      std::unique_ptr<Stamps>& stamps = outlined ? f.outlinedStamps : f.plainStamps;
      if (!font || !stamps) continue;
      warmStamps(font, *stamps, budget);
    }
  };
  for (const Prepared& p : prepared_) {
    if (budget == 0) return true;
    if (!p.keep) continue;
    const int px = pixelSize(p.fontSize);
    // Opening a font costs as much as a few dozen checks: a step of its own.
    const auto open = fonts_.find(px);
    const bool opening = open == fonts_.end() || (p.outlined && !open->second.outlined);
    Fonts* f = fontsFor(px);
    if (!f) return false;
    f->kept = true;
    if (p.outlined) outlinedFor(*f, px);
    if (opening) return true;
    for (int outlined = 0; outlined <= (p.outlined ? 1 : 0); ++outlined) {
      std::unique_ptr<Stamps>& stamps = outlined ? f->outlinedStamps : f->plainStamps;
      if (!stamps) {
        stamps = std::make_unique<Stamps>();
        stamps->reset();
      }
    }
    warm(*f);
  }
  for (auto& [px, f] : fonts_) {
    if (budget == 0) return true;
    warm(f);
  }
  return budget == 0;
}

bool SdlText::warmAhead() { return warmGlyph() || (stamping_ && warmPairs()); }

// Numbers only: a label of words is drawn once, and its letter pairs' first checks cost more
// than SDL_ttf drawing it (a dialog's first frame met a dozen new pairs per label).
bool SdlText::stampable(std::string_view run) {
  if (run.empty() || run.size() > kMaxStampedBytes) return false;
  bool digit = false;
  for (char c : run) {
    if (!stampableChar(c)) return false;
    digit = digit || (c >= '0' && c <= '9');
  }
  return digit;
}

// One character rendered alone by SDL_ttf. Its surface is the glyph's coverage with the line's
// start offsets (a negative bearing, the outline) in front; placed back by those offsets from the
// pen, it lands where SDL_ttf puts the glyph inside any line.
const SdlText::Stamp* SdlText::stampFor(TTF_Font* font, Stamps& stamps, char c) {
  Stamp& g = stamps.glyph[c - kStampFirst];
  if (g.tried) return g.ok ? &g : nullptr;
  g.tried = true;
  g.ok = false;
  const int outline = TTF_GetFontOutline(font);
  int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
  if (TTF_GlyphMetrics32(font, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) != 0) return nullptr;
  const int ascent = TTF_FontAscent(font) - 2 * outline;
  const int szTop = maxy - 2 * outline;
  g.advance = advance;
  g.left = minx;
  g.right = maxx - 2 * outline;
  g.top = ascent - szTop;
  g.bottom = ascent - (miny);
  g.ox = -(std::max(0, -std::min(0, g.left)) + outline);
  g.oy = -(std::max(0, -std::min(0, g.top)) + outline);
  const char text[2] = {c, 0};
  SDL_Surface* r = TTF_RenderUTF8_Blended(font, text, SDL_Color{255, 255, 255, 255});
  if (!r) {
    // Nothing to draw (SDL_ttf refuses a zero-width line): a stamp without ink.
    g.w = g.h = 0;
    g.ok = true;
    return &g;
  }
  if (SDL_Surface* s = toArgb(r)) {
    g.w = s->w;
    g.h = s->h;
    g.coverage.resize(static_cast<std::size_t>(g.w) * g.h);
    for (int y = 0; y < g.h; ++y) {
      auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < g.w; ++x) g.coverage[static_cast<std::size_t>(y) * g.w + x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_FreeSurface(s);
    g.ok = true;
  }
  return g.ok ? &g : nullptr;
}

// The line's surface as SDL_ttf sizes it, pens adding up the advances.
bool SdlText::lineBox(TTF_Font* font, Stamps& stamps, std::string_view run, LineBox& box) {
  const int outline = TTF_GetFontOutline(font);
  int pen = 0, minx = 0, maxx = 0, miny = 0, maxy = TTF_FontHeight(font);
  for (char c : run) {
    const Stamp* g = stampFor(font, stamps, c);
    if (!g) return false;
    minx = std::min(minx, pen + g->left);
    maxx = std::max(maxx, pen + g->right);
    miny = std::min(miny, g->top);
    maxy = std::max(maxy, g->bottom);
    pen += g->advance;
  }
  maxx = std::max(maxx, pen);
  box.w = maxx - minx;
  if (box.w != 0) box.w += 2 * outline;
  box.h = maxy - miny + 2 * outline;
  box.xs = std::max(0, -minx) + outline;
  box.ys = std::max(0, -miny) + outline;
  return true;
}

void SdlText::compose(Stamps& stamps, std::string_view run, const LineBox& box, std::vector<std::uint8_t>& cov,
                      int covW, int covH, int x, int y) {
  // Clipped to the line's own surface as well as to the buffer, as SDL_ttf's surface would be.
  const int clipX0 = std::max(0, x), clipY0 = std::max(0, y);
  const int clipX1 = std::min(covW, x + box.w), clipY1 = std::min(covH, y + box.h);
  int pen = 0;
  for (char c : run) {
    const Stamp& g = stamps.glyph[c - kStampFirst];
    const int gx = x + box.xs + pen + g.ox, gy = y + box.ys + g.oy;
    pen += g.advance;
    for (int sy = 0; sy < g.h; ++sy) {
      const int dy = gy + sy;
      if (dy < clipY0 || dy >= clipY1) continue;
      const std::uint8_t* src = g.coverage.data() + static_cast<std::size_t>(sy) * g.w;
      std::uint8_t* dst = cov.data() + static_cast<std::size_t>(dy) * covW;
      const int from = std::max(0, clipX0 - gx), to = std::min(g.w, clipX1 - gx);
      for (int sx = from; sx < to; ++sx) dst[gx + sx] |= src[sx];
    }
  }
}

bool SdlText::pairMatches(TTF_Font* font, Stamps& stamps, char a, char b) {
  // The pair's pixels, then the width of the pair repeated: a fraction of a pixel between the two
  // would add up to a shift there.
  ++pairChecks_;
  scratch_.clear();
  for (int i = 0; i < 16; ++i) {
    scratch_ += a;
    scratch_ += b;
  }
  LineBox box;
  if (!lineBox(font, stamps, scratch_, box)) return false;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, scratch_.c_str(), &w, &h) != 0 || w != box.w || h != box.h) return false;
  scratch_.resize(2);
  if (!lineBox(font, stamps, scratch_, box)) return false;
  SDL_Surface* r = toArgb(TTF_RenderUTF8_Blended(font, scratch_.c_str(), SDL_Color{255, 255, 255, 255}));
  if (!r) return box.w == 0;
  bool same = r->w == box.w && r->h == box.h;
  if (same) {
    check_.assign(static_cast<std::size_t>(box.w) * box.h, 0);
    compose(stamps, scratch_, box, check_, box.w, box.h, 0, 0);
    for (int y = 0; y < r->h && same; ++y) {
      auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(r->pixels) + y * r->pitch);
      for (int x = 0; x < r->w; ++x)
        if ((row[x] >> 24) != check_[static_cast<std::size_t>(y) * box.w + x]) {
          same = false;
          break;
        }
    }
  }
  SDL_FreeSurface(r);
  return same;
}

bool SdlText::pairsMatch(TTF_Font* font, Stamps& stamps, std::string_view run) {
  for (std::size_t i = 1; i < run.size(); ++i) {
    std::uint8_t& state = stamps.pairs[static_cast<std::size_t>(run[i - 1] - kStampFirst) * kStampCount +
                                       static_cast<std::size_t>(run[i] - kStampFirst)];
    if (state == 0) state = pairMatches(font, stamps, run[i - 1], run[i]) ? 1 : 2;
    if (state != 1) return false;
  }
  return true;
}

// True (with the line's box) when `run` can be put together from stamps of `font`.
bool SdlText::stampedLine(Fonts& f, TTF_Font* font, std::string_view run, LineBox& box) {
  if (!stamping_ || !font || (frame_ < f.since + kStampAfterFrames && !f.kept) || !stampable(run)) return false;
  std::unique_ptr<Stamps>& stamps = font == f.plain ? f.plainStamps : f.outlinedStamps;
  if (!stamps) {
    stamps = std::make_unique<Stamps>();
    stamps->reset();
  }
  return lineBox(font, *stamps, run, box) && pairsMatch(font, *stamps, run);
}

RectF SdlText::measure(std::string_view text, float fontSize, float wrapWidth) {
  int px = pixelSize(fontSize);
  Fonts* f = fontsFor(px);
  // Rounded the way draw() rounds it, so measuring and drawing break lines alike.
  float wrapPx = wrapWidth > 0 ? static_cast<float>(std::lround(wrapWidth * scale_)) : 0;
  if (!f) {
    // No font: a rough monospace estimate keeps layout usable.
    auto approx = [&](std::string_view run) {
      float n = 0;
      for (std::size_t i = 0; i < run.size();) {
        char32_t cp = 0;
        i = nextCodePoint(run, i, &cp);
        n += breaksAnywhere(cp) || (cp >= 0xAC00 && cp <= 0xD7AF) ? 1.0f : 0.55f;  // Hangul is wide too
      }
      return n * px;
    };
    layoutLines(text, wrapPx, approx, lines_);
    float w = 0;
    for (auto& l : lines_) w = std::max(w, l.width);
    return {0, 0, w / scale_, lines_.size() * px * 1.4f / scale_};
  }
  layoutLines(text, wrapPx, [&](std::string_view run) { return widthPx(*f, run); }, lines_);
  float w = 0;
  for (auto& l : lines_) w = std::max(w, l.width);
  int lineSkip = TTF_FontLineSkip(f->plain);
  float h = static_cast<float>((lines_.size() - 1) * lineSkip + TTF_FontHeight(f->plain));
  return {0, 0, std::ceil(w) / scale_, h / scale_};
}

bool SdlText::sameLayout(const Entry& e, const DrawCommand& cmd, int px, int wrapPx) const {
  return e.laidOut && e.px == px && e.wrapPx == wrapPx && e.align == cmd.align &&
         e.hasOutline == (cmd.outline.a != 0) && e.text == cmd.text;
}

// A new wrap width that breaks the text into the same lines draws the same pixels (a dialog's
// scale tween changes the width every frame, often not the lines).
bool SdlText::sameLinesAt(Entry& e, const DrawCommand& cmd, int px, int wrapPx) {
  if (!e.laidOut || e.wrapPx == wrapPx || !sameLayout(e, cmd, px, e.wrapPx)) return false;
  Fonts* f = fontsFor(px);
  if (!f) return false;
  layoutLines(cmd.text, static_cast<float>(wrapPx), [&](std::string_view run) { return widthPx(*f, run); }, lines_);
  if (lines_.size() != e.lines.size()) return false;
  for (std::size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].begin != e.lines[i].begin || lines_[i].end != e.lines[i].end) return false;
  e.wrapPx = wrapPx;
  return true;
}

namespace {

// "Over" of a glyph surface's alpha onto a coverage buffer.
void addCoverage(std::vector<std::uint8_t>& cov, int covW, int covH, SDL_Surface* src, int x, int y) {
  for (int sy = 0; sy < src->h; ++sy) {
    int dy = y + sy;
    if (dy < 0 || dy >= covH) continue;
    auto* s = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + sy * src->pitch);
    std::uint8_t* d = cov.data() + static_cast<std::size_t>(dy) * covW;
    for (int sx = 0; sx < src->w; ++sx) {
      int dx = x + sx;
      if (dx < 0 || dx >= covW) continue;
      Uint32 sa = s[sx] >> 24;
      if (sa == 0) continue;
      Uint32 da = d[dx];
      d[dx] = static_cast<std::uint8_t>(sa + (da * (255 - sa) + 127) / 255);
    }
  }
}

SDL_Surface* toArgb(SDL_Surface* s) {
  if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return c;
}

}  // namespace

void SdlText::rasterise(Entry& e, const DrawCommand& cmd, int px, int wrapPx) {
  e.lines.clear();
  e.text.assign(cmd.text);
  e.px = px;
  e.wrapPx = wrapPx;
  e.align = cmd.align;
  e.hasOutline = cmd.outline.a != 0;
  e.coloured = false;
  e.laidOut = true;
  Fonts* f = fontsFor(px);
  if (!f || !renderer_) {
    release(e);
    return;
  }
  TTF_Font* outlined = e.hasOutline ? outlinedFor(*f, px) : nullptr;
  ++renders_;

  layoutLines(cmd.text, static_cast<float>(wrapPx), [&](std::string_view run) { return widthPx(*f, run); },
              lines_);
  e.lines.assign(lines_.begin(), lines_.end());
  int lineSkip = TTF_FontLineSkip(f->plain);
  int blockW = 0;
  for (auto& l : lines_) blockW = std::max(blockW, static_cast<int>(std::ceil(l.width)));
  int blockH = static_cast<int>((lines_.size() - 1) * lineSkip) + TTF_FontHeight(f->plain);
  int pad = outlined ? f->outlinePx : 0;
  int fullW = blockW + 2 * pad, fullH = blockH + 2 * pad;
  e.blockW = blockW;
  e.blockH = blockH;
  std::size_t n = static_cast<std::size_t>(fullW) * fullH;
  // Half again as much room as asked for, so slightly longer texts later fit.
  if (n > fullFill_.capacity()) fullFill_.reserve(n + n / 2);
  if (outlined && n > fullOutline_.capacity()) fullOutline_.reserve(n + n / 2);
  fullFill_.assign(n, 0);
  fullOutline_.assign(outlined ? n : 0, 0);

  const SDL_Color white{255, 255, 255, 255};
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    const TextLine& l = lines_[i];
    if (l.end <= l.begin) continue;
    const std::string_view run = cmd.text.substr(l.begin, l.end - l.begin);
    int lw = static_cast<int>(std::ceil(l.width));
    int x = cmd.align == TextAlign::Left ? 0 : cmd.align == TextAlign::Center ? (blockW - lw) / 2 : blockW - lw;
    int y = static_cast<int>(i) * lineSkip;
    // One line only: stamps are OR-ed in, while lines are laid over each other.
    LineBox plainBox, outlineBox;
    if (lines_.size() == 1 && stampedLine(*f, f->plain, run, plainBox) &&
        (!outlined || stampedLine(*f, outlined, run, outlineBox))) {
      ++stamped_;
      compose(*f->plainStamps, run, plainBox, fullFill_, fullW, fullH, x + pad, y + pad);
      if (outlined) compose(*f->outlinedStamps, run, outlineBox, fullOutline_, fullW, fullH, x, y);
      continue;
    }
    scratch_.assign(run);
    if (SDL_Surface* g = toArgb(TTF_RenderUTF8_Blended(f->plain, scratch_.c_str(), white))) {
      addCoverage(fullFill_, fullW, fullH, g, x + pad, y + pad);
      SDL_FreeSurface(g);
    }
    if (outlined) {
      // The outlined glyphs are larger by the outline on every side.
      if (SDL_Surface* g = toArgb(TTF_RenderUTF8_Blended(outlined, scratch_.c_str(), white))) {
        addCoverage(fullOutline_, fullW, fullH, g, x, y);
        SDL_FreeSurface(g);
      }
    }
  }

  // Crop to the ink: line boxes are mostly empty (CJK fonts have tall ascent and descent), and
  // blending transparent pixels still costs on the software renderer.
  int x0 = fullW, y0 = fullH, x1 = -1, y1 = -1;
  for (int y = 0; y < fullH; ++y) {
    for (int x = 0; x < fullW; ++x) {
      std::size_t i = static_cast<std::size_t>(y) * fullW + x;
      if (fullFill_[i] == 0 && (!outlined || fullOutline_[i] == 0)) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) {
    release(e);
    e.texW = e.texH = 0;
    return;
  }
  int texW = x1 - x0 + 1, texH = y1 - y0 + 1;
  e.inkX = x0 - pad;
  e.inkY = y0 - pad;
  if (!e.tex.texture || texW > e.tex.w || texH > e.tex.h) {
    release(e);
    e.tex = pool_.take(texW, texH, 0);
    if (e.tex.texture) SDL_SetTextureBlendMode(e.tex.texture, SDL_BLENDMODE_BLEND);
    reserveFor(e);
  }
  e.fillCoverage.resize(static_cast<std::size_t>(texW) * texH);
  e.outlineCoverage.resize(outlined ? e.fillCoverage.size() : 0);
  for (int y = 0; y < texH; ++y) {
    std::size_t from = static_cast<std::size_t>(y + y0) * fullW + x0, to = static_cast<std::size_t>(y) * texW;
    std::copy_n(fullFill_.begin() + from, texW, e.fillCoverage.begin() + to);
    if (outlined) std::copy_n(fullOutline_.begin() + from, texW, e.outlineCoverage.begin() + to);
  }
  e.texW = texW;
  e.texH = texH;
}

void SdlText::recolour(Entry& e, Color fill, Color outline, std::uint8_t alpha) {
  if (!e.tex.texture) return;
  ++recolours_;
  std::size_t n = e.fillCoverage.size();
  if (!e.coloured || !(e.fill == fill) || !(e.outline == outline) || e.base.size() != n) {
    e.base.resize(n);
    const bool ring = !e.outlineCoverage.empty();
    const Uint32 fillRgb = (Uint32(fill.r) << 16) | (Uint32(fill.g) << 8) | fill.b;
    for (std::size_t i = 0; i < n; ++i) {
      Uint32 af = e.fillCoverage[i];
      Uint32 ao = ring ? e.outlineCoverage[i] * Uint32(outline.a) / 255 : 0;
      if (ao == 0 || af == 255) {
        // Plain glyph pixel (most of them): no mixing needed.
        e.base[i] = af == 0 ? 0 : (af << 24) | fillRgb;
        continue;
      }
      // Fill over outline, straight (not premultiplied) alpha.
      Uint32 under = ao * (255 - af);  // the outline's share, scaled by 255
      Uint32 wf = af * 255, total = wf + under;
      Uint32 a = af + (under + 127) / 255;
      Uint32 r = (fill.r * wf + outline.r * under) / total;
      Uint32 g = (fill.g * wf + outline.g * under) / total;
      Uint32 b = (fill.b * wf + outline.b * under) / total;
      e.base[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    e.fill = fill;
    e.outline = outline;
  }
  const Uint32* src = e.base.data();
  if (alpha != 255) {
    // A fade only scales alpha.
    std::uint8_t scale[256];
    for (int a = 0; a < 256; ++a) scale[a] = static_cast<std::uint8_t>((a * alpha + 127) / 255);
    pixels_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      Uint32 p = e.base[i];
      pixels_[i] = (Uint32(scale[p >> 24]) << 24) | (p & 0x00FFFFFFu);
    }
    src = pixels_.data();
  }
  const SDL_Rect area{0, 0, e.texW, e.texH};
  SDL_UpdateTexture(e.tex.texture, &area, src, e.texW * 4);
  e.coloured = true;
  e.alpha = alpha;
}

void SdlText::draw(const DrawCommand& cmd, const Letterbox& box) {
  if (cmd.text.empty() || cmd.color.a == 0 || !renderer_ || !isOpen()) return;
  // A text in a scale tween is drawn from its rendering at the size it settles at, laid out in the
  // settled box and stretched with it onto dst: rasterising a new size every frame of a pop-in costs
  // milliseconds, and the landing frame then finds its rendering made.
  const bool stretched = cmd.restFontSize > 0 && cmd.restW > 0 && cmd.restH > 0;
  const float layoutW = stretched ? cmd.restW : cmd.dst.w, layoutH = stretched ? cmd.restH : cmd.dst.h;
  int px = pixelSize(stretched ? cmd.restFontSize : cmd.fontSize);
  int wrapPx = cmd.wrap ? static_cast<int>(std::lround(layoutW * box.scale)) : 0;

  Entry* e = nullptr;
  if (cmd.cacheKey) {
    e = &entryFor(keyed_, spareKeyed_, cmd.cacheKey);
  } else {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the content and what shapes it
    for (char c : cmd.text) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    h = (h ^ static_cast<std::uint64_t>(px)) * 1099511628211ull;
    h = (h ^ static_cast<std::uint64_t>(wrapPx)) * 1099511628211ull;
    e = &entryFor(anonymous_, spareAnonymous_, h);
  }
  e->lastUsed = frame_;
  // A bumped revision alone does not rasterise again: content is compared, so a new widget that
  // reuses a freed one's address never shows the old text, and a colour-only change is a recolour.
  if (!sameLayout(*e, cmd, px, wrapPx) && !sameLinesAt(*e, cmd, px, wrapPx)) rasterise(*e, cmd, px, wrapPx);
  e->revision = cmd.revision;
  if (!e->tex.texture) return;

  Color fill = cmd.color, outline = cmd.outline;
  fill.a = 255;
  std::uint8_t alpha = 255;
  if (bakeAlpha_) alpha = cmd.color.a >= 252 ? 255 : static_cast<std::uint8_t>((cmd.color.a + 4) & ~7);
  if (!e->hasOutline) outline = {};
  if (!e->coloured || !(e->fill == fill) || !(e->outline == outline) || e->alpha != alpha)
    recolour(*e, fill, outline, alpha);
  SDL_SetTextureAlphaMod(e->tex.texture, bakeAlpha_ ? 255 : cmd.color.a);

  float dx = box.toWindowX(cmd.dst.x), dy = box.toWindowY(cmd.dst.y);
  float dw = cmd.dst.w * box.scale, dh = cmd.dst.h * box.scale;
  // The texture's place in a box at (x, y) of w x h window pixels.
  auto place = [&](float x, float y, float w, float h) {
    float bx = cmd.align == TextAlign::Left     ? x
               : cmd.align == TextAlign::Center ? x + (w - e->blockW) / 2
                                                : x + w - e->blockW;
    float by = cmd.valign == TextVAlign::Top      ? y
               : cmd.valign == TextVAlign::Middle ? y + (h - e->blockH) / 2
                                                  : y + h - e->blockH;
    return SDL_FRect{std::round(bx) + e->inkX, std::round(by) + e->inkY, static_cast<float>(e->texW),
                     static_cast<float>(e->texH)};
  };
  SDL_FRect rect = place(dx, dy, dw, dh);
  if (stretched) {
    // Placed in the settled box with its corner at the origin, then mapped onto dst.
    const float lw = layoutW * box.scale, lh = layoutH * box.scale;
    const float sx = dw / lw, sy = dh / lh;
    const SDL_FRect r = place(0, 0, lw, lh);
    rect = {dx + r.x * sx, dy + r.y * sy, r.w * sx, r.h * sy};
    if (rect.w < 0.5f || rect.h < 0.5f) return;
  }
  const SDL_Rect from{0, 0, e->texW, e->texH};
  SDL_ScaleMode mode = SDL_ScaleModeNearest;
  if (stretched) {
    SDL_GetTextureScaleMode(e->tex.texture, &mode);
    SDL_SetTextureScaleMode(e->tex.texture, SDL_ScaleModeLinear);
  }
  if (cmd.rotation == 0) {
    SDL_RenderCopyF(renderer_, e->tex.texture, &from, &rect);
  } else {
    SDL_FPoint centre{dx + dw / 2 - rect.x, dy + dh / 2 - rect.y};
    SDL_RenderCopyExF(renderer_, e->tex.texture, &from, &rect, cmd.rotation, &centre, SDL_FLIP_NONE);
  }
  if (stretched) SDL_SetTextureScaleMode(e->tex.texture, mode);
}

void SdlText::endFrame() {
  ++frame_;
  if (frame_ % 64 != 0) return;
  constexpr std::uint64_t kUnusedFrames = 144;  // about three seconds at 48 fps
  constexpr std::size_t kSpareEntries = 64;
  auto sweep = [&](auto& map, auto& spare) {
    for (auto it = map.begin(); it != map.end();) {
      auto next = std::next(it);
      if (it->second.lastUsed + kUnusedFrames < frame_) {
        release(it->second);
        if (spare.size() < kSpareEntries) {
          if (spare.capacity() == 0) spare.reserve(kSpareEntries);
          spare.push_back(map.extract(it));
        } else {
          map.erase(it);
        }
      }
      it = next;
    }
  };
  sweep(keyed_, spareKeyed_);
  sweep(anonymous_, spareAnonymous_);
}

}  // namespace orv
