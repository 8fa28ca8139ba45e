/*
 * Decodes UTF-8 one code point at a time and classifies characters for line breaking. layoutLines
 * in the header walks the text with nextCodePoint and, apart from spaces, breaks where
 * breaksAnywhere holds on either side and noBreakBefore does not forbid the next character. The
 * position nextCodePoint returns moves forward until it reaches the end of the text, even over
 * malformed bytes, so loops built on it finish.
 */
#include "engine/backend/sdl/text_layout.h"

namespace orv {

std::size_t nextCodePoint(std::string_view text, std::size_t pos, char32_t* cp) {
  if (pos >= text.size()) {
    if (cp) *cp = 0;
    return text.size();
  }
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  int len = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || pos + len > text.size()) {
    if (cp) *cp = 0xFFFD;
    return pos + 1;
  }
  // The lead byte keeps only its payload bits: E3 81 82 gives 3, then 0xC1, then 0x3042.
  char32_t value = len == 1 ? lead : lead & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    unsigned char c = byte(pos + i);
    if ((c & 0xC0) != 0x80) {
      if (cp) *cp = 0xFFFD;
      return pos + 1;
    }
    value = (value << 6) | (c & 0x3F);
  }
  if (cp) *cp = value;
  return pos + len;
}

bool breaksAnywhere(char32_t cp) {
  // Not Hangul: Korean puts spaces between words and breaks there, like Latin text.
  return (cp >= 0x2E80 && cp <= 0x9FFF) ||   // CJK radicals, kana, ideographs
         (cp >= 0xF900 && cp <= 0xFAFF) ||   // compatibility ideographs
         (cp >= 0xFF00 && cp <= 0xFFEF) ||   // full-width forms
         (cp >= 0x20000 && cp <= 0x2FFFF);
}

bool noBreakBefore(char32_t cp) {
  switch (cp) {
    case U'、': case U'。': case U'，': case U'．': case U'！': case U'？': case U'」': case U'』':
    case U'）': case U'】': case U'ー': case U'…': case U'ッ': case U'っ': case U'ゃ': case U'ゅ':
    case U'ょ': case U'ャ': case U'ュ': case U'ョ': case U'!': case U'?': case U',': case U'.':
    case U')': case U'%':
      return true;
    default:
      return false;
  }
}

}  // namespace orv
