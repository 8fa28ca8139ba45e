#pragma once
// The tap battle's rules as plain functions over values: stage growth, bosses, enemy kinds, the
// reward and drops of a defeat, the tap counters and the damage of taps and ally hits. MainPanel
// owns the state and the engine calls; everything here takes the master rows, the bonus totals,
// the record fields and the random rolls as arguments, so each rule can be checked on its own.
//
// Rolls are uniform floats in [0, 100], both ends included, drawn by the caller.
#include <array>
#include <cstddef>
#include <string>

#include "game/core/big_number.h"
#include "game/core/masters.h"
#include "game/core/save_data.h"

namespace orv {
namespace battle_rules {

// The fifty bonus totals (Ability::totalAbilityList); T<k> is totals[k].
using Totals = std::array<float, 50>;

inline constexpr int kEndlessMapNumber = 14;
inline constexpr float kMaxBossTime = 10.0f;    // seconds for a map boss
inline constexpr float kMinBossHpBairitu = -0.99f;  // a boss keeps at least 1 % of its hit points
inline constexpr int kHeroZokusei = 5;           // the element of the hero's taps
inline constexpr int kZokuseiCount = 6;

// Crystal find: the next find threshold is drawn from [kCrystalGetCountMin, kCrystalGetCountEnd).
inline constexpr int kCrystalGetCountMin = 300;
inline constexpr int kCrystalGetCountEnd = 2000;
inline constexpr int kCrystalFindAmount = 5;

inline constexpr float kCriticalBairitu = 10.0f;  // a critical tap deals 11 times

// Floating objects, relative to their pool's position: x uniform in [-x, x], y in [0, y].
inline constexpr float kTapEffectOffsetX = 170.0f, kTapEffectOffsetY = 160.0f;
inline constexpr float kFriendTextOffsetX = 220.0f, kFriendTextOffsetY = 180.0f;
inline constexpr float kFriendTextScale = 0.6f;

inline constexpr const char* kClearText = "CLEAR!";
inline constexpr std::array<const char*, 4> kAreaBossStageText{"エリアボス", "AREA BOSS", "区域首领", "지역 보스"};

// ---- Stages ------------------------------------------------------------------------------------

// The 10th, 20th, ... shown stage (index 9, 19, ...) is a map boss.
inline bool IsBossStage(int stageIndex) { return stageIndex % 10 == 9; }
inline bool IsEndlessMap(int mapNumber) { return mapNumber == kEndlessMapNumber; }

// Full hit points and gold of the current enemy.
struct StageValues {
  DamageSet maxD;
  DamageSet addGold;
};

// The values of stage 0 of a map.
StageValues StageStartValues(const EnemyMaster& row);

// One stage of growth: maxD × (1 + HpUpRate), addGold × (1 + GoldUpRate).
void GrowStage(const EnemyMaster& row, StageValues& values);

// Entering a map: a saved boss stage is lowered by one (a map is never entered on its boss
// stage), then the values of the stage are grown from the row's start one stage at a time,
// skipping the growth step of every boss index. A cleared map (index at MaxStage) is left cleared.
StageValues SetNowStageEnemy(const EnemyMaster& row, int& stageIndex);

// What EnemyCreate puts up for stage index s.
enum class EnemyCreateKind {
  Clear,     // s >= MaxStage: "CLEAR!", a normal enemy with the last stage's values
  WaitBoss,  // the map boss was lost: the stage before it again, with the challenge button
  Boss,      // a boss stage: CreateBoss
  Normal,
};
EnemyCreateKind EnemyCreatePlan(int stageIndex, int maxStage, bool isWaitBossBattle);

// The stage label: "CLEAR!" at MaxStage; otherwise s + 1 and "/" + MaxStage, or "/ ???" on the
// endless map ("/???" while waiting for the boss). StageTextTo writes into a buffer of
// kStageTextMaxLength chars (no terminator) and returns the length.
inline constexpr std::size_t kStageTextMaxLength = 32;
std::size_t StageTextTo(int stageIndex, int maxStage, bool isEndlessMap, bool isWaitBossBattle, char* out);
std::string StageText(int stageIndex, int maxStage, bool isEndlessMap, bool isWaitBossBattle);

// Stage advance after a defeat (area bosses included). Unless waiting for the boss and while below
// MaxStage, the index moves up by one and, when the new index is not a boss stage, the values grow.
// Returns whether the index moved.
bool AdvanceStage(const EnemyMaster& row, int& stageIndex, bool isWaitBossBattle, StageValues& values);

// A lost map boss drops back to the stage before it.
inline int BossLoseStageIndex(int stageIndex) { return stageIndex - 1; }
// The boss-challenge button moves back up to the boss.
inline int BossBattleButtonStageIndex(int stageIndex, int maxStage) {
  return stageIndex + 1 < maxStage ? stageIndex + 1 : maxStage;
}

// ---- Bosses ------------------------------------------------------------------------------------

// The map boss made from the stage enemy's values: hit points × (1 + BossRate) × (1 + max(-0.99,
// -T12)), gold × (1 + BossRate).
StageValues CreateBossValues(const StageValues& stage, const EnemyMaster& row, const Totals& t);

struct AreaBossValues {
  StageValues values;
  float maxBossTime = 0;  // also the starting bossTimer
};
// An area boss: its hit points × (1 + max(-0.99, -T13)), its gold, LimitTime + T19 seconds.
AreaBossValues CreateAreaBossValues(const BossMaster& boss, const Totals& t);

struct BossTimerTick {
  float bossTimer = 0;
  bool ran = false;   // the clock moved (so the time bar is redrawn)
  bool lost = false;  // time ran out: BossLose
};
// The boss clock for one frame: it runs only while taps count, no versus battle runs and a boss
// or area-boss fight is on. Running out leaves the timer at 0.
BossTimerTick BossTimerStep(float bossTimer, float frameTime, bool isTapEnable, bool isTaisenNow,
                            bool isBossFight);

// ---- Enemy kinds, rewards, drops ---------------------------------------------------------------

// isRareEnemyBoolInt values.
inline constexpr int kNormalEnemy = 0, kRareEnemy = 1, kSuperRareEnemy = 2, kUltraRareEnemy = 3;

// SetEnemySprite's choice from roll r: below T20 + 1 the enemy is rare; then ultra rare below T22,
// super rare below T21 + 0.1, otherwise rare.
int EnemySpriteKind(float r, const Totals& t);

enum class DefeatKind { Zako, Rare, SuperRare, UltraRare, MapBoss, AreaBoss };
DefeatKind DeathKind(bool isAreaBossBattle, bool isBossBattle, int isRareEnemyBoolInt);

// DeathCheck acts once the mantissa is no longer positive.
inline bool IsDead(const DamageSet& d) { return !(d.damage > 0.0f); }

// The gold of a defeat from the enemy's base gold G.
DamageSet DefeatReward(const DamageSet& gold, DefeatKind kind, const Totals& t);

// Adds one to a record counter; at the int maximum it stays there instead of wrapping negative.
void CountUp(int& counter);
// Adds the defeat to its counter in the record.
void CountGekiha(SaveData& record, DefeatKind kind);

// Equipment drop after any defeat but an area boss's: roll below T9 + 0.1.
bool SoubiDrops(DefeatKind kind, float roll, const Totals& t);

// The rarity rank of a dropped equipment (DropSelect): 0 if r > SoubiDrop0, 1 if r > SoubiDrop1,
// 2 if r > SoubiDrop2, else 3.
int SoubiDropRank(float r, const EnemyMaster& row);

// Map-boss piece chance in percent: T10 + 1 with a piece of this boss held, else 100 on map 0 and
// 10 elsewhere.
float BossKakeraChance(int mapNumber, int kakeraHeld, const Totals& t);
// A piece drops when the roll is below the chance; a chance of 100 or more always drops.
bool BossKakeraDrops(float roll, float chance);

// Area-boss victory: the DropList entry whose equipment is given (0..4), or -1 when r1 > 90.
int AreaBossDropEntry(float r1, float r2);
// Area-boss piece: once enabled, when r3 <= T10 + 3.
bool AreaBossKakeraDrops(int isAreaBossKakeraEnabled, float r3, const Totals& t);

// ---- Taps and ally hits ------------------------------------------------------------------------

// One tap on the counters of the record. Returns true when it finds crystals: tapCount then
// restarts at 0 and crystalGetCount becomes nextCrystalGetCount (the caller's pick from
// [kCrystalGetCountMin, kCrystalGetCountEnd)); the caller adds kCrystalFindAmount.
bool CountTap(int& tapCount, int& totalTapCount, int& crystalGetCount, int nextCrystalGetCount);

// The active skills as the battle reads them: skill n is active while isUsing[n], with power
// skillPower[n] (SkillMaster.skillList).
inline constexpr int kBattleSkillCount = 6;
struct SkillEffects {
  std::array<bool, kBattleSkillCount> isUsing{};
  std::array<float, kBattleSkillCount> skillPower{};
  bool Active(int n) const { return isUsing[static_cast<std::size_t>(n)]; }
  float Power(int n) const { return skillPower[static_cast<std::size_t>(n)]; }
};

// Skill 1's gold per tap: a tenth of the enemy's gold, × (1 + p1).
DamageSet TapGold(const DamageSet& addGold, float p1);

// T8 + 0.1, plus p4 while skill 4 is active.
float CriticalChance(const SkillEffects& skills, const Totals& t);

struct TapHit {
  DamageSet amount;
  bool critical = false;
  bool skill2Struck = false;  // skill 2 multiplied this tap: show its effect and end it
};
// A tap's damage from the hero's damage: skill 0, then skill 2, then the critical roll (r <= the
// chance multiplies by 11).
TapHit CalcTapDamage(const DamageSet& heroDamage, const SkillEffects& skills, float critRoll, const Totals& t);

// An ally hit's damage: × (1 + p3) while skill 3 is active.
DamageSet CalcFriendHit(const DamageSet& friendDamage, const SkillEffects& skills);

// A hit of `zokusei` heals instead during an area-boss fight whose boss absorbs that element,
// unless skill 5 is active. An element outside the six marks never heals.
bool IsHeal(int zokusei, bool isAreaBossBattle, const std::array<int, kZokuseiCount>& areaBossZokuseiList,
            const SkillEffects& skills);

// Healing never goes past full hit points.
DamageSet Heal(const DamageSet& d, const DamageSet& maxD, const DamageSet& amount);

// The enemy's hit points after a hit, healing or hurting (floored at zero).
DamageSet HitEnemy(const DamageSet& d, const DamageSet& maxD, const DamageSet& amount, bool heal);

}  // namespace battle_rules
}  // namespace orv
