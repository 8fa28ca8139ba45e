#pragma once
// Streaming ARGB textures handed out by size and handed back when their user is done with them,
// so pictures that change size (tweening sprites, changing numbers) reuse textures instead of
// making new ones each time. A texture may be larger than asked for: draw its top-left corner.
#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Texture;

namespace orv {

class TexturePool {
 public:
  struct Texture {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    // How its user draws it. The software renderer re-plans (and allocates for) a texture's blits
    // whenever its tint, fade or blending switches on or off, so a spare last drawn the same way
    // is preferred.
    std::uint8_t tag = 0;
  };

  // Spare textures are kept up to this many pixels; past it the oldest are destroyed.
  explicit TexturePool(std::size_t maxSparePixels) : maxSparePixels_(maxSparePixels) {}
  ~TexturePool() { clear(); }
  TexturePool(const TexturePool&) = delete;
  TexturePool& operator=(const TexturePool&) = delete;

  // Destroys the spares (textures handed out stay their users' to give back or destroy).
  void setRenderer(SDL_Renderer* renderer);
  // A spare at least w x h and not much larger (the same tag first), else a new one whose sides
  // are rounded up so that later sizes fit too; `growing` (a picture larger every frame, as in a
  // zoom) leaves half as much again, so that the next frames' sizes fit in it once it is handed
  // back. Null texture when SDL cannot make one.
  Texture take(int w, int h, std::uint8_t tag, bool growing = false);
  void give(const Texture& t);
  void clear();

  std::uint64_t made() const { return made_; }
  std::size_t spares() const { return spares_.size(); }

  static int roundedSide(int n) { return (n + 31) & ~31; }

 private:
  SDL_Renderer* renderer_ = nullptr;
  std::size_t maxSparePixels_;
  std::size_t sparePixels_ = 0;
  std::vector<Texture> spares_;  // oldest first
  std::uint64_t made_ = 0;
};

}  // namespace orv
