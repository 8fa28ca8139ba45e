#pragma once
// One skill's row in footer menu 0: name, level and strength, the unlock / level-up purchase
// with its price, the use button, and the active or waiting time counted down every frame.
#include <array>
#include <string>

#include "engine/core/object.h"
#include "game/ui/footer_menus.h"

namespace orv {

class Engine;
class UiButton;
class UiText;

class SkillContent : public Component {
 public:
  int skillNum = 0;
  UiText* nameText = nullptr;
  UiText* descriptionText = nullptr;
  UiText* levelText = nullptr;
  UiText* effectText = nullptr;
  UiText* usingTimeText = nullptr;    // the active time left
  GameObject* waitingLabel = nullptr;
  UiText* waitingTimeText = nullptr;  // the cooldown left, mm:ss
  UiText* levelButtonText = nullptr;  // the level button's caption
  UiText* needGoldText = nullptr;
  UiButton* levelUpButton = nullptr;
  UiButton* useButton = nullptr;
  GameObject* lockImage = nullptr;
  GameObject* noSkillImage = nullptr;
  GameObject* newImage = nullptr;

  LocalizedLabels footerTopStringList1{"アンロック", "UNLOCK", "开锁", "잠금 해제"};
  LocalizedLabels footerTopStringList2{"最大レベル", "MAX", "MAX", "MAX"};
  LocalizedLabels footerTopStringList3{"レベルアップ", "LEVEL UP", "LEVEL UP", "레벨 업"};

  void Awake() override;
  void Init(int num);
  void Update() override;
  void PressLevelUpButton();
  void PressUseButton();

  // The use both the row and the battle panel's button make: sound, the skill, its effect.
  static void UseSkill(int num);
  // For a press on a level button that is off: the hero level it waits for, or the gold.
  static void SayWhyLocked(Engine& engine, int num);

  // "{0:f1}s" of an active time, and "mm:ss" of a waiting time (whole seconds; minutes may pass 99).
  static std::size_t UsingTimeText(float usingTimer, char* out, std::size_t size);
  static std::size_t WaitingTimeText(float waitTimer, char* out, std::size_t size);
};

// Builds one skill row (`Layout/Footer/SkillRow`) under `parent`.
SkillContent& BuildSkillContent(Engine& engine, GameObject& parent, int num);

// A skill's button on the battle panel, so a skill is at hand with any menu open or none: its
// short name, and below it the unlock level, the active time left, the wait left, or "USE".
class SkillButton : public Component {
 public:
  int skillNum = 0;
  UiButton* button = nullptr;
  UiText* markText = nullptr;
  UiText* stateText = nullptr;
  LocalizedLabels readyLabels{"使う", "USE", "使用", "사용"};

  void Init(int num);
  void Update() override;
  void PressUseButton();
  void PressLockedButton();  // not learned yet: says what it waits for
};

// Builds skill `num`'s button (`Layout/Battle/SkillButton`) in the bar, `step` apart.
SkillButton& BuildSkillButton(Engine& engine, GameObject& bar, int num, float step);

}  // namespace orv
