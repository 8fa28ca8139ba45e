#pragma once
// The ally detail dialog, opened from an ally's portrait: the ally's numbers and strengthening
// levels sold for crystals (price K + 10 for level K + 1, up to MAX_LEVEL).
#include "game/ui/dialog_panel.h"

namespace orv {

class UiImage;
class UiText;

class FriendStatusPanel : public DialogParent {
 public:
  static constexpr int MAX_LEVEL = 100;
  // Crystals for the next strengthening level at level `kyokaLevel`.
  static constexpr int KyokaPrice(int kyokaLevel) { return kyokaLevel + 10; }

  UiText* haveStoneText = nullptr;
  UiText* friendNameText = nullptr;
  UiText* statusText = nullptr;
  UiText* kyokaAmountText = nullptr;
  UiText* friendRateText = nullptr;
  UiText* needAmountText = nullptr;
  UiImage* friendImage = nullptr;
  UiImage* rareFrame = nullptr;
  UiImage* zokuseiImage1 = nullptr;
  UiImage* zokuseiImage2 = nullptr;
  UiButton* kyokaButton = nullptr;
  int friendNumber = 0;

  void FriendStatusPanelInit(int friendNum);
  void CheckContent();
  void PressKyokaButton();
  void PressChara();
};

}  // namespace orv
