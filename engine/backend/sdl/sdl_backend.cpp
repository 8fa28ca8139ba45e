/*
 * Runs the game on SDL: it gathers input, draws each frame, plays sound and paces the loop.
 * pollEvents merges window and script events, present draws a DrawList, and waitNextFrame waits
 * for the next frame's time. With a software renderer (direct_) drawing goes straight to the
 * window and sprites come from ready-scaled copies; otherwise it goes to target_, which is then
 * copied across. pixelBox_ maps canvas units to output pixels for all drawing, and frames_ dates
 * the cached copies. Textures belong to the renderer, so a lost device or a new image source
 * empties the caches.
 */
#include "engine/backend/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/backend/sdl/sdl_locale.h"

namespace orv {

// ---- services -------------------------------------------------------------------------------

std::string SdlServices::systemLanguage() { return language_.empty() ? systemLanguageTag() : language_; }

// The address is recorded in opened_ and logged even when no browser is started.
void SdlServices::openUrl(const std::string& url) {
  opened_.push_back(url);
  SDL_Log("open URL: %s", url.c_str());
  // Automated runs never start a browser.
  if (launchUrls_ && SDL_OpenURL(url.c_str()) != 0)
    SDL_LogWarn(SDL_LOG_CATEGORY_APPLICATION, "can't open %s: %s", url.c_str(), SDL_GetError());
}

bool SdlServices::captureScreen(const std::string& pngPath) { return backend_.capture(pngPath); }

// Keeps its own copy as well, which clipboard() returns when the system clipboard has no text to
// give.
void SdlServices::setClipboard(const std::string& text) {
  clipboard_ = text;
  SDL_SetClipboardText(text.c_str());
}

std::string SdlServices::clipboard() {
  // The system's text comes first, since another program may have copied something after
  // setClipboard. SDL hands over a buffer that has to go back through SDL_free.
  if (SDL_HasClipboardText()) {
    char* t = SDL_GetClipboardText();
    std::string s = t ? t : "";
    SDL_free(t);
    return s;
  }
  return clipboard_;
}

void SdlServices::setOrientationLocked(bool portrait) {
  // Desktop windows do not rotate; phones read this hint.
  SDL_SetHint(SDL_HINT_ORIENTATIONS, portrait ? "Portrait" : "Portrait PortraitUpsideDown LandscapeLeft LandscapeRight");
}

// Sharing here means a log line plus opening the link, if there is one; the text and the image
// path are only logged.
void SdlServices::share(const std::string& text, const std::string& url, const std::string& imagePath) {
  SDL_Log("share: %s %s [%s]", text.c_str(), url.c_str(), imagePath.c_str());
  if (!url.empty()) openUrl(url);
}

// ---- backend --------------------------------------------------------------------------------

SdlBackend::SdlBackend(const SdlBackendOptions& options)
    : options_(options), services_(*this, options.language, !options.offscreen) {
  // A bad script is reported before anything of SDL has started.
  if (!options_.scriptPath.empty()) {
    script_ = std::make_unique<ScriptRunner>();
    std::string error;
    if (!script_->loadFile(options_.scriptPath, options_.scriptFps, error)) throw std::runtime_error(error);
  }
  if (options_.offscreen) {
    // Hints have to be set before SDL_Init, which picks the video driver. Override priority makes
    // them win over environment variables of the same name.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_OVERRIDE);
    // Otherwise the window surface is emulated through a second renderer, and presenting a frame
    // costs more than drawing it.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
  }
  SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
  // The click that brings the window to the front also reaches the game, rather than being used up
  // by the focus change.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
    throw std::runtime_error(std::string("SDL could not start: ") + SDL_GetError() +
                             (options_.offscreen ? "" : " (without a display, run with --offscreen)"));
  if (!options_.offscreen) {
    // Without a display SDL falls back to a driver that shows nothing, and a window nobody can see
    // or close would run for ever.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string name = driver ? driver : "";
    if (name.empty() || name == "offscreen" || name == "dummy" || name == "evdev") {
      SDL_Quit();
      throw std::runtime_error("no display to open a window on (SDL video driver \"" + name +
                               "\"): run with --offscreen to play without one");
    }
  }
  // Zero point of realtimeSinceStartup, so it has to be set before the audio clock or lastFrame_
  // uses that.
  startCounter_ = SDL_GetPerformanceCounter();
  counterFreq_ = static_cast<double>(SDL_GetPerformanceFrequency());

  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(1, options_.windowWidth), std::max(1, options_.windowHeight), flags);
  // The destructor doesn't run when a constructor throws, so each failure from here on undoes what
  // was already started. The error text is copied first, because the clean-up calls can replace
  // it.
  if (!window_) {
    std::string why = SDL_GetError();
    SDL_Quit();
    throw std::runtime_error("no window: " + why);
  }
  // The canvas's own shape at 0.4 of its size: 180 / 450 and 320 / 800.
  SDL_SetWindowMinimumSize(window_, 180, 320);
  Uint32 rflags = SDL_RENDERER_TARGETTEXTURE |
                  (options_.offscreen ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
  renderer_ = SDL_CreateRenderer(window_, -1, rflags);
  // A window whose accelerated renderer can't be made gets a second try in software. Offscreen
  // runs have already asked for software, so for them a failure is final.
  if (!renderer_ && !options_.offscreen)
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  if (!renderer_) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_Quit();
    throw std::runtime_error("no renderer: " + why);
  }
  SDL_StartTextInput();
  SDL_RendererInfo info;
  // Asks the renderer that was really made, so a windowed run that fell back to software draws
  // directly too.
  direct_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;

  IMG_Init(IMG_INIT_PNG);
  // Text is optional: without SDL_ttf or a font the game still runs, and the reason is logged. A
  // font path in the options takes the place of the search by family.
  if (TTF_Init() == 0) {
    ttfStarted_ = true;
    FontFile font = options_.fontPath.empty() ? findFont(options_.fontFamily) : FontFile{options_.fontPath, 0};
    if (!text_.open(font))
      SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "no CJK font found (%s): text will not be drawn",
                   options_.fontFamily.c_str());
  } else {
    SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "SDL_ttf could not start: %s", TTF_GetError());
  }
  text_.setRenderer(renderer_);
  slabs_.setRenderer(renderer_);

  makeWhite();

  // Without sound a device is still made, in silent mode, and it uses this backend's clock. In an
  // offscreen run on simulated time, clips therefore end by simulated time too.
  bool openAudio = options_.audio && !options_.offscreen && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  audio_ = std::make_unique<SdlAudioDevice>(openAudio, [this] { return realtimeSinceStartup(); });

  updateWindowLetterbox();
  ensureTarget();
  // Taken last, so the time spent starting up is not counted into the first frame.
  lastFrame_ = realtimeSinceStartup();
}

// Goes from the dependent to what it depends on: textures before the renderer that made them, the
// renderer before its window, and the fonts before SDL_ttf is shut down.
SdlBackend::~SdlBackend() {
  audio_.reset();
  text_.close();
  releaseImages();
  if (white_) SDL_DestroyTexture(white_);
  if (target_) SDL_DestroyTexture(target_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (ttfStarted_) TTF_Quit();
  IMG_Quit();
  SDL_Quit();
}

// A single white pixel that drawRect stretches, tints and turns, because SDL's plain fill can't
// rotate. If it can't be made white_ stays null, and rotated rectangles are drawn upright.
void SdlBackend::makeWhite() {
  if (white_) SDL_DestroyTexture(white_);
  white_ = nullptr;
  Uint32 whitePixel = 0xFFFFFFFFu;
  if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(&whitePixel, 1, 1, 32, 4, SDL_PIXELFORMAT_ARGB8888)) {
    white_ = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (white_) SDL_SetTextureBlendMode(white_, SDL_BLENDMODE_BLEND);
  }
}

// Input arrives in window units and drawing happens in output pixels, so each has its own
// letterbox. On a high-DPI screen a 450 x 800 window may have 900 x 1600 pixels: scale 1 for
// events, 2 in pixelBox_.
void SdlBackend::updateWindowLetterbox() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  events_.setLetterbox(Letterbox::fit(w, h));
}

void SdlBackend::setWindowSize(int w, int h) {
  SDL_SetWindowSize(window_, w, h);
  // Done at once, so input is mapped to the new size without waiting for SDL's size event.
  updateWindowLetterbox();
}

// Makes the drawing surface and pixelBox_ agree with the current output size; when nothing has
// changed it returns early. False means there is nothing to draw on, and present then skips
// drawing. A target that couldn't be made leaves target_ null, so the next call tries again.
bool SdlBackend::ensureTarget() {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (w <= 0 || h <= 0) return false;
  if ((direct_ || target_) && w == targetW_ && h == targetH_) return true;
  if (!direct_) {
    if (target_) SDL_DestroyTexture(target_);
    target_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target_) return false;
    // The copy to the window replaces what is there; the target's alpha must not let an older
    // frame through.
    SDL_SetTextureBlendMode(target_, SDL_BLENDMODE_NONE);
  }
  targetW_ = w;
  targetH_ = h;
  // The new surface has no defined content, and the canvas fill doesn't reach the bars.
  clearBars_ = true;
  pixelBox_ = Letterbox::fit(w, h);
  text_.setPixelScale(pixelBox_.scale);
  return true;
}

void SdlBackend::bindTarget() {
  if (!direct_) SDL_SetRenderTarget(renderer_, target_);
}

void SdlBackend::unbindTarget() {
  if (!direct_) SDL_SetRenderTarget(renderer_, nullptr);
}

// Appends this frame's input to out, with window events ahead of scripted ones. Quit can come from
// the window, the script or the frame limit, so repeats are filtered at the end.
void SdlBackend::pollEvents(std::vector<InputEvent>& out) {
  std::size_t first = out.size();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) updateWindowLetterbox();
    // The target texture still exists but its content is lost. The canvas is redrawn each frame
    // anyway, so only the bars need clearing again.
    if (e.type == SDL_RENDER_TARGETS_RESET) clearBars_ = true;
    if (e.type == SDL_RENDER_DEVICE_RESET) {
      // Every texture is gone with the device: load and rasterise again as things are drawn.
      releaseImages();
      text_.setRenderer(renderer_);
      makeWhite();
      if (target_) SDL_DestroyTexture(target_);
      target_ = nullptr;
      // A size of 0 matches no real output, so the next present makes a new target.
      targetW_ = targetH_ = 0;
    }
    events_.translate(e, out);
  }
  if (script_) {
    // finished() stays false while a screenshot is pending, so the Quit below can't overtake a
    // script's last picture.
    script_->beginFrame(out);
    // Nobody can close an offscreen window: a finished script ends the run.
    if (options_.offscreen && script_->finished() && !quitSent_) {
      InputEvent q;
      q.kind = InputEvent::Kind::Quit;
      out.push_back(q);
    }
  }
  // A limit of 0 or less means none. With 3, Quit goes out in the first poll after the third
  // present.
  if (options_.maxFrames > 0 && frames_ >= static_cast<std::uint64_t>(options_.maxFrames) && !quitSent_) {
    InputEvent q;
    q.kind = InputEvent::Kind::Quit;
    out.push_back(q);
  }
  // One Quit per run, whoever asked first.
  for (std::size_t i = first; i < out.size();) {
    if (out[i].kind == InputEvent::Kind::Quit) {
      if (quitSent_) {
        // The next event moves into this slot, so i stays put. If the window and the script both
        // ask to quit in one call, the first sets quitSent_ and the second is removed here.
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      quitSent_ = true;
    }
    ++i;
  }
}

void SdlBackend::setImageSource(const ImageSource* images) {
  images_ = images;
  // The cached pictures are filed by id, and the same id may mean another picture in the new
  // source.
  releaseImages();
}

// Loads a picture the first time its id is asked for. A failure is remembered through tried, so it
// is logged once and later calls return null without touching the disk, until releaseImages
// forgets the entry.
SdlBackend::Image* SdlBackend::image(ImageId id) {
  Image& img = textures_[id];
  if (!img.tried) {
    img.tried = true;
    const std::string* path = images_ ? &images_->imagePath(id) : nullptr;
    if (path && !path->empty()) {
      if (SDL_Surface* raw = IMG_Load(path->c_str())) {
        // One fixed format, because scaledSprite reads the pixels as 32-bit values with alpha in
        // the top byte. With direct_ the surface is kept for it in img.pixels and freed in
        // releaseImages.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(raw);
        if (argb) {
          img.texture = SDL_CreateTextureFromSurface(renderer_, argb);
          img.w = argb->w;
          img.h = argb->h;
          if (direct_ && img.texture)
            img.pixels = argb;
          else
            SDL_FreeSurface(argb);
        }
      }
    }
    if (img.texture) {
      SDL_SetTextureScaleMode(img.texture, SDL_ScaleModeNearest);  // pixel art stays crisp
      SDL_SetTextureBlendMode(img.texture, SDL_BLENDMODE_BLEND);
    } else {
      SDL_LogWarn(SDL_LOG_CATEGORY_RENDER, "can't load image %u (%s): %s", id, path ? path->c_str() : "",
                  IMG_GetError());
    }
  }
  return img.texture ? &img : nullptr;
}

// Images the game has registered are loaded ahead of their first drawing, one a frame after the
// frame is shown, so a picture that appears later (a rare enemy) does not decode in that frame.
void SdlBackend::preloadImage() {
  if (!images_ || !renderer_) return;
  const ImageId count = images_->imageCount();
  while (preloaded_ < count) {
    // Ids run from 1 up to count, so the increment comes first. Ids already tried are passed over
    // without using up the call; an image that fails to load does use it up.
    const ImageId id = ++preloaded_;
    if (auto it = textures_.find(id); it != textures_.end() && it->second.tried) continue;
    image(id);
    return;
  }
}

// Textures inside scaled_ are destroyed here, while those already retired belong to slabs_ and go
// with its clear(). The entries in freeNodes_ still hold old texture pointers that the pool has
// taken over, so they are dropped without destroying anything.
void SdlBackend::releaseImages() {
  preloaded_ = 0;
  for (auto& [key, sc] : scaled_)
    if (sc.slab.texture) SDL_DestroyTexture(sc.slab.texture);
  scaled_.clear();
  slabs_.clear();
  freeNodes_.clear();
  for (auto& [id, img] : textures_) {
    if (img.texture) SDL_DestroyTexture(img.texture);
    if (img.pixels) SDL_FreeSurface(img.pixels);
  }
  textures_.clear();
}

// Mixes the fields in one after another, so swapping two values, such as width and height, gives
// another hash. The two flips share one number from 0 to 3.
std::size_t SdlBackend::ScaledHash::operator()(const ScaledKey& k) const {
  std::uint64_t h = 1469598103934665603ull;
  for (std::int64_t v : {std::int64_t(k.image), std::int64_t(k.sx), std::int64_t(k.sy), std::int64_t(k.sw),
                         std::int64_t(k.sh), std::int64_t(k.dw), std::int64_t(k.dh),
                         std::int64_t(k.flipX * 2 + k.flipY), std::int64_t(k.modulation)})
    h = (h ^ static_cast<std::uint64_t>(v)) * 1099511628211ull;
  return static_cast<std::size_t>(h);
}

// The texture goes to the pool and the emptied map node to freeNodes_, so the next copy can reuse
// both without allocating. The iterator is no longer valid afterwards.
void SdlBackend::retireScaled(ScaledMap::iterator it) {
  slabs_.give(it->second.slab);
  freeNodes_.push_back(scaled_.extract(it));
}

// How a scaled copy is drawn: its modulation, and whether without blending (opaque, not faded).
std::uint8_t SdlBackend::drawTag(std::uint8_t modulation, bool opaque) {
  // Bit 1 is tinted, 2 is faded, 4 is drawn without blending. An opaque tinted copy gets 1 | 4 =
  // 5, while an opaque faded one stays 2, because fading needs blending.
  return static_cast<std::uint8_t>(modulation | (opaque && (modulation & 2) == 0 ? 4 : 0));
}

// Finds or makes a copy of the sprite at exactly the size it is drawn, so drawing needs no
// scaling. Returns null for a very large copy, when this frame has used up its share of new ones,
// or when a texture fails; drawSprite then lets SDL scale the original.
SdlBackend::Scaled* SdlBackend::scaledSprite(const Image& img, const ScaledKey& k) {
  auto it = scaled_.find(k);
  if (it != scaled_.end()) {
    it->second.lastUsed = frames_;
    return &it->second;
  }
  if (scaledThisFrame_ >= kMaxNewPerFrame || k.dw > 2048 || k.dh > 2048) return nullptr;
  ++scaledThisFrame_;
  // Noted so that present can retire the copy if the next frame doesn't draw it. madeCount_ can't
  // run past kMaxNewPerFrame, because it rises after the test above and both counters go back to 0
  // in present.
  madeThisFrame_[madeCount_++] = k;
  // Copied last frame at another size: in a zoom, most likely larger again next frame.
  bool zooming = false;
  for (int i = 0; i < madeLastCount_ && !zooming; ++i) {
    // The same piece of the same image at another size, for example 32 x 32 last frame and 34 x 34
    // now.
    const ScaledKey& o = madeLastFrame_[i];
    zooming = o.image == k.image && o.sx == k.sx && o.sy == k.sy && o.sw == k.sw && o.sh == k.sh &&
              (o.dw != k.dw || o.dh != k.dh);
  }
  const SDL_Surface* in = img.pixels;
  // A spare last drawn the same way (blending included) saves SDL re-planning its blits: guess
  // from the source whether the copy will be opaque.
  Uint32 sourceAlpha = 0xFF000000u;
  const int x0 = std::clamp(k.sx, 0, in->w), x1 = std::clamp(k.sx + k.sw, x0, in->w);
  // ANDing keeps a bit only while all pixels have it, so one alpha of 0x80 turns 0xFF into 0x80
  // and the scan ends after that row. The clamps keep a source rectangle that sticks out of the
  // image from reading past its edge.
  for (int y = std::clamp(k.sy, 0, in->h), y1 = std::clamp(k.sy + k.sh, 0, in->h);
       y < y1 && (sourceAlpha & 0xFF000000u) == 0xFF000000u; ++y) {
    auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(in->pixels) + y * in->pitch);
    for (int x = x0; x < x1; ++x) sourceAlpha &= row[x];
  }
  const bool looksOpaque = (sourceAlpha & 0xFF000000u) == 0xFF000000u;
  TexturePool::Texture slab = slabs_.take(k.dw, k.dh, drawTag(k.modulation, looksOpaque), zooming);
  if (!slab.texture) return nullptr;
  void* pixels = nullptr;
  int pitch = 0;
  // Only the top-left dw x dh part is written, and drawSprite copies just that part, so a reused
  // slab may be larger than the copy.
  const SDL_Rect area{0, 0, k.dw, k.dh};
  if (SDL_LockTexture(slab.texture, &area, &pixels, &pitch) != 0) {
    SDL_DestroyTexture(slab.texture);
    return nullptr;
  }
  // The source column of each copied column, worked out once for all rows.
  columns_.resize(static_cast<std::size_t>(k.dw));
  // Samples at pixel centres. Two source columns stretched to four: x 0 to 3 give 2/8, 6/8, 10/8
  // and 14/8, cut to columns 0, 0, 1, 1. Flipping reads the same list from the other end. The 2LL
  // keeps the product from overflowing an int.
  for (int x = 0; x < k.dw; ++x) {
    int fx = k.flipX ? k.dw - 1 - x : x;
    columns_[static_cast<std::size_t>(x)] =
        std::clamp(k.sx + static_cast<int>((2LL * fx + 1) * k.sw / (2LL * k.dw)), 0, in->w - 1);
  }
  // This time over the pixels really copied, which settles whether blending can be skipped. A
  // shrunk copy may leave out the few transparent pixels that the guess above saw.
  Uint32 alphaAll = 0xFF000000u;
  for (int y = 0; y < k.dh; ++y) {
    int fy = k.flipY ? k.dh - 1 - y : y;
    int sy = std::clamp(k.sy + static_cast<int>((2LL * fy + 1) * k.sh / (2LL * k.dh)), 0, in->h - 1);
    auto* srcRow = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(in->pixels) + sy * in->pitch);
    auto* dstRow = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
    for (int x = 0; x < k.dw; ++x) {
      const Uint32 p = srcRow[columns_[static_cast<std::size_t>(x)]];
      dstRow[x] = p;
      alphaAll &= p;
    }
  }
  SDL_UnlockTexture(slab.texture);
  const Scaled made{slab, frames_, (alphaAll & 0xFF000000u) == 0xFF000000u};
  // A node outside the map may have its key changed, so an old one is refilled rather than a new
  // one allocated. The insert can't meet a duplicate, because the search at the top found none.
  if (!freeNodes_.empty()) {
    ScaledMap::node_type node = std::move(freeNodes_.back());
    freeNodes_.pop_back();
    node.key() = k;
    node.mapped() = made;
    return &scaled_.insert(std::move(node)).position->second;
  }
  return &scaled_.emplace(k, made).first->second;
}

// Pushes the new clip cut down to the one around it; the caller passes it on to SDL. Edges round
// outwards so part-covered pixels stay: at scale 1.5 with no offset, 1 to 3 becomes 1.5 to 4.5 and
// then 1 to 5. Areas that don't meet give size 0, which present skips. Needs one clip already on
// the stack.
void SdlBackend::setClip(const RectF& r) {
  const ClipRect& top = clips_.back();
  int x0 = static_cast<int>(std::floor(pixelBox_.toWindowX(r.x)));
  int y0 = static_cast<int>(std::floor(pixelBox_.toWindowY(r.y)));
  int x1 = static_cast<int>(std::ceil(pixelBox_.toWindowX(r.x + r.w)));
  int y1 = static_cast<int>(std::ceil(pixelBox_.toWindowY(r.y + r.h)));
  x0 = std::max(x0, top.x);
  y0 = std::max(y0, top.y);
  x1 = std::min(x1, top.x + top.w);
  y1 = std::min(y1, top.y + top.h);
  clips_.push_back({x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)});
}

void SdlBackend::drawRect(const DrawCommand& cmd) {
  if (cmd.color.a == 0) return;
  SDL_FRect r{pixelBox_.toWindowX(cmd.dst.x), pixelBox_.toWindowY(cmd.dst.y), cmd.dst.w * pixelBox_.scale,
              cmd.dst.h * pixelBox_.scale};
  if (cmd.rotation != 0 && white_) {
    SDL_SetTextureColorMod(white_, cmd.color.r, cmd.color.g, cmd.color.b);
    SDL_SetTextureAlphaMod(white_, cmd.color.a);
    // With no centre given, SDL turns the rectangle around its own middle.
    SDL_RenderCopyExF(renderer_, white_, nullptr, &r, cmd.rotation, nullptr, SDL_FLIP_NONE);
    return;
  }
  // Opaque fills skip blending: much cheaper on the software renderer.
  SDL_SetRenderDrawBlendMode(renderer_, cmd.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_SetRenderDrawColor(renderer_, cmd.color.r, cmd.color.g, cmd.color.b, cmd.color.a);
  SDL_RenderFillRectF(renderer_, &r);
}

void SdlBackend::drawSprite(const DrawCommand& cmd) {
  if (cmd.color.a == 0) return;
  Image* img = image(cmd.image);
  if (!img) return;
  SDL_Rect src{cmd.src.x, cmd.src.y, cmd.src.w, cmd.src.h};
  // An empty source rectangle stands for the whole image.
  if (src.w <= 0 || src.h <= 0) src = {0, 0, img->w, img->h};
  SDL_FRect dst{pixelBox_.toWindowX(cmd.dst.x), pixelBox_.toWindowY(cmd.dst.y), cmd.dst.w * pixelBox_.scale,
                cmd.dst.h * pixelBox_.scale};
  if (img->pixels && cmd.rotation == 0) {
    // Whole-pixel edges, so neighbouring tiles meet without gaps or overlaps.
    int x0 = static_cast<int>(std::lround(dst.x)), y0 = static_cast<int>(std::lround(dst.y));
    // Edges are rounded, not widths. Two tiles 3 units wide at scale 1.5 have edges at 0, 4.5 and
    // 9, which become 0, 5 and 9: they are 5 and 4 pixels wide and share the edge at 5.
    int x1 = static_cast<int>(std::lround(dst.x + dst.w)), y1 = static_cast<int>(std::lround(dst.y + dst.h));
    if (x1 <= x0 || y1 <= y0) return;
    const bool tinted = (cmd.color.r & cmd.color.g & cmd.color.b) != 0xFF;
    const auto modulation = static_cast<std::uint8_t>((tinted ? 1 : 0) | (cmd.color.a != 255 ? 2 : 0));
    // The key holds whether the sprite is tinted or faded, not the colour itself, and leaves the
    // position out. A sprite that moves or fades from alpha 200 to 100 keeps using one copy.
    ScaledKey key{cmd.image, src.x, src.y, src.w, src.h, x1 - x0, y1 - y0, cmd.flipX, cmd.flipY, modulation};
    if (Scaled* sc = scaledSprite(*img, key)) {
      SDL_Texture* t = sc->slab.texture;
      // Replaces the guess made when the slab was taken with how it is really drawn, so the pool
      // files it correctly when it comes back.
      sc->slab.tag = drawTag(modulation, sc->opaque);
      const SDL_Rect from{0, 0, x1 - x0, y1 - y0};
      SDL_Rect to{x0, y0, x1 - x0, y1 - y0};
      // Set on every draw, because sprites of different colours can share this copy and the
      // texture remembers the last values.
      SDL_SetTextureColorMod(t, cmd.color.r, cmd.color.g, cmd.color.b);
      SDL_SetTextureAlphaMod(t, cmd.color.a);
      // Opaque layers (backgrounds, tiles) need no blending: much cheaper on the software renderer.
      SDL_SetTextureBlendMode(t, sc->opaque && cmd.color.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
      SDL_RenderCopy(renderer_, t, &from, &to);
      return;
    }
  }
  // Rotated sprites come here, as do images without kept pixels and sizes for which no copy was
  // made. Edges stay fractional, and SDL does the scaling.
  SDL_SetTextureColorMod(img->texture, cmd.color.r, cmd.color.g, cmd.color.b);
  SDL_SetTextureAlphaMod(img->texture, cmd.color.a);
  int flip = (cmd.flipX ? SDL_FLIP_HORIZONTAL : 0) | (cmd.flipY ? SDL_FLIP_VERTICAL : 0);
  if (cmd.rotation == 0 && flip == 0)
    SDL_RenderCopyF(renderer_, img->texture, &src, &dst);
  else
    SDL_RenderCopyExF(renderer_, img->texture, &src, &dst, cmd.rotation, nullptr, static_cast<SDL_RendererFlip>(flip));
}

// Draws one frame and then does the caches' housekeeping. With no surface to draw on, the drawing
// is skipped but the rest still runs, so the frame count and the script go on.
void SdlBackend::present(const DrawList& frame) {
  if (ensureTarget()) {
    bindTarget();
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Once is enough per surface: the fill below covers only the canvas, and the clips keep
    // drawing off the bars.
    if (clearBars_) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      clearBars_ = false;
    }
    SDL_FRect canvas{pixelBox_.offsetX, pixelBox_.offsetY, pixelBox_.width, pixelBox_.height};
    SDL_SetRenderDrawColor(renderer_, frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 255);
    SDL_RenderFillRectF(renderer_, &canvas);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);

    // Nothing spills onto the bars: the canvas itself is the outermost clip.
    clips_.clear();
    clips_.push_back({static_cast<int>(pixelBox_.offsetX), static_cast<int>(pixelBox_.offsetY),
                      static_cast<int>(std::lround(pixelBox_.width)), static_cast<int>(std::lround(pixelBox_.height))});
    auto applyClip = [&] {
      const ClipRect& c = clips_.back();
      SDL_Rect r{c.x, c.y, c.w, c.h};
      SDL_RenderSetClipRect(renderer_, &r);
    };
    applyClip();
    for (const DrawCommand& cmd : frame.commands) {
      switch (cmd.kind) {
        case DrawCommand::Kind::PushClip:
          setClip(cmd.dst);
          applyClip();
          continue;
        case DrawCommand::Kind::PopClip:
          // The canvas clip at the bottom stays, so a PopClip without its push does nothing and
          // clips_.back() remains valid.
          if (clips_.size() > 1) {
            clips_.pop_back();
            applyClip();
          }
          continue;
        default:
          break;
      }
      if (clips_.back().w == 0 || clips_.back().h == 0) continue;  // fully clipped away
      switch (cmd.kind) {
        case DrawCommand::Kind::Rect: drawRect(cmd); break;
        case DrawCommand::Kind::Sprite: drawSprite(cmd); break;
        case DrawCommand::Kind::Text: text_.draw(cmd, pixelBox_); break;
        default: break;
      }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (!direct_) {
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderCopy(renderer_, target_, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer_);
  }
  text_.endFrame();
  // A copy made last frame and not drawn in this one was a size in passing (a sprite in a scale
  // tween): its slab goes back at once, so the next sizes reuse slabs instead of making textures.
  for (int i = 0; i < madeLastCount_; ++i)
    if (auto it = scaled_.find(madeLastFrame_[i]); it != scaled_.end() && it->second.lastUsed < frames_)
      retireScaled(it);
  // This frame's list becomes last frame's. The other array is reused and overwritten from the
  // start, as madeCount_ is 0 again.
  std::swap(madeLastFrame_, madeThisFrame_);
  madeLastCount_ = madeCount_;
  madeCount_ = 0;
  preloadImage();
  // Comes after the loop above, which takes a lastUsed equal to frames_ as drawn in this frame,
  // and before the script's screenshot, because capture refuses to work while frames_ is 0.
  ++frames_;
  scaledThisFrame_ = 0;
  // A sweep every 64 frames retires copies not drawn for more than 144: at frame 256 those last
  // used at 111 or earlier go. The next iterator is taken first, since retiring removes the
  // current entry.
  if (frames_ % 64 == 0) {
    for (auto it = scaled_.begin(); it != scaled_.end();) {
      auto next = std::next(it);
      if (it->second.lastUsed + 144 < frames_) retireScaled(it);
      it = next;
    }
  }
  if (script_) script_->endFrame([this](const std::string& path) { return capture(path); });
}

// Saves the canvas without its bars, in output pixels, so the picture's size follows the window.
// Returns false before the first frame, or when reading back or writing fails.
bool SdlBackend::capture(const std::string& pngPath) {
  if ((!direct_ && !target_) || frames_ == 0) return false;
  SDL_Rect area{static_cast<int>(pixelBox_.offsetX), static_cast<int>(pixelBox_.offsetY),
                static_cast<int>(std::lround(pixelBox_.width)), static_cast<int>(std::lround(pixelBox_.height))};
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, area.w, area.h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  bindTarget();
  int rc = SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch);
  unbindTarget();
  bool ok = rc == 0;
  if (ok) {
    // The frame is opaque; some drivers leave the read-back alpha undefined.
    for (int y = 0; y < s->h; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
      for (int x = 0; x < s->w; ++x) row[x] |= 0xFF000000u;
    }
    ok = IMG_SavePNG(s, pngPath.c_str()) == 0;
  }
  if (!ok) SDL_LogError(SDL_LOG_CATEGORY_APPLICATION, "can't write %s: %s", pngPath.c_str(), SDL_GetError());
  SDL_FreeSurface(s);
  return ok;
}

// Takes output pixels counted from the top-left corner, bars included, not canvas units. A point
// outside gives alpha 0 and any other gives 255, so the alpha tells the two apart.
Color SdlBackend::pixelAt(int x, int y) {
  Uint32 p = 0;
  if ((!direct_ && !target_) || x < 0 || y < 0 || x >= targetW_ || y >= targetH_) return {0, 0, 0, 0};
  SDL_Rect r{x, y, 1, 1};
  bindTarget();
  SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, &p, 4);
  unbindTarget();
  return {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p), 255};
}

// An offscreen run without realtime uses a clock that only waitNextFrame moves, so its timing
// doesn't depend on how fast the machine is.
double SdlBackend::realtimeSinceStartup() const {
  if (options_.offscreen && !options_.realtime) return simulatedTime_;
  return static_cast<double>(SDL_GetPerformanceCounter() - startCounter_) / counterFreq_;
}

// Uses spare time for text_.warmAhead() until that returns false or the time is up. The clock is
// checked only between calls, so one call may run over; kIdleMargin in waitNextFrame leaves room
// for it. Expects a positive time.
void SdlBackend::idle(double seconds) {
  const Uint64 until = SDL_GetPerformanceCounter() + static_cast<Uint64>(seconds * static_cast<double>(counterFreq_));
  while (SDL_GetPerformanceCounter() < until && text_.warmAhead()) {
  }
}

// Returns the seconds since the last frame. On simulated time it adds one period and returns at
// once, so such a run goes as fast as it can draw.
double SdlBackend::waitNextFrame(int targetFps) {
  double period = 1.0 / std::max(1, targetFps);
  if (options_.offscreen && !options_.realtime) {
    simulatedTime_ += period;
    return period;
  }
  double due = lastFrame_ + period;
  double now = realtimeSinceStartup();
  // Spare time first, keeping a margin so the frame is not late.
  if (due - now > kIdleMargin) {
    idle(due - now - kIdleMargin);
    now = realtimeSinceStartup();
  }
  // Sleeps in whole milliseconds and wakes early, as SDL_Delay may take longer than asked. With
  // 12.5 ms left it asks for 11, and the loop below yields in short turns until the frame is due.
  if (due - now > 0.002) SDL_Delay(static_cast<Uint32>((due - now - 0.001) * 1000));
  while ((now = realtimeSinceStartup()) < due) SDL_Delay(0);
  // Measured before lastFrame_ moves. At 50 fps with a frame due at 1.000, arriving at 1.003 keeps
  // 1.000 as the base, so the next is due at 1.020; arriving at 1.050 is more than a period late
  // and becomes the new base.
  double dt = now - lastFrame_;
  // Keep an even cadence, but after a stall (window dragged, debugger) start afresh rather
  // than rushing frames to catch up.
  lastFrame_ = now - due > period ? now : due;
  // Capped, so after a long stall the game moves on by a quarter of a second at most.
  return std::min(dt, 0.25);
}

}  // namespace orv
