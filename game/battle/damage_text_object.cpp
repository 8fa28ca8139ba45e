/*
 * Runs a pooled number's rise and fade from a frame timer. Enabling resets the timer and restores
 * the fill colour, the first update records where the object was placed, and later updates derive
 * position and alpha from the elapsed time until the object deactivates itself.
 */
#include "game/battle/damage_text_object.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"

namespace orv {

void DamageTextObject::SetText(std::string_view amount) {
  if (damageText) damageText->SetText(amount);
}

void DamageTextObject::SetColor(Color c) {
  outline_ = c;
  if (damageText) damageText->SetOutline(c);
}

void DamageTextObject::SetClose() { Object().SetActive(false); }

void DamageTextObject::OnEnable() {
  time_ = 0;
  placed_ = false;
  if (damageText) {
    // The template's fill is read once, before any fade, because Update later overwrites the
    // text's colour with a reduced alpha.
    if (!fillKnown_) {
      fill_ = damageText->GetColor();
      fillKnown_ = true;
    }
    damageText->SetColor(fill_);
  }
}

void DamageTextObject::Update() {
  if (lifeTime <= 0) return;
  // The pool places the object after handing it out; the rise starts from there.
  if (!placed_) {
    start_ = Object().transform.position;
    placed_ = true;
  }
  time_ += static_cast<float>(GetEngine().DeltaTime());
  if (time_ >= lifeTime) {
    Object().transform.position = start_;
    SetClose();
    return;
  }
  const float t = time_ / lifeTime;
  // Quadratic ease-out: halfway through the lifetime t is 0.5 and eased is 0.75, so three quarters
  // of the rise is done.
  const float eased = 1.0f - (1.0f - t) * (1.0f - t);
  Object().transform.position = {start_.x, start_.y - rise * eased};  // canvas y points down
  if (damageText && fadeTime > 0) {
    const float left = lifeTime - time_;
    const float k = left < fadeTime ? left / fadeTime : 1.0f;
    Color c = fill_;
    c.a = static_cast<std::uint8_t>(static_cast<float>(fill_.a) * k);
    damageText->SetColor(c);
    if (outline_.a != 0) {
      Color o = outline_;
      o.a = static_cast<std::uint8_t>(1.0f + static_cast<float>(outline_.a - 1) * k);  // 0 would mean no outline
      damageText->SetOutline(o);
    }
  }
}

}  // namespace orv
