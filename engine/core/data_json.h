#pragma once
// Reading a JSON data file ("Data/skills") so that a key it lacks or a value of the wrong type stops
// with a ResourceError naming the file and the key, not the bare json library message.
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/resources.h"

namespace orv {

// "skillList[2].maxLevel: type must be number, but is string" from a json error (the path comes
// from the library's diagnostics, the "[json.exception...]" tag is dropped).
std::string DescribeJsonError(const nlohmann::json::exception& e);

// Loads `path` and returns `read(document)`. Keep only this file's reads inside `read`: any json
// error thrown there is reported as this file's.
template <class Read>
auto ReadDataJson(const Resources& resources, std::string_view path, Read&& read) {
  const nlohmann::json document = resources.LoadJson(path);
  try {
    return std::forward<Read>(read)(document);
  } catch (const nlohmann::json::exception& e) {
    throw ResourceError(std::string(path) + " (" + resources.ResolveFile(path, {".csv", ".json", ".txt"}).string() +
                        "): " + DescribeJsonError(e));
  }
}

}  // namespace orv
