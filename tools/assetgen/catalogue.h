// What to generate: counts and hints read from the shipped master tables, with a generous
// fixed set when a table is not there yet.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::assetgen {

// A comma-separated table read the way the game reads it: text trimmed, carriage returns dropped,
// one-cell lines and lines whose cell count differs from the header skipped, no quoting.
struct CsvTable {
  std::vector<std::string> header;
  std::vector<std::vector<std::string>> rows;
  int Column(std::string_view name) const;  // -1 when absent
  std::string Cell(size_t row, std::string_view name) const;
  // The cell as a decimal integer, or fallback when the column is missing or the cell is not a number.
  int Int(size_t row, std::string_view name, int fallback) const;
};

CsvTable ParseCsv(std::string_view text);
std::optional<CsvTable> LoadCsv(const std::string& path);

enum class Theme { Grass, Forest, Sand, Snow, Cave, Lava, Castle, Sky };
inline constexpr int kThemeCount = 8;
const char* ThemeName(Theme t);

struct MapInfo {
  int mapImageNumber = 0;
  int areaNumber = 0;
  Theme theme = Theme::Grass;
  std::string name;
  std::string bossName;  // English name of the map's boss, may be empty
};

struct Catalogue {
  std::vector<MapInfo> maps;
  std::vector<int> allyElements;          // one per ally row
  std::vector<int> soubiRarity;           // one per equipment row
  std::vector<std::string> soubiNames;    // English names, may be empty
  std::vector<int> areaBossNumbers;       // BossNumber per area-boss row
  std::vector<int> areaBossElements;      // first absorbed element per boss, -1 for none
  std::vector<std::string> areaBossNames; // English names per area-boss row, may be empty
  int treasureCount = 0;
  std::vector<std::string> treasureNames;
  bool fromTables = false;                // true when at least one shipped table was read
};

inline constexpr int kHeroCount = 50;
inline constexpr int kNpcCount = 12;
inline constexpr int kRareEnemyFirst = 900;
inline constexpr int kEnemiesPerMap = 4;
inline constexpr int kFriendSheetLead = 3;  // entries before the first ally portrait

// Reads "<assetsRoot>/Table/tap - *.csv"; anything missing falls back to the fixed set.
Catalogue LoadCatalogue(const std::string& assetsRoot);

// ASCII lower case, for matching the tables' English names against words.
std::string Lower(std::string s);

// Theme of a map: from keywords in its English name when there are any, else by number.
Theme ThemeFor(int number, std::string_view name);

// Every sound the game asks for, as resource paths without extension.
std::vector<std::string> SoundPaths();

}  // namespace orv::assetgen
