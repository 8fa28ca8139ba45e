// The shipped map layouts as a walker sees them: each map's area boss stands across the only way to
// the next map's floor, the way back never depends on a boss, and every place the hero is put or
// meant to reach is open ground.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <queue>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "game/field/field_map.h"

namespace orv {
namespace {

using nlohmann::json;
using Tile = std::pair<int, int>;  // column, row

// Indexes into a map's "startPoints", so the order of that array in the data matters to these
// tests.
constexpr int kStartCentre = 0, kStartFromPrevious = 1, kStartFromNext = 2, kStartFromVersus = 3;

// A file that cannot be opened leaves the stream empty, and parsing the empty text throws, so a
// missing layout fails the test instead of passing as an empty map.
json Load(const std::string& name) {
  std::ifstream in(std::string(ORVANE_SOURCE_ASSETS) + "/Data/" + name + ".json");
  std::stringstream s;
  s << in.rdbuf();
  return json::parse(s.str());
}

Tile At(const json& pos) { return {pos.at(0).get<int>(), pos.at(1).get<int>()}; }

// A map's tile rows plus extra blocked tiles, which lets a test put bosses in the way without
// editing the rows.
struct Grid {
  std::vector<std::string> rows;
  std::set<Tile> blocked;  // standing objects treated as walls

  bool Solid(Tile t) const {
    const auto [c, r] = t;
    // Outside the grid counts as wall, so a search cannot leave the map. The width is taken from
    // the tile's own row, so a short row simply ends in wall.
    if (r < 0 || r >= static_cast<int>(rows.size()) || c < 0 || c >= static_cast<int>(rows[static_cast<std::size_t>(r)].size()))
      return true;
    const char k = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    const TileKind* kind = FindTileKind(k);
    // A character that is no known tile also counts as wall.
    return !kind || kind->solid || blocked.count(t) > 0;
  }
  // Tiles reachable from `from`; with `diagonal` also through corners (generous, so a wall that
  // holds here holds for a round body too).
  std::set<Tile> Reach(Tile from, bool diagonal) const {
    std::set<Tile> seen;
    // A start inside a wall reaches nothing, not even itself.
    if (Solid(from)) return seen;
    std::queue<Tile> open;
    open.push(from);
    seen.insert(from);
    while (!open.empty()) {
      const Tile t = open.front();
      open.pop();
      for (int dc = -1; dc <= 1; ++dc)
        for (int dr = -1; dr <= 1; ++dr) {
          // Skips the tile itself and, without `diagonal`, the corner steps: (1, 0) stays, (1, 1)
          // is dropped.
          if ((dc == 0 && dr == 0) || (!diagonal && dc != 0 && dr != 0)) continue;
          const Tile n{t.first + dc, t.second + dr};
          // insert reports true only the first time a tile is seen, so no tile is queued twice and
          // the search ends.
          if (!Solid(n) && seen.insert(n).second) open.push(n);
        }
    }
    return seen;
  }
};

struct MapLayout {
  int number = 0;
  json data;
  // Builds a new grid on each call with nothing blocked, so a test can block tiles without
  // touching another grid.
  Grid Ground() const { return Grid{data.at("tiles").get<std::vector<std::string>>(), {}}; }
  std::vector<Tile> Starts() const {
    std::vector<Tile> out;
    for (const auto& p : data.at("startPoints")) out.push_back(At(p));
    return out;
  }
  // The pointer leads into `data`, so it is good only while this MapLayout lives unchanged. Null
  // means the map has no floor to that scene.
  const json* FloorTo(int map) const {
    for (const auto& f : data.at("floors"))
      if (f.at("scene") == "Map" + std::to_string(map)) return &f;
    return nullptr;
  }
  // A negative `onlyRow` takes every boss; otherwise only those with that row in the boss table
  // are returned.
  std::vector<Tile> Bosses(int onlyRow = -1) const {
    std::vector<Tile> out;
    for (const auto& b : data.at("bosses"))
      if (onlyRow < 0 || b.at("row").get<int>() == onlyRow) out.push_back(At(b.at("pos")));
    return out;
  }
};

// The length of "maps" decides how many layout files are read, and a map's index there is its
// number.
std::vector<MapLayout> Maps() {
  std::vector<MapLayout> maps;
  const json scenes = Load("map_scenes");
  for (std::size_t m = 0; m < scenes.at("maps").size(); ++m)
    maps.push_back({static_cast<int>(m), Load("Field/Map" + std::to_string(m))});
  return maps;
}

TEST(FieldLayout, TheAreaBossBarsTheWayToTheNextMapAndOnlyIt) {
  const auto maps = Maps();
  ASSERT_FALSE(maps.empty());
  for (const MapLayout& map : maps) {
    SCOPED_TRACE("Map" + std::to_string(map.number));
    const json* next = map.FloorTo(map.number + 1);
    if (!next) continue;  // the last map leads nowhere
    const Tile nextFloor = At(next->at("pos"));
    const auto ownBoss = map.Bosses(map.number);
    // A map's own boss is the one whose table row equals the map number, so Map2 needs exactly one
    // boss with row 2. The assertion also protects the ownBoss[0] below.
    ASSERT_EQ(ownBoss.size(), 1u) << "the map's own area boss (its row in the boss table)";

    Grid guarded = map.Ground();
    guarded.blocked.insert(ownBoss[0]);
    // No boss is blocked in this grid, neither the map's own nor another one.
    Grid open = map.Ground();
    const std::vector<Tile> starts = map.Starts();
    for (int s : {kStartCentre, kStartFromPrevious, kStartFromNext, kStartFromVersus}) {
      SCOPED_TRACE("start point " + std::to_string(s));
      ASSERT_LT(static_cast<std::size_t>(s), starts.size());
      // The two checks lean opposite ways: barring is tested with corner steps allowed, reaching
      // with straight steps only. A gap between two walls that touch at a corner therefore counts
      // as a leak in the first check but not as a path in the second.
      EXPECT_EQ(guarded.Reach(starts[static_cast<std::size_t>(s)], true).count(nextFloor), 0u)
          << "the next floor is reachable around the boss";
      EXPECT_EQ(open.Reach(starts[static_cast<std::size_t>(s)], false).count(nextFloor), 1u)
          << "the next floor cannot be reached even with the boss gone";
    }
  }
}

TEST(FieldLayout, TheWayBackAndEveryObjectAreOpenWithEveryBossStanding) {
  for (const MapLayout& map : Maps()) {
    SCOPED_TRACE("Map" + std::to_string(map.number));
    Grid grid = map.Ground();
    for (Tile b : map.Bosses()) grid.blocked.insert(b);
    const std::vector<Tile> starts = map.Starts();
    // Checked before indexing, since the search below starts from one of these points.
    ASSERT_GT(starts.size(), static_cast<std::size_t>(kStartFromVersus));
    // Straight steps work in both directions, so whatever is reached from here can also get back
    // here.
    const std::set<Tile> reach = grid.Reach(starts[kStartFromPrevious], false);
    for (std::size_t s = 0; s < starts.size(); ++s)
      EXPECT_EQ(reach.count(starts[s]), 1u) << "start point " << s << " is cut off from the way back";
    // A map without a floor to the map numbered one lower skips this check; for map 0 the name
    // looked for is "Map-1".
    if (const json* back = map.FloorTo(map.number - 1)) {
      EXPECT_EQ(reach.count(At(back->at("pos"))), 1u);
    }
    for (const char* key : {"npcs", "shops", "soubiItems", "avatarItems"})
      for (const auto& o : map.data.at(key)) {
        const Tile t = At(o.at("pos"));
        // Bosses are blocked in this grid, so an object sharing a tile with a boss fails here as
        // well.
        EXPECT_FALSE(grid.Solid(t)) << key << " at " << t.first << "," << t.second << " stands in a wall";
        // A character or item is touched from a neighbouring tile.
        bool touchable = false;
        for (Tile n : {Tile{t.first + 1, t.second}, Tile{t.first - 1, t.second}, Tile{t.first, t.second + 1},
                       Tile{t.first, t.second - 1}})
          touchable = touchable || reach.count(n) > 0;
        EXPECT_TRUE(touchable) << key << " at " << t.first << "," << t.second << " cannot be reached";
      }
  }
}

// A start point beside a boss would open its dialog the moment the hero lands there.
TEST(FieldLayout, NoStartPointTouchesAStandingObject) {
  for (const MapLayout& map : Maps()) {
    SCOPED_TRACE("Map" + std::to_string(map.number));
    std::vector<Tile> standing = map.Bosses();
    for (const char* key : {"npcs", "shops", "soubiItems", "avatarItems"})
      for (const auto& o : map.data.at(key)) standing.push_back(At(o.at("pos")));
    const std::vector<Tile> starts = map.Starts();
    // A pair passes when it is at least two tiles apart in column or in row: an offset of (2, 0)
    // passes, while (1, 1) and (0, 0) fail.
    for (std::size_t s = 0; s < starts.size(); ++s)
      for (Tile o : standing)
        EXPECT_TRUE(std::abs(starts[s].first - o.first) > 1 || std::abs(starts[s].second - o.second) > 1)
            << "start point " << s << " next to the object at " << o.first << "," << o.second;
  }
}

// A floor tile is drawn as a way out; every one must be a floor that goes somewhere.
TEST(FieldLayout, EveryFloorTileIsAWorkingFloor) {
  for (const MapLayout& map : Maps()) {
    SCOPED_TRACE("Map" + std::to_string(map.number));
    // Drawing and data are compared both ways: each 'F' in the rows needs an entry here, and each
    // entry needs an 'F' at its tile.
    std::set<Tile> floors;
    for (const auto& f : map.data.at("floors")) floors.insert(At(f.at("pos")));
    const auto rows = map.data.at("tiles").get<std::vector<std::string>>();
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
      for (int c = 0; c < static_cast<int>(rows[static_cast<std::size_t>(r)].size()); ++c)
        if (rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] == 'F') {
          EXPECT_EQ(floors.count({c, r}), 1u) << "floor tile at " << c << "," << r << " leads nowhere";
        }
    // at() throws for a floor placed outside the rows, which fails the test too.
    for (Tile f : floors)
      EXPECT_EQ(rows.at(static_cast<std::size_t>(f.second)).at(static_cast<std::size_t>(f.first)), 'F')
          << "a floor at " << f.first << "," << f.second << " not drawn as one";
  }
}

}  // namespace
}  // namespace orv
