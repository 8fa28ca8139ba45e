#pragma once
// The fighters' growth rules as plain functions over values, so they can be checked (and
// benchmarked) without a game: level steps, the reincarnation term, and pricing an offer.
#include "game/core/big_number.h"
#include "game/core/save_data.h"

namespace orv {
namespace level_steps {

inline constexpr float HERO_DAMAGE_UP_RATE = 0.097f;
inline constexpr float HERO_GOLD_UP_RATE = 0.1332f;
inline constexpr float BAISU_DAMAGE = 8.0f;
inline constexpr float BAISU_GOLD = 3.0f;

// Growth per ordinary step; tenth and hundredth steps scale these (StepRate).
struct StepRates {
  float damage = 0;
  float gold = 0;
};

// The rate applied by step `s` for a per-step rate `r` and the class multiplier `baisu`
// (×baisu on every tenth step, ×baisu×10 on every hundredth).
inline float StepRate(int s, float r, float baisu) {
  if (s % 100 == 99) return r * baisu * 10.0f;
  if (s % 10 == 9) return r * baisu;
  return r;
}

// Applies step `s` to a damage value and a price value.
inline void ApplyStep(int s, StepRates rates, DamageSet& damage, DamageSet& gold) {
  damage = DamageCalcMaster::CalcBairitu(damage, StepRate(s, rates.damage, BAISU_DAMAGE));
  gold = DamageCalcMaster::CalcBairitu(gold, StepRate(s, rates.gold, BAISU_GOLD));
}

// The reincarnation count that steepens growth, capped at 10,000.
inline int ReincarnationTerm(int preStageCount) { return preStageCount < 10000 ? preStageCount : 10000; }

StepRates HeroRates(int preStageCount);
StepRates FriendRates(float damageUpRate, float goldUpRate, int preStageCount);

// Replays steps 0 .. levels-1 onto the level-0 values.
void ReplaySteps(int levels, StepRates rates, DamageSet& damage, DamageSet& gold);

// What pricing an offer asked of the gold in hand. `sameWithMoreGold` holds when the size, not the
// gold, ended the offer and every total it compared with the gold sat two or more powers of 1000
// below it: then only the gold's mantissa against the largest of those totals' mantissas counted.
struct GoldUse {
  bool sameWithMoreGold = false;
  DamageSet gold;
  DamageSet largestTotal;  // the compared total with the largest mantissa
};

// Prices the offer for a fighter at `level` with current damage `damage`, current step price
// `stepPrice`, `gold` in hand and the purchase size `levelUpTani` (1: one level; N+1: up to N;
// above 101: as many as affordable). Gold is affordable only when strictly greater than the price.
LevelUpContent PriceLevelUp(int level, const DamageSet& damage, const DamageSet& stepPrice,
                            const DamageSet& gold, int levelUpTani, StepRates rates, GoldUse* use = nullptr);

// Whether pricing the same offer again with `gold` gives exactly the offer `use` came with.
bool SameOfferWith(const GoldUse& use, const DamageSet& gold);

// One fighter's offer, priced again only when the result could differ: the pricing's inputs
// changed, or the gold did in a way the last pricing depended on. The offers are re-read after
// every defeat; with more gold than the MAX size costs, that is every fighter's longest pricing.
class KeptOffer {
 public:
  const LevelUpContent& Price(int level, const DamageSet& damage, const DamageSet& stepPrice, const DamageSet& gold,
                              int levelUpTani, StepRates rates);

 private:
  bool valid_ = false;
  int level_ = 0, levelUpTani_ = 0;
  DamageSet damage_, stepPrice_;
  StepRates rates_;
  GoldUse use_;
  LevelUpContent offer_;
};

}  // namespace level_steps
}  // namespace orv
