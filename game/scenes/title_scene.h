#pragma once
// The title scene: the server client, the sound manager, the title and the start button.
#include "engine/core/object.h"

namespace orv {

class Engine;
class UiText;

class TitleMaster : public Component {
 public:
  void Start() override;
};

class TitleText : public Component {
 public:
  UiText* titleText = nullptr;
  void Start() override;
};

void BuildTitleScene(Engine& engine);

}  // namespace orv
