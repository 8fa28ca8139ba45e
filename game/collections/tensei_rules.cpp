/*
 * Computes what a new run starts with and writes it over the old run's fields in the record.
 * ApplyReset does the writing and takes the gold and the endless map's stage from the two
 * functions before it.
 */
#include "game/collections/tensei_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/battle/battle_rules.h"

namespace orv::tensei_rules {
namespace {

// Past this many steps the gold is beyond every unit suffix; the cap only keeps an absurd bonus
// total from stalling the press.
constexpr double kMaxGoldSteps = 100000;

}  // namespace

DamageSet StartGold(float t25) {
  DamageSet gold(0, 100);
  // Truncation comes before the clamp: 1.99 gives one step, -3 gives none.
  const double steps = std::clamp(std::trunc(static_cast<double>(t25)), 0.0, kMaxGoldSteps);
  for (int i = 0; i < static_cast<int>(steps); ++i) gold = DamageCalcMaster::CalcBairitu(gold, 100);
  return gold;
}

int MugenStartStage(int preStageCount) {
  // The product is 64-bit because a large count times 5 overflows an int; the cap then makes the
  // narrowing lossless.
  const std::int64_t stage = static_cast<std::int64_t>(std::max(preStageCount, 0)) * kMugenStagesPerTensei;
  return static_cast<int>(std::min<std::int64_t>(stage, kMugenStartCap));
}

void ApplyReset(SaveData& record, float t25) {
  record.totalDragonStone += record.preStageStone;
  record.stone += record.preStageStone;
  record.preStageStone = 0;
  // Counted before the stage loop below, which needs the new number: a count of 2 becomes 3 and
  // gives stage 15.
  record.preStageCount += 1;
  record.goldSet = StartGold(t25);
  record.dropSoubiList.fill(0);
  record.heroLevel = 1;
  record.nowMapNumber = 0;
  for (auto& e : record.friendDataList) {
    if (!e) continue;
    e->friendLevel = 0;
    e->isEnableBoolInt = 0;
  }
  for (auto& e : record.skillDataList) {
    if (!e) continue;
    e->skillLevel = 0;
    e->usedTime = 0;
  }
  constexpr auto kMugen = static_cast<std::size_t>(battle_rules::kEndlessMapNumber);
  // Must run before the loop overwrites the stage this run reached.
  record.mugenStageMax = std::max(record.stageNumberList[kMugen], record.mugenStageMax);
  for (std::size_t i = 0; i < record.stageNumberList.size(); ++i)
    record.stageNumberList[i] = i == kMugen ? MugenStartStage(record.preStageCount) : 0;
  record.bossWinList.fill(0);
}

}  // namespace orv::tensei_rules
