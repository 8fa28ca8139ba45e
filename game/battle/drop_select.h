#pragma once
// Picks the equipment a defeat (or a draw) hands out: a rarity rank from the map row's thresholds,
// then a uniform entry of that rank.
#include <array>
#include <cstdint>
#include <vector>

#include "game/battle/master_tables.h"

namespace orv {

struct DropSelect {
  // `r` a roll in [0, 100], `pick` any uniform 32-bit number. -1 when the map row is missing or
  // the chosen rank holds no equipment.
  static int SelectDropSoubiNumber(const MasterTables& tables, const std::array<std::vector<int>, 4>& soubiRareRankList,
                                   int mapNumber, float r, std::uint32_t pick);
};

}  // namespace orv
