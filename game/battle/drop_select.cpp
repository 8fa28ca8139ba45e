/*
 * Turns a roll and a pick into one equipment number, with -1 for nothing to give.
 */
#include "game/battle/drop_select.h"

#include "game/battle/battle_rules.h"

namespace orv {

int DropSelect::SelectDropSoubiNumber(const MasterTables& tables, const std::array<std::vector<int>, 4>& soubiRareRankList,
                                      int mapNumber, float r, std::uint32_t pick) {
  const auto rows = tables.enemyMasterTable.All();
  if (mapNumber < 0 || static_cast<std::size_t>(mapNumber) >= rows.size()) return -1;
  const int rank = battle_rules::SoubiDropRank(r, rows[static_cast<std::size_t>(mapNumber)]);
  const auto& list = soubiRareRankList[static_cast<std::size_t>(rank)];
  if (list.empty()) return -1;
  // The empty check above also keeps this modulo from dividing by zero; pick 4 of three entries
  // gives index 1.
  return list[pick % list.size()];
}

}  // namespace orv
