#include "game/battle/level_steps.h"

namespace orv::level_steps {

StepRates HeroRates(int preStageCount) {
  const float p = static_cast<float>(ReincarnationTerm(preStageCount));
  return {HERO_DAMAGE_UP_RATE + p / 1000.0f, HERO_GOLD_UP_RATE + p / 10000.0f};
}

StepRates FriendRates(float damageUpRate, float goldUpRate, int preStageCount) {
  const float p = static_cast<float>(ReincarnationTerm(preStageCount));
  return {damageUpRate + p / 1000.0f, goldUpRate};  // allies' prices carry no reincarnation term
}

void ReplaySteps(int levels, StepRates rates, DamageSet& damage, DamageSet& gold) {
  for (int s = 0; s < levels; ++s) ApplyStep(s, rates, damage, gold);
}

LevelUpContent PriceLevelUp(int level, const DamageSet& damage, const DamageSet& stepPrice,
                            const DamageSet& gold, int levelUpTani, StepRates rates) {
  LevelUpContent c;
  c.levelCount = 0;
  c.totalNeedGold = DamageSet(0, 0);
  c.nowNeedGold = stepPrice;
  c.totalAddDamage = DamageSet(0, 0);
  c.nowAddDamage = damage;
  DamageSet previousPrice;
  bool affordable = false;
  for (;;) {
    c.totalAddDamage = c.nowAddDamage;
    previousPrice = c.nowNeedGold;
    ApplyStep(level + c.levelCount, rates, c.nowAddDamage, c.nowNeedGold);
    c.totalNeedGold = DamageCalcMaster::CalcPlus(c.totalNeedGold, c.nowNeedGold);
    ++c.levelCount;
    affordable = DamageCalcMaster::CalcBool(gold, c.totalNeedGold);
    if (!affordable || c.levelCount >= levelUpTani) break;
  }
  if (c.levelCount == 1) {
    c.isEnableLevelUp = affordable;
    c.nowAddDamage = DamageCalcMaster::CalcMainasu(c.nowAddDamage, damage);
  } else {
    // The last counted level is the one that broke the loop (or one past the size): take it back.
    c.nowAddDamage = DamageCalcMaster::CalcMainasu(c.totalAddDamage, damage);
    --c.levelCount;
    c.totalNeedGold = DamageCalcMaster::CalcMainasu(c.totalNeedGold, c.nowNeedGold);
    c.isEnableLevelUp = true;
    DamageCalcMaster::CalcInput(c.nowNeedGold, previousPrice);
  }
  return c;
}

}  // namespace orv::level_steps
