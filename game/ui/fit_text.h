#pragma once
// A label that must stay inside its box (a long hero name beside a button): the font shrinks step
// by step down to a floor, and a text still too wide is cut with an ellipsis at a character
// boundary. The measuring is passed in, so the rule is tested without a font.
#include <string>
#include <string_view>

namespace orv {

class UiText;

struct FittedText {
  std::string text;
  float fontSize = 0;
};

// `measure(text, fontSize) -> width` in canvas units.
template <class Measure>
FittedText FitText(std::string_view text, float fontSize, float minFontSize, float width, Measure&& measure) {
  float size = fontSize;
  while (size > minFontSize && measure(text, size) > width) size = size - 1 < minFontSize ? minFontSize : size - 1;
  if (measure(text, size) <= width) return {std::string(text), size};
  static constexpr std::string_view kEllipsis = "…";
  std::size_t end = text.size();
  while (end > 0) {
    do --end;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80);  // a code point's start
    std::string cut(text.substr(0, end));
    cut += kEllipsis;
    if (measure(cut, size) <= width) return {cut, size};
  }
  return {std::string(kEllipsis), size};
}

// Sets `label` to `text` fitted into its own box width, measured as the backend draws it;
// `fontSize` is the label's full size.
void SetFittedText(UiText& label, std::string_view text, float fontSize, float minFontSize);

}  // namespace orv
