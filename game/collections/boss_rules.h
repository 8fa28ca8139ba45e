#pragma once
// The numbers and texts of the boss screens and the treasure menu as plain functions: the area-boss
// panel's status, the boss card's versus strength, the pieces menu's totals and list sizes, the
// treasure prices and bonuses, the ability line and the new-mark rule shared by the lists.
#include <array>
#include <string>
#include <string_view>

#include "game/core/masters.h"

namespace orv {
namespace boss_rules {

using Totals = std::array<float, 50>;

// ---- area-boss panel ---------------------------------------------------------------------------

// The hit-point reduction shown: min(T13, 99.9), 0 for none.
float ShownHpReduction(const Totals& t);
// `mapName` "\n" hit points ["(-" red "%)"] "\n" LimitTime "s" ["(+" T19 ")"].
std::string BossPanelStatusText(std::string_view mapName, const BossMaster& boss, const Totals& t);
// The fight can start once the current map's stages are cleared.
inline bool AreaBossStartable(int stageIndex, int maxStage) { return stageIndex >= maxStage; }

// ---- boss card (versus strength) ---------------------------------------------------------------

// Boss numbers: a map number, or kAreaBossOffset + an area-boss row.
inline constexpr int kAreaBossOffset = 100;
inline bool IsAreaBossNumber(int bossNum) { return bossNum >= kAreaBossOffset; }

struct CardHp {
  int base = 0;
  int perPiece = 0;
};
CardHp MapBossCardHp(const EnemyMaster& row);
CardHp AreaBossCardHp(const BossMaster& row);
// "4000(+279)".
std::string CardHpText(const CardHp& hp, int kakera);

// ---- pieces menu -------------------------------------------------------------------------------

inline constexpr int kAreaBossKakeraNeed = 100;  // pieces that open the area-boss list

struct KakeraTotal {
  bool areaEnabled = false;  // the area tab, and from then on the area-boss piece drop
  float barScale = 0;
};
// Appends the count after the "BOSS pieces " label ("99/100", or "130" from 100 on) to `text`.
// Runs on every footer refresh, so it writes into the caller's kept buffer.
KakeraTotal KakeraTotalFor(int pieces, std::string& text);

// A list's content height with `shown` entries: ((shown - 1) div 3) × 165 + 340 from four on,
// else `current`.
float KakeraListHeight(int shown, float current);

// The number of a piece entry's ability line: AbilityAmount + AbilityAmount / 10 × kakera +
// TextAmount.
float KakeraAbilityNumber(float abilityAmount, int kakera, int textAmount);

// ---- treasures ---------------------------------------------------------------------------------

// The draw price with `owned` treasures: owned² + 1 stones.
inline int HihouDrawPrice(int owned) { return owned * owned + 1; }
// The shown treasure bonus in whole percent: truncate(HihouBonus × level × 100) in floats.
int HihouBonusPercent(float hihouBonus, int level);
// The level price: level + hBonus div 5 stones.
inline int HihouLevelPrice(int level, int hBonus) { return level + hBonus / 5; }
// The list's content height with `owned` treasures: owned × 85 + 95 from three on, else `current`.
float HihouListHeight(int owned, float current);

// ---- shared ------------------------------------------------------------------------------------

// Name, the number in the general float form, then the unit (empty `tani` leaves it off).
void AppendAbilityLine(std::string& out, std::string_view name, float number, std::string_view tani);

// One step of the new-mark rule for an entry, 0.01 s after it was filled. `visible` is whether the
// entry can be seen (its menu is open).
struct NewMarkStep {
  bool showMenuBadge = false;   // show the NEW badge on the menu's footer tab
  bool clearMenuBadge = false;  // clear it
  bool showMark = false;        // the entry's NEW mark after the step
};
NewMarkStep ApplyNewMark(int& showBoolInt, bool visible, bool markShown);

}  // namespace boss_rules
}  // namespace orv
