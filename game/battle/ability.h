#pragma once
// The fifty bonus totals every permanent bonus feeds (allies' skills, equipped equipment, boss
// pieces, area-boss pieces, treasures). Rebuilt in one pass from the record; read by number.
#include <array>

#include "game/battle/master_tables.h"
#include "game/core/save_data.h"

namespace orv {

class Ability {
 public:
  static constexpr int kCount = 50;
  using Totals = std::array<float, kCount>;

  // T<k> is totalAbilityList[k]. Readers fetch it at the moment of use.
  static inline Totals totalAbilityList{};

  // From the current record and the persistent canvas's tables (nothing but zeros without one).
  static void SetTotalAbility();
  static void SetTotalAbility(const MasterTables& tables);

  // The totals for `record` over `tables`, in 32-bit floats in the order the bonuses are summed.
  static Totals CalcTotalAbility(const SaveData& record, const MasterTables& tables);
};

}  // namespace orv
