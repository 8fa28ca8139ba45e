#pragma once
// The title scene: the server client, the sound manager, the title and the start button.
#include "engine/core/object.h"

namespace orv {

class Engine;
class UiText;

class TitleMaster : public Component {
 public:
  // Shown when the stored record could not be read: one when the last good copy was used, one
  // when no readable copy was left and the game starts over.
  GameObject* recordRestoredNotice = nullptr;
  GameObject* recordLostNotice = nullptr;
  void Start() override;
};

class TitleText : public Component {
 public:
  UiText* titleText = nullptr;
  void Start() override;
};

void BuildTitleScene(Engine& engine);

}  // namespace orv
