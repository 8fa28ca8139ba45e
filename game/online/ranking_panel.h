#pragma once
// The ranking popup. Minimal until the ranking issue: the flag that makes it fetch again.
#include "engine/core/object.h"

namespace orv {

class RankingPanel : public Component {
 public:
  static inline bool isGotContent = false;
};

}  // namespace orv
