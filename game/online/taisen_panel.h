#pragma once
// The versus battle panel on the persistent canvas. Minimal until the versus issue: only the flag
// the battle and the allies' timers read.
#include "engine/core/object.h"

namespace orv {

class TaisenPanel : public Component {
 public:
  bool isTaisenNow = false;
};

}  // namespace orv
