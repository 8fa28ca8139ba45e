/*
 * Builds the video offer popup from its layout and runs it from opening to closing. Init shows the
 * card and holds the background button for a moment, PressButton silences the game and hands over
 * to the header, and SelfDestroy undoes the changes to taps, music and orientation. Those are
 * global states, so closing must go through SelfDestroy and not through a bare Destroy.
 */
#include "game/ads/douga_panel.h"

#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/main_panel.h"
#include "game/scenes/screen_text.h"
#include "game/ui/header.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

GameObject& BuildDougaPanel(Engine& engine, GameObject* parent) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Ads/DougaPanel", parent);
  auto& panel = ui.Root().AddComponent<DougaPanel>();
  panel.childPanel = &ui.Object("ChildPanel");
  panel.button = &ui.Button("ChildPanel/WatchButton", [&panel] { panel.PressButton(); });
  // The empty path names the layout's root, so the whole background acts as the close button.
  panel.panelBgButton = &ui.Button("", [&panel] { panel.SelfDestroy(); });
  panel.popTime = ui.Number("popTime");
  panel.popDelay = ui.Number("popDelay");
  panel.lockTime = ui.Number("lockTime");
  AddLocalizeTexts(ui);
  return ui.Root();
}

}  // namespace

void RegisterDougaPanel(Engine& engine) {
  if (!engine.HasTemplate(DougaPanel::kTemplate)) engine.RegisterTemplate(std::string(DougaPanel::kTemplate), BuildDougaPanel);
}

void DougaPanel::Init() {
  if (button) button->SetPressable(true);
  if (Header::s_header && Header::s_header->dougaButton) Header::s_header->dougaButton->SetActive(false);
  if (childPanel) {
    // The card starts at zero scale so that it stays unseen during popDelay. With the field
    // defaults it is full size after 0.2 + 0.4 = 0.6 s, before the 1 s background lock ends.
    childPanel->transform.scale = {0, 0};
    ScaleTo(*childPanel, {1, 1}, popTime, {.delay = popDelay, .onComplete = {}});
  }
  GameObject& self = Object();
  self.transform.scale = {1, 1};
  self.transform.position = {0, 0};
  // Assigns only the UiAnchoring part of the rect; its other members keep their values.
  if (UiRect* rect = GetComponent<UiRect>()) static_cast<UiAnchoring&>(*rect) = UiAnchoring::Stretch({6, 6});
  self.SetActive(true);
  GetEngine().GetBackend().services().setOrientationLocked(false);  // a video may play in landscape
  StartSequence(SetPanelButton(lockTime));
}

Sequence DougaPanel::SetPanelButton(float timer) {
  if (panelBgButton) panelBgButton->SetPressable(false);
  co_await WaitSeconds{timer};
  if (panelBgButton) panelBgButton->SetPressable(true);
}

void DougaPanel::PressButton() {
  if (SoundManager::HasInstance()) SoundManager::Instance().StopBGM();
  MainPanel::isTapEnable = false;
  // One press per opening: only Init makes the button pressable again.
  if (button) button->SetPressable(false);
  if (Header::s_header) Header::s_header->ShowRewardedAd();
}

void DougaPanel::SelfDestroy() {
  GetEngine().GetBackend().services().setOrientationLocked(true);
  MainPanel::isTapEnable = true;
  if (SoundManager::HasInstance()) {
    // PlayBGM never restarts the current tune, so a stopped one is cleared first.
    SoundManager& sound = SoundManager::Instance();
    const int tune = sound.nowBGMNumber;
    // A tune that is still sounding is left alone, so closing the popup without watching does not
    // interrupt the music.
    if (sound.BGMsource && !sound.BGMsource->isPlaying()) sound.StopBGM();
    sound.PlayBGM(tune);
  }
  Object().Destroy();
}

}  // namespace orv
