/*
 * Keeps the first Hero to awake across scene loads; a duplicate destroys itself, and its OnDestroy
 * leaves s_hero alone.
 */
#include "game/battle/hero.h"

#include "game/field/touch_point.h"

namespace orv {

void Hero::Awake() {
  if (s_hero && s_hero != this) {
    Object().Destroy();
    return;
  }
  Object().DontDestroyOnLoad();
  s_hero = this;
  touchPoint = GetComponent<TouchPoint>();
  if (touchPoint) touchPoint->Init();
}

void Hero::OnDestroy() {
  if (s_hero == this) s_hero = nullptr;
}

}  // namespace orv
