#pragma once
// Opponents made up from the game's own boss and hero tables, for when too few real players can
// fill a list. The same seed and reincarnation count always give the same opponent, so a handle
// needs to store only those two.

#include <cstdint>
#include <string_view>

#include "server/record.h"

namespace orv::server {

// `are` is the asking player's reincarnation count plus five, as the opponent-list request sends it.
PlayerRecord GeneratedOpponent(int64_t seed, int32_t are);

namespace generated_detail {
// The tables built in (the same files the game ships).
std::string_view BossTable();
std::string_view HeroTable();
}  // namespace generated_detail

}  // namespace orv::server
