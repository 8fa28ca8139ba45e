#pragma once
// One ally's row in footer menu 1: name, level, damage per second, portrait, element, strengthening
// frame, bonus skill and its progress bar, the hire / level-up button and the on/off switch.
#include <string>

#include "engine/core/object.h"
#include "game/core/big_number.h"
#include "game/ui/footer_menus.h"

namespace orv {

class UiImage;

class FriendContent : public Component {
 public:
  UiText* nameText = nullptr;
  UiText* levelText = nullptr;
  UiText* damageText = nullptr;
  UiText* skillText = nullptr;
  UiText* needGoldText = nullptr;
  UiText* upLevelText = nullptr;
  UiText* upDamageText = nullptr;
  UiText* onOffText = nullptr;
  UiButton* levelUpButton = nullptr;
  UiButton* onOffButton = nullptr;
  GameObject* newImage = nullptr;
  UiImage* rareFrameImage = nullptr;
  UiImage* zokuseiImage = nullptr;
  UiImage* friendImage = nullptr;
  GameObject* skillBar = nullptr;
  GameObject* offImageObject = nullptr;
  int friendNum = 0;
  LocalizedLabels footerTopStringList{"レベルアップ x", "LEVEL UP x", "LEVEL UP x", "레벨 업 x"};

  // Refreshes and shows row `num`; returns the ally's damage per second.
  DamageSet Init(int num);
  void ContentCheck();
  void CheckOnOffButton();
  void PressOnOffButton();
  void PressLevelUpButton();
  void PressFriendImage();

  // One hit spread over the seconds between hits.
  static DamageSet PerSecond(const DamageSet& hit, float speed);
  // Puts the strengthening frame for `kLevel` on `s`.
  static void SetFriendRareFrame(int kLevel, UiImage& s);

 private:
  std::string skillLine_;  // the skill text, kept so refreshing it allocates nothing
};

}  // namespace orv
