#include "game/ui/auto_save.h"

#include "engine/core/engine.h"
#include "game/core/save_data.h"

namespace orv {

void AutoSave::Update() {
  played_ += GetEngine().DeltaTime();
  if (period <= 0 || played_ < period) return;
  played_ -= period;
  // Once per period, so writing the whole document to compare is cheap enough.
  const std::string now = SaveData::Instance().ToJson();
  if (SaveData::Store().Get(SaveData::GetSaveKey()) == now) return;
  SaveData::Save();
  ++saves_;
}

}  // namespace orv
