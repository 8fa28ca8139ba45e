#pragma once
// Cheap checks on a JSON text before it is handed to the parser, which recurses once per level of
// nesting and allocates per value: a text from outside (a stored record, a server answer) could
// otherwise exhaust the stack or the memory.
#include <cstddef>
#include <string_view>

namespace orv {

struct JsonShape {
  int depth = 0;           // deepest nesting of arrays and objects
  std::size_t values = 0;  // arrays, objects and members/elements started (a rough value count)
};

// One pass over the text, skipping strings. Stops early once `maxDepth` is passed.
JsonShape MeasureJson(std::string_view text, int maxDepth);

}  // namespace orv
