#pragma once
// The reincarnation dialog, opened from the hero menu once the run's gate boss is beaten: shows the
// stones the run pays out and, on the press, ends the run, starts a new one and goes back to the
// first map behind the reincarnation effect.
#include "game/ui/dialog_panel.h"

namespace orv {

class Engine;
class UiButton;
class UiImage;
class UiText;

// The full-screen effect over the whole canvas while a reincarnation takes place: a flash that
// settles and turning rays. It also carries the press's timed steps, because the dialog closes
// before they come due.
class TenseiEffect : public Component {
 public:
  UiImage* flash = nullptr;
  GameObject* rays = nullptr;
  float flashSeconds = 0.6f;   // from opaque to `restAlpha`
  float restAlpha = 0.6f;      // of the flash once settled, 0 to 1
  float raySpeed = 40;         // degrees per second
  float pulse = 0.08f;         // rays scale by 1 ± pulse
  float pulseSeconds = 1.2f;   // one pulse

  void OnEnable() override;
  void Update() override;

 private:
  void Apply();
  double time_ = 0;
};

class TenseiPanel : public DialogParent {
 public:
  static constexpr double kLoadDelay = 1.0;   // the first map loads
  static constexpr double kCloseDelay = 2.5;  // the effect hides

  UiButton* tenseiButton = nullptr;
  UiText* goldAmountText = nullptr;
  UiText* stoneAmountText = nullptr;
  TenseiEffect* tenseiEffect = nullptr;

  void Init() override;
  void PressTenseiButton();
  // The timed steps of the press.
  void SetLoad();
  void SetClose();
};

// Builds `Layout/Collections/TenseiPanel` into the dialog host (its slot `tenseiPanel`) and
// `Layout/Collections/TenseiEffect` as the last child of `canvas`, so it covers everything.
TenseiPanel& BuildTenseiPanel(Engine& engine, DialogPanel& dialogs, GameObject& canvas);

}  // namespace orv
