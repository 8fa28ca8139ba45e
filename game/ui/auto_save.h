#pragma once
// Saves the record every `period` seconds of play, besides the save points, when it changed since
// it was last stored: a crash or a killed process loses at most that much. Time in the background
// does not count (play does not advance there, and going there saves anyway).
#include <string>

#include "engine/core/object.h"

namespace orv {

class AutoSave : public Component {
 public:
  float period = 30;  // seconds of play; from Data/comfort.json

  void Update() override;
  int savesMade() const { return saves_; }

 private:
  double played_ = 0;
  int saves_ = 0;
};

}  // namespace orv
