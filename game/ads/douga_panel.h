#pragma once
// The video offer popup "Effect/DougaPanelPrefab": opened by the header's video button, it offers a
// rewarded video for crystals. The header plays the video and pays for it; the popup stops taps
// and music before, and restores them (and portrait) when the player closes it.
#include <string_view>

#include "engine/core/object.h"

namespace orv {

class Engine;
class UiButton;

class DougaPanel : public Component {
 public:
  static constexpr std::string_view kTemplate = "Effect/DougaPanelPrefab";

  UiButton* button = nullptr;         // watch the video
  GameObject* childPanel = nullptr;   // the card that pops in
  UiButton* panelBgButton = nullptr;  // the full-screen background; closes the popup
  float popTime = 0.4f, popDelay = 0.2f, lockTime = 1.0f;

  void Init();
  void PressButton();
  void SelfDestroy();
  Sequence SetPanelButton(float timer);
};

void RegisterDougaPanel(Engine& engine);

}  // namespace orv
