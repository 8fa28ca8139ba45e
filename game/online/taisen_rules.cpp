/*
 * Computes the versus mode's numbers and short texts in free functions that keep no state: master
 * rows, counters and the random source all come in as arguments. Boss hit points and reward come
 * out together because both rest on the same truncated rate. Damage, cooldown and critical checks
 * are single formulas, so the caller applies the results and stores them.
 */
#include "game/online/taisen_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "game/core/masters.h"

namespace orv::taisen_rules {

int CoolTimeTextTo(float sa, char* buf) {
  const int s = static_cast<int>(std::trunc(sa));
  // snprintf returns the length it wanted, not what fitted, so the result is clamped to the 15
  // characters the buffer can hold beside its terminator.
  const int n = std::snprintf(buf, 16, "%02d:%02d", s / 60, s % 60);
  return n < 0 ? 0 : (n > 15 ? 15 : n);
}

std::string CoolTimeText(float sa) {
  char buf[16];
  return std::string(buf, static_cast<std::size_t>(CoolTimeTextTo(sa, buf)));
}

float CoolDownLeft(int taisenPlayTime, std::int64_t nowtime, double secondsSinceStart) {
  // The clocks are subtracted as 64-bit integers before the float conversion, which would round
  // second counts as large as 1700000000.
  return static_cast<float>(static_cast<std::int64_t>(taisenPlayTime) - nowtime) - static_cast<float>(secondsSinceStart);
}

BossStats MapBossStats(const EnemyMaster& row, int kakera) {
  // Truncation comes first: rate 3.7 counts as 3, so 10 pieces give 3 * 1310 + 1000 = 4930 hit
  // points and a reward of 3.
  const int h = static_cast<int>(row.TaisenBossHpRate);
  return {h * (kakera * 31 + 1000) + 1000, h};
}

BossStats AreaBossStats(const BossMaster& row, int kakera) {
  // One is added after truncation, so rate 2.0 gives 3.
  const int h = static_cast<int>(row.HpRate) + 1;
  return {(kakera * 54 + 3000) * h + 10000, h};
}

int TapDamage(int avatarAmount, int preStageCount) { return avatarAmount * avatarAmount + preStageCount + 10; }

bool IsCritical(float roll, float criticalTotal) { return roll <= criticalTotal + kCriticalBonus; }

int FriendAmount(int kyokaLevel, int preStageCount) { return kyokaLevel * 10 + preStageCount + 1; }

std::string SeisekiText(const std::string& battle, const std::string& win, const std::string& lose, std::size_t lang) {
  static constexpr std::array<const char*, 4> s1{"戦 ", "BATTLE ", "BATTLE ", "BATTLE "};
  static constexpr std::array<const char*, 4> s2{"勝", "-", "-", "-"};
  static constexpr std::array<const char*, 4> s3{"負", "", "", ""};
  const std::size_t l = lang < 4 ? lang : 1;
  return battle + s1[l] + win + s2[l] + lose + s3[l];
}

std::vector<int> PickOpponents(int listSize, int spots, const std::function<std::uint32_t()>& next) {
  std::vector<int> order(static_cast<std::size_t>(std::max(listSize, 0)));
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  const std::size_t picked = std::min(order.size(), static_cast<std::size_t>(std::max(spots, 0)));
  // The first `picked` steps of a Fisher-Yates shuffle.
  for (std::size_t i = 0; i < picked; ++i) {
    // j is never below i, so entries already picked stay in place; i stays below the size, so the
    // modulus is never zero.
    const std::size_t j = i + next() % (order.size() - i);
    std::swap(order[i], order[j]);
  }
  order.resize(picked);
  return order;
}

}  // namespace orv::taisen_rules
