/*
 * Places avatar pickups on field maps, grants their avatar when the hero touches them and
 * announces it in a popup. The installed hook gives each pickup its number and group; Start then
 * chooses an avatar or removes the pickup, and Touch makes the grant. GrantAvatar changes only the
 * record in memory, so Touch saves once its own flag is set too. The popup is created from a
 * template under the common canvas, and its button stays locked for a short time.
 */
#include "game/ui/avatar_drop_item.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/data_json.h"
#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "engine/world/world.h"
#include "game/battle/hero.h"
#include "game/core/save_data.h"
#include "game/field/field_map.h"
#include "game/field/field_objects.h"
#include "game/field/touch_point.h"
#include "game/scenes/screen_text.h"
#include "game/ui/comfort_options.h"
#include "game/ui/common_canvas.h"
#include "game/ui/hero_status_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

// Returns a pointer into the record itself, so a write through it changes what the next save
// stores. A number outside the list gives null.
int* DropFlag(int num) {
  auto& flags = SaveData::Instance().dropAvatorItemList;
  if (num < 0 || static_cast<std::size_t>(num) >= flags.size()) return nullptr;
  return &flags[static_cast<std::size_t>(num)];
}

GameObject& BuildAvatarGetPrefab(Engine& engine, GameObject* parent) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Profile/AvatarGetPrefab", parent);
  auto& popup = ui.Root().AddComponent<AvatarGetPrefab>();
  popup.childPanel = &ui.Object("ChildPanel");
  popup.heroImage = &ui.Get<UiImage>("ChildPanel/HeroImage");
  popup.panelBgButton = &ui.Button("", [&popup] { popup.SelfDestroy(); });
  // The layout's timings replace the defaults declared in the class.
  popup.popTime = ui.Number("popTime");
  popup.lockTime = ui.Number("lockTime");
  AddLocalizeTexts(ui);
  return ui.Root();
}

}  // namespace

// ---- the field pickup ----

void AvatarDropItem::Start() {
  getAvatarNum = HeroStatusPanel::SelectNewAvatarNumber(avatarGroup);
  const int* flag = DropFlag(dropItemNumber);
  // A pickup without an entry in the list goes away as well, because taking it could not be
  // recorded. A result of -1 means the group has nothing left to give.
  if (!flag || *flag != 0 || getAvatarNum == -1) {
    // Set before Destroy, so a contact that still arrives for this object grants nothing.
    taken_ = true;
    Object().Destroy();
    return;
  }
  // A dark silhouette of the avatar waiting there.
  if (auto* sr = GetComponent<SpriteRenderer>()) {
    sr->sprite = AvatarPortrait(GetEngine(), getAvatarNum);
    sr->color = AvatarImage::darkColor;
  }
}

// Collision and trigger contacts both end here, so taken_ has to cover the two together.
void AvatarDropItem::Touch(GameObject& other) {
  if (taken_ || !other.CompareTag(kHeroTag)) return;
  taken_ = true;  // one grant, even if the hero brushes it twice before it goes
  // Bought in the shop since the map was entered: another of the group, or none if it is complete.
  if (getAvatarNum != -1 && AvatarOwned(getAvatarNum)) getAvatarNum = HeroStatusPanel::SelectNewAvatarNumber(avatarGroup);
  // If nothing is granted, the flag stays 0 and no save is made, but the pickup still disappears
  // from this visit.
  if (getAvatarNum != -1 && GrantAvatar(getAvatarNum)) {
    // The flag is set before the save below, so the new avatar and the used pickup are stored
    // together.
    if (int* flag = DropFlag(dropItemNumber)) *flag = 1;
    if (Hero::s_hero && Hero::s_hero->touchPoint) Hero::s_hero->touchPoint->DefaultNextPoint();
    SaveData::Save();
  }
  Object().Destroy();
}

bool AvatarOwned(int avatarNum) {
  const auto& owned = SaveData::Instance().heroAvatarGetBoolIntList;
  return avatarNum >= 0 && static_cast<std::size_t>(avatarNum) < owned.size() &&
         owned[static_cast<std::size_t>(avatarNum)] != 0;
}

// The range check comes first because the write below indexes the list directly: with 5 entries,
// number 5 is refused. The result of Show is ignored, so ownership and count still change when
// there is no canvas to show the popup on.
bool GrantAvatar(int avatarNum) {
  SaveData& record = SaveData::Instance();
  if (avatarNum < 0 || static_cast<std::size_t>(avatarNum) >= record.heroAvatarGetBoolIntList.size() ||
      AvatarOwned(avatarNum))
    return false;
  AvatarGetPrefab::Show(avatarNum);
  record.heroAvatarGetBoolIntList[static_cast<std::size_t>(avatarNum)] = 1;
  record.getAvatarAmount += 1;
  return true;
}

void InstallAvatarDropItems(Engine& engine) {
  FieldItemHooks* hooks = &InstallFieldItemHooks(engine);
  // Which group each pickup draws from is data, by its number.
  std::vector<int> groups = ReadDataJson(engine.GetResources(), "Data/avatar_items", [](const nlohmann::json& data) {
    return data.at("groupOfItem").get<std::vector<int>>();
  });
  // The lambda keeps its own copy of the groups, because the hook is called after this function
  // has returned.
  hooks->avatarDropItem = [groups](GameObject& item, int number) {
    auto& drop = item.AddComponent<AvatarDropItem>();
    drop.dropItemNumber = number;
    // With groups 2, 0, 1, pickup 1 draws from group 0, while pickup 3 has no entry and gets -1.
    drop.avatarGroup = number >= 0 && static_cast<std::size_t>(number) < groups.size() ? groups[static_cast<std::size_t>(number)] : -1;
  };
}

// ---- the popup ----

void RegisterAvatarGetPrefab(Engine& engine) {
  // The check makes repeated calls harmless, which Show relies on by registering before every
  // popup.
  if (!engine.HasTemplate(AvatarGetPrefab::kTemplate))
    engine.RegisterTemplate(std::string(AvatarGetPrefab::kTemplate), BuildAvatarGetPrefab);
}

AvatarGetPrefab* AvatarGetPrefab::Show(int avatarNum) {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return nullptr;
  RegisterAvatarGetPrefab(canvas->GetEngine());
  GameObject* made = canvas->AddEffect(kTemplate);
  auto* popup = made ? made->GetComponent<AvatarGetPrefab>() : nullptr;
  if (popup) popup->Init(avatarNum);
  return popup;
}

void AvatarGetPrefab::Init(int avatarNum) {
  if (SoundManager::HasInstance()) SoundManager::Instance().PlayLongSE(0);
  if (childPanel) {
    // Starts from nothing so that the tween has a size to grow from; PopInSeconds turns popTime
    // into the duration used.
    childPanel->transform.scale = {0, 0};
    ScaleTo(*childPanel, {1, 1}, ComfortOptions::PopInSeconds(popTime));
  }
  if (heroImage) heroImage->sprite = AvatarPortrait(GetEngine(), avatarNum);
  GameObject& self = Object();
  self.transform.scale = {1, 1};
  self.transform.position = {0, 0};
  // The cast assigns only the anchoring part of the rectangle and leaves its other fields as they
  // were.
  if (UiRect* rect = GetComponent<UiRect>()) static_cast<UiAnchoring&>(*rect) = UiAnchoring::Stretch({6, 6});
  self.SetActive(true);
  SetPanelButton(lockTime);
}

void AvatarGetPrefab::SetPanelButton(float timer) {
  // An earlier lock is stopped first, or its timer could free the button before the new one has
  // run out.
  StopSequence(lock_);
  lock_ = StartSequence(PanelButtonLock(timer));
}

// Holds the button unpressable for the given seconds, so a tap already under way cannot close the
// popup at once.
Sequence AvatarGetPrefab::PanelButtonLock(float timer) {
  if (panelBgButton) panelBgButton->SetPressable(false);
  co_await WaitSeconds{timer};
  if (panelBgButton) panelBgButton->SetPressable(true);
}

void AvatarGetPrefab::SelfDestroy() { Object().Destroy(); }

}  // namespace orv
