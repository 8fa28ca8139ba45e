/*
 * Moves the player's record in and out of the running game. An export turns the record in use into
 * a line for the clipboard. An import replaces the whole record, stores it, and then rebuilds what
 * was derived from the old one before loading the map, because battle, skills, header and footer
 * keep state of their own.
 */
#include "game/ui/record_io.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/main_panel.h"
#include "game/battle/skill_master.h"
#include "game/core/record_transfer.h"
#include "game/field/game_master.h"
#include "game/online/taisen_master.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/footer_panel.h"
#include "game/ui/header.h"
#include "game/ui/sound_manager.h"
#include "game/ui/tradition_panel.h"

namespace orv {

void RebuildRunFromRecord(CommonCanvas& canvas) {
  // Taps go off and the running sequences stop first, so that nothing of the old battle acts on
  // numbers that are being rebuilt.
  MainPanel::isTapEnable = false;
  if (canvas.mainPanel) {
    canvas.mainPanel->StopAllSequences();
    canvas.mainPanel->StopTimedSteps();
  }
  GameMaster::s_StartPointNumber = 0;
  TaisenMaster::s_StartPointNumber = 0;
  if (canvas.skillMaster) {
    // What runs or waits in memory belongs to the old record; Init takes the new one's waits.
    canvas.skillMaster->EndEverySkill();
    canvas.skillMaster->Init();
  }
  if (canvas.characters) canvas.characters->Init();
  if (Header::s_header) Header::s_header->SetGold();
  if (FooterPanel* footer = canvas.footerPanel) {
    footer->Init();
    footer->Koushin();
    // -1 means that no footer menu is open; an open one is closed, as it was opened for the old
    // record.
    if (FooterPanel::nowOpenMenuNumber != -1) footer->PressParentCloseButton();
  }
}

std::string ExportRecordToClipboard(Engine& engine) {
  std::string line = ExportRecordLine(SaveData::Instance());
  engine.GetBackend().services().setClipboard(line);
  return line;
}

void ApplyImportedRecord(Engine& engine, SaveData&& imported) {
  // Stored once more as it stands, so that the write below turns it into the last good copy.
  SaveData::Save();
  // Overwrites the instance in place, so references to it, like the one below, now read the
  // imported values.
  SaveData::Instance() = std::move(imported);
  SaveData& record = SaveData::Instance();
  std::string scene = CommonCanvas::MapSceneName(record.nowMapNumber);
  // A record may name a map that has no registered scene. It is sent to map 0 before the save, so
  // the stored record also points to a scene that was looked up here.
  if (!engine.Scenes().Has(scene)) {
    record.nowMapNumber = 0;
    scene = CommonCanvas::MapSceneName(0);
  }
  SaveData::Save();

  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  // Without a canvas the import is already stored, but no run is rebuilt and no map is loaded.
  if (!canvas) return;
  RebuildRunFromRecord(*canvas);
  SoundManager::Instance().SetVolume(record.bgmVolume, record.seVolume);
  if (Header* header = Header::s_header) {
    if (header->taisenButton) header->taisenButton->SetPressable(record.isTaisenEnableBoolInt != 0);
  }
  if (canvas->mainPanel) canvas->mainPanel->SetFriendImageParent();
  if (canvas->dialogPanel) canvas->dialogPanel->CloseDialogPanel();
  // The map's GameMaster restarts the battle for the imported stage.
  if (canvas->tranditionPanel) canvas->tranditionPanel->ChangeScene(scene);
  engine.Scenes().LoadScene(scene);
}

std::string RecordSummary(const SaveData& record) {
  return record.heroName + " · Lv. " + std::to_string(record.heroLevel) + " · " +
         DamageCalcMaster::CalcTani(record.goldSet) + "G";
}

}  // namespace orv
