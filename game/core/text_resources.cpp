/*
 * Looks texts up by extensionless path, either on disk under an ordered list of roots or in a map
 * held in memory, and both answer nullopt when nothing matches. The disk lookup first refuses
 * paths that could leave a root, then tries the extensions root by root, so root order counts
 * before extension order.
 */
#include "game/core/text_resources.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace orv {

FolderTextResources::FolderTextResources(std::vector<std::filesystem::path> roots)
    : roots_(std::move(roots)) {}

std::optional<std::string> FolderTextResources::LoadText(std::string_view path) const {
  // A resource path never climbs out of its root.
  const std::filesystem::path relative{std::u8string(path.begin(), path.end())};
  if (path.empty() || relative.is_absolute()) return std::nullopt;
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  for (const auto& root : roots_) {
    for (const char* ext : {".csv", ".json", ".txt"}) {
      std::filesystem::path file = root / relative;
      // Appended rather than swapped in, so a dot inside the name survives: "a.b" becomes
      // "a.b.csv".
      file += ext;
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      std::ifstream in(file, std::ios::binary);
      if (!in) continue;
      return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
  }
  return std::nullopt;
}

void MemoryTextResources::Remove(std::string_view path) {
  if (auto it = texts_.find(path); it != texts_.end()) texts_.erase(it);
}

std::optional<std::string> MemoryTextResources::LoadText(std::string_view path) const {
  if (auto it = texts_.find(path); it != texts_.end()) return it->second;
  return std::nullopt;
}

}  // namespace orv
