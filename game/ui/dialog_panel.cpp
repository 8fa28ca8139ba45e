/*
 * Opens and closes the dialogs that share one host and one dim background. Opening runs the
 * dialog's own Init, turns the host on and starts a lock that keeps the background from closing
 * the dialog at once. Closing stops the lock, hides the host with its children and resets the
 * hero's touch target. The sequence kept in lock_ ties the two together, so only one lock runs at
 * a time.
 */
#include "game/ui/dialog_panel.h"

#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/hero.h"
#include "game/field/touch_point.h"
#include "game/scenes/screen_text.h"
#include "game/ui/comfort_options.h"
#include "game/ui/friend_status_panel.h"
#include "game/ui/option_panel.h"
#include "game/ui/sound_manager.h"
#include "game/ui/tutorial_panel.h"

namespace orv {
namespace {

// Lock times of the background, by dialog.
constexpr float kLockFriendStatus = 0.2f;
constexpr float kLockHeroStatus = 0.2f;
constexpr float kLockHihouGet = 2.1f;
constexpr float kLockOption = 0.2f;
constexpr float kLockTensei = 0.2f;
constexpr float kLockTaisenKakunin = 0.5f;
constexpr float kLockShop = 0.5f;
constexpr float kLockRanking = 0.7f;

void StopHero() {
  if (Hero::s_hero && Hero::s_hero->touchPoint) Hero::s_hero->touchPoint->DefaultNextPoint();
}

}  // namespace

void DialogParent::Init() {
  SoundManager::Instance().PlaySE(0);
  GameObject& self = Object();
  // Set to zero before the object is switched on, so it doesn't flash at full size before growing.
  self.transform.scale = {0, 0};
  ScaleTo(self, {1, 1}, ComfortOptions::PopInSeconds(kPopInSeconds));
  self.SetActive(true);
}

void DialogPanel::ShowWithLock(float lockSeconds) {
  Object().SetActive(true);
  SetPanelBGButton(lockSeconds);
}

void DialogPanel::OpenInitOnly(DialogParent* dialog, float lockSeconds) {
  // Without this return, a dialog that isn't set would bring up the dim background with nothing on
  // it.
  if (!dialog) return;
  dialog->Init();
  ShowWithLock(lockSeconds);
}

// Has its own path because this dialog's setup needs the ally's number.
void DialogPanel::OpenFriendStatusPanel(int num) {
  if (!friendPanel) return;
  friendPanel->FriendStatusPanelInit(num);
  ShowWithLock(kLockFriendStatus);
}

void DialogPanel::OpenHeroStatusPanel() { OpenInitOnly(heroStatusPanel, kLockHeroStatus); }
void DialogPanel::OpenHihouGetPanel() { OpenInitOnly(hihouGetPanel, kLockHihouGet); }
void DialogPanel::OpenOptionPanel() { OpenInitOnly(optionPanel, kLockOption); }
void DialogPanel::OpenTenseiPael() { OpenInitOnly(tenseiPanel, kLockTensei); }
void DialogPanel::OpenTaisenKakuninPanel() { OpenInitOnly(taisenKakuninPanel, kLockTaisenKakunin); }
void DialogPanel::OpenShopPanel() { OpenInitOnly(shopPanel, kLockShop); }
void DialogPanel::OpenRankingPanel() { OpenInitOnly(rankingPanel, kLockRanking); }

void DialogPanel::SetPanelBGButton(float timer) {
  // A second opening restarts the lock from its own time.
  StopSequence(lock_);
  // If the ranking opens 0.4 s after the shop, the release comes at 0.4 + 0.7 = 1.1 s; the shop's
  // lock would have ended it at 0.5 s.
  lock_ = StartSequence(PanelBGButtonLock(timer));
}

Sequence DialogPanel::PanelBGButtonLock(float timer) {
  if (panelBgButton) panelBgButton->SetPressable(false);
  // Needed at each opening, since closing switches off the background along with the other
  // children.
  if (panelBG) panelBG->SetActive(true);
  co_await WaitSeconds{timer};
  if (panelBgButton) panelBgButton->SetPressable(true);
}

void DialogPanel::CloseDialogPanel() {
  SoundManager::Instance().PlaySE(1);
  // Closing during the lock leaves the background unpressable; the next opening runs a new lock to
  // its end and releases it.
  StopSequence(lock_);
  for (GameObject* child : Object().Children()) child->SetActive(false);
  Object().SetActive(false);
  StopHero();
}

bool DialogPanel::IsOpen() const { return Object().ActiveSelf(); }

}  // namespace orv
