/*
 * Keeps returned SDL textures as spares and hands them out again by best fit, creating a new one
 * when none fits. take removes a texture from the spares and give puts it back, so in between it
 * belongs to the user. sparePixels_ follows each change to spares_, and give uses it to hold them
 * to the pixel budget.
 */
#include "engine/backend/sdl/texture_pool.h"

#include <SDL.h>

namespace orv {

void TexturePool::setRenderer(SDL_Renderer* renderer) {
  // The spares were made by the old renderer, so they go before it is replaced.
  clear();
  renderer_ = renderer;
}

void TexturePool::clear() {
  for (const Texture& t : spares_) SDL_DestroyTexture(t.texture);
  spares_.clear();
  sparePixels_ = 0;
}

TexturePool::Texture TexturePool::take(int w, int h, std::uint8_t tag, bool growing) {
  const long most = 4L * roundedSide(w) * roundedSide(h);
  std::size_t best = spares_.size();
  long bestScore = 0;
  for (std::size_t i = 0; i < spares_.size(); ++i) {
    const Texture& s = spares_[i];
    const long area = static_cast<long>(s.w) * s.h;
    if (s.w < w || s.h < h || area > most) continue;
    // Another tag costs `most`, which no accepted area exceeds, so a same-tag spare wins; within a
    // tag the smallest does.
    const long score = area + (s.tag == tag ? 0 : most);
    if (best == spares_.size() || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  if (best < spares_.size()) {
    Texture t = spares_[best];
    spares_.erase(spares_.begin() + static_cast<std::ptrdiff_t>(best));
    sparePixels_ -= static_cast<std::size_t>(t.w) * t.h;
    return t;
  }
  Texture t;
  if (!renderer_ || w <= 0 || h <= 0) return t;
  // A growing side of 100 becomes 150, then 160 after rounding.
  t.w = roundedSide(growing ? w + w / 2 : w);
  t.h = roundedSide(growing ? h + h / 2 : h);
  t.tag = tag;
  t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, t.w, t.h);
  if (t.texture) ++made_;
  return t;
}

void TexturePool::give(const Texture& t) {
  if (!t.texture) return;
  if (spares_.size() == spares_.capacity()) spares_.reserve(spares_.size() * 2 + 64);
  spares_.push_back(t);
  sparePixels_ += static_cast<std::size_t>(t.w) * t.h;
  // Drops from the oldest end; a texture bigger than the whole budget ends up destroyed itself.
  std::size_t drop = 0;
  while (sparePixels_ > maxSparePixels_ && drop < spares_.size()) {
    sparePixels_ -= static_cast<std::size_t>(spares_[drop].w) * spares_[drop].h;
    SDL_DestroyTexture(spares_[drop].texture);
    ++drop;
  }
  if (drop > 0) spares_.erase(spares_.begin(), spares_.begin() + static_cast<std::ptrdiff_t>(drop));
}

}  // namespace orv
