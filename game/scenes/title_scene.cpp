/*
 * Builds the title scene and, when it starts, applies the stored volumes, plays the music and
 * reports on the state of the saved record. The builder creates the server client and sound
 * manager as objects of their own, then loads the layout and connects its labels, notices and
 * start button. TitleMaster relies on that sound manager being there by the time Start runs.
 */
#include "game/scenes/title_scene.h"

#include "engine/ui/layout.h"
#include "engine/ui/ui_canvas.h"
#include "game/core/save_data.h"
#include "game/online/backend_master.h"
#include "game/scenes/screen_text.h"
#include "game/ui/sound_manager.h"

namespace orv {

void TitleMaster::Start() {
  const SaveData& record = SaveData::Instance();
  SoundManager& sound = SoundManager::Instance();
  sound.SetVolume(record.bgmVolume, record.seVolume);
  sound.PlayBGM(3);
  // The damaged text was kept aside; the player should know why their progress looks older.
  const RecordOrigin origin = SaveData::Origin();
  // At most one notice shows, since each needs a different origin; with any other origin both are
  // hidden.
  if (recordRestoredNotice) recordRestoredNotice->SetActive(origin == RecordOrigin::LastGoodCopy);
  if (recordLostNotice) recordLostNotice->SetActive(origin == RecordOrigin::NewAfterDamage);
}

void TitleText::Start() {
  if (titleText) titleText->SetText("Orvane\nRush");
}

void BuildTitleScene(Engine& engine) {
  BackendMaster& backend = engine.CreateObject("BackendMaster").AddComponent<BackendMaster>();
  GameObject& soundObject = engine.CreateObject("SoundManager");
  soundObject.SetTag(SoundManager::kTag);
  soundObject.AddComponent<SoundManager>();

  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Shell/Title", nullptr);
  ui.Root().AddComponent<UiCanvas>();
  TitleMaster& master = ui.Root().AddComponent<TitleMaster>();
  master.recordRestoredNotice = &ui.Object("RecordRestoredNotice");
  master.recordLostNotice = &ui.Object("RecordLostNotice");
  ui.Object("TitleText").AddComponent<TitleText>().titleText = &ui.Get<UiText>("TitleText");
  backend.loadCanvas = ui.Object("LoadCanvas").SelfRef();
  // The handler looks up the static at each press instead of capturing the local reference, so a
  // press does nothing when no BackendMaster is set.
  ui.Button("StartButton", [] {
    if (BackendMaster::s_BackEndMaster) BackendMaster::s_BackEndMaster->StartGame();
  });
  AddLocalizeTexts(ui);
}

}  // namespace orv
