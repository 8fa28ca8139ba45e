#pragma once
// Text resources by path ("Table/tap - enemy_table"), without extension. The engine's resource
// system sits behind this interface; the core only needs to read texts.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class TextResources {
 public:
  virtual ~TextResources() = default;
  // The text at `path`, or nothing when no such resource exists.
  virtual std::optional<std::string> LoadText(std::string_view path) const = 0;
};

// Looks in each root in turn for <root>/<path>.csv, .json, .txt; the first file found wins, so
// earlier roots (hand-made data) override later ones (generated assets).
class FolderTextResources : public TextResources {
 public:
  explicit FolderTextResources(std::vector<std::filesystem::path> roots);
  std::optional<std::string> LoadText(std::string_view path) const override;
  const std::vector<std::filesystem::path>& Roots() const { return roots_; }

 private:
  std::vector<std::filesystem::path> roots_;
};

// Texts held in memory, for tests and for data built at run time.
class MemoryTextResources : public TextResources {
 public:
  void Set(std::string path, std::string text) { texts_[std::move(path)] = std::move(text); }
  void Remove(std::string_view path);
  std::optional<std::string> LoadText(std::string_view path) const override;

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

}  // namespace orv
