#pragma once
// Floats in the general form the interface shows them in: six significant digits with trailing
// zeros dropped, no grouping, a point as the separator ("0.1", "2", "1.5"). Six digits, not the
// shortest round trip, because sums of bonuses carry float noise ("0.24000001" is shown "0.24").
#include <charconv>
#include <string>

namespace orv {

inline void AppendFloatText(std::string& out, float value) {
  char buf[32];
  const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 6).ptr;
  out.append(buf, end);
}

inline std::string FloatText(float value) {
  std::string s;
  AppendFloatText(s, value);
  return s;
}

}  // namespace orv
