/*
 * Sums the player's permanent bonuses into an array indexed by ability number. CalcTotalAbility
 * walks each master table beside the matching list in the record, adds the amounts, and applies
 * the multipliers once the sums are complete. The SetTotalAbility overloads store the result in
 * the shared totalAbilityList, so a change to the record shows there only after another call.
 */
#include "game/battle/ability.h"

#include "game/ui/common_canvas.h"

namespace orv {
namespace {

// Gives null both for an index past the list and for an empty slot, so callers treat the two alike
// as not owned.
template <class T, std::size_t N>
const T* At(const RecordList<T, N>& list, std::size_t i) {
  return i < N && list[i] ? &*list[i] : nullptr;
}

// A number outside the fifty is a data error in the tables; it counts nowhere rather than
// writing past the array.
void Add(Ability::Totals& t, int number, float amount) {
  if (number >= 0 && number < Ability::kCount) t[static_cast<std::size_t>(number)] += amount;
}

}  // namespace

Ability::Totals Ability::CalcTotalAbility(const SaveData& record, const MasterTables& tables) {
  Totals t{};

  int allies = 0;
  const auto friends = tables.friendMasterTable.All();
  for (std::size_t i = 0; i < friends.size(); ++i) {
    const FriendData* f = At(record.friendDataList, i);
    // An ally's level only decides whether it counts; the amount comes from the table row's
    // skillPower.
    if (!f || f->friendLevel == 0) continue;
    Add(t, friends[i].SkillNumber, friends[i].skillPower);
    ++allies;
  }

  const auto soubi = tables.soubiMasterTable.All();
  for (int e : record.soubiSlotList) {
    if (e < 0 || static_cast<std::size_t>(e) >= soubi.size()) continue;  // -1 open, -10 locked
    const SoubiData* d = At(record.soubiDataList, static_cast<std::size_t>(e));
    // Equipped gear without a record counts as level 0 and still gives its base Amount.
    const float level = static_cast<float>(d ? d->level : 0);
    const SoubiMaster& row = soubi[static_cast<std::size_t>(e)];
    Add(t, row.AbilityNumber, row.Amount + row.AmountRate * level);
  }

  int kinds = 0;
  const auto enemies = tables.enemyMasterTable.All();
  for (std::size_t m = 0; m < enemies.size(); ++m) {
    const KakeraData* k = At(record.bossKakeraList, m);
    if (!k || k->kakera == 0) continue;
    Add(t, enemies[m].AbilityNumber, enemies[m].AbilityAmount * static_cast<float>(k->kakera));
    ++kinds;
  }
  const auto bosses = tables.bossMasterTable.All();
  for (std::size_t b = 0; b < bosses.size(); ++b) {
    const KakeraData* k = At(record.areaBossKakeraList, b);
    if (!k || k->kakera == 0) continue;
    Add(t, bosses[b].AbilityNumber, bosses[b].AbilityAmount * static_cast<float>(k->kakera));
    ++kinds;
  }

  // Treasure bonuses add up before they multiply: 0.5 and 0.25 give 1.75, not 1.5 × 1.25.
  float treasureFactor = 1.0f;
  const auto hihou = tables.hihouMasterTable.All();
  for (std::size_t i = 0; i < hihou.size(); ++i) {
    const HihouData* h = At(record.hihouDataList, i);
    if (!h || h->level == 0) continue;
    Add(t, hihou[i].AbilityNumber, hihou[i].Amount + hihou[i].AmountRate * static_cast<float>(h->level));
    treasureFactor += hihou[i].HihouBonus;  // once per owned treasure, whatever its level
  }

  // Must follow the loops, since it scales the finished sum. Ten allies give 10 / 10 + 1 = 2.
  t[23] = t[23] * (static_cast<float>(allies) / 10.0f + 1.0f);
  t[24] = t[24] * (static_cast<float>(kinds) / 30.0f + 1.0f);

  // Totals 23 and 24 get this on top of their own factor: a sum of 5 with ten allies and 1.75
  // becomes 17.5.
  for (int k : {0, 1, 2, 3, 4, 5, 6, 7, 14, 15, 16, 17, 23, 24}) t[static_cast<std::size_t>(k)] *= treasureFactor;
  return t;
}

void Ability::SetTotalAbility(const MasterTables& tables) {
  totalAbilityList = CalcTotalAbility(SaveData::Instance(), tables);
}

void Ability::SetTotalAbility() {
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas) {
    SetTotalAbility(*canvas);
  } else {
    // Empty tables give the loops no rows, so every total becomes 0.
    static const MasterTables kNoTables;
    SetTotalAbility(kNoTables);
  }
}

}  // namespace orv
