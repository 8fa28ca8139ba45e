#pragma once
// The desktop backend: a resizable portrait window showing the 450 x 800 canvas letter-boxed,
// drawn through SDL_Renderer (into a frame texture on GPUs, so the last frame stays capturable),
// with the mouse as the single touch, SDL_ttf text and SDL_mixer sound.
#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backend/sdl/letterbox.h"
#include "engine/backend/sdl/script_runner.h"
#include "engine/backend/sdl/sdl_audio.h"
#include "engine/backend/sdl/sdl_events.h"
#include "engine/backend/sdl/sdl_text.h"
#include "engine/backend/sdl/texture_pool.h"
#include "engine/platform/backend.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace orv {

struct SdlBackendOptions {
  int windowWidth = 540, windowHeight = 960;
  std::string title = "Orvane Rush";
  // No display needed: SDL's offscreen video driver with the software renderer. Offscreen runs
  // use a simulated clock (no sleeping between frames) and silent audio, so scripted runs are
  // repeatable and fast; `realtime` keeps the wall clock instead.
  bool offscreen = false;
  bool realtime = false;
  bool audio = true;
  std::string language;    // ja|en|zh|ko override of the system language
  std::string scriptPath;  // input script replayed frame by frame
  int scriptFps = 48;      // turns the script's seconds into frames
  int maxFrames = 0;       // quit after this many presented frames; 0: no limit
  std::string fontFamily = "Noto Sans CJK JP";
  std::string fontPath;    // a font file instead of asking fontconfig
};

class SdlBackend;

class SdlServices : public PlatformServices {
 public:
  explicit SdlServices(SdlBackend& backend, std::string language, bool launchUrls)
      : backend_(backend), language_(std::move(language)), launchUrls_(launchUrls) {}
  std::string systemLanguage() override;
  void openUrl(const std::string& url) override;
  bool captureScreen(const std::string& pngPath) override;
  void setClipboard(const std::string& text) override;
  std::string clipboard() override;
  void setOrientationLocked(bool portrait) override;
  void share(const std::string& text, const std::string& url, const std::string& imagePath) override;

  const std::vector<std::string>& openedUrls() const { return opened_; }

 private:
  SdlBackend& backend_;
  std::string language_;
  bool launchUrls_;
  std::string clipboard_;  // used when the video driver has no clipboard
  std::vector<std::string> opened_;
};

class SdlBackend : public Backend {
 public:
  // Throws std::runtime_error when SDL, the window or the renderer cannot start, or the script
  // cannot be read.
  explicit SdlBackend(const SdlBackendOptions& options);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  void pollEvents(std::vector<InputEvent>& out) override;
  void setImageSource(const ImageSource* images) override;
  void present(const DrawList& frame) override;
  double realtimeSinceStartup() const override;
  // Sleeps until the next frame is due; spare time before that goes to idle().
  double waitNextFrame(int targetFps) override;
  // Work that can wait for a frame's spare time (glyphs rendered ahead of use), for at most about
  // `seconds` of the real clock. An offscreen run on the simulated clock has no spare time: its
  // frames never wait, so only a caller that models one (a benchmark) calls this.
  void idle(double seconds);
  AudioDevice& audio() override { return *audio_; }
  PlatformServices& services() override { return services_; }
  TextMeasurer& textMeasurer() override { return text_; }

  // Writes the canvas part of the last presented frame, at window resolution.
  bool capture(const std::string& pngPath);
  // One pixel of the last presented frame, in render pixels (bars included).
  Color pixelAt(int x, int y);

  SdlText& text() { return text_; }
  SdlServices& sdlServices() { return services_; }
  SdlAudioDevice& sdlAudio() { return *audio_; }
  const Letterbox& pixelLetterbox() const { return pixelBox_; }
  std::uint64_t framesPresented() const { return frames_; }
  // Scaled sprite copies held, and textures made for them (for tests and benches).
  std::size_t scaledCount() const { return scaled_.size(); }
  // Images loaded (drawn or loaded ahead), for tests and benches.
  std::size_t imagesLoaded() const { return textures_.size(); }
  std::uint64_t slabsMade() const { return slabs_.made(); }
  bool scriptFailed() const { return script_ && script_->failed(); }
  bool offscreen() const { return options_.offscreen; }
  SDL_Window* window() const { return window_; }
  void setWindowSize(int w, int h);  // as if the user resized the window

 private:
  static constexpr double kIdleMargin = 0.003;
  struct Image {
    SDL_Texture* texture = nullptr;
    SDL_Surface* pixels = nullptr;  // software renderer only: the source of pre-scaled copies
    int w = 0, h = 0;
    bool tried = false;
  };
  Image* image(ImageId id);
  void preloadImage();
  // The software renderer blends scaled copies slowly, so sprites are scaled once (nearest
  // neighbour, flips applied) and then blended 1:1; keyed by what shapes the pixels and by how
  // the copy is modulated (SDL re-plans a texture's blits, allocating, whenever its tint, fade or
  // blending switches on or off, so each way of drawing keeps its own copy).
  struct ScaledKey {
    ImageId image;
    int sx, sy, sw, sh, dw, dh;
    bool flipX, flipY;
    std::uint8_t modulation;
    friend bool operator==(const ScaledKey&, const ScaledKey&) = default;
  };
  struct ScaledHash {
    std::size_t operator()(const ScaledKey& k) const;
  };
  struct Scaled {
    TexturePool::Texture slab;  // the copy is its top-left corner
    std::uint64_t lastUsed = 0;
    bool opaque = false;  // every pixel at full alpha: drawn without blending when not faded
  };
  using ScaledMap = std::unordered_map<ScaledKey, Scaled, ScaledHash>;
  Scaled* scaledSprite(const Image& img, const ScaledKey& key);
  static std::uint8_t drawTag(std::uint8_t modulation, bool opaque);
  // A sprite whose size changes every frame (a zoom) makes a copy per frame: past a few new copies
  // in one frame, the rest are drawn the slow way.
  static constexpr int kMaxNewPerFrame = 24;
  // The copies made this frame and the last.
  std::array<ScaledKey, kMaxNewPerFrame> madeThisFrame_{}, madeLastFrame_{};
  int madeCount_ = 0, madeLastCount_ = 0;
  void retireScaled(ScaledMap::iterator it);
  void releaseImages();
  bool ensureTarget();
  void bindTarget();
  void unbindTarget();
  void updateWindowLetterbox();
  void makeWhite();
  void drawRect(const DrawCommand& cmd);
  void drawSprite(const DrawCommand& cmd);
  void setClip(const RectF& canvasRect);

  SdlBackendOptions options_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  // Accelerated renderers draw into target_ (their back buffer is gone after a present, and the
  // last frame must stay readable); the software renderer draws straight into the window surface,
  // which keeps its pixels.
  bool direct_ = false;
  SDL_Texture* target_ = nullptr;
  bool clearBars_ = true;  // the bars are painted only when the frame's size changes
  SDL_Texture* white_ = nullptr;  // 1x1 for rotated rectangles
  int targetW_ = 0, targetH_ = 0;
  Letterbox pixelBox_;  // canvas -> render pixels
  EventTranslator events_;
  SdlText text_;
  std::unique_ptr<SdlAudioDevice> audio_;
  SdlServices services_;
  const ImageSource* images_ = nullptr;
  std::unordered_map<ImageId, Image> textures_;
  ImageId preloaded_ = 0;  // registered images up to this id were loaded ahead of being drawn
  ScaledMap scaled_;
  TexturePool slabs_{std::size_t(4) << 20};  // 16 MB of spare slabs at most
  std::vector<ScaledMap::node_type> freeNodes_;  // map nodes kept for the next copies
  std::vector<int> columns_;  // scratch for scaling
  int scaledThisFrame_ = 0;
  struct ClipRect {
    int x, y, w, h;
  };
  std::vector<ClipRect> clips_;
  std::unique_ptr<ScriptRunner> script_;
  bool quitSent_ = false;
  std::uint64_t frames_ = 0;
  std::uint64_t startCounter_ = 0;
  double counterFreq_ = 1;
  double simulatedTime_ = 0;
  double lastFrame_ = 0;
  bool ttfStarted_ = false;
};

}  // namespace orv
