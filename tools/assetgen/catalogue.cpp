/*
 * Decides what the generator has to produce, by reading the game's CSV tables into one Catalogue.
 * LoadCatalogue passes each path through LoadCsv and ParseCsv, then reads cells by column name
 * with a fallback for bad or missing numbers. Each table is handled on its own: if it cannot be
 * opened or has no usable rows, a fixed set stands in for that part only. Map themes come from
 * words in the name or else from the row number, and SoundPaths separately lists the sound
 * resources.
 */
#include "tools/assetgen/catalogue.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <set>
#include <sstream>

namespace orv::assetgen {

namespace {
// Empty pieces are kept, so "a,,b" gives three cells and an empty string gives one empty piece.
std::vector<std::string> Split(std::string_view s, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    const size_t p = s.find(sep, start);
    out.emplace_back(s.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start));
    if (p == std::string_view::npos) break;
    start = p + 1;
  }
  return out;
}

}  // namespace

std::string Lower(std::string s) {
  // The cast matters because std::tolower is undefined for negative values, which a plain char can
  // hold for non-ASCII bytes.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

int CsvTable::Column(std::string_view name) const {
  // The match is exact and case-sensitive, and the first of any duplicate headers wins.
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] == name) return int(i);
  return -1;
}

// A missing column reads as an empty string. The row index is not checked, and the column index
// fits because ParseCsv keeps only rows as wide as the header.
std::string CsvTable::Cell(size_t row, std::string_view name) const {
  const int c = Column(name);
  return c < 0 ? std::string() : rows[row][size_t(c)];
}

int CsvTable::Int(size_t row, std::string_view name, int fallback) const {
  std::string s = Cell(row, name);
  // For a blank cell both searches return npos: the first erase empties the string and the second
  // starts at npos + 1, which is 0.
  s.erase(0, s.find_first_not_of(" \t"));
  s.erase(s.find_last_not_of(" \t") + 1);
  // std::from_chars does not accept a leading plus sign, so it is removed first.
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole cell must be consumed: "+5" gives 5, while "12a" or a number too big for int gives
  // the fallback.
  return (s.empty() || ec != std::errc() || p != s.data() + s.size()) ? fallback : v;
}

CsvTable ParseCsv(std::string_view text) {
  std::string t(text);
  t.erase(std::remove(t.begin(), t.end(), '\r'), t.end());
  const size_t a = t.find_first_not_of(" \t\n\v\f");
  // Trims the text as a whole, so leading blank lines cannot be taken for the header.
  t = a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(" \t\n\v\f") - a + 1);
  CsvTable out;
  auto lines = Split(t, '\n');
  if (lines.empty() || t.empty()) return out;
  out.header = Split(lines[0], ',');
  for (size_t i = 1; i < lines.size(); ++i) {
    auto cells = Split(lines[i], ',');
    // A blank line splits into one cell and is dropped here. The same test means a table with a
    // single column yields no rows.
    if (cells.size() == 1 || cells.size() != out.header.size()) continue;
    out.rows.push_back(std::move(cells));
  }
  return out;
}

// An empty result means the file could not be opened. A file without data still gives a table, so
// callers also test for rows.
std::optional<CsvTable> LoadCsv(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::stringstream ss;
  ss << f.rdbuf();
  return ParseCsv(ss.str());
}

const char* ThemeName(Theme t) {
  // The order must match the Theme enum, whose value is the index.
  static const char* kNames[] = {"grass", "forest", "sand", "snow", "cave", "lava", "castle", "sky"};
  return kNames[int(t)];
}

Theme ThemeFor(int number, std::string_view name) {
  // Words are tried in this order and match anywhere in the name, so the order decides mixed
  // names: "Ice Cave" becomes Snow because "ice" comes before "cave".
  static const std::pair<const char*, Theme> kWords[] = {
      {"forest", Theme::Forest}, {"wood", Theme::Forest},   {"jungle", Theme::Forest},
      {"desert", Theme::Sand},   {"sand", Theme::Sand},     {"dune", Theme::Sand},
      {"beach", Theme::Sand},    {"snow", Theme::Snow},     {"ice", Theme::Snow},
      {"frost", Theme::Snow},    {"glacier", Theme::Snow},  {"cave", Theme::Cave},
      {"mine", Theme::Cave},     {"cavern", Theme::Cave},   {"volcano", Theme::Lava},
      {"lava", Theme::Lava},     {"magma", Theme::Lava},    {"flame", Theme::Lava},
      {"castle", Theme::Castle}, {"fort", Theme::Castle},   {"tower", Theme::Castle},
      {"ruin", Theme::Castle},   {"sky", Theme::Sky},       {"cloud", Theme::Sky},
      {"heaven", Theme::Sky},    {"plain", Theme::Grass},   {"meadow", Theme::Grass},
      {"field", Theme::Grass},   {"grass", Theme::Grass},   {"hill", Theme::Grass}};
  const std::string n = Lower(std::string(name));
  for (auto& [w, th] : kWords)
    if (n.find(w) != std::string::npos) return th;
  // The second modulo keeps negative numbers in range: -1 gives 7, which is Sky.
  return Theme(((number % kThemeCount) + kThemeCount) % kThemeCount);
}

Catalogue LoadCatalogue(const std::string& assetsRoot) {
  Catalogue c;
  const std::string dir = assetsRoot + "/Table/tap - ";
  if (auto t = LoadCsv(dir + "enemy_table.csv"); t && !t->rows.empty()) {
    c.fromTables = true;
    for (size_t r = 0; r < t->rows.size(); ++r) {
      MapInfo m;
      m.mapImageNumber = t->Int(r, "MapImageNumber", int(r));
      m.areaNumber = t->Int(r, "AreaNumber", int(r));
      m.name = t->Cell(r, "MapName_en");
      m.bossName = t->Cell(r, "BossName_en");
      // Uses the row index, not the image number, when the name holds no known word.
      m.theme = ThemeFor(int(r), m.name);
      c.maps.push_back(m);
    }
  } else {
    for (int m = 0; m < 15; ++m) c.maps.push_back({m, m, ThemeFor(m, ""), "", ""});
  }
  if (auto t = LoadCsv(dir + "friend_table.csv"); t && !t->rows.empty()) {
    c.fromTables = true;
    for (size_t r = 0; r < t->rows.size(); ++r)
      c.allyElements.push_back(std::clamp(t->Int(r, "ZokuseiNumber", int(r % 5)), 0, 4));
  } else {
    for (int i = 0; i < 40; ++i) c.allyElements.push_back(i % 5);
  }
  if (auto t = LoadCsv(dir + "soubi_table.csv"); t && !t->rows.empty()) {
    c.fromTables = true;
    for (size_t r = 0; r < t->rows.size(); ++r) {
      // Clamped so that later users see a rarity of 0 to 3 whatever the table says.
      c.soubiRarity.push_back(std::clamp(t->Int(r, "RareRate", 0), 0, 3));
      c.soubiNames.push_back(t->Cell(r, "Name_en"));
    }
  } else {
    for (int i = 0; i < 64; ++i) {
      // Sixteen items per rarity: 0 to 15 get 0, and 48 to 63 get 3.
      c.soubiRarity.push_back(std::min(3, i / 16));
      c.soubiNames.emplace_back();
    }
  }
  if (auto t = LoadCsv(dir + "boss_table.csv"); t && !t->rows.empty()) {
    c.fromTables = true;
    for (size_t r = 0; r < t->rows.size(); ++r) {
      c.areaBossNumbers.push_back(t->Int(r, "BossNumber", int(r)));
      int e = -1;
      // Stops at the first of the five element columns that is not zero; a missing column counts
      // as zero, and -1 remains if none is set.
      for (int k = 0; k < 5 && e < 0; ++k)
        if (t->Int(r, "Zokusei" + std::to_string(k), 0) != 0) e = k;
      c.areaBossElements.push_back(e);
      c.areaBossNames.push_back(t->Cell(r, "Name_en"));
    }
  } else {
    for (int i = 0; i < 30; ++i) {
      c.areaBossNumbers.push_back(i);
      // Every sixth boss, starting with number 5, gets no element. No names are added in this
      // branch, so areaBossNames stays empty while the other two lists hold 30 entries.
      c.areaBossElements.push_back(i % 6 == 5 ? -1 : i % 5);
    }
  }
  if (auto t = LoadCsv(dir + "hihou_table.csv"); t && !t->rows.empty()) {
    c.fromTables = true;
    c.treasureCount = int(t->rows.size());
    for (size_t r = 0; r < t->rows.size(); ++r) c.treasureNames.push_back(t->Cell(r, "Name_en"));
  } else {
    c.treasureCount = 30;
    c.treasureNames.assign(30, "");
  }
  return c;
}

// The ranges are inclusive and give 41 paths; they need to stay in step with the numbers the sound
// functions handle.
std::vector<std::string> SoundPaths() {
  std::vector<std::string> out;
  for (int i = 0; i <= 12; ++i) out.push_back("Sound/SE/" + std::to_string(i));
  for (int i = 0; i <= 6; ++i) out.push_back("Sound/LongSE/" + std::to_string(i));
  out.push_back("Sound/OtherSE/0");
  for (int i = 0; i <= 19; ++i) out.push_back("Sound/BGM/" + std::to_string(i));
  return out;
}

}  // namespace orv::assetgen
