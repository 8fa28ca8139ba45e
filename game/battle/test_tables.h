#pragma once
// Small master tables for the game's rule tests, written as the CSV the loader reads.
#include <string>

#include "game/battle/master_tables.h"
#include "game/core/text_resources.h"

namespace orv::testing {

// Loads whichever of the six tables `texts` holds; the others stay empty.
inline void LoadTestTables(MasterTables& tables, const MemoryTextResources& texts) {
  auto load = [&](auto& table) {
    if (texts.LoadText(table.FilePath)) table.Load(texts);
  };
  load(tables.enemyMasterTable);
  load(tables.friendMasterTable);
  load(tables.soubiMasterTable);
  load(tables.bossMasterTable);
  load(tables.hihouMasterTable);
  load(tables.abilityMasterTable);
}

// `rows` lines of `line(i)` under `header`.
template <class F>
std::string Csv(const std::string& header, int rows, F&& line) {
  std::string out = header + "\n";
  for (int i = 0; i < rows; ++i) out += line(i) + "\n";
  return out;
}

}  // namespace orv::testing
