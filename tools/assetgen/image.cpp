/*
 * Provides the pixel operations the drawing code builds on, and the path from an image to a PNG on
 * disk. Blit goes through Blend, which clips and mixes one pixel at a time. WritePng encodes in
 * memory first and then hands the bytes to WriteFile, so a failed compression leaves any existing
 * file untouched.
 */
#include "tools/assetgen/image.h"

#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace orv::assetgen {

// Straight-alpha "over" in integers. Half-opaque 200 (alpha 128) on opaque 100 gives (25600 +
// 12700) / 255 = 150.
void Image::Blend(int x, int y, Rgba c) {
  if (!In(x, y) || c.a == 0) return;
  Rgba& d = At(x, y);
  if (c.a == 255 || d.a == 0) {
    d = c;
    return;
  }
  const int a = c.a, ia = 255 - a;
  const int outA = a + d.a * ia / 255;
  auto mix = [&](uint8_t s, uint8_t t) { return uint8_t((s * a + t * d.a * ia / 255) / std::max(outA, 1)); };
  d = {mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), uint8_t(outA)};
}

void Image::FillRect(int x, int y, int rw, int rh, Rgba c) {
  for (int j = y; j < y + rh; ++j)
    for (int i = x; i < x + rw; ++i) Set(i, j, c);
}

void Image::Blit(const Image& src, int x, int y) {
  for (int j = 0; j < src.h; ++j)
    for (int i = 0; i < src.w; ++i) Blend(x + i, y + j, src.At(i, j));
}

Image Image::Scaled(int k) const {
  Image out(w * k, h * k);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) out.At(x, y) = At(x / k, y / k);
  return out;
}

// Keeps the top-left pixel of each k by k block, which undoes Scaled exactly; leftover columns and
// rows are dropped.
Image Image::Shrunk(int k) const {
  Image out(w / k, h / k);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) out.At(x, y) = At(x * k, y * k);
  return out;
}

namespace {
// PNG stores its integers with the highest byte first.
void PutU32(std::vector<uint8_t>& v, uint32_t x) {
  v.push_back(uint8_t(x >> 24));
  v.push_back(uint8_t(x >> 16));
  v.push_back(uint8_t(x >> 8));
  v.push_back(uint8_t(x));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  PutU32(out, uint32_t(data.size()));
  // Taken after the length is written, because the checksum covers the type and data but not the
  // length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + start, uInt(out.size() - start));
  PutU32(out, uint32_t(crc));
}
}  // namespace

std::vector<uint8_t> EncodePng(const Image& img) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> ihdr;
  PutU32(ihdr, uint32_t(img.w));
  PutU32(ihdr, uint32_t(img.h));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, deflate, no interlace
  Chunk(out, "IHDR", ihdr);

  // Filter "Sub" on every row: flat pixel-art runs become zeros and compress very well.
  const size_t stride = size_t(img.w) * 4;
  std::vector<uint8_t> raw((stride + 1) * img.h);
  for (int y = 0; y < img.h; ++y) {
    uint8_t* row = &raw[(stride + 1) * y];
    row[0] = 1;
    // Reads the pixels as raw bytes, so Rgba must stay four bytes in the order r, g, b, a.
    const uint8_t* src = reinterpret_cast<const uint8_t*>(&img.px[size_t(y) * img.w]);
    // Each byte becomes its difference from the same channel one pixel to the left, wrapping
    // modulo 256: 10 after 20 is stored as 246. The first pixel has no neighbour and stays as it
    // is.
    for (size_t i = 0; i < stride; ++i) row[1 + i] = uint8_t(src[i] - (i >= 4 ? src[i - 4] : 0));
  }
  // len starts as the worst-case size and compress2 replaces it with the real one, hence the
  // resize.
  uLongf len = compressBound(uLong(raw.size()));
  std::vector<uint8_t> z(len);
  if (compress2(z.data(), &len, raw.data(), uLong(raw.size()), 6) != Z_OK)
    throw std::runtime_error("zlib compression failed");
  z.resize(len);
  Chunk(out, "IDAT", z);
  Chunk(out, "IEND", {});
  return out;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + path);
}

void WriteText(const std::string& path, const std::string& text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void WritePng(const std::string& path, const Image& img) { WriteFile(path, EncodePng(img)); }

}  // namespace orv::assetgen
