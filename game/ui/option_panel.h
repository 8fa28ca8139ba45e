#pragma once
// The option dialog: music and effect volume, the allies' portrait strip on the battle panel,
// credits, privacy policy and how-to pages.
#include "game/ui/dialog_panel.h"

namespace orv {

class UiText;

class OptionPanel : public DialogParent {
 public:
  static constexpr int kMaxVolume = 10;

  GameObject* howToButton = nullptr;
  GameObject* creditPanel = nullptr;
  GameObject* praporiPanel = nullptr;  // privacy policy
  GameObject* howToPanel = nullptr;
  UiText* friendImageButtonText = nullptr;
  UiText* bgmText = nullptr;
  UiText* seText = nullptr;

  void Init() override;
  void PressBGMPlus();
  void PressBGMMainasu();
  void PressSEPlus();
  void PressSEMainasu();
  void ChangeFriendImage();
  void ChangeCreditPanel();
  void PressPurapori();
  void PressHowToButton();
  void CloseHowToPanel();

 private:
  void ChangeVolume(int& volume, int step, UiText* label);
};

}  // namespace orv
