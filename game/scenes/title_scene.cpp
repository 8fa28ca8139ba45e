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
  ui.Root().AddComponent<TitleMaster>();
  ui.Object("TitleText").AddComponent<TitleText>().titleText = &ui.Get<UiText>("TitleText");
  backend.loadCanvas = ui.Object("LoadCanvas").SelfRef();
  ui.Button("StartButton", [] {
    if (BackendMaster::s_BackEndMaster) BackendMaster::s_BackEndMaster->StartGame();
  });
  AddLocalizeTexts(ui);
}

}  // namespace orv
