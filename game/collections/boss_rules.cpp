/*
 * Works out the numbers, texts, list sizes and new-mark steps for the boss and treasure screens
 * and keeps no state of its own. What outlives a call sits with the caller: some functions append
 * to its string without clearing it, and ApplyNewMark advances its counter.
 */
#include "game/collections/boss_rules.h"

#include <algorithm>

#include "game/core/big_number.h"
#include "game/ui/float_text.h"

namespace orv {
namespace boss_rules {

// A negative total passes through; BossPanelStatusText then leaves the bracket out.
float ShownHpReduction(const Totals& t) { return std::min(t[13], 99.9f); }

std::string BossPanelStatusText(std::string_view mapName, const BossMaster& boss, const Totals& t) {
  std::string s(mapName);
  s += '\n';
  s += DamageCalcMaster::CalcTani(DamageSet(boss.HpRate, boss.HpAmount));
  const float red = ShownHpReduction(t);
  if (red > 0) {
    s += "(-";
    AppendFloatText(s, red);
    s += "%)";
  }
  s += '\n';
  AppendFloatText(s, boss.LimitTime);
  s += 's';
  if (t[19] > 0) {
    s += "(+";
    AppendFloatText(s, t[19]);
    s += ')';
  }
  return s;
}

// The rate is truncated first: 3.7 counts as 3, giving 4000 and 93 per piece.
CardHp MapBossCardHp(const EnemyMaster& row) {
  const int k = static_cast<int>(row.TaisenBossHpRate);
  return {k * 1000 + 1000, k * 31};
}

CardHp AreaBossCardHp(const BossMaster& row) {
  // Truncation comes before the + 1, so an HpRate of 2.7 gives 3: base 19000, 162 per piece.
  const int k = static_cast<int>(row.HpRate) + 1;
  return {k * 3000 + 10000, k * 54};
}

std::string CardHpText(const CardHp& hp, int kakera) {
  return std::to_string(hp.base) + "(+" + std::to_string(kakera * hp.perPiece) + ")";
}

KakeraTotal KakeraTotalFor(int pieces, std::string& text) {
  KakeraTotal r;
  text += std::to_string(pieces);
  if (pieces < kAreaBossKakeraNeed) {
    text += '/';
    text += std::to_string(kAreaBossKakeraNeed);
    r.barScale = static_cast<float>(pieces) / static_cast<float>(kAreaBossKakeraNeed);
  } else {
    r.areaEnabled = true;
    r.barScale = 1;
  }
  return r;
}

float KakeraListHeight(int shown, float current) {
  // The division stays in integers, so the height grows by whole rows of three: 4 to 6 entries
  // give 505, 7 give 670.
  return shown >= 4 ? static_cast<float>((shown - 1) / 3) * 165.0f + 340.0f : current;
}

float KakeraAbilityNumber(float abilityAmount, int kakera, int textAmount) {
  return abilityAmount + abilityAmount / 10.0f * static_cast<float>(kakera) + static_cast<float>(textAmount);
}

int HihouBonusPercent(float hihouBonus, int level) {
  const float product = hihouBonus * static_cast<float>(level);
  const float percent = product * 100.0f;
  // The cast drops the fraction: 0.125 at level 3 is 37.5 and shows as 37.
  return static_cast<int>(percent);
}

float HihouListHeight(int owned, float current) {
  return owned >= 3 ? static_cast<float>(owned) * 85.0f + 95.0f : current;
}

void AppendAbilityLine(std::string& out, std::string_view name, float number, std::string_view tani) {
  out.append(name);
  AppendFloatText(out, number);
  out.append(tani);
}

// State 0 asks for the badge until the entry is seen, which moves it to 1 and shows the mark.
// State 1 lasts until a step finds the entry hidden; that moves it to 2, where the mark stays off.
NewMarkStep ApplyNewMark(int& showBoolInt, bool visible, bool markShown) {
  NewMarkStep step;
  step.showMark = markShown;
  switch (showBoolInt) {
    case 0:
      if (!visible) {
        step.showMenuBadge = true;
      } else {
        step.clearMenuBadge = true;
        showBoolInt = 1;
        step.showMark = true;
      }
      break;
    case 1:
      if (!visible) {
        showBoolInt = 2;
        step.showMark = false;
      }
      break;
    default:
      step.showMark = false;
      break;
  }
  return step;
}

}  // namespace boss_rules
}  // namespace orv
