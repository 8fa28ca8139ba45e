/*
 * Runs the hero's profile dialog and its grid of avatars, with the save record as the source of
 * what is shown: the press handlers write the record first, and the labels and slots then read it
 * back. BuildHeroStatusPanel wires the widgets and adds the slots, Init fills the dialog and
 * gathers the slots once, and a press on a slot changes the worn avatar and then refreshes the
 * footer, the hero's touch point and this dialog. Two static functions pick from the avatars not
 * yet owned.
 */
#include "game/ui/hero_status_panel.h"

#include <random>
#include <string>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_text_input.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/hero.h"
#include "game/core/save_data.h"
#include "game/field/touch_point.h"
#include "game/scenes/screen_text.h"
#include "game/ui/avatar_drop_item.h"
#include "game/ui/common_canvas.h"
#include "game/ui/fit_text.h"
#include "game/ui/footer_panel.h"
#include "game/ui/hero_content.h"
#include "game/ui/jisseki_prefab.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

void Se(int n) {
  if (SoundManager::HasInstance()) SoundManager::Instance().PlaySE(n);
}

// A number below zero or past the end of the list counts as not owned, so the list may be shorter
// than the range of avatars.
bool Owned(int n) {
  const auto& list = SaveData::Instance().heroAvatarGetBoolIntList;
  return n >= 0 && static_cast<std::size_t>(n) < list.size() && list[static_cast<std::size_t>(n)] != 0;
}

// Draws from the engine's generator while a canvas exists; without one, a local generator seeded
// on first use takes over.
std::uint32_t RandomWord() {
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas) return canvas->GetEngine().NextRandom();
  static std::mt19937 fallback{std::random_device{}()};
  return fallback();
}

}  // namespace

// Checks for the sprite before loading it, so an avatar without a picture yields an empty Sprite.
Sprite AvatarPortrait(Engine& engine, int avatarNum) {
  const std::string path = "Hero/" + std::to_string(avatarNum);
  Resources& res = engine.GetResources();
  return res.HasSprite(path) ? res.LoadSprite(path) : Sprite{};
}

// ---- one slot ----

void AvatarImage::Init(int n) {
  num = n;
  if (avatarImage) avatarImage->sprite = AvatarPortrait(GetEngine(), n);
  CheckContent();
}

// Reads ownership and the worn number afresh but leaves the portrait alone. That is enough after a
// change of avatar, when the slots keep their numbers.
void AvatarImage::CheckContent() {
  const bool owned = Owned(num);
  if (avatarImage) avatarImage->color = owned ? whiteColor : darkColor;
  if (button) button->SetPressable(owned);
  if (imageBG) imageBG->color = num == SaveData::Instance().heroAvatarNumber ? selectColor : whiteColor;
}

void AvatarImage::PressChangeButton() {
  Se(0);
  HeroContent::isGotHeroImage = false;
  // Must come before the refreshes below: ChangeAvatar and the slots' CheckContent take the worn
  // number from the record.
  SaveData::Instance().heroAvatarNumber = num;
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (canvas && canvas->footerPanel) canvas->footerPanel->Koushin();
  if (Hero::s_hero && Hero::s_hero->touchPoint) Hero::s_hero->touchPoint->SetHeroImage();
  // The cast gives null when the panel is not set or is of another type, and the refresh is then
  // skipped.
  if (canvas && canvas->dialogPanel)
    if (auto* panel = dynamic_cast<HeroStatusPanel*>(canvas->dialogPanel->heroStatusPanel)) panel->ChangeAvatar();
}

// ---- the dialog ----

void HeroStatusPanel::ShowName() {
  // The name may shrink to 65% of the full size, for example from 20 to 13.
  if (heroNameText) SetFittedText(*heroNameText, SaveData::Instance().heroName, nameFontSize, nameFontSize * 0.65f);
}

void HeroStatusPanel::Init() {
  const SaveData& record = SaveData::Instance();
  ShowName();
  if (heroImage) heroImage->sprite = AvatarPortrait(GetEngine(), record.heroAvatarNumber);
  if (statusText) {
    std::string damage;
    if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->characters)
      damage = DamageCalcMaster::CalcTani(canvas->characters->CalcHeroDamage());
    statusText->SetText(std::to_string(record.heroLevel) + "\n" + damage);
  }
  // The slots are gathered on the first Init after a build. A slot's place in this list becomes
  // its avatar number in SetAvator, so the grid's children must stay in avatar order.
  if (!isAvatorInited) {
    isAvatorInited = true;
    avatarImageList.clear();
    if (avatarParent)
      for (GameObject* child : avatarParent->Children())
        if (auto* slot = child->GetComponent<AvatarImage>()) avatarImageList.push_back(slot);
  }
  SetAvator();
  // Shown as the gain over a factor of one per avatar: an amount of 1 gives 0 %, 3 gives 200 %.
  if (heroRateText) heroRateText->SetText(std::to_string(record.getAvatarAmount * 100 - 100) + " %");
  // The total is the number of slots, so the list has to be gathered before this.
  if (getAvatarAmountText)
    getAvatarAmountText->SetText(std::to_string(record.getAvatarAmount) + "/" + std::to_string(avatarImageList.size()));
  DialogParent::Init();
}

void HeroStatusPanel::SetAvator() {
  for (std::size_t i = 0; i < avatarImageList.size(); ++i) avatarImageList[i]->Init(static_cast<int>(i));
}

void HeroStatusPanel::ChangeAvatar() {
  for (AvatarImage* slot : avatarImageList) slot->CheckContent();
  if (heroImage) heroImage->sprite = AvatarPortrait(GetEngine(), SaveData::Instance().heroAvatarNumber);
}

void HeroStatusPanel::OpenChangeNamePanel() {
  Se(0);
  if (changeNamePanel) changeNamePanel->SetActive(true);
  if (inputField) {
    // Starts from the current name, which also drops text left from an earlier opening.
    inputField->SetText(SaveData::Instance().heroName);
    inputField->Focus();
  }
}

// Runs from both the OK button and the input field's confirm. The record takes the name before
// ShowName, which reads it there, and is saved last.
void HeroStatusPanel::PressChangeNameButton() {
  Se(0);
  SaveData& record = SaveData::Instance();
  // Taken as typed: an empty name is a name too.
  record.heroName = inputField ? inputField->Text() : record.heroName;
  ShowName();
  if (changeNamePanel) changeNamePanel->SetActive(false);
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->footerPanel) canvas->footerPanel->Koushin();
  SaveData::Save();
}

void HeroStatusPanel::PressJissekiButton() {
  Se(0);
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  GameObject* made = canvas->AddEffect(kJissekiTemplate);
  if (auto* popup = made ? made->GetComponent<JissekiPrefab>() : nullptr) popup->Init();
}

// Picks evenly among the group's gaps, up to the modulo's tiny bias. With 10 and 12 owned in group
// 1 (10 to 16), the candidates are 11, 13, 14, 15 and 16; a random word of 7 gives index 7 % 5 =
// 2, avatar 14.
int HeroStatusPanel::SelectNewAvatarNumber(int avatarGroup) {
  if (avatarGroup < 0 || avatarGroup >= static_cast<int>(std::size(kAvatarGroups))) return -1;
  const AvatarGroupRange g = kAvatarGroups[avatarGroup];
  // Sixteen places cover the largest group, 0 to 9 with ten avatars. A group of more than 16 needs
  // a larger array.
  int candidates[16];
  int count = 0;
  for (int n = g.first; n <= g.last; ++n)
    if (!Owned(n)) candidates[count++] = n;
  // Also keeps the modulo below from dividing by zero.
  if (count == 0) return -1;
  return candidates[RandomWord() % static_cast<std::uint32_t>(count)];
}

std::vector<int> HeroStatusPanel::GetAllNewAvatarNumberList() {
  std::vector<int> list;
  for (int n = 0; n < kShopAvatarCount; ++n)
    if (!Owned(n)) list.push_back(n);
  return list;
}

// ---- builder ----

HeroStatusPanel& BuildHeroStatusPanel(Engine& engine, DialogPanel& dialogs) {
  GameObject& host = dialogs.Object();
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Profile/HeroStatusPanel", &host);
  auto& panel = ui.Root().AddComponent<HeroStatusPanel>();
  panel.changeNamePanel = &ui.Object("ChangeNamePanel");
  panel.inputField = &ui.Get<UiTextInput>("ChangeNamePanel/Box/InputField");
  panel.heroNameText = &ui.Get<UiText>("TitleBar/HeroNameText");
  // Read before any name is fitted; taken later, it could be an already shrunken size, and names
  // would keep getting smaller.
  panel.nameFontSize = panel.heroNameText->FontSize();
  panel.statusText = &ui.Get<UiText>("StatusText");
  panel.heroRateText = &ui.Get<UiText>("AvatarBox/HeroRateText");
  panel.getAvatarAmountText = &ui.Get<UiText>("AvatarBox/GetAvatarAmountText");
  panel.heroImage = &ui.Get<UiImage>("Frame/HeroImage");
  panel.avatarParent = &ui.Object("AvatarGrid");
  ui.Button("TitleBar/RenameButton", [&panel] { panel.OpenChangeNamePanel(); });
  ui.Button("ChangeNamePanel/Box/OkButton", [&panel] { panel.PressChangeNameButton(); });
  panel.inputField->onConfirm = [&panel](const std::string&) { panel.PressChangeNameButton(); };
  ui.Button("JissekiButton", [&panel] { panel.PressJissekiButton(); });
  ui.Button("Close", [&dialogs] { dialogs.CloseDialogPanel(); });

  // The grid: one slot per avatar, child i showing avatar i.
  const int count = static_cast<int>(ui.Number("avatarCount"));
  // Must be at least 1 when there are slots, as it divides the index below. With 5 columns, slot 7
  // lands in column 2 of row 1.
  const int columns = static_cast<int>(ui.Number("columns"));
  const float cell = ui.Number("cellSize");
  for (int i = 0; i < count; ++i) {
    LayoutRefs s = LoadLayoutRefs(engine, "Layout/Profile/AvatarImage", panel.avatarParent);
    s.Root().transform.position = {cell * static_cast<float>(i % columns), cell * static_cast<float>(i / columns)};
    auto& slot = s.Root().AddComponent<AvatarImage>();
    slot.imageBG = &s.Get<UiImage>("");
    slot.avatarImage = &s.Get<UiImage>("AvatarImage");
    slot.button = &s.Button("", [&slot] { slot.PressChangeButton(); });
  }
  AddLocalizeTexts(ui);
  // The flag is static and outlives a panel. Left set, it would make the new panel's Init skip the
  // gathering and show an empty collection.
  HeroStatusPanel::isAvatorInited = false;
  dialogs.heroStatusPanel = &panel;

  RegisterJissekiPrefab(engine);
  RegisterAvatarGetPrefab(engine);
  InstallAvatarDropItems(engine);
  return panel;
}

}  // namespace orv
