#pragma once
// Floats in the general form the interface shows them in: the shortest text that reads back as the
// same value, no grouping, a point as the separator ("0.1", "2", "1.5").
#include <charconv>
#include <string>

namespace orv {

inline void AppendFloatText(std::string& out, float value) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
}

inline std::string FloatText(float value) {
  std::string s;
  AppendFloatText(s, value);
  return s;
}

}  // namespace orv
