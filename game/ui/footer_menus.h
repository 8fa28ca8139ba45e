#pragma once
// The footer's menus: 0 hero and skills, 1 allies, 5 crystal shop; 2, 3 and 4 (equipment, bosses,
// treasures) show their captions until their screens land.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/core/big_number.h"
#include "game/ui/footer_panel.h"

namespace orv {

class FriendContent;
class HeroContent;
class SkillButton;
class SkillContent;
class UiScrollView;

using LocalizedLabels = std::array<std::string, 4>;  // ja, en, zh, ko

class FooterMenu0 : public FooterMenuParent {
 public:
  HeroContent* heroContent = nullptr;
  std::vector<SkillContent*> skillContentList;  // one row per skill, made on the first refresh
  // Makes skill `num`'s row under the skill list (set by the builder).
  std::function<SkillContent&(int num)> makeSkillRow;
  // The battle panel's button for each skill, made with the rows; none without a battle panel.
  std::vector<SkillButton*> skillButtonList;
  std::function<SkillButton*(int num)> makeSkillButton;
  float skillListTop = 0;  // the reincarnation row sits above the skill rows in the list
  UiScrollView* skillList = nullptr;
  float skillRowHeight = 70;
  GameObject* SelectLevelPanel = nullptr;
  UiText* selectLevelButtonText = nullptr;
  GameObject* tenseiContent = nullptr;
  UiButton* tenseiButton = nullptr;
  int menuNum = 0;
  LocalizedLabels footerTopStringList{"タップダメージ", "Tap damage", "点击损害", "탭 데미지"};

  void Init(int num) override;
  void PressOpenSelectLevelButton();
  void PressSelectLevelButton(int upLevel);
  void SetSelectLevelText();
  // Reincarnation itself arrives with its own screen; the button opens it through the dialogs.
  void PressTenseiButton();

  // "Lv x1", "Lv x10", "Lv x100" or "Lv xMAX" for a level-up size.
  static std::string SelectLevelText(int levelUpTani);
};

class FooterMenu1 : public FooterMenuParent {
 public:
  GameObject* contentParent = nullptr;  // the scroll content; child i is ally i's row
  std::vector<FriendContent*> friendContentList;
  bool isFirstInited = false;
  LocalizedLabels footerTopStringList{"合計DPS", "Total DPS", "总量 DPS", "총 DPS"};
  // The list sizing for few rows, and the row pitch beyond, from the layout.
  Vec2 shortListPosition{0, 177};
  float shortListHeight = 355, rowHeight = 85, listPadding = 95;

  void Init(int num) override;
  void SetParentHeight(int c);

  // Makes the row of ally `num` under the list content (set by the builder; the rows are made on
  // the first refresh, once the tables are in).
  std::function<FriendContent&(int num)> makeRow;
  UiScrollView* list = nullptr;
};

class FooterMenu5 : public FooterMenuParent {
 public:
  GameObject* contentParent = nullptr;
  std::array<UiButton*, 3> useButtonList{};  // 0 gold pack, 1 skill reset, 2 equipment draw
  std::array<int, 3> useAmountList{};        // crystal change of each button (a price is negative)
  std::array<UiText*, 3> useAmountTextList{};
  UiText* goldAmountText = nullptr;
  DamageSet goldSet;  // the gold pack
  float closedOfferHeight = 780;
  // The equipment draw stays not pressable until the equipment screens hook it up.
  bool gatyaWired = false;

  void Init(int num) override;
  void Update() override;
  void CheckContent();
  void SetParentHeight();
  void PressGoldButton();
  void PressSkillButton();
  // Wired when equipment lands.
  void GatyaButton();
  // Whether the balance covers button i's price.
  bool Affordable(int i) const;
};

// Menus 2, 3 and 4 until their own screens: a caption and nothing else.
class FooterCaptionMenu : public FooterMenuParent {
 public:
  void Init(int num) override { FooterMenuParent::Init(num); }
};

}  // namespace orv
