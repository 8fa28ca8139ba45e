/*
 * Scans the text once with a depth counter and an in-string flag, so brackets and commas inside
 * strings count for nothing; it measures the text and does not validate it.
 */
#include "game/core/json_limits.h"

namespace orv {

JsonShape MeasureJson(std::string_view text, int maxDepth) {
  JsonShape shape;
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    switch (c) {
      case '"': inString = true; break;
      case '[':
      case '{':
        // `[1,2]` gives 2: one for the bracket, one for the comma.
        ++shape.values;
        if (++depth > shape.depth) shape.depth = depth;
        if (depth > maxDepth) return shape;
        break;
      case ']':
      case '}': --depth; break;
      case ',': ++shape.values; break;
      default: break;
    }
  }
  return shape;
}

}  // namespace orv
