/*
 * Sells avatars and equipment for white stones. SetShopContent rolls the offers into the slots, a
 * pressed slot hands its offer to PressContent, and KakuninYes checks it again, takes the payment
 * and grants the goods. In an offer, syurui 0 is an avatar and the rolls use 1 for equipment.
 * Koshin must run after a change of balance or ownership, since it decides which slots can be
 * pressed.
 */
#include "game/ui/shop_panel.h"

#include <algorithm>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/collections/soubi_draw.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/avatar_drop_item.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_panel.h"
#include "game/ui/hero_status_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

// Silent when no sound manager exists, so the shop also works without one.
void Se(int n) {
  if (SoundManager::HasInstance()) SoundManager::Instance().PlaySE(n);
}

// Builds one slot of either kind from its layout and wires it to the panel. It starts hidden and
// appears when Init gives it an offer.
template <class Slot>
Slot& BuildSlot(Engine& engine, ShopPanel& panel, GameObject& parent, std::string_view layout, Vec2 pos) {
  LayoutRefs s = LoadLayoutRefs(engine, layout, &parent);
  s.Root().transform.position = pos;
  auto& slot = s.Root().AddComponent<Slot>();
  slot.shopPanel = &panel;
  slot.image = &s.Get<UiImage>("Image");
  slot.amount = &s.Get<UiText>("Price/AmountText");
  slot.button = &s.Button("", [&slot] { slot.PressButton(); });
  s.Root().SetActive(false);
  return slot;
}

}  // namespace

// ---- slots ----

void ShopSlotContent::Init(const ShopContent& s) {
  // Stored before SetImage, which takes the picture number from it.
  shopContent = s;
  SetImage();
  if (amount) amount->SetText(std::to_string(s.amount));
  Object().SetActive(true);
}

void ShopSlotContent::AmountCheck() {
  // An avatar picked up on the field since the offers were rolled is no longer for sale.
  const bool sold = shopContent.syurui == 0 && AvatarOwned(shopContent.contentNum);
  // Equipment never counts as sold here; it can be bought as long as the stones suffice, even if
  // the player already has it.
  if (button) button->SetPressable(!sold && SaveData::Instance().whiteBall >= shopContent.amount);
}

void ShopSlotContent::PressButton() {
  if (shopPanel) shopPanel->PressContent(shopContent, Object());
}

void ShopAvatarContent::SetImage() {
  if (image) image->sprite = AvatarPortrait(GetEngine(), shopContent.contentNum);
}

void ShopSoubiContent::SetImage() {
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  const int n = shopContent.contentNum;
  // A number outside the image list leaves the sprite as it was instead of reading past the end.
  if (image && canvas && n >= 0 && static_cast<std::size_t>(n) < canvas->soubiImageList.size())
    image->sprite = canvas->soubiImageList[static_cast<std::size_t>(n)];
}

// ---- the panel ----

ShopPanel* ShopPanel::Instance() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  return canvas && canvas->dialogPanel ? dynamic_cast<ShopPanel*>(canvas->dialogPanel->shopPanel) : nullptr;
}

void ShopPanel::Init() {
  // Offers roll when the versus base starts; a field shopkeeper sells what was rolled there, so
  // walking from map to map cannot re-roll them. Only a run that has not rolled yet rolls here.
  if (!rolled_) SetShopContent();
  if (kakuninPanel) kakuninPanel->SetActive(false);
  Koshin();
  DialogParent::Init();
}

void ShopPanel::Koshin() {
  if (whiteStoneAmount) whiteStoneAmount->SetText(std::to_string(SaveData::Instance().whiteBall));
  for (ShopAvatarContent* slot : avatarList) slot->AmountCheck();
  for (ShopSoubiContent* slot : soubiList) slot->AmountCheck();
}

void ShopPanel::SetShopContent() {
  // Set even if nothing can be offered below, so Init does not roll again on a later opening.
  rolled_ = true;
  for (ShopAvatarContent* slot : avatarList) slot->Object().SetActive(false);
  for (ShopSoubiContent* slot : soubiList) slot->Object().SetActive(false);

  const std::vector<int> avatars = HeroStatusPanel::GetAllNewAvatarNumberList();
  // With fewer new avatars than slots, the remaining slots keep the hidden state set above.
  const std::size_t shown = std::min(avatarList.size(), avatars.size());
  // An avatar costs its number squared: number 7 is 49 stones.
  for (std::size_t i = 0; i < shown; ++i) avatarList[i]->Init({0, avatars[i], avatars[i] * avatars[i]});

  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  const int rows = canvas ? static_cast<int>(canvas->soubiMasterTable.All().size()) : 0;
  // Without equipment rows only avatars are on sale; the remainder below would otherwise divide by
  // zero.
  if (rows <= 0) return;
  for (ShopSoubiContent* slot : soubiList) {
    // Each slot draws on its own, so one equipment may be on offer twice.
    const int e = static_cast<int>(GetEngine().NextRandom() % static_cast<std::uint32_t>(rows));
    // Later rows are cheaper, and the last still costs 3: with 100 rows, row 0 is 300 stones and
    // row 99 is 3.
    slot->Init({1, e, 3 * (rows - e)});
  }
}

void ShopPanel::PressContent(const ShopContent& s, GameObject& g) {
  // The offer is copied, so the confirmation keeps the price and goods that were pressed. Nothing
  // is paid until KakuninYes.
  nowContent = s;
  nowObject = &g;
  Se(0);
  if (kakuninPanel) kakuninPanel->SetActive(true);
}

void ShopPanel::KakuninYes() {
  Se(0);
  if (kakuninPanel) kakuninPanel->SetActive(false);
  SaveData& record = SaveData::Instance();
  // A stale confirmation (the balance changed meanwhile) must not buy on credit.
  if (!nowObject || !nowObject->ActiveSelf() || record.whiteBall < nowContent.amount) return;
  // The avatar may have been gained while the question was open. Nothing is charged then, and the
  // refresh disables its slot.
  if (nowContent.syurui == 0 && AvatarOwned(nowContent.contentNum)) {
    Koshin();
    return;
  }
  // Hiding the slot marks the offer as used: a second yes fails the ActiveSelf check above, and
  // the slot stays empty until the next roll.
  nowObject->SetActive(false);
  record.whiteBall -= nowContent.amount;
  if (nowContent.syurui == 0) {
    GrantAvatar(nowContent.contentNum);
  } else {
    SoubiDraw::Acquire(nowContent.contentNum);
  }
  // Saved after both the payment and the goods, so this save holds the two together.
  SaveData::Save();
  Koshin();
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->footerPanel) canvas->footerPanel->Koushin();
}

void ShopPanel::KakuninNo() {
  Se(1);
  if (kakuninPanel) kakuninPanel->SetActive(false);
}

// ---- builder ----

ShopPanel& BuildShopPanel(Engine& engine, DialogPanel& dialogs) {
  // Loads the panel under the dialogs' object, wires its buttons and fills both grids with hidden
  // slots; the offers come later, from SetShopContent.
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Shop/ShopPanel", &dialogs.Object());
  auto& panel = ui.Root().AddComponent<ShopPanel>();
  panel.kakuninPanel = &ui.Object("KakuninPanel");
  panel.whiteStoneAmount = &ui.Get<UiText>("Have/WhiteStoneAmount");
  ui.Button("KakuninPanel/Box/YesButton", [&panel] { panel.KakuninYes(); });
  ui.Button("KakuninPanel/Box/NoButton", [&panel] { panel.KakuninNo(); });
  ui.Button("Close", [&dialogs] { dialogs.CloseDialogPanel(); });

  const nlohmann::json& data = ui.Data();
  auto grid = [&](const char* key, auto makeSlot) {
    const nlohmann::json& g = data.at(key);
    const int count = g.at("count").get<int>(), columns = g.at("columns").get<int>();
    const float w = g.at("cell").at(0).get<float>(), h = g.at("cell").at(1).get<float>();
    // Fills row by row: with 4 columns, slot 5 lands in column 1 of row 1, at (w, h). The layout
    // must give at least one column when it asks for slots, as both the remainder and the quotient
    // divide by it.
    for (int i = 0; i < count; ++i)
      makeSlot(Vec2{w * static_cast<float>(i % columns), h * static_cast<float>(i / columns)});
  };
  GameObject& avatars = ui.Object("AvatarSlots");
  grid("avatarSlots", [&](Vec2 pos) {
    panel.avatarList.push_back(&BuildSlot<ShopAvatarContent>(engine, panel, avatars, "Layout/Shop/ShopAvatarContent", pos));
  });
  GameObject& soubi = ui.Object("SoubiSlots");
  grid("soubiSlots", [&](Vec2 pos) {
    panel.soubiList.push_back(&BuildSlot<ShopSoubiContent>(engine, panel, soubi, "Layout/Shop/ShopSoubiContent", pos));
  });
  AddLocalizeTexts(ui);
  // Registers the panel with the dialogs, which is where Instance() looks for it.
  dialogs.shopPanel = &panel;
  return panel;
}

}  // namespace orv
