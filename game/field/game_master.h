#pragma once
// The controller of one field-map scene: starts the map's tune, records the map as the current one
// and restarts the battle panel for it. Minimal until the field-map issue (no start points yet).
#include "engine/core/object.h"

namespace orv {

class GameMaster : public Component {
 public:
  static inline int s_StartPointNumber = 0;
  int mapNumber = 0;
  int bgmNumber = 0;

  void Start() override;
};

}  // namespace orv
