#pragma once
// The hero's walking controller. Minimal until the field-map issue: the hero does not walk yet,
// so stopping it is only the wait of the stop sequence.
#include "engine/core/object.h"

namespace orv {

class TouchPoint : public Component {
 public:
  void Init() {}
  // Halts the hero where it stands.
  void DefaultNextPoint() { StartSequence(EmuDefaultPoint()); }
  Sequence EmuDefaultPoint();
};

}  // namespace orv
