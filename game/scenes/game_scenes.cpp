/*
 * Registers the game's scenes on an engine and builds the shared canvas and the map scenes.
 * InstallGame clears the statics, installs the layers and settings, then registers builder
 * functions, which run later when their scene is loaded. The load scene's builder reads one layout
 * and hands its nodes to the panel builders, collecting the resulting pointers in CommonCanvas.
 * Its order matters, because later steps take panels that earlier ones made. Map scenes share one
 * builder and differ only in their number.
 */
#include "game/scenes/game_scenes.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/data_json.h"
#include "engine/ui/layers.h"
#include "engine/ui/layout.h"
#include "engine/world/world.h"
#include "game/ads/ads_setup.h"
#include "game/battle/ability.h"
#include "game/battle/battle_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/hero.h"
#include "game/battle/main_panel.h"
#include "game/battle/skill_master.h"
#include "game/collections/boss_panel.h"
#include "game/collections/tensei_panel.h"
#include "game/field/field_map.h"
#include "game/field/field_objects.h"
#include "game/field/game_master.h"
#include "game/field/touch_point.h"
#include "game/online/backend_master.h"
#include "game/online/ranking_panel.h"
#include "game/online/taisen_kakunin_panel.h"
#include "game/online/taisen_master.h"
#include "game/online/taisen_panel.h"
#include "game/scenes/screen_text.h"
#include "game/scenes/title_scene.h"
#include "game/ui/auto_save.h"
#include "game/ui/comfort_options.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/footer_panel.h"
#include "game/ui/footer_menus.h"
#include "game/ui/header.h"
#include "game/ui/hero_status_panel.h"
#include "game/ui/keyboard_controls.h"
#include "game/ui/limit_kakin_content.h"
#include "game/ui/notice.h"
#include "game/ui/shop_panel.h"
#include "game/ui/tradition_panel.h"

namespace orv {
namespace {

// A missing sheet gives an empty list, so code indexing the canvas's image lists must check their
// size first.
std::vector<Sprite> SheetOrNothing(Engine& engine, std::string_view path) {
  Resources& res = engine.GetResources();
  if (!res.HasSprite(path)) return {};
  const auto frames = res.LoadSprites(path);
  return {frames.begin(), frames.end()};
}

}  // namespace

// Statics outlive an Engine, so a second one in the same process would start with the first one's
// values. Among them is nowBattleBossObject, a pointer to an object of the earlier run. A new
// static that holds state of a run needs a line here too.
void ResetRunState() {
  CommonCanvas::LOCALIZE_NUMBER = 1;
  BackendMaster::isServerDataGot = false;
  SkillMaster::backGroundTime = 0;
  RankingPanel::isGotContent = false;
  TaisenKakuninPanel::isTaisenDataGetBoolInt = 0;
  PlayerSet::s_TaisenData = {};
  TaisenMaster::s_StartPointNumber = 0;
  TaisenMaster::forcedFirstOpponent = 0;
  GameMaster::s_StartPointNumber = 0;
  TouchPoint::isHeroMoveEnable = false;
  TouchPoint::isFieldPressed = false;
  BossObject::nowBattleBossObject = nullptr;
  Ability::totalAbilityList = {};
  ComfortOptions::ResetInMemory();
}

// Keys, the key list, the timed save and the calm-mode tunables.
void BuildComfort(Engine& engine, LayoutRefs& ui, CommonCanvas& canvas) {
  // The reader does two jobs: it stores the calm-mode factor in a static and returns the save
  // period. at() throws when a key is missing, so both keys must be in the data.
  const float autosaveSeconds = ReadDataJson(engine.GetResources(), "Data/comfort", [](const nlohmann::json& data) {
    ComfortOptions::calmPopInFactor = data.at("calmPopInFactor").get<float>();
    return data.at("autosaveSeconds").get<float>();
  });
  KeyboardControls& keys = BuildKeyboardControls(engine, ui.Object("KeyHelp"));
  // The tap areas are looked up inside the MainPanel and TaisenPanel nodes, so both panels must be
  // built before this runs.
  keys.battleTap = ui.Object("MainPanel").GetComponentInChildren<TapArea>(true);
  keys.taisenTap = ui.Object("TaisenPanel").GetComponentInChildren<TapArea>(true);
  keys.footer = canvas.footerPanel;
  // The cast leaves skillMenu null if the first footer menu is of another type. The footer panel
  // must already be set on the canvas, with its menu list filled.
  keys.skillMenu = dynamic_cast<FooterMenu0*>(canvas.footerPanel->menuList[0]);
  keys.dialogs = canvas.dialogPanel;
  // Replaces the component's default of 30 seconds; a period of zero or less turns the timed save
  // off.
  ui.Root().AddComponent<AutoSave>().period = autosaveSeconds;
}

void BuildLoadScene(Engine& engine) {
  // Before anything formats a number.
  ComfortOptions::Load();
  // This layout supplies the nodes for the whole interface. Each builder below receives its node
  // by name, so renaming one in the layout means changing the name here as well.
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Shell/CommonCanvas", nullptr);
  GameObject& root = ui.Root();
  root.AddComponent<UiCanvas>();
  CommonCanvas& canvas = root.AddComponent<CommonCanvas>();
  canvas.characters = &root.AddComponent<Characters>();
  canvas.skillMaster = &root.AddComponent<SkillMaster>();
  canvas.mainPanel = &BuildMainPanel(engine, ui.Object("MainPanel"));
  SetUpSkillMaster(engine, *canvas.skillMaster, ui.Object("MainPanel"));
  canvas.footerPanel = &BuildFooterPanel(engine, ui.Object("Footer"));
  canvas.dialogPanel = &BuildDialogPanel(engine, ui.Object("DialogPanel"));
  // Takes both panels by reference, so it has to follow the main panel and the dialog panel.
  BuildBossDialogs(engine, *canvas.dialogPanel, *canvas.mainPanel);
  BuildHeroStatusPanel(engine, *canvas.dialogPanel);
  BuildShopPanel(engine, *canvas.dialogPanel);
  // The limited content is added only when footer menu 5 really is a FooterMenu5; otherwise the
  // step is skipped and the rest of the canvas is still built.
  if (auto* shop = dynamic_cast<FooterMenu5*>(canvas.footerPanel->menuList[5])) BuildLimitKakinContent(engine, *shop);
  canvas.dialogPanel->rankingPanel = &BuildRankingPanel(engine, ui.Object("DialogPanel"), *canvas.dialogPanel);
  BuildTenseiPanel(engine, *canvas.dialogPanel, root);
  canvas.taisenPanel = &BuildTaisenPanel(engine, ui.Object("TaisenPanel"));
  BuildTaisenKakuninPanel(engine, *canvas.dialogPanel);
  RegisterTaisenTemplates(engine);
  BuildNotice(engine, ui.Object("Notice"));
  TranditionPanel& cover = ui.Object("TranditionPanel").AddComponent<TranditionPanel>();
  cover.stageNameText = &ui.Get<UiText>("TranditionPanel/StageNameText");
  canvas.tranditionPanel = &cover;
  canvas.commonLoadCanvas = ui.Object("CommonLoadCanvas").SelfRef();
  canvas.zokuseiImageList = SheetOrNothing(engine, "UI/Zokusei");
  canvas.rareFrameImageList = SheetOrNothing(engine, "UI/RareFrame");

  BuildHeader(engine, ui.Object("Header"));
  BuildAds(engine, root);
  // Comes after the footer, dialog and versus panels, since it copies the first two pointers from
  // the canvas and searches the third for its tap area.
  BuildComfort(engine, ui, canvas);
  AddLocalizeTexts(ui);

  canvas.eventObject = &engine.CreateObject("EventSystem");

  BuildFieldHero(engine);
}

// Runs on each load of a map scene, with the number fixed at registration.
void BuildMapScene(Engine& engine, int mapNumber) {
  BuildFieldMap(engine, mapNumber);
  AddTaisenOpen(engine, mapNumber);
  AddReviewCheck(engine, mapNumber);
}

void InstallGame(Engine& engine, GameSettings& settings) {
  ResetRunState();
  InstallEngineLayers(engine);
  // The engine gets a pointer, not a copy. RunGame meets the lifetime rule by keeping the settings
  // in its options parameter while the engine lives in an inner block.
  engine.SetService<GameSettings>(&settings);
  engine.Scenes().Register(std::string(kTitleScene), BuildTitleScene);
  engine.Scenes().Register(std::string(kLoadScene), BuildLoadScene);
  engine.Scenes().Register(TaisenKakuninPanel::kTaisenScene, BuildTaisenScene);
  const int maps = ReadDataJson(engine.GetResources(), "Data/map_scenes",
                                [](const nlohmann::json& data) { return static_cast<int>(data.at("maps").size()); });
  // m is captured by value, so each scene keeps its own number after the loop has moved on. With
  // three maps in the data, the numbers are 0, 1 and 2.
  for (int m = 0; m < maps; ++m)
    engine.Scenes().Register(CommonCanvas::MapSceneName(m), [m](Engine& e) { BuildMapScene(e, m); });
}

}  // namespace orv
