#pragma once
// The versus mode's arithmetic: entry cooldown, the opponent boss's hit points and reward, tap and
// ally damage, and the texts built from them. Plain integers throughout (no big numbers here).
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orv {

class BossMaster;
class EnemyMaster;

namespace taisen_rules {

inline constexpr int kAreaBossOffset = 100;  // a boss number from 100 up is area boss row n - 100
inline constexpr int kFreeEntryCooldown = 3600;
inline constexpr int kPaidEntryCrystals = 10;
inline constexpr float kBattleSeconds = 20;
inline constexpr int kCriticalMultiplier = 10;
inline constexpr float kCriticalBonus = 0.1f;  // percent added to the critical-chance total

// Remaining cooldown as minutes:seconds, both at least two digits; minutes are not capped at 59.
// `sa` is truncated toward zero first.
std::string CoolTimeText(float sa);
// Writes the same into `buf` (at least 16 bytes) and returns the length; allocation-free.
int CoolTimeTextTo(float sa, char* buf);

// Seconds left of the free entry's cooldown on the game clock.
float CoolDownLeft(int taisenPlayTime, std::int64_t nowtime, double secondsSinceStart);

struct BossStats {
  int hp = 0;
  int reward = 0;  // white balls on a win
};
BossStats MapBossStats(const EnemyMaster& row, int kakera);
BossStats AreaBossStats(const BossMaster& row, int kakera);

int TapDamage(int avatarAmount, int preStageCount);
bool IsCritical(float roll, float criticalTotal);
int FriendAmount(int kyokaLevel, int preStageCount);

// The list entries the base's `spots` spots show: distinct entries drawn from the whole list of
// `listSize` (every entry has the same chance; a shorter list fills as many spots as it has
// entries). `next` is a uniform 32-bit generator.
std::vector<int> PickOpponents(int listSize, int spots, const std::function<std::uint32_t()>& next);

// "12戦 8勝4負" / "12BATTLE 8-4": the record line of an opponent's profile.
std::string SeisekiText(const std::string& battle, const std::string& win, const std::string& lose,
                        std::size_t lang);

}  // namespace taisen_rules
}  // namespace orv
