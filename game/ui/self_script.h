#pragma once
// A tiny helper for templates whose buttons or animations close or remove their own object.
#include "engine/core/object.h"

namespace orv {

class SelfScript : public Component {
 public:
  void SelfClose() { Object().SetActive(false); }
  void SelfDestroy() { Object().Destroy(); }
};

}  // namespace orv
