#pragma once
// The shopkeeper's shop: avatars and equipment for white balls. Offers are rolled when the versus
// base starts (it calls SetShopContent; the first opening of a run that has not been there rolls
// once); the shopkeepers on the field maps sell the same offers. Buying asks first, pays, grants
// with the item's popup and removes the offer until the next roll.
#include <vector>

#include "engine/core/object.h"
#include "game/ui/dialog_panel.h"

namespace orv {

class Engine;
class ShopPanel;
class UiButton;
class UiImage;
class UiText;

struct ShopContent {
  int syurui = 0;      // 0 avatar, 1 equipment
  int contentNum = 0;  // avatar or equipment number
  int amount = 0;      // price in white balls
};

// One offer slot; the avatar and equipment slots differ only in their picture.
class ShopSlotContent : public Component {
 public:
  ShopPanel* shopPanel = nullptr;
  UiImage* image = nullptr;
  UiText* amount = nullptr;
  UiButton* button = nullptr;
  ShopContent shopContent;

  void Init(const ShopContent& s);
  // Pressable exactly when the white balls cover the price.
  void AmountCheck();
  void PressButton();

 protected:
  virtual void SetImage() = 0;
};

class ShopAvatarContent : public ShopSlotContent {
 protected:
  void SetImage() override;
};

class ShopSoubiContent : public ShopSlotContent {
 protected:
  void SetImage() override;
};

class ShopPanel : public DialogParent {
 public:
  GameObject* kakuninPanel = nullptr;
  UiText* whiteStoneAmount = nullptr;
  std::vector<ShopAvatarContent*> avatarList;
  std::vector<ShopSoubiContent*> soubiList;
  ShopContent nowContent;
  GameObject* nowObject = nullptr;

  void Init() override;
  void Koshin();
  void SetShopContent();
  void PressContent(const ShopContent& s, GameObject& g);
  void KakuninYes();
  void KakuninNo();

  // The host's shop, if it has one.
  static ShopPanel* Instance();

 private:
  bool rolled_ = false;
};

// Builds "Layout/Shop/ShopPanel" into the dialog host and sets it as the host's shopPanel.
ShopPanel& BuildShopPanel(Engine& engine, DialogPanel& dialogs);

}  // namespace orv
