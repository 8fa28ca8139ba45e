#include "game/ui/auto_save.h"

#include "engine/core/engine.h"
#include "game/core/save_data.h"

namespace orv {

void AutoSave::Update() {
  played_ += GetEngine().DeltaTime();
  if (period <= 0 || played_ < period) return;
  played_ -= period;
  // Once per period, so writing the whole document to compare is cheap enough.
  if (SaveData::SaveIfChanged()) ++saves_;
}

}  // namespace orv
