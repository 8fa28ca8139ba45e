#pragma once
// The controller of one field-map scene: starts the map's tune, puts the hero at the start point the
// floor that led here named, records the map as the current one and restarts the battle panel.
#include <vector>

#include "engine/core/object.h"

namespace orv {

// A marker in a map scene where the hero may enter it.
class StartPoint : public Component {
 public:
  // Puts the hero and the camera here and halts the hero.
  void SetPoint();
};

class GameMaster : public Component {
 public:
  // Which start point the next map scene uses; written by the floors leading into a map.
  static inline int s_StartPointNumber = 0;
  int mapNumber = 0;
  int bgmNumber = 0;
  std::vector<StartPoint*> startPointList;

  void Start() override;
};

}  // namespace orv
