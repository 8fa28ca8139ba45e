#pragma once
// The record side of a reincarnation: what a new run starts from and what it keeps. Plain
// functions over the record, so the rules test without a game.
#include "game/core/big_number.h"
#include "game/core/save_data.h"

namespace orv::tensei_rules {

// The endless map's starting stage never passes this.
inline constexpr int kMugenStartCap = 90000;
// Each reincarnation starts the endless map this many stages further in.
inline constexpr int kMugenStagesPerTensei = 5;
// The area boss whose defeat opens reincarnation (its entry in `bossWinList`).
inline constexpr int kTenseiBossNumber = 3;

// Start gold of a new run: 100, times 101 per whole unit of bonus total 25 (truncated toward zero;
// nothing below 1 counts).
DamageSet StartGold(float t25);

// The endless map's starting stage after reincarnation number `preStageCount`.
int MugenStartStage(int preStageCount);

// Whether the current run may reincarnate.
inline bool CanTensei(const SaveData& record) { return record.bossWinList[kTenseiBossNumber] != 0; }

// Applies the reset to `record` in one pass (no save): pays the run's stones, counts the
// reincarnation, starts gold, maps, stages, hero, allies and skills over and clears the beaten
// bosses and taken field equipment. Collections, other currencies, avatars, options, tutorials
// and statistics stay. `t25` is bonus total 25 at the moment of the press.
void ApplyReset(SaveData& record, float t25);

}  // namespace orv::tensei_rules
