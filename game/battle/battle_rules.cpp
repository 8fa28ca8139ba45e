/*
 * Computes stage values, boss values, rewards, drops and damage purely from its arguments, keeping
 * no state between calls. SetNowStageEnemy gives the values on entering a map and AdvanceStage
 * grows them after defeats, while the boss values are derived from them without changing them. A
 * hit gets its amount from CalcTapDamage or CalcFriendHit, IsHeal decides its direction and
 * HitEnemy applies it. After a defeat, DeathKind picks the kind that the reward, the counters and
 * the equipment drop depend on.
 */
#include "game/battle/battle_rules.h"

#include <limits>

#include <charconv>
#include <cstring>

// The balance was tuned on these exact float steps; no fused multiply-adds.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace orv {
namespace battle_rules {
namespace {

using DCM = DamageCalcMaster;

float MaxF(float a, float b) { return a > b ? a : b; }

}  // namespace

StageValues StageStartValues(const EnemyMaster& row) {
  return {DamageSet(row.HpRate, row.HpAmount), DamageSet(row.GoldRate, row.GoldAmount)};
}

// Live play and map entry both grow through this one step, so float rounding falls the same way in
// each.
void GrowStage(const EnemyMaster& row, StageValues& values) {
  values.maxD = DCM::CalcBairitu(values.maxD, row.HpUpRate);
  values.addGold = DCM::CalcBairitu(values.addGold, row.GoldUpRate);
}

StageValues SetNowStageEnemy(const EnemyMaster& row, int& stageIndex) {
  // Only a boss fight is never resumed; a map cleared on a boss index stays cleared.
  if (IsBossStage(stageIndex) && stageIndex < row.MaxStage) stageIndex -= 1;
  StageValues values = StageStartValues(row);
  // The loop counts the stages already left behind, 0 to stageIndex - 1. A saved index of 19 on a
  // 50-stage map becomes 18, and skipping index 9 leaves 17 growths.
  for (int i = 0; i < stageIndex; ++i) {
    if (!IsBossStage(i)) GrowStage(row, values);
  }
  return values;
}

// The order decides: a cleared map stays cleared even while the waiting flag is set, and waiting
// comes before the boss test.
EnemyCreateKind EnemyCreatePlan(int stageIndex, int maxStage, bool isWaitBossBattle) {
  if (stageIndex >= maxStage) return EnemyCreateKind::Clear;
  if (isWaitBossBattle) return EnemyCreateKind::WaitBoss;
  if (IsBossStage(stageIndex)) return EnemyCreateKind::Boss;
  return EnemyCreateKind::Normal;
}

// The caller's buffer must hold kStageTextMaxLength chars, because the number writes are bounded
// by that size. Two ten-digit numbers and the slash take 21 of the 32.
std::size_t StageTextTo(int stageIndex, int maxStage, bool isEndlessMap, bool isWaitBossBattle, char* out) {
  if (stageIndex >= maxStage) {
    const std::size_t n = std::strlen(kClearText);
    std::memcpy(out, kClearText, n);
    return n;
  }
  char* end = out + kStageTextMaxLength;
  char* p = std::to_chars(out, end, static_cast<long long>(stageIndex) + 1).ptr;
  if (isEndlessMap) {
    const char* tail = isWaitBossBattle ? "/???" : "/ ???";
    const std::size_t n = std::strlen(tail);
    std::memcpy(p, tail, n);
    p += n;
  } else {
    *p++ = '/';
    p = std::to_chars(p, end, maxStage).ptr;
  }
  return static_cast<std::size_t>(p - out);
}

std::string StageText(int stageIndex, int maxStage, bool isEndlessMap, bool isWaitBossBattle) {
  char buffer[kStageTextMaxLength];
  return std::string(buffer, StageTextTo(stageIndex, maxStage, isEndlessMap, isWaitBossBattle, buffer));
}

bool AdvanceStage(const EnemyMaster& row, int& stageIndex, bool isWaitBossBattle, StageValues& values) {
  if (isWaitBossBattle || stageIndex >= row.MaxStage) return false;
  stageIndex = stageIndex + 1 < row.MaxStage ? stageIndex + 1 : row.MaxStage;
  // The new index is tested, not the old one: moving from 8 to 9 brings no growth, and moving from
  // 9 to 10 does.
  if (!IsBossStage(stageIndex)) GrowStage(row, values);
  return true;
}

StageValues CreateBossValues(const StageValues& stage, const EnemyMaster& row, const Totals& t) {
  StageValues boss;
  const DamageSet grown = DCM::CalcBairitu(stage.maxD, row.BossRate);
  // The cut is limited before it is applied. With 100 hit points, BossRate 2 and t[12] = 0.5 the
  // boss gets 300, then 150; with t[12] = 5 the limit of -0.99 leaves 3.
  boss.maxD = DCM::CalcBairitu(grown, MaxF(kMinBossHpBairitu, -t[12]));
  boss.addGold = DCM::CalcBairitu(stage.addGold, row.BossRate);
  return boss;
}

AreaBossValues CreateAreaBossValues(const BossMaster& boss, const Totals& t) {
  AreaBossValues r;
  r.values.maxD = DCM::CalcBairitu(boss.damageSet, MaxF(kMinBossHpBairitu, -t[13]));
  r.values.addGold = boss.goldSet;
  r.maxBossTime = boss.LimitTime + t[19];
  return r;
}

BossTimerTick BossTimerStep(float bossTimer, float frameTime, bool isTapEnable, bool isTaisenNow,
                            bool isBossFight) {
  BossTimerTick tick;
  tick.bossTimer = bossTimer;
  // A paused clock returns the given time with ran and lost both false, so the caller can store
  // the result either way.
  if (!isTapEnable || isTaisenNow || !isBossFight) return tick;
  tick.ran = true;
  tick.bossTimer = bossTimer - frameTime;
  if (tick.bossTimer <= 0.0f) {
    tick.lost = true;
    tick.bossTimer = 0.0f;
  }
  return tick;
}

// With all totals at zero, a roll of 0.5 is rare and 0.05 is super rare. The rare test comes
// before the ultra-rare one, so t[22] only matters for rolls below t[21] + 0.1.
int EnemySpriteKind(float r, const Totals& t) {
  if (!(r < t[20] + 1.0f)) return kNormalEnemy;
  if (r >= t[21] + 0.1f) return kRareEnemy;
  if (r < t[22]) return kUltraRareEnemy;
  return kSuperRareEnemy;
}

// A boss flag outranks the sprite kind, so a boss fight is never rewarded as a rare enemy.
DefeatKind DeathKind(bool isAreaBossBattle, bool isBossBattle, int isRareEnemyBoolInt) {
  if (isAreaBossBattle) return DefeatKind::AreaBoss;
  if (isBossBattle) return DefeatKind::MapBoss;
  switch (isRareEnemyBoolInt) {
    case kRareEnemy: return DefeatKind::Rare;
    case kSuperRareEnemy: return DefeatKind::SuperRare;
    case kUltraRareEnemy: return DefeatKind::UltraRare;
    default: return DefeatKind::Zako;
  }
}

DamageSet DefeatReward(const DamageSet& gold, DefeatKind kind, const Totals& t) {
  // Summed left to right in float, as the bonus was always computed.
  float bairitu = 0;
  // The sum is a bonus on top of the base gold: with all totals at zero a rare enemy pays 1 + 10 =
  // 11 times.
  switch (kind) {
    case DefeatKind::Zako: bairitu = t[6] + t[14]; break;
    case DefeatKind::Rare: bairitu = t[6] + 10.0f + t[16]; break;
    case DefeatKind::SuperRare: bairitu = t[6] + 100.0f + t[16]; break;
    case DefeatKind::UltraRare: bairitu = t[6] + 1000.0f + t[16]; break;
    case DefeatKind::MapBoss: bairitu = t[6] + t[15]; break;
    case DefeatKind::AreaBoss: bairitu = t[6] + t[17]; break;
  }
  return DCM::CalcBairitu(gold, bairitu);
}

void CountUp(int& counter) {
  if (counter < std::numeric_limits<int>::max()) ++counter;
}

void CountGekiha(SaveData& record, DefeatKind kind) {
  switch (kind) {
    case DefeatKind::Zako: CountUp(record.zakoGekihaCount); break;
    case DefeatKind::Rare: CountUp(record.rareGekihaCount); break;
    case DefeatKind::SuperRare: CountUp(record.superRareGekihaCount); break;
    case DefeatKind::UltraRare: CountUp(record.ultraRareGekihaCount); break;
    case DefeatKind::MapBoss: CountUp(record.bossGekihaCount); break;
    case DefeatKind::AreaBoss: CountUp(record.areaBossGekihaCount); break;
  }
}

bool SoubiDrops(DefeatKind kind, float roll, const Totals& t) {
  return kind != DefeatKind::AreaBoss && roll < t[9] + 0.1f;
}

// A roll equal to a threshold falls through to the next rank. With thresholds 30, 10 and 2, a roll
// of 20 gives rank 1 and a roll of 10 gives rank 2.
int SoubiDropRank(float r, const EnemyMaster& row) {
  if (r > row.SoubiDrop0) return 0;
  if (r > row.SoubiDrop1) return 1;
  if (r > row.SoubiDrop2) return 2;
  return 3;
}

float BossKakeraChance(int mapNumber, int kakeraHeld, const Totals& t) {
  if (kakeraHeld != 0) return t[10] + 1.0f;
  return mapNumber == 0 ? 100.0f : 10.0f;
}

bool BossKakeraDrops(float roll, float chance) {
  // The roll may be exactly 100; a certain piece must still drop.
  return roll < chance || chance >= 100.0f;
}

// Once r1 passes, r2 splits into bands of 50, 25, 12.5, 9.5 and 3 percent for entries 0 to 4.
int AreaBossDropEntry(float r1, float r2) {
  if (r1 > 90.0f) return -1;
  if (r2 >= 50.0f) return 0;
  if (r2 >= 25.0f) return 1;
  if (r2 >= 12.5f) return 2;
  if (r2 >= 3.0f) return 3;
  return 4;
}

bool AreaBossKakeraDrops(int isAreaBossKakeraEnabled, float r3, const Totals& t) {
  return isAreaBossKakeraEnabled != 0 && r3 <= t[10] + 3.0f;
}

bool CountTap(int& tapCount, int& totalTapCount, int& crystalGetCount, int nextCrystalGetCount) {
  CountUp(tapCount);
  CountUp(totalTapCount);
  // The comparison is strict, so a threshold of 200 pays on the 201st tap. The next threshold is
  // taken over only on a find; on other taps the caller's pick is ignored.
  if (tapCount <= crystalGetCount) return false;
  tapCount = 0;
  crystalGetCount = nextCrystalGetCount;
  return true;
}

DamageSet TapGold(const DamageSet& addGold, float p1) {
  // A factor of -0.9 keeps 1 - 0.9, a tenth: 100 gold becomes 10, and p1 = 1 then makes it 20.
  const DamageSet tenth = DCM::CalcBairitu(addGold, -0.9f);
  return DCM::CalcBairitu(tenth, p1);
}

float CriticalChance(const SkillEffects& skills, const Totals& t) {
  float c = t[8] + 0.1f;
  if (skills.Active(4)) c = c + skills.Power(4);
  return c;
}

// The bonuses multiply one another. A hero damage of 10 with skill 0 at power 1, skill 2 at power
// 4 and a critical gives 10 × 2 × 5 × 11 = 1100.
TapHit CalcTapDamage(const DamageSet& heroDamage, const SkillEffects& skills, float critRoll, const Totals& t) {
  TapHit hit;
  hit.amount = heroDamage;
  if (skills.Active(0)) hit.amount = DCM::CalcBairitu(hit.amount, skills.Power(0));
  if (skills.Active(2)) {
    hit.amount = DCM::CalcBairitu(hit.amount, skills.Power(2));
    hit.skill2Struck = true;
  }
  if (critRoll <= CriticalChance(skills, t)) {
    hit.amount = DCM::CalcBairitu(hit.amount, kCriticalBairitu);
    hit.critical = true;
  }
  return hit;
}

DamageSet CalcFriendHit(const DamageSet& friendDamage, const SkillEffects& skills) {
  if (!skills.Active(3)) return friendDamage;
  return DCM::CalcBairitu(friendDamage, skills.Power(3));
}

bool IsHeal(int zokusei, bool isAreaBossBattle, const std::array<int, kZokuseiCount>& areaBossZokuseiList,
            const SkillEffects& skills) {
  // The range test must come before the lookup, since zokusei is used directly as an array index.
  if (zokusei < 0 || zokusei >= kZokuseiCount) return false;
  return areaBossZokuseiList[static_cast<std::size_t>(zokusei)] == 1 && isAreaBossBattle && !skills.Active(5);
}

DamageSet Heal(const DamageSet& d, const DamageSet& maxD, const DamageSet& amount) {
  const DamageSet healed = DCM::CalcPlus(d, amount);
  // The sum may overshoot before it is capped: 50 + 70 against a maximum of 100 returns maxD
  // itself.
  if (!DCM::CalcBool(maxD, healed)) return maxD;
  return healed;
}

DamageSet HitEnemy(const DamageSet& d, const DamageSet& maxD, const DamageSet& amount, bool heal) {
  return heal ? Heal(d, maxD, amount) : DCM::CalcMainasu(d, amount);
}

}  // namespace battle_rules
}  // namespace orv
