#pragma once
// Resources by path ("Table/tap - enemy_table", "Boss/3", "Hero/7"), looked up in a list of roots
// in order: hand-made assets first, then the generated ones. Also the ImageId <-> file registry the
// backends draw from.
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/platform/audio.h"
#include "engine/platform/render.h"

namespace orv {

// A missing or unreadable resource; what() names the path.
class ResourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Sprite {
  ImageId image = 0;
  RectI rect;  // pixels within the image
  explicit operator bool() const { return image != 0; }
  friend bool operator==(const Sprite&, const Sprite&) = default;
};

struct SpriteSheet {
  std::string path;  // resource path
  ImageId image = 0;
  int width = 0, height = 0;  // whole image in pixels
  std::vector<Sprite> frames;  // in order; frame 0 is "the sprite"
};

// Reads width and height from a PNG's IHDR; throws ResourceError when it is not a PNG.
struct PngSize {
  int width = 0, height = 0;
};
PngSize ReadPngSize(const std::filesystem::path& file);

// Hashes std::string keys so string_view lookups need no temporary string.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

class Resources : public ImageSource {
 public:
  explicit Resources(std::vector<std::filesystem::path> roots = {});

  void AddRoot(std::filesystem::path root);
  const std::vector<std::filesystem::path>& Roots() const { return roots_; }

  // First existing `<root>/<path><ext>` over roots (outer) and extensions (inner); empty if none.
  std::filesystem::path FindFile(std::string_view path, std::initializer_list<std::string_view> exts) const;
  // As FindFile, but throws ResourceError naming the path when nothing is found.
  std::filesystem::path ResolveFile(std::string_view path, std::initializer_list<std::string_view> exts) const;

  bool HasText(std::string_view path) const;
  // `.csv`, `.json` or `.txt`, tried in that order. Read from disk on every call (tables are read once).
  std::string LoadText(std::string_view path) const;
  // The text resource parsed as JSON; a syntax error throws ResourceError naming the resource,
  // its file, and the line and column.
  nlohmann::json LoadJson(std::string_view path) const;
  // A `.json` (or `.txt`) text parsed once and kept for the life of this object (layouts, built
  // again and again from the same document). Throws ResourceError when missing or malformed (as
  // LoadJson; nothing is kept then).
  struct ParsedJson {
    std::string path;
    std::shared_ptr<const nlohmann::json> document;  // shared: json is only declared here
  };
  const ParsedJson& LoadParsedJson(std::string_view path);

  // `<path>.png` with an optional `<path>.json` frame list; cached, so the reference stays valid
  // for the life of this object.
  const SpriteSheet& LoadSheet(std::string_view path);
  Sprite LoadSprite(std::string_view path) { return LoadSheet(path).frames.at(0); }
  std::span<const Sprite> LoadSprites(std::string_view path) { return LoadSheet(path).frames; }
  bool HasSprite(std::string_view path) const { return !FindFile(path, {".png"}).empty(); }

  // `<path>.wav` through the given device; cached per path. Throws ResourceError when missing or
  // unreadable.
  std::shared_ptr<AudioClip> LoadClip(std::string_view path, AudioDevice& device);

  // Registers an image file (absolute path) and returns its id; the same file keeps its id.
  ImageId RegisterImage(const std::string& absolutePath);
  const std::string& imagePath(ImageId id) const override;
  ImageId imageCount() const override { return static_cast<ImageId>(imagePaths_.size()); }

 private:
  std::vector<std::filesystem::path> roots_;
  std::unordered_map<std::string, std::unique_ptr<SpriteSheet>> sheets_;
  std::unordered_map<std::string, std::shared_ptr<AudioClip>> clips_;
  std::unordered_map<std::string, std::unique_ptr<ParsedJson>, StringHash, std::equal_to<>> parsed_;
  std::vector<std::string> imagePaths_;  // index = id - 1
  std::unordered_map<std::string, ImageId> imageIds_;
};

}  // namespace orv
