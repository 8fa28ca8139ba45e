#pragma once
// The host of every modal dialog: dims the screen, shows the dialogs it is asked to open, keeps its
// background from closing them for a moment after opening (so the opening tap cannot close them at
// once) and closes everything together.
#include "engine/core/object.h"

namespace orv {

class Engine;
class FriendStatusPanel;
class OptionPanel;
class UiButton;

// Base of every dialog: each dialog fills itself in its own Init and then calls this one, which
// pops it in.
class DialogParent : public Component {
 public:
  static constexpr double kPopInSeconds = 0.4;
  virtual void Init();
};

class DialogPanel : public Component {
 public:
  GameObject* panelBG = nullptr;       // the dimmed full-screen background
  UiButton* panelBgButton = nullptr;   // closes everything once the lock runs out
  FriendStatusPanel* friendPanel = nullptr;
  OptionPanel* optionPanel = nullptr;
  // Dialogs that arrive with their own features; opening one that is not there yet does nothing.
  DialogParent* heroStatusPanel = nullptr;
  DialogParent* hihouGetPanel = nullptr;
  DialogParent* tenseiPanel = nullptr;
  DialogParent* taisenKakuninPanel = nullptr;
  DialogParent* shopPanel = nullptr;
  DialogParent* rankingPanel = nullptr;

  void OpenFriendStatusPanel(int num);
  void OpenHeroStatusPanel();
  void OpenHihouGetPanel();
  void OpenOptionPanel();
  void OpenTenseiPael();
  void OpenTaisenKakuninPanel();
  void OpenShopPanel();
  void OpenRankingPanel();
  // The common tail of every opening operation, once the dialog has filled itself: shows the host
  // and locks the background for `lockSeconds`.
  void ShowWithLock(float lockSeconds);

  // The background's button is not pressable for `timer` seconds.
  void SetPanelBGButton(float timer);
  // Sound effect 1, every dialog and the background hidden, the walking hero stopped.
  void CloseDialogPanel();
  bool IsOpen() const;

 private:
  void OpenInitOnly(DialogParent* dialog, float lockSeconds);
  Sequence PanelBGButtonLock(float timer);
  SequenceHandle lock_;
};

// Builds the dialogs (layouts under "Layout/Dialog/") into the canvas's "DialogPanel" node, the
// option button beside it, and registers the tutorial popup template "Effect/TutorialPrefab".
DialogPanel& BuildDialogPanel(Engine& engine, GameObject& host);

}  // namespace orv
