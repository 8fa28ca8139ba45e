/*
 * Makes up a player record from a seed. The built-in boss and hero tables are parsed once, on
 * first use, down to the one column needed from each. Every call then starts its own splitmix64
 * stream at the seed and takes its draws in a fixed order, so adding, dropping or reordering a
 * draw changes the opponents that existing seeds give.
 */
#include "server/generated_opponents.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orv::server {
namespace generated_detail {
namespace {
#include "server_tables.inc"
}  // namespace
std::string_view BossTable() { return kBossTableCsv; }
std::string_view HeroTable() { return kHeroTableCsv; }
}  // namespace generated_detail

namespace {

constexpr int kAreaBossOffset = 100;  // the game's boss numbers from 100 up are area bosses
constexpr int kHeroImages = 50;

// One column of a plain CSV (no quoting in these tables), header row skipped.
std::vector<std::string> Column(std::string_view csv, std::string_view name) {
  // An unknown column gives an empty list. Rows too short to reach the column are skipped, so
  // positions in two columns need not match.
  std::vector<std::string> out;
  int col = -1;
  bool header = true;
  while (!csv.empty()) {
    const size_t nl = csv.find('\n');
    std::string_view line = csv.substr(0, nl);
    csv = nl == std::string_view::npos ? std::string_view() : csv.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    std::vector<std::string_view> cells;
    for (size_t start = 0;;) {
      const size_t comma = line.find(',', start);
      // For the last cell `comma` is npos, and substr clamps the huge length to the end of the
      // line.
      cells.push_back(line.substr(start, comma - start));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    if (header) {
      // A byte order mark would otherwise stick to the first column's name and keep it from
      // matching.
      if (!cells.empty() && cells[0].substr(0, 3) == "\xEF\xBB\xBF") cells[0].remove_prefix(3);
      for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i] == name) col = static_cast<int>(i);
      }
      header = false;
      continue;
    }
    if (col >= 0 && static_cast<size_t>(col) < cells.size()) out.emplace_back(cells[col]);
  }
  return out;
}

struct Tables {
  std::vector<std::string> bossNumbers;
  std::vector<std::string> heroNames;
};

const Tables& Loaded() {
  static const Tables t = [] {
    Tables x;
    x.bossNumbers = Column(generated_detail::BossTable(), "BossNumber");
    x.heroNames = Column(generated_detail::HeroTable(), "Name_en");
    // Pick divides by the list size, so neither list may stay empty.
    if (x.bossNumbers.empty()) x.bossNumbers.push_back("0");
    if (x.heroNames.empty()) x.heroNames.push_back("Wanderer");
    return x;
  }();
  return t;
}

// splitmix64: a seed spread into independent-looking draws.
uint64_t Mix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// `n` must be positive; the result lies in 0 to n - 1.
int32_t Pick(uint64_t& state, int32_t n) { return static_cast<int32_t>(Mix(state) % static_cast<uint64_t>(n)); }

}  // namespace

PlayerRecord GeneratedOpponent(int64_t seed, int32_t are) {
  const Tables& t = Loaded();
  uint64_t state = static_cast<uint64_t>(seed);
  PlayerRecord r;
  PlayerSummary& s = r.summary;
  s.name = t.heroNames[static_cast<size_t>(Pick(state, static_cast<int32_t>(t.heroNames.size())))];
  s.heroimage = Pick(state, kHeroImages);
  // Someone at about the asker's own count (the list asks with five more than that).
  const int32_t own = std::max(0, are - 5);
  s.tenseicount = std::max(0, own - Pick(state, 3));
  // With `are` 12, `own` is 7: tenseicount falls in 5 to 7, mugenstage in 1 to 45 and kakera in 0
  // to 7. The caps hold mugenstage to 510 and kakera to 30.
  s.mugenstage = 1 + Pick(state, 10 + 5 * std::min(own, 100));
  const std::string& boss =
      t.bossNumbers[static_cast<size_t>(Pick(state, static_cast<int32_t>(t.bossNumbers.size())))];
  s.boss = kAreaBossOffset + std::stoi(boss);
  s.kakera = Pick(state, 1 + std::min(own, 30));
  s.localnum.push_back('1');  // not `= "1"`: GCC 12 warns falsely (-Wrestrict) on that
  return r;
}

}  // namespace orv::server
