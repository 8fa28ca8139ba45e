#pragma once
// The versus entry confirmation: free once an hour on the game clock, or paid in crystals while
// the free entry cools down. Confirming fetches the opponents (the server client reports through
// isTaisenDataGetBoolInt: 0 idle, 1 asking, 2 failed, 3 opponents ready) and goes to the base.
#include "game/ui/dialog_panel.h"

namespace orv {

class UiButton;
class UiText;

class TaisenKakuninPanel : public DialogParent {
 public:
  static inline int isTaisenDataGetBoolInt = 0;
  static constexpr const char* kTaisenScene = "Taisen";
  static constexpr double kSceneChangeDelay = 0.5;

  GameObject* coolDownBG = nullptr;
  UiText* coolTimeText = nullptr;
  UiButton* coolButton = nullptr;
  GameObject* loadingPanel = nullptr;
  GameObject* errorPanel = nullptr;
  bool isCooling = false;
  float sa = 0;
  int needCrystalAmount = 10;
  int buttonNum = 0;

  void Init() override;
  void Update() override;
  void GetTaisenData(int num);
  void SelfClose();

 private:
  void TaisenDataGot();
  Sequence ChangeToTaisen();
  bool changing_ = false;
};

// Builds "Layout/Online/TaisenKakuninPanel" into the dialog host and fills its slot.
TaisenKakuninPanel& BuildTaisenKakuninPanel(Engine& engine, DialogPanel& dialogs);

}  // namespace orv
