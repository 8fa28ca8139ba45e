#pragma once
// The hero's row in footer menu 0: name, level, tap damage, the animated portrait and the level
// purchase button with its offer.
#include <array>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "game/ui/footer_menus.h"

namespace orv {

class UiImage;

class HeroContent : public Component {
 public:
  UiText* heroNameText = nullptr;
  float nameFontSize = 0;   // the name label's full size; long names shrink, then are cut
  std::string shownName;    // refitted only when the name changes (this runs on every refresh)
  bool nameFitted = false;
  UiText* levelText = nullptr;
  UiText* damageText = nullptr;
  UiText* needGoldText = nullptr;
  UiText* upLevelText = nullptr;
  UiText* upDamageText = nullptr;
  UiButton* levelUpButton = nullptr;
  GameObject* newImage = nullptr;
  UiImage* rareFrameImage = nullptr;
  UiImage* heroImage = nullptr;
  std::vector<Sprite> spList;
  int num = 0;
  float timer = 1;
  std::array<int, 4> imageNumList{1, 0, 1, 2};
  static inline bool isGotHeroImage = false;
  LocalizedLabels footerTopStringList{"レベルアップ x", "LEVEL UP x", "LEVEL UP x", "레벨 업 x"};

  void Awake() override;
  // Refreshes the row; returns the tap damage text.
  std::string Init();
  void ContentCheck();
  void Update() override;
  void Changer();
  void PressLevelUpButton();
  void PressHeroImage();
};

}  // namespace orv
