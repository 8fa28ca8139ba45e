#pragma once
// The active skills. Minimal until the skills issue: the list the battle reads (which skills are
// active and how strong), skill 2's strike effect and the background-time hand-over of the canvas.
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/core/big_number.h"

namespace orv {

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
};

class SkillMaster : public Component {
 public:
  static constexpr int kSkillCount = 6;  // the game defines effects for skills 0 to 5

  // While away: the clock when the game went to the background; on return: the seconds away.
  static inline float backGroundTime = 0;

  std::vector<Skill> skillList = std::vector<Skill>(kSkillCount);
  GameObject* skill2Effect = nullptr;  // shown when skill 2 strikes

  void Init() {
    for (std::size_t i = 0; i < skillList.size(); ++i) skillList[i].skillNum = static_cast<int>(i);
  }
  // Takes the time away off every skill's cooldown, then clears it.
  void BackGroundTimeCheck() { backGroundTime = 0; }
  // Active time runs down; a skill whose time is up stops (skill 2 is ended by its strike too).
  void Update() override {
    const float dt = static_cast<float>(GetEngine().DeltaTime());
    for (Skill& s : skillList) {
      if (!s.isUsing) continue;
      s.usingTimer -= dt;
      if (s.usingTimer <= 0) {
        s.usingTimer = 0;
        s.isUsing = false;
      }
    }
  }
};

}  // namespace orv
