#pragma once
// The walking hero of the field maps: one per run, kept across every scene change.
#include "engine/core/object.h"

namespace orv {

class TouchPoint;

class Hero : public Component {
 public:
  static inline Hero* s_hero = nullptr;
  TouchPoint* touchPoint = nullptr;

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace orv
