#pragma once
// The run's figures for the records popup: the best damage dealt in one second and the gold
// earned over the last minute. Fed with the game clock by the battle; fixed storage, so a tap
// allocates nothing.
#include <array>
#include <cstdint>

#include "game/core/big_number.h"

namespace orv {

class RunFigures {
 public:
  static constexpr int kGoldWindowSeconds = 60;

  void AddDamage(double now, const DamageSet& amount);
  void AddGold(double now, const DamageSet& amount);
  // The most damage dealt within one whole second of the game clock, the running one included.
  DamageSet BestDamagePerSecond(double now);
  // The gold earned in the last 60 seconds.
  DamageSet GoldPerMinute(double now);

 private:
  void Advance(double now);
  std::int64_t second_ = 0;
  DamageSet damageThisSecond_, best_;
  std::array<DamageSet, kGoldWindowSeconds> gold_{};  // by second modulo the window
};

}  // namespace orv
