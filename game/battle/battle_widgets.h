#pragma once
// Small pieces of the battle screen: the invisible touch surface over the enemy and a sprite-frame
// player for sparks and the coin burst. Both run on frame timers and allocate nothing once built.
#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/ui/ui_element.h"

namespace orv {

class UiImage;

// An alpha-0 image's handler: every press on it is one tap.
class TapArea : public Component, public UiPointerHandler {
 public:
  std::function<void()> onTap;
  void OnPointerDown(const PointerEvent& /*e*/) override {
    if (onTap) onTap();
  }
};

// Steps `frames` on `image` at `fps`; a non-looping run ends by deactivating the object (which
// hands a pooled spark back to its pool: its SelfClose).
class FrameAnimation : public Component {
 public:
  UiImage* image = nullptr;
  std::vector<Sprite> frames;
  float fps = 16;
  bool loop = false;

  void OnEnable() override;
  void Update() override;
  void SelfClose() { Object().SetActive(false); }

 private:
  float time_ = 0;
  int shown_ = -1;
};

}  // namespace orv
