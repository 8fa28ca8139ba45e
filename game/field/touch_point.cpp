#include "game/field/touch_point.h"

namespace orv {

Sequence TouchPoint::EmuDefaultPoint() {
  co_await WaitSeconds{0.1};
}

}  // namespace orv
