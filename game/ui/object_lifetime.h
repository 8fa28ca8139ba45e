#pragma once
// Two small lifetime markers for objects placed with a scene.
#include "engine/core/object.h"

namespace orv {

// Its object survives scene loads.
class DontDestroyObj : public Component {
 public:
  void Awake() override { Object().DontDestroyOnLoad(); }
};

// Its object exists only while a scene is being put together (guides, previews): it destroys
// itself as soon as it wakes.
class AwakeDestroy : public Component {
 public:
  void Awake() override { Object().Destroy(); }
};

}  // namespace orv
