#pragma once
// A floating number over the battle (damage, gold). Its template's animation rises and fades it,
// then it returns to its pool by deactivating its object. The animation is a frame timer, not a
// tween or sequence: dozens are alive at once and none may allocate.
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/platform/render.h"

namespace orv {

class UiText;

class DamageTextObject : public Component {
 public:
  UiText* damageText = nullptr;

  // The animation, set up with the template: rise by `rise` units over `lifeTime` seconds, fading
  // out over the last `fadeTime` seconds. A lifeTime of 0 leaves the object up until SetClose.
  float lifeTime = 0;
  float fadeTime = 0;
  float rise = 0;

  virtual ~DamageTextObject() = default;

  void SetText(std::string_view amount);
  // The outline colour around the number.
  void SetColor(Color c);
  // Back to the pool.
  void SetClose();

  void OnEnable() override;
  void Update() override;

 private:
  float time_ = 0;
  Vec2 start_;
  bool placed_ = false;
  bool fillKnown_ = false;
  Color fill_;
  Color outline_{0, 0, 0, 0};
};

}  // namespace orv
