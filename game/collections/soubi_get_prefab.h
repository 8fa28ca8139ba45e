#pragma once
// The acquisition popup: the equipment just obtained, its rarity frame and name, with a NEW badge
// for a first copy. One popup per acquisition, made from "Effect/SoubiGetPrefab" under the canvas
// and destroyed when the player taps it away.
#include <string_view>

#include "engine/core/object.h"

namespace orv {

class Engine;
class UiButton;
class UiImage;
class UiText;

class SoubiGetPrefab : public Component {
 public:
  static constexpr std::string_view kTemplate = "Effect/SoubiGetPrefab";

  GameObject* childPanel = nullptr;  // the card that pops in
  UiImage* rareFrame = nullptr;
  UiImage* soubiImage = nullptr;
  GameObject* newImage = nullptr;
  UiText* soubiNameText = nullptr;
  UiButton* panelBgButton = nullptr;  // closes the popup once its lock runs out
  float popTime = 0.4f, lockTime = 0.3f;

  // Fills and shows the popup for equipment `getNum`. Call before raising its level: a level of 0
  // is what makes the NEW badge show.
  void Init(int getNum);
  void SelfDestroy();

  // Creates a popup under the canvas and shows `getNum` in it; nullptr without a canvas.
  static SoubiGetPrefab* Show(int getNum);

 private:
  Sequence PanelButtonLock();
  SequenceHandle lock_;
};

// Registers "Effect/SoubiGetPrefab" (once per engine).
void RegisterSoubiGetPrefab(Engine& engine);

}  // namespace orv
