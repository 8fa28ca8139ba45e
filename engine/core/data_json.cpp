/*
 * Turns a json library exception into a message that starts with a readable path.
 * DescribeJsonError strips the exception tag, then passes the JSON pointer in parentheses, if
 * there is one, to PointerToPath and puts the result before the rest. A message without those
 * parts comes back unchanged.
 */
#include "engine/core/data_json.h"

#include <algorithm>
#include <cctype>

namespace orv {

namespace {

// "/skillList/2/maxLevel" -> "skillList[2].maxLevel"; a number is taken as an index.
std::string PointerToPath(std::string_view pointer) {
  std::string out;
  while (!pointer.empty()) {
    pointer.remove_prefix(1);  // the '/'
    const std::size_t end = std::min(pointer.find('/'), pointer.size());
    std::string token;
    for (std::size_t i = 0; i < end; ++i) {
      // A JSON pointer writes "/" inside a key as "~1" and "~" as "~0", so "/a~1b/0" becomes
      // "a/b[0]".
      if (pointer[i] == '~' && i + 1 < end && (pointer[i + 1] == '0' || pointer[i + 1] == '1')) {
        token += pointer[++i] == '1' ? '/' : '~';
      } else {
        token += pointer[i];
      }
    }
    pointer.remove_prefix(end);
    const bool index = !token.empty() && std::all_of(token.begin(), token.end(),
                                                     [](unsigned char c) { return std::isdigit(c) != 0; });
    if (index) {
      out += "[" + token + "]";
    } else {
      if (!out.empty()) out += '.';
      out += token;
    }
  }
  return out;
}

}  // namespace

std::string DescribeJsonError(const nlohmann::json::exception& e) {
  std::string_view text = e.what();
  if (text.starts_with("[json.exception.")) {
    const std::size_t close = text.find("] ");
    if (close != std::string_view::npos) text.remove_prefix(close + 2);
  }
  if (text.starts_with("(/")) {
    const std::size_t close = text.find(") ");
    if (close != std::string_view::npos) {
      // `close` counts from the "(", so taking close - 1 characters from position 1 leaves out
      // both parentheses.
      const std::string path = PointerToPath(text.substr(1, close - 1));
      return path + ": " + std::string(text.substr(close + 2));
    }
  }
  return std::string(text);
}

}  // namespace orv
