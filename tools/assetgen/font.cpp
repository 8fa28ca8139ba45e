/*
 * Turns text into filled blocks on an image by looking up a small pattern for each character and
 * stamping its set cells. Drawing and measuring both count four cells per character, three for the
 * glyph and one for the gap, and leave out the last gap. That spacing is written out in both
 * functions, so they must change together or labels will no longer fit the room measured for them.
 */
#include "tools/assetgen/font.h"

#include <cctype>

namespace orv::assetgen {

namespace {
// Five rows of three columns, '#' set.
const char* Glyph(char c) {
  // Cell (row, column) is at row * 3 + column, and DrawText reads all 15, so a shorter string
  // would be read past its end. In 'L' the first four rows are "#.." and the last is "###".
  switch (c) {
    case 'A': return ".#.#.#####.##.#";
    case 'B': return "##.#.###.#.###.";
    case 'C': return ".###..#..#...##";
    case 'D': return "##.#.##.##.###.";
    case 'E': return "####..####..###";
    case 'F': return "####..####..#..";
    case 'G': return ".###..#.##.#.##";
    case 'H': return "#.##.#####.##.#";
    case 'I': return "###.#..#..#.###";
    case 'J': return "..#..#..##.#.#.";
    case 'K': return "#.##.###.#.##.#";
    case 'L': return "#..#..#..#..###";
    case 'M': return "#.#####.##.##.#";
    case 'N': return "##.#.##.##.##.#";
    case 'O': return ".#.#.##.##.#.#.";
    case 'P': return "##.#.###.#..#..";
    case 'Q': return ".#.#.##.##.#.##";
    case 'R': return "##.#.###.#.##.#";
    case 'S': return ".###...#...###.";
    case 'T': return "###.#..#..#..#.";
    case 'U': return "#.##.##.##.####";
    case 'V': return "#.##.##.##.#.#.";
    case 'W': return "#.##.########.#";
    case 'X': return "#.##.#.#.#.##.#";
    case 'Y': return "#.##.#.#..#..#.";
    case 'Z': return "###..#.#.#..###";
    case '0': return "####.##.##.####";
    case '1': return ".#.##..#..#.###";
    case '2': return "##...#.#.#..###";
    case '3': return "##...#.#...###.";
    case '4': return "#.##.####..#..#";
    case '5': return "####..##...###.";
    case '6': return ".###..####.####";
    case '7': return "###..#.#..#..#.";
    case '8': return "####.#####.####";
    case '9': return "####.####..###.";
    case '/': return "..#..#.#.#..#..";
    case '-': return "......###......";
    case '_': return "............###";
    case '.': return ".............#.";
    case ':': return "....#.....#....";
    case '!': return ".#..#..#.....#.";
    case '?': return "##...#.#.....#.";
    case '+': return "....#.###.#....";
    case '(': return ".#.#..#..#...#.";
    case ')': return ".#...#..#..#.#.";
    case '#': return "#.#####.#####.#";
    case '<': return "..#.#.#...#...#";
    case '>': return "#...#...#.#.#..";
    default: return nullptr;
  }
}
}  // namespace

// The gap after the last character is not counted: two characters at scale 2 take 2 * 4 * 2 - 2 =
// 14 pixels.
int TextWidth(std::string_view text, int scale) { return text.empty() ? 0 : int(text.size()) * 4 * scale - scale; }

int DrawText(Image& img, int x, int y, std::string_view text, Rgba color, int scale) {
  int cx = x;
  for (char ch : text) {
    // The cast matters because toupper is undefined for negative values, which a plain char may
    // hold.
    const char* g = Glyph(char(std::toupper(static_cast<unsigned char>(ch))));
    if (g)
      for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 3; ++c)
          if (g[r * 3 + c] == '#') img.FillRect(cx + c * scale, y + r * scale, scale, scale, color);
    // Moves on even without a glyph, which is how a space gets its width.
    cx += 4 * scale;
  }
  return cx - x - scale;
}

}  // namespace orv::assetgen
