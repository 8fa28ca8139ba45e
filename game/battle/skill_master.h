#pragma once
// The hero's active skills: prices and strength by level, using a skill, its active time and its
// cooldown on the game clock, the cooldown kept across restarts through the record's `usedTime`,
// the background time taken off and the crystal shop's cooldown reset. The battle reads
// `skillList` to apply the effects; the footer's skill rows buy and use them.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/core/big_number.h"

namespace orv {

class UiImage;

struct Skill {
  int maxLevel = 0;
  int unlockLevel = 0;
  int limitTime = 0;
  int waitTime = 0;
  float defaultRate = 0, defaultGold = 0;
  float levelUpGoldRate = 0;
  float skillPower = 0;
  float skillUpAmount = 0;
  float waitTimer = 0;
  float usingTimer = 0;
  int skillNum = 0;
  bool isUsing = false;
  bool isWaiting = false;
  DamageSet needGoldSet;

  // The configured strength at level 0 (what `skillPower` goes back to on every Init).
  float baseSkillPower = 0;
  // Name and description for the skill rows, ja, en, zh, ko.
  std::array<std::string, 4> nameList, descriptionList;
  std::array<std::string, 4> shortNameList;  // the battle panel's button caption

  void SetNeedGold() { needGoldSet = DamageSet(defaultRate, defaultGold); }
  void LevelUp() {
    needGoldSet = DamageCalcMaster::CalcBairitu(needGoldSet, levelUpGoldRate);
    skillPower += skillUpAmount;
  }
};

class SkillMaster : public Component {
 public:
  static constexpr int kSkillCount = 6;  // the game defines effects for skills 0 to 5

  // While away: the clock when the game went to the background; on return: the seconds away.
  static inline float backGroundTime = 0;

  // Filled from Data/skills.json by SetUpSkillMaster; a bare component has six empty skills.
  std::vector<Skill> skillList = std::vector<Skill>(kSkillCount);
  // Effect objects on the battle panel (any may be missing).
  GameObject* goldUpEffect = nullptr;  // while skill 1 is active
  GameObject* skill2Effect = nullptr;  // shown when skill 2 strikes; hides itself when played
  GameObject* skill3Effect = nullptr;  // while skill 3 is active
  GameObject* skill5Effect = nullptr;  // while skill 5 is active

  // Prices, powers and restored cooldowns from the record.
  void Init();
  void SkillUse(int num);
  void SkillLevelUp(int num);
  // Takes the time away off every running cooldown, then clears it.
  void BackGroundTimeCheck();
  // Ends every active skill (its effect hidden) and every wait, for a record that replaces the
  // run's own (reincarnation, an imported record).
  void EndEverySkill();
  // Ends every cooldown at once (the crystal shop's reset); active skills stay active.
  void SetSkillTaikiOff();
  // Whether a cooldown is running, so the reset would change something.
  bool AnyWaiting() const;
  // Active and waiting times count down.
  void Update() override;

  // Stores in the record, as a server-clock second, the end of skill `num`'s cooldown
  // `secondsFromNow` seconds ahead.
  void StoreCooldownEnd(int num, double secondsFromNow);

  // The effect object shown while skill `num` is active (skills 1, 3 and 5), else null.
  GameObject* ActiveEffect(int num) const;

  // The server clock of the start (0 when there is none) and the seconds since it was taken.
  static std::int64_t ServerTime();
  double Clock() const;
};

// The one-shot strike of skill 2: pops up over the enemy, steps its frames and hides itself.
class Skill2Effect : public Component {
 public:
  UiImage* image = nullptr;
  std::vector<Sprite> frames;
  float fps = 14;

  void OnEnable() override;
  void Update() override;
  // Hides the effect; called by its own display when it has played.
  void SelfDestroy() { Object().SetActive(false); }

 private:
  float time_ = 0;
  int shown_ = -1;
};

// A looping skill aura (gold rain, ally war cry, element breaker): steps its frames and pulses
// while shown.
class SkillAura : public Component {
 public:
  UiImage* image = nullptr;
  std::vector<Sprite> frames;
  float fps = 8;
  float pulse = 0.08f;  // scale swing
  float period = 0.8f;

  void OnEnable() override;
  void Update() override;

 private:
  float time_ = 0;
  int shown_ = -1;
};

// Reads Data/skills.json into `master.skillList` and builds the skill effects
// (`Layout/Battle/SkillEffects`) under the battle panel's node.
void SetUpSkillMaster(Engine& engine, SkillMaster& master, GameObject& battleNode);

}  // namespace orv
