/*
 * Shows a tutorial page once and remembers that in the save data. ShowOnce checks the flag,
 * creates the popup and calls Init, which picks the page, saves the flag, pops the card in and
 * locks the background button. When the lock sequence ends, the button can be pressed again.
 */
#include "game/ui/tutorial_panel.h"

#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/save_data.h"
#include "game/ui/comfort_options.h"
#include "game/ui/common_canvas.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

constexpr double kCardPopSeconds = 0.4;
constexpr double kCardPopDelay = 0.1;
// Longer than the delay plus the nominal pop, 0.1 + 0.4 = 0.5 s, so at those times the card is in
// place before the button opens.
constexpr float kCloseLockSeconds = 1.0f;

}  // namespace

bool TutorialPanel::IsSeen(int tutorialNum) {
  const auto& flags = SaveData::Instance().tutorialBoolIntList;
  // A number without a flag counts as seen, so ShowOnce makes no popup that could never be marked.
  if (tutorialNum < 0 || static_cast<std::size_t>(tutorialNum) >= flags.size()) return true;
  return flags[static_cast<std::size_t>(tutorialNum)] != 0;
}

TutorialPanel* TutorialPanel::ShowOnce(int tutorialNum) {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas || IsSeen(tutorialNum)) return nullptr;
  GameObject* popup = canvas->AddEffect(kTemplate);
  auto* panel = popup ? popup->GetComponent<TutorialPanel>() : nullptr;
  if (panel) panel->Init(tutorialNum);
  return panel;
}

void TutorialPanel::Init(int tutorialNum) {
  SoundManager::Instance().PlaySE(0);
  for (std::size_t i = 0; i < tutorialList.size(); ++i)
    if (tutorialList[i]) tutorialList[i]->SetActive(static_cast<int>(i) == tutorialNum);

  // Marked and saved before the player can close it, so it is never shown twice even if the game
  // stops with the page still open.
  auto& flags = SaveData::Instance().tutorialBoolIntList;
  if (tutorialNum >= 0 && static_cast<std::size_t>(tutorialNum) < flags.size()) {
    flags[static_cast<std::size_t>(tutorialNum)] = 1;
    SaveData::Save();
  }

  if (childPanel) {
    childPanel->transform.scale = {0, 0};
    ScaleTo(*childPanel, {1, 1}, ComfortOptions::PopInSeconds(kCardPopSeconds), {.delay = kCardPopDelay});
  }
  GameObject& self = Object();
  self.transform.scale = {1, 1};
  self.transform.position = {0, 0};
  if (UiRect* rect = GetComponent<UiRect>()) static_cast<UiAnchoring&>(*rect) = UiAnchoring::Stretch({6, 6});
  self.SetActive(true);
  SetPanelButton(kCloseLockSeconds);
}

void TutorialPanel::SetPanelButton(float timer) {
  // An earlier lock is stopped first, or its timer could run out sooner and enable the button too
  // early.
  StopSequence(lock_);
  lock_ = StartSequence(PanelButtonLock(timer));
}

Sequence TutorialPanel::PanelButtonLock(float timer) {
  if (panelBgButton) panelBgButton->SetPressable(false);
  co_await WaitSeconds{timer};
  if (panelBgButton) panelBgButton->SetPressable(true);
}

void TutorialPanel::SelfDestroy() { Object().Destroy(); }

}  // namespace orv
