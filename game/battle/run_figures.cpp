/*
 * Keeps the best damage of a single second and a ring of gold sums, one per second. Every add and
 * every query first calls Advance, which closes the finished second and empties the slots about to
 * be reused, so even the two readers change state.
 */
#include "game/battle/run_figures.h"

#include <algorithm>
#include <cmath>

namespace orv {
namespace {

using DCM = DamageCalcMaster;

std::size_t Slot(std::int64_t second) {
  constexpr std::int64_t n = RunFigures::kGoldWindowSeconds;
  // Adding n before the second modulo keeps a negative second in range: -1 gives 59.
  return static_cast<std::size_t>(((second % n) + n) % n);
}

}  // namespace

void RunFigures::Advance(double now) {
  const auto second = static_cast<std::int64_t>(std::floor(now));
  if (second <= second_) return;
  if (DCM::CalcBool(damageThisSecond_, best_)) best_ = damageThisSecond_;
  damageThisSecond_ = {};
  const std::int64_t passed = std::min<std::int64_t>(second - second_, kGoldWindowSeconds);
  // Without this, going from second 59 to 60 would add new gold to second 0's sum.
  for (std::int64_t k = 1; k <= passed; ++k) gold_[Slot(second_ + k)] = {};
  second_ = second;
}

void RunFigures::AddDamage(double now, const DamageSet& amount) {
  Advance(now);
  damageThisSecond_ = DCM::CalcPlus(damageThisSecond_, amount);
}

void RunFigures::AddGold(double now, const DamageSet& amount) {
  Advance(now);
  DamageSet& slot = gold_[Slot(second_)];
  slot = DCM::CalcPlus(slot, amount);
}

DamageSet RunFigures::BestDamagePerSecond(double now) {
  Advance(now);
  return DCM::CalcBool(damageThisSecond_, best_) ? damageThisSecond_ : best_;
}

DamageSet RunFigures::GoldPerMinute(double now) {
  Advance(now);
  DamageSet sum;
  for (const DamageSet& g : gold_) sum = DCM::CalcPlus(sum, g);
  return sum;
}

}  // namespace orv
