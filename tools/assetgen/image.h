// RGBA images, nearest-neighbour scaling and a small PNG encoder (zlib only).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orv::assetgen {

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const Rgba&) const = default;
};

constexpr Rgba Hex(uint32_t rgb, uint8_t a = 255) {
  return {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), a};
}

struct Image {
  int w = 0, h = 0;
  std::vector<Rgba> px;

  Image() = default;
  Image(int width, int height, Rgba fill = {}) : w(width), h(height), px(size_t(width) * height, fill) {}

  bool In(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  Rgba& At(int x, int y) { return px[size_t(y) * w + x]; }
  const Rgba& At(int x, int y) const { return px[size_t(y) * w + x]; }
  void Set(int x, int y, Rgba c) {
    if (In(x, y)) At(x, y) = c;
  }
  // Source-over blend of c onto the pixel.
  void Blend(int x, int y, Rgba c);
  void FillRect(int x, int y, int rw, int rh, Rgba c);
  // Copies src with its top-left at (x, y); transparent source pixels leave the destination.
  void Blit(const Image& src, int x, int y);
  Image Scaled(int k) const;
  // Integer down-scale by taking every k-th pixel (contact-sheet thumbnails).
  Image Shrunk(int k) const;
  bool operator==(const Image&) const = default;
};

std::vector<uint8_t> EncodePng(const Image& img);
// Writes the file, creating parent folders; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);
void WritePng(const std::string& path, const Image& img);

}  // namespace orv::assetgen
