#pragma once
// Treasures: an owned treasure's entry in the treasure menu (level, bonuses, level-up for stones)
// and the draw result dialog.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/ui/dialog_panel.h"

namespace orv {

class UiButton;
class UiImage;
class UiText;

inline const std::array<std::string, 4> kHihouBonusLabel{"秘宝ボーナス +", "Benefit of Treasures +", "珍宝效益 +",
                                                         "비보의 혜택 +"};

class HihouContent : public Component {
 public:
  UiButton* thisButton = nullptr;  // the level button
  UiImage* hihouImage = nullptr;
  GameObject* newImage = nullptr;
  UiText* hihouNameText = nullptr;
  UiText* levelText = nullptr;
  UiText* abilityText = nullptr;
  UiText* hihouBonusText = nullptr;
  UiText* needAmountText = nullptr;
  int hihouNumber = 0;
  int hBonus = 0;  // the shown treasure bonus in whole percent, from the last Init
  const std::array<std::string, 4>& s1 = kHihouBonusLabel;

  // Fills the entry of treasure `num` and returns its shown bonus (0, hidden, when not owned).
  int Init(int num);
  void PressLevelUpButton();
  // The new-mark step for this entry; the footer badge goes to menu 4.
  void ApplyNewMark();

 private:
  std::string line_;  // kept: refreshes follow every defeat
};

class HihouGetPanel : public DialogParent {
 public:
  GameObject* hihouObject = nullptr;
  UiImage* hihouImage = nullptr;
  UiText* hihouNameText = nullptr;
  UiText* hihouBonusText = nullptr;
  UiText* abilityText = nullptr;
  std::vector<int> miGetHihouNumList;
  const std::array<std::string, 4>& s1 = kHihouBonusLabel;
  int lastHihouNumber = -1;  // the treasure the last draw gave
  // The pick among `count` missing treasures: an index in [0, count). Tests may replace it.
  std::function<int(int count)> pickSource;

  // Draws a missing treasure, recomputes the bonus totals, refreshes the footer and pops in.
  void Init() override;
};

}  // namespace orv
