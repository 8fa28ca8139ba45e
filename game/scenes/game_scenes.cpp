#include "game/scenes/game_scenes.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/ui/layers.h"
#include "engine/ui/layout.h"
#include "engine/world/world.h"
#include "game/battle/ability.h"
#include "game/battle/characters.h"
#include "game/battle/hero.h"
#include "game/battle/main_panel.h"
#include "game/battle/skill_master.h"
#include "game/field/game_master.h"
#include "game/field/touch_point.h"
#include "game/online/backend_master.h"
#include "game/online/ranking_panel.h"
#include "game/online/taisen_panel.h"
#include "game/scenes/screen_text.h"
#include "game/scenes/title_scene.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/footer_panel.h"
#include "game/ui/header.h"
#include "game/ui/tradition_panel.h"

namespace orv {
namespace {

std::vector<Sprite> SheetOrNothing(Engine& engine, std::string_view path) {
  Resources& res = engine.GetResources();
  if (!res.HasSprite(path)) return {};
  const auto frames = res.LoadSprites(path);
  return {frames.begin(), frames.end()};
}

}  // namespace

void ResetRunState() {
  CommonCanvas::LOCALIZE_NUMBER = 1;
  BackendMaster::isServerDataGot = false;
  SkillMaster::backGroundTime = 0;
  RankingPanel::isGotContent = false;
  GameMaster::s_StartPointNumber = 0;
  Ability::totalAbilityList = {};
}

void BuildLoadScene(Engine& engine) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Shell/CommonCanvas", nullptr);
  GameObject& root = ui.Root();
  root.AddComponent<UiCanvas>();
  CommonCanvas& canvas = root.AddComponent<CommonCanvas>();
  canvas.characters = &root.AddComponent<Characters>();
  canvas.skillMaster = &root.AddComponent<SkillMaster>();
  canvas.mainPanel = &BuildMainPanel(engine, ui.Object("MainPanel"));
  canvas.footerPanel = &BuildFooterPanel(engine, ui.Object("Footer"));
  canvas.dialogPanel = &BuildDialogPanel(engine, ui.Object("DialogPanel"));
  canvas.taisenPanel = &ui.Object("TaisenPanel").AddComponent<TaisenPanel>();
  TranditionPanel& cover = ui.Object("TranditionPanel").AddComponent<TranditionPanel>();
  cover.stageNameText = &ui.Get<UiText>("TranditionPanel/StageNameText");
  canvas.tranditionPanel = &cover;
  canvas.commonLoadCanvas = ui.Object("CommonLoadCanvas").SelfRef();
  canvas.zokuseiImageList = SheetOrNothing(engine, "UI/Zokusei");
  canvas.rareFrameImageList = SheetOrNothing(engine, "UI/RareFrame");

  BuildHeader(engine, ui.Object("Header"));
  AddLocalizeTexts(ui);

  canvas.eventObject = &engine.CreateObject("EventSystem");

  GameObject& heroObject = engine.CreateObject("Hero");
  heroObject.SetTag("Hero");
  heroObject.AddComponent<TouchPoint>();
  heroObject.AddComponent<Hero>();
  const std::string heroSprite = "Hero/" + std::to_string(SaveData::Instance().heroAvatarNumber);
  if (engine.GetResources().HasSprite(heroSprite)) {
    const auto frames = engine.GetResources().LoadSprites(heroSprite);
    heroObject.AddComponent<SpriteRenderer>(frames[frames.size() > 1 ? 1 : 0], 10);  // standing, facing down
  }
}

void BuildMapScene(Engine& engine, int mapNumber) {
  const nlohmann::json data = nlohmann::json::parse(engine.GetResources().LoadText("Data/map_scenes"));
  const nlohmann::json& map = data.at("maps").at(static_cast<std::size_t>(mapNumber));
  GameObject& controller = engine.CreateObject("GameMaster");
  GameMaster& master = controller.AddComponent<GameMaster>();
  master.mapNumber = mapNumber;
  master.bgmNumber = map.at("bgmNumber").get<int>();

  const nlohmann::json& view = data.at("camera");
  GameObject& cameraObject = engine.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  OrthoCamera& camera = cameraObject.AddComponent<OrthoCamera>();
  const auto& vp = view.at("viewport");
  camera.viewport = {vp.at(0).get<float>(), vp.at(1).get<float>(), vp.at(2).get<float>(), vp.at(3).get<float>()};
  camera.orthographicSize = view.at("orthographicSize").get<float>();
  camera.background = ParseColor(map.value("background", view.at("background").get<std::string>()));
}

void InstallGame(Engine& engine, GameSettings& settings) {
  ResetRunState();
  InstallEngineLayers(engine);
  engine.SetService<GameSettings>(&settings);
  engine.Scenes().Register(std::string(kTitleScene), BuildTitleScene);
  engine.Scenes().Register(std::string(kLoadScene), BuildLoadScene);
  const nlohmann::json data = nlohmann::json::parse(engine.GetResources().LoadText("Data/map_scenes"));
  const int maps = static_cast<int>(data.at("maps").size());
  for (int m = 0; m < maps; ++m)
    engine.Scenes().Register(CommonCanvas::MapSceneName(m), [m](Engine& e) { BuildMapScene(e, m); });
}

}  // namespace orv
