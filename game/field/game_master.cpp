#include "game/field/game_master.h"

#include "game/battle/main_panel.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/sound_manager.h"

namespace orv {

void GameMaster::Start() {
  SoundManager::Instance().PlayBGM(bgmNumber);
  SaveData::Instance().nowMapNumber = mapNumber;
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->mainPanel) canvas->mainPanel->Init();
}

}  // namespace orv
