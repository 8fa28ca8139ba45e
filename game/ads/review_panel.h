#pragma once
// The one-time store review prompt for Japanese players. `ReviewCheck` sits in the "Load" scene and
// decides at its start; `ReviewPanel` is the popup "Effect/ReviewPanel" under the canvas.
#include <string_view>

#include "engine/core/object.h"

namespace orv {

class Engine;

class ReviewCheck : public Component {
 public:
  void Start() override;
};

class ReviewPanel : public Component {
 public:
  static constexpr std::string_view kTemplate = "Effect/ReviewPanel";

  GameObject* childPanel = nullptr;
  float popTime = 0.4f, popDelay = 0.2f;

  // Marks the prompt as shown (saved at once, whatever the player does next) and pops it in.
  void Init();
  // Opens the store link page; the prompt stays.
  void ReviewButton();
  void SelfDestroy();
};

void RegisterReviewPanel(Engine& engine);

}  // namespace orv
