/*
 * Shows the popup for a newly gained equipment. Show registers the template if needed, has the
 * canvas create the popup and passes the number to Init, which fills it and starts the pop-in. The
 * whole panel closes on a press, but only after a short lock, so a tap meant for the game does not
 * dismiss it at once. Show has to be called before the level is raised, as the NEW sign is decided
 * from the record.
 */
#include "game/collections/soubi_get_prefab.h"

#include <span>

#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/comfort_options.h"
#include "game/ui/common_canvas.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

const Sprite* SpriteAt(const std::vector<Sprite>& list, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

GameObject& BuildSoubiGetPrefab(Engine& engine, GameObject* parent) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Collections/SoubiGetPrefab", parent);
  auto& popup = ui.Root().AddComponent<SoubiGetPrefab>();
  popup.childPanel = &ui.Object("ChildPanel");
  popup.rareFrame = &ui.Get<UiImage>("ChildPanel/RareFrame");
  popup.soubiImage = &ui.Get<UiImage>("ChildPanel/SoubiImage");
  popup.newImage = &ui.Object("ChildPanel/New");
  popup.soubiNameText = &ui.Get<UiText>("ChildPanel/NameText");
  // popup refers to the component on the root object, not to a local, so the captured reference
  // stays valid after this function returns.
  popup.panelBgButton = &ui.Button("", [&popup] { popup.SelfDestroy(); });
  popup.popTime = ui.Number("popTime");
  popup.lockTime = ui.Number("lockTime");
  AddLocalizeTexts(ui);
  return ui.Root();
}

}  // namespace

void RegisterSoubiGetPrefab(Engine& engine) {
  // The check makes repeated calls harmless, which lets Show register on every call.
  if (!engine.HasTemplate(SoubiGetPrefab::kTemplate))
    engine.RegisterTemplate(std::string(SoubiGetPrefab::kTemplate), BuildSoubiGetPrefab);
}

// Gives nullptr when there is no canvas or no popup could be made; the caller may ignore the
// result.
SoubiGetPrefab* SoubiGetPrefab::Show(int getNum) {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return nullptr;
  RegisterSoubiGetPrefab(canvas->GetEngine());
  GameObject* made = canvas->AddEffect(kTemplate);
  auto* popup = made ? made->GetComponent<SoubiGetPrefab>() : nullptr;
  if (popup) popup->Init(getNum);
  return popup;
}

void SoubiGetPrefab::Init(int getNum) {
  if (SoundManager::HasInstance()) SoundManager::Instance().PlayLongSE(0);
  if (childPanel) {
    // Starts from nothing and grows to full size. The time goes through ComfortOptions, so it may
    // differ from popTime.
    childPanel->transform.scale = {0, 0};
    ScaleTo(*childPanel, {1, 1}, ComfortOptions::PopInSeconds(popTime));
  }
  GameObject& self = Object();
  self.transform.scale = {1, 1};
  self.transform.position = {0, 0};
  // Assigns only the anchoring part of the rect; its other fields keep their values.
  if (UiRect* rect = GetComponent<UiRect>()) static_cast<UiAnchoring&>(*rect) = UiAnchoring::Stretch({6, 6});

  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  std::span<const SoubiMaster> rows;
  if (canvas) rows = canvas->soubiMasterTable.All();
  // canvas is used without a check inside, because rows is empty when there is none. An unknown
  // number keeps the layout's own name and pictures.
  if (getNum >= 0 && static_cast<std::size_t>(getNum) < rows.size()) {
    const SoubiMaster& row = rows[static_cast<std::size_t>(getNum)];
    if (soubiNameText) soubiNameText->SetText(row.NameList[static_cast<std::size_t>(CommonCanvas::Language())]);
    if (const Sprite* s = SpriteAt(canvas->soubiImageList, getNum); s && soubiImage) soubiImage->sprite = *s;
    if (const Sprite* s = SpriteAt(canvas->rareFrameImageList, row.RareRate); s && rareFrame) rareFrame->sprite = *s;
  }
  const auto& list = SaveData::Instance().soubiDataList;
  // A missing record and one at level 0 both count as a first copy. A number outside the list does
  // too.
  const bool first = getNum < 0 || static_cast<std::size_t>(getNum) >= list.size() ||
                     !list[static_cast<std::size_t>(getNum)] || list[static_cast<std::size_t>(getNum)]->level == 0;
  if (newImage) newImage->SetActive(first);

  self.SetActive(true);
  // Ends a lock still running from an earlier Init, which could otherwise make the button
  // pressable before the new lock time is over.
  StopSequence(lock_);
  lock_ = StartSequence(PanelButtonLock());
}

Sequence SoubiGetPrefab::PanelButtonLock() {
  if (panelBgButton) panelBgButton->SetPressable(false);
  // The sequence pauses here while the game goes on, and the button becomes pressable lockTime
  // seconds later.
  co_await WaitSeconds{lockTime};
  if (panelBgButton) panelBgButton->SetPressable(true);
}

void SoubiGetPrefab::SelfDestroy() { Object().Destroy(); }

}  // namespace orv
