#pragma once
// Which face a label is meant to use. The backends draw every label with one face that covers
// Latin, kana, Hangul and Chinese, so these names only record what the screens choose; a backend
// with several faces can honour them.
#include <string_view>

namespace orv::fonts {

inline constexpr std::string_view kPanel = "panel";      // the screens' own face
inline constexpr std::string_view kDefault = "default";  // the header's face with every CJK glyph

}  // namespace orv::fonts
