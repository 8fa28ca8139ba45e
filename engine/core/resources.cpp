/*
 * Finds resources under an ordered list of roots and turns them into text, JSON, sprite sheets and
 * sound clips. Lookups go through FindFile, where an earlier root wins over a later one. Parsed
 * JSON, sheets and clips are stored under their resource path only after loading succeeds, so a
 * failed load is tried again on the next call. Sheets also register their image, which gives the
 * backends a number to find the file by.
 */
#include "engine/core/resources.h"

#include <array>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace orv {

namespace fs = std::filesystem;

PngSize ReadPngSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of chunk type, then
  // width and height.
  std::array<unsigned char, 24> h{};
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size()))
    throw ResourceError("cannot read PNG header: " + file.string());
  static constexpr unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  for (int i = 0; i < 8; ++i)
    if (h[i] != sig[i]) throw ResourceError("not a PNG file: " + file.string());
  if (h[12] != 'I' || h[13] != 'H' || h[14] != 'D' || h[15] != 'R')
    throw ResourceError("PNG without IHDR: " + file.string());
  // PNG stores integers with the highest byte first; bytes 0, 0, 1, 0 give 256.
  auto be32 = [&](int at) {
    return static_cast<int>((std::uint32_t(h[at]) << 24) | (std::uint32_t(h[at + 1]) << 16) |
                            (std::uint32_t(h[at + 2]) << 8) | std::uint32_t(h[at + 3]));
  };
  return {be32(16), be32(20)};
}

Resources::Resources(std::vector<fs::path> roots) : roots_(std::move(roots)) {}

void Resources::AddRoot(fs::path root) { roots_.push_back(std::move(root)); }

fs::path Resources::FindFile(std::string_view path, std::initializer_list<std::string_view> exts) const {
  // The error_code overload makes a failed file check count as not found instead of throwing.
  std::error_code ec;
  for (const fs::path& root : roots_)
    for (std::string_view ext : exts) {
      // The extension is appended as text, so a dot within the resource name is kept.
      fs::path p = root / (std::string(path) + std::string(ext));
      if (fs::is_regular_file(p, ec)) return p;
    }
  return {};
}

fs::path Resources::ResolveFile(std::string_view path, std::initializer_list<std::string_view> exts) const {
  fs::path p = FindFile(path, exts);
  if (p.empty()) {
    std::string tried;
    for (std::string_view ext : exts) tried += (tried.empty() ? "" : "|") + std::string(ext);
    throw ResourceError("resource not found: " + std::string(path) + " (" + tried + ")");
  }
  return p;
}

bool Resources::HasText(std::string_view path) const { return !FindFile(path, {".csv", ".json", ".txt"}).empty(); }

std::string Resources::LoadText(std::string_view path) const {
  const fs::path file = ResolveFile(path, {".csv", ".json", ".txt"});
  // Binary mode returns the bytes as stored, without newline translation.
  std::ifstream in(file, std::ios::binary);
  if (!in) throw ResourceError("cannot read resource: " + std::string(path) + " at " + file.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

nlohmann::json Resources::LoadJson(std::string_view path) const {
  // Resolved here as well so that a parse error can name the file. A missing resource throws
  // before the try block.
  const fs::path file = ResolveFile(path, {".csv", ".json", ".txt"});
  try {
    return nlohmann::json::parse(LoadText(path));
  } catch (const nlohmann::json::exception& e) {
    throw ResourceError(std::string(path) + " (" + file.string() + "): " + e.what());
  }
}

const Resources::ParsedJson& Resources::LoadParsedJson(std::string_view path) {
  if (auto it = parsed_.find(path); it != parsed_.end()) return *it->second;
  auto entry = std::make_unique<ParsedJson>();
  entry->path.assign(path);
  // LoadJson may throw, and that happens before the map is touched, so no half-filled entry is
  // kept.
  entry->document = std::make_shared<const nlohmann::json>(LoadJson(path));
  return *parsed_.emplace(entry->path, std::move(entry)).first->second;
}

const SpriteSheet& Resources::LoadSheet(std::string_view path) {
  const std::string key(path);
  if (auto it = sheets_.find(key); it != sheets_.end()) return *it->second;

  const fs::path png = ResolveFile(path, {".png"});
  auto sheet = std::make_unique<SpriteSheet>();
  sheet->path = key;
  const PngSize size = ReadPngSize(png);
  sheet->width = size.width;
  sheet->height = size.height;
  // Registered only after the header was read, so a file that is not a PNG gets no id.
  sheet->image = RegisterImage(fs::absolute(png).string());

  fs::path desc = png;
  // The description is taken from beside the PNG that was found, so one in another root is not
  // used.
  desc.replace_extension(".json");
  std::error_code ec;
  if (fs::is_regular_file(desc, ec)) {
    nlohmann::json j;
    try {
      std::ifstream in(desc);
      j = nlohmann::json::parse(in);
      // An explicit frame list wins when both keys are present.
      if (j.contains("frames")) {
        for (const auto& f : j.at("frames"))
          sheet->frames.push_back({sheet->image, {f.at("x").get<int>(), f.at("y").get<int>(), f.at("w").get<int>(),
                                                  f.at("h").get<int>()}});
      } else if (j.contains("grid")) {
        const auto& g = j.at("grid");
        const int w = g.at("w").get<int>(), h = g.at("h").get<int>();
        if (w <= 0 || h <= 0) throw ResourceError("grid cell size must be positive");
        // Integer division drops partial cells: a 100 pixel wide image with 32 pixel cells has 3
        // columns.
        const int cols = size.width / w, rows = size.height / h;
        const int count = g.contains("count") ? g.at("count").get<int>() : cols * rows;
        if (count > cols * rows) throw ResourceError("grid count exceeds the image");
        // Cells run left to right, then down. With 4 columns of 32 by 32, frame 5 starts at
        // (32,32).
        for (int i = 0; i < count; ++i) sheet->frames.push_back({sheet->image, {(i % cols) * w, (i / cols) * h, w, h}});
      } else {
        throw ResourceError("neither \"frames\" nor \"grid\"");
      }
    } catch (const std::exception& e) {
      throw ResourceError("bad sprite description " + desc.string() + ": " + e.what());
    }
    // Keeps frame 0 present in every returned sheet, which LoadSprite depends on.
    if (sheet->frames.empty()) throw ResourceError("sprite description lists no frames: " + desc.string());
  } else {
    sheet->frames.push_back({sheet->image, {0, 0, size.width, size.height}});
  }
  return *sheets_.emplace(key, std::move(sheet)).first->second;
}

// The cache key is the path alone, so the device matters only on the first load of a clip.
std::shared_ptr<AudioClip> Resources::LoadClip(std::string_view path, AudioDevice& device) {
  const std::string key(path);
  if (auto it = clips_.find(key); it != clips_.end()) return it->second;
  const fs::path file = ResolveFile(path, {".wav"});
  auto clip = device.loadClip(fs::absolute(file).string());
  if (!clip) throw ResourceError("cannot read sound: " + key + " at " + file.string());
  clips_.emplace(key, clip);
  return clip;
}

ImageId Resources::RegisterImage(const std::string& absolutePath) {
  // Files are matched by exact path string, hence the absolute paths passed by LoadSheet.
  if (auto it = imageIds_.find(absolutePath); it != imageIds_.end()) return it->second;
  imagePaths_.push_back(absolutePath);
  // Taken after the push, so ids start at 1 and 0 remains free to mean no image.
  const auto id = static_cast<ImageId>(imagePaths_.size());
  imageIds_.emplace(absolutePath, id);
  return id;
}

const std::string& Resources::imagePath(ImageId id) const {
  // Static, so that the reference returned for an unknown id stays valid.
  static const std::string empty;
  return id >= 1 && id <= imagePaths_.size() ? imagePaths_[id - 1] : empty;
}

}  // namespace orv
