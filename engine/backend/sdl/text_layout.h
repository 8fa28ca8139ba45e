#pragma once
// Line breaking shared by text drawing and measuring, so a label is laid out the same way it is
// measured. Breaks at newlines, after spaces and around CJK characters (which have no spaces); a
// word wider than the line is split between characters.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace orv {

struct TextLine {
  std::size_t begin = 0, end = 0;  // byte range in the text, trailing spaces excluded
  float width = 0;
};

// Decodes the code point at `pos` and returns the position after it (invalid bytes count as one).
std::size_t nextCodePoint(std::string_view text, std::size_t pos, char32_t* cp = nullptr);

// True for scripts written without spaces, where a line may break between any two characters
// (Chinese and Japanese; Korean words are spaced, so Hangul breaks only at spaces).
bool breaksAnywhere(char32_t cp);

// Closing punctuation that must not start a line.
bool noBreakBefore(char32_t cp);

// `measure(std::string_view) -> float` gives the width of a run; a run is never narrower than
// one it starts with. wrapWidth <= 0 breaks only at newlines. `out` is cleared first; an empty text gives one empty line.
template <class Measure>
void layoutLines(std::string_view text, float wrapWidth, Measure&& measure, std::vector<TextLine>& out);

// ---------------------------------------------------------------------------------------------

namespace detail {
inline std::size_t trimSpacesBack(std::string_view t, std::size_t b, std::size_t e) {
  while (e > b && (t[e - 1] == ' ' || t[e - 1] == '\t' || t[e - 1] == '\r')) --e;
  return e;
}
}  // namespace detail

template <class Measure>
void layoutLines(std::string_view text, float wrapWidth, Measure&& measure, std::vector<TextLine>& out) {
  out.clear();
  std::size_t paraBegin = 0;
  while (true) {
    std::size_t paraEnd = text.find('\n', paraBegin);
    if (paraEnd == std::string_view::npos) paraEnd = text.size();

    auto emit = [&](std::size_t b, std::size_t e) {
      e = detail::trimSpacesBack(text, b, e);
      out.push_back({b, e, e > b ? measure(text.substr(b, e - b)) : 0.0f});
    };

    std::size_t start = paraBegin;
    if (wrapWidth <= 0 || start == paraEnd) {
      emit(start, paraEnd);
    } else {
      while (start < paraEnd) {
        // Does the line from `start` to the character end `next` fit? Widths grow with the run, so
        // the last end that fits is found by halving: measuring every end costs a shaping of
        // each longer prefix, which made a long wrapped text's layout quadratic.
        auto fits = [&](std::size_t next) {
          const std::size_t e = detail::trimSpacesBack(text, start, next);
          return e <= start || measure(text.substr(start, e - start)) <= wrapWidth;
        };
        if (fits(paraEnd)) {
          emit(start, paraEnd);
          break;
        }
        std::size_t lo = start, hi = paraEnd;  // lo: fits (or the start), hi: does not
        while (true) {
          std::size_t mid = lo;
          const std::size_t half = lo + (hi - lo) / 2;
          do mid = nextCodePoint(text, mid, nullptr);
          while (mid < half);
          if (mid >= hi) break;
          (fits(mid) ? lo : hi) = mid;
        }
        const std::size_t hard = lo > start ? lo : std::string_view::npos;  // last fitting end
        // The last fitting end at a break opportunity.
        std::size_t soft = std::string_view::npos;
        char32_t cp = 0;
        nextCodePoint(text, start, &cp);
        for (std::size_t pos = start; hard != std::string_view::npos && pos < hard;) {
          char32_t nextCp = 0;
          const std::size_t next = nextCodePoint(text, pos, nullptr);
          if (next < paraEnd) nextCodePoint(text, next, &nextCp);
          const bool opportunity = next >= paraEnd || nextCp == ' ' || cp == ' ' ||
                                   ((breaksAnywhere(cp) || breaksAnywhere(nextCp)) && !noBreakBefore(nextCp));
          if (opportunity) soft = next;
          pos = next;
          cp = nextCp;
        }
        std::size_t end = soft != std::string_view::npos ? soft
                          : hard != std::string_view::npos ? hard
                                                           : nextCodePoint(text, start, nullptr);
        emit(start, end);
        start = end;
        while (start < paraEnd && text[start] == ' ') ++start;
      }
    }
    if (paraEnd >= text.size()) break;
    paraBegin = paraEnd + 1;
  }
}

}  // namespace orv
