/*
 * Builds the versus base and runs what happens in it. BuildTaisenScene reads the field data, lays
 * out tiles, start points, exit, the player's own boss and the opponent spots, and hands the
 * pointers to TaisenMaster. TaisenMaster::Start then deals entries of the fetched opponent list to
 * the spots through PlayerSet::Init. When the hero bumps into a spot's boss, PlayerSet::HitBoss
 * stores that opponent in the static s_TaisenData, from which the battle panel starts; bumping
 * into the character opens a profile popup instead. TaisenOpen is separate: it sits on an ordinary
 * map and unlocks the mode.
 */
#include "game/online/taisen_master.h"

#include <nlohmann/json.hpp>

#include "engine/core/data_json.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_canvas.h"
#include "engine/ui/ui_widgets.h"
#include "engine/world/world.h"
#include "game/battle/hero.h"
#include "game/battle/main_panel.h"
#include "game/collections/boss_kakera.h"
#include "game/core/save_data.h"
#include "game/field/field_map.h"
#include "game/field/field_objects.h"
#include "game/field/game_master.h"
#include "game/field/touch_point.h"
#include "game/online/backend_master.h"
#include "game/online/taisen_rules.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/header.h"
#include "game/ui/notice.h"
#include "game/ui/shop_panel.h"
#include "game/ui/sound_manager.h"
#include "game/ui/tutorial_panel.h"

namespace orv {
namespace {

constexpr int kGroundOrder = 0, kObjectOrder = 5;
// Serves both as the index into tutorialBoolIntList and as the page number given to
// TutorialPanel::ShowOnce, so the two must stay in step.
constexpr int kTaisenTutorial = 7;

// Index into the four-entry language tables such as s1. A number outside 0 to 3 falls back to 1,
// the English entry, so the tables are never read out of bounds.
std::size_t Lang() {
  const int l = CommonCanvas::LOCALIZE_NUMBER;
  return l >= 0 && l < 4 ? static_cast<std::size_t>(l) : 1;
}

Sprite SpriteOrNothing(Engine& engine, const std::string& path) {
  Resources& res = engine.GetResources();
  return res.HasSprite(path) ? res.LoadSprite(path) : Sprite{};
}

// An absent sheet gives an empty vector, which callers must handle: PlayerSet keeps its blank
// frames, and the tile loop draws blank tiles.
std::vector<Sprite> Sheet(Engine& engine, const std::string& path) {
  Resources& res = engine.GetResources();
  if (!res.HasSprite(path)) return {};
  const auto frames = res.LoadSprites(path);
  return {frames.begin(), frames.end()};
}

constexpr std::string_view kTaisenData = "Data/Field/Taisen";

GameObject& Placed(Engine& engine, std::string name, Vec2 at, GameObject* parent = nullptr) {
  GameObject& obj = engine.CreateObject(std::move(name), parent);
  obj.transform.position = at;
  return obj;
}

}  // namespace

// ---- opponent spots ----

void PlayerSet::Init(int num) {
  // Entry -1 is how TaisenMaster::Start asks for an empty spot; a missing backend ends the same
  // way.
  const BackendMaster* backend = BackendMaster::s_BackEndMaster;
  const bool have = backend && num >= 0 && static_cast<std::size_t>(num) < backend->taisenDataList.size();
  // A short list (the server had few players) leaves the spot empty rather than failing.
  Object().SetActive(have);
  if (!have) return;
  // A copy, so the spot keeps its opponent even if the backend's list is replaced later.
  d = backend->taisenDataList[static_cast<std::size_t>(num)];
  Engine& engine = GetEngine();
  // One number covers two kinds of boss: values from kAreaBossOffset up are area bosses counted
  // from that offset, so offset + 3 loads "AreaBoss/3", while a plain 3 loads "Boss/3".
  // TaisenPanel::Init splits the number the same way.
  const bool area = d.int_boss >= taisen_rules::kAreaBossOffset;
  const std::string path = area ? "AreaBoss/" + std::to_string(d.int_boss - taisen_rules::kAreaBossOffset)
                                : "Boss/" + std::to_string(d.int_boss);
  if (bossImage) bossImage->sprite = SpriteOrNothing(engine, path);
  std::vector<Sprite> sheet = Sheet(engine, "Hero/" + std::to_string(d.int_heroimage));
  // The list is replaced only by a sheet that has frames; otherwise the twelve blank sprites stay
  // and Changer still has something to index.
  if (!sheet.empty()) charaImageList = std::move(sheet);
}

void PlayerSet::HitBoss() {
  SoundManager::Instance().PlaySE(0);
  // Must be set before the battle can start, because TaisenPanel::Init takes its opponent from
  // this static and not from the card.
  s_TaisenData = d;
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && GetEngine().HasTemplate(BossStatusPrefab::kTemplate))
    if (auto* card = canvas->AddEffect(BossStatusPrefab::kTemplate)->GetComponent<BossStatusPrefab>())
      card->Init(1, d.int_boss, d.int_kakera);
  StopHero();
}

void PlayerSet::HitPlayer() {
  SoundManager::Instance().PlaySE(0);
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && GetEngine().HasTemplate(TaisenPlayerPrefab::kTemplate))
    if (auto* popup = canvas->AddEffect(TaisenPlayerPrefab::kTemplate)->GetComponent<TaisenPlayerPrefab>()) popup->Init(d);
  StopHero();
}

// Forwards the bump to the owning spot, which holds the opponent's data; colliders without the
// hero tag are ignored.
void TaisenBossImage::OnCollisionEnter(GameObject& other) {
  if (p && other.CompareTag(kHeroTag)) p->HitBoss();
}

void TaisenPlayerImage::OnCollisionEnter(GameObject& other) {
  if (p && other.CompareTag(kHeroTag)) p->HitPlayer();
}

// One step of the walk animation, called by the WalkTicker that BuildTaisenScene attaches.
// spriteNum runs 0, 1, 2, 3 and back to 0, which through intList shows frames 1, 0, 1, 2. If the
// sheet is too short for a frame, the previous picture stays but the step still advances.
void TaisenPlayerImage::Changer() {
  if (!p || !sp) return;
  const auto frame = static_cast<std::size_t>(intList[static_cast<std::size_t>(spriteNum)]);
  if (frame < p->charaImageList.size()) sp->sprite = p->charaImageList[frame];
  spriteNum = spriteNum < 3 ? spriteNum + 1 : 0;
}

// ---- scene controller ----

void TaisenMaster::Start() {
  if (ShopPanel* shop = ShopPanel::Instance()) shop->SetShopContent();
  if (myBoss) myBoss->Init();
  if (Header::s_header) Header::s_header->SetMapNameText(s1[Lang()]);
  SoundManager::Instance().PlayBGM(bgmNumber);
  if (!startPointList.empty()) {
    // The cast turns a negative number into a huge one, so a single comparison sends both negative
    // and too large values to the first start point.
    const auto n = static_cast<std::size_t>(s_StartPointNumber);
    (n < startPointList.size() ? startPointList[n] : startPointList.front())->SetPoint();
  }
  if (Hero::s_hero && Hero::s_hero->touchPoint) Hero::s_hero->touchPoint->SetCameraPosition();
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->mainPanel) canvas->mainPanel->TaisenInit();
  // Every entry of the list may be met, each at most once; spots past a short list stay empty.
  const BackendMaster* backend = BackendMaster::s_BackEndMaster;
  const int listSize = backend ? static_cast<int>(backend->taisenDataList.size()) : 0;
  std::vector<int> shown;
  // Zero means not forced. With a value of 2, five entries and four spots, shown becomes 2, 3, 4
  // and the last spot gets -1.
  if (forcedFirstOpponent > 0) {
    for (int i = forcedFirstOpponent; i < listSize && shown.size() < playerList.size(); ++i) shown.push_back(i);
  } else {
    shown = taisen_rules::PickOpponents(listSize, static_cast<int>(playerList.size()), [this] { return GetEngine().NextRandom(); });
  }
  // Goes through every spot, not just the filled ones, since Init is also what switches off a spot
  // with no opponent.
  for (std::size_t i = 0; i < playerList.size(); ++i) playerList[i]->Init(i < shown.size() ? shown[i] : -1);
}

// ---- profile popup ----

void TaisenPlayerPrefab::Init(const SeverUserData& d) {
  GameObject& self = Object();
  self.transform.scale = {1, 1};
  if (nameText) nameText->SetText(d.name);
  if (mugenText) mugenText->SetText(d.mugenstage);
  if (tenseiText) tenseiText->SetText(d.tenseicount);
  if (heroImage) heroImage->sprite = SpriteOrNothing(GetEngine(), "Hero/" + std::to_string(d.int_heroimage));
  if (seisekiText) seisekiText->SetText(taisen_rules::SeisekiText(d.battle, d.win, d.lose, Lang()));
  self.SetActive(true);
}

void TaisenPlayerPrefab::SelfDestroy() {
  SoundManager::Instance().PlaySE(1);
  Object().Destroy();
}

void TaisenOpen::Start() {
  SaveData& record = SaveData::Instance();
  // Remembered before the flag is changed, because the announcement below still needs to know
  // whether this visit did the unlocking.
  const bool unlocking = record.isTaisenEnableBoolInt == 0;
  if (unlocking) {
    record.isTaisenEnableBoolInt = 1;
    if (Header* header = Header::s_header) header->SetTaisenEnabled(true);
  }
  // Depends on the tutorial's own flag and not on unlocking, so the page can also appear on a
  // visit where the mode is already open.
  TutorialPanel* tutorial = record.tutorialBoolIntList[kTaisenTutorial] == 0 ? TutorialPanel::ShowOnce(kTaisenTutorial) : nullptr;
  // With no page showing, an empty Ref is passed; the wait loop in Announce then ends at once and
  // the notice appears without delay.
  if (unlocking) StartSequence(Announce(tutorial ? tutorial->SelfRefAs<TutorialPanel>() : Ref<TutorialPanel>{}));
}

Sequence TaisenOpen::Announce(Ref<TutorialPanel> tutorial) {
  // Said once the versus page is closed, so the page does not hide it.
  while (tutorial) co_await NextFrame{};
  Notice::Show(GetEngine(), "taisenOpened");
}

// ---- builders ----

void RegisterTaisenTemplates(Engine& engine) {
  // Makes repeated calls harmless: the template is registered once and later calls return here.
  if (engine.HasTemplate(TaisenPlayerPrefab::kTemplate)) return;
  engine.RegisterTemplate(TaisenPlayerPrefab::kTemplate, [](Engine& e, GameObject* parent) -> GameObject& {
    LayoutRefs ui = LoadLayoutRefs(e, "Layout/Online/TaisenPlayerPrefab", parent);
    AddLocalizeTexts(ui);
    auto& popup = ui.Root().AddComponent<TaisenPlayerPrefab>();
    popup.nameText = &ui.Get<UiText>("Card/NameText");
    popup.tenseiText = &ui.Get<UiText>("Card/TenseiText");
    popup.mugenText = &ui.Get<UiText>("Card/MugenText");
    popup.seisekiText = &ui.Get<UiText>("Card/SeisekiText");
    popup.heroImage = &ui.Get<UiImage>("Card/HeroImage");
    // The handlers hold a reference to the popup component, which lives on the root of the same
    // layout as the buttons.
    ui.Button("", [&popup] { popup.SelfDestroy(); });
    ui.Button("Card/Close", [&popup] { popup.SelfDestroy(); });
    return ui.Root();
  });
}

int TaisenOpenMap(Engine& engine) {
  // Gives -1 when the data has no openMap, so no map with a number from 0 up matches in
  // AddTaisenOpen.
  return ReadDataJson(engine.GetResources(), kTaisenData, [](const nlohmann::json& data) { return data.value("openMap", -1); });
}

void AddTaisenOpen(Engine& engine, int mapNumber) {
  if (TaisenOpenMap(engine) == mapNumber) engine.CreateObject("TaisenOpen").AddComponent<TaisenOpen>();
}

void BuildTaisenScene(Engine& engine) {
  RegisterTaisenTemplates(engine);
  const FieldLook look = ReadFieldLook(engine);
  GameObject& controller = engine.CreateObject("TaisenMaster");
  TaisenMaster& master = controller.AddComponent<TaisenMaster>();
  ReadDataJson(engine.GetResources(), kTaisenData, [&](const nlohmann::json& data) {
    master.mapNumber = data.value("mapNumber", 0);
    master.bgmNumber = data.at("bgmNumber").get<int>();

    // The background colour is applied only if the hero and its camera already exist when the
    // scene is built; otherwise it is skipped silently.
    if (Hero::s_hero && Hero::s_hero->touchPoint && Hero::s_hero->touchPoint->mainCamera && data.contains("background"))
      Hero::s_hero->touchPoint->mainCamera->background = ParseColor(data.at("background").get<std::string>());

    const auto& tileRows = data.at("tiles");
    const int rows = static_cast<int>(tileRows.size());
    int cols = 0;
    // Rows may differ in length. The longest sets the map width, and shorter rows just leave their
    // right end without tiles.
    for (const auto& row : tileRows) cols = std::max(cols, static_cast<int>(row.get<std::string>().size()));
    // Positions in the data are [column, row] pairs in tile units, converted with the same map
    // size as the tiles so that objects line up with them.
    auto at = [cols, rows](const nlohmann::json& p) { return TileToWorld(p.at(0).get<int>(), p.at(1).get<int>(), cols, rows); };
    const std::vector<Sprite> tiles = Sheet(engine, "Tile/" + data.at("theme").get<std::string>());
    GameObject& ground = engine.CreateObject("Ground");
    for (int r = 0; r < rows; ++r) {
      const std::string line = tileRows.at(static_cast<std::size_t>(r)).get<std::string>();
      for (int c = 0; c < static_cast<int>(line.size()); ++c) {
        const TileKind* kind = FindTileKind(line[static_cast<std::size_t>(c)]);
        // A typing error in the map data stops the build with the character and row named, rather
        // than leaving a hole in the ground.
        if (!kind) throw std::runtime_error(std::string(kTaisenData) + ": unknown tile '" + std::string(1, line[static_cast<std::size_t>(c)]) +
                                            "' in row " + std::to_string(r));
        GameObject& tile = Placed(engine, "Tile", TileToWorld(c, r, cols, rows), &ground);
        const auto f = static_cast<std::size_t>(kind->frame);
        // A frame missing from the sheet gives a blank tile, but a solid one still gets its
        // collider below, so the map's walls do not depend on the artwork.
        tile.AddComponent<SpriteRenderer>(f < tiles.size() ? tiles[f] : Sprite{}, kGroundOrder);
        if (kind->solid) tile.AddComponent<BoxCollider2D>(Vec2{1, 1});
      }
    }

    int index = 0;
    // The order in the data matters: TaisenMaster::s_StartPointNumber is an index into this list.
    for (const auto& p : data.at("startPoints"))
      master.startPointList.push_back(&Placed(engine, "StartPoint" + std::to_string(index++), at(p)).AddComponent<StartPoint>());

    const float trigger = look.floorTriggerSize;
    const nlohmann::json& exit = data.at("exit");
    GameObject& floor = Placed(engine, "TaisenMoveFloor", at(exit.at("pos")));
    floor.AddComponent<BoxCollider2D>(Vec2{trigger, trigger}, true);
    floor.AddComponent<TaisenMoveFloor>().nextFloorPointNum = exit.at("point").get<int>();

    const Vec2 bossSize = look.bossSize;
    const Vec2 heroPivot = look.heroImagePivot;
    const float heroRadius = look.heroColliderRadius;
    // Shared by the player's own boss and the opponents' bosses so both get the same size, pivot
    // and collider. The radius is 35% of the width: a boss 2 units wide gets 0.7.
    auto bossSprite = [&](GameObject& obj) -> SpriteRenderer& {
      auto& sr = obj.AddComponent<SpriteRenderer>(Sprite{}, kObjectOrder);
      sr.size = bossSize;
      sr.pivot = {0.5f, 0.25f};
      obj.AddComponent<CircleCollider2D>(bossSize.x * 0.35f);
      return sr;
    };

    GameObject& mine = Placed(engine, "MyBoss", at(data.at("myBoss")));
    auto& myBoss = mine.AddComponent<MyBossObject>();
    myBoss.bossImage = &bossSprite(mine);
    master.myBoss = &myBoss;

    int n = 0;
    for (const auto& spot : data.at("spots")) {
      // The parent of a spot's boss and character. It is given no position itself; the two
      // children carry the map positions, and PlayerSet::Init switches the spot on or off through
      // this one object.
      GameObject& obj = engine.CreateObject("PlayerSet" + std::to_string(n++));
      PlayerSet& set = obj.AddComponent<PlayerSet>();
      GameObject& boss = Placed(engine, "TaisenBossImage", at(spot.at("boss")), &obj);
      set.bossImage = &bossSprite(boss);
      boss.AddComponent<TaisenBossImage>().p = &set;
      GameObject& chara = Placed(engine, "TaisenPlayerImage", at(spot.at("player")), &obj);
      auto& sr = chara.AddComponent<SpriteRenderer>(Sprite{}, kObjectOrder);
      sr.pivot = heroPivot;
      chara.AddComponent<CircleCollider2D>(heroRadius + 0.1f);
      auto& image = chara.AddComponent<TaisenPlayerImage>();
      image.p = &set;
      image.sp = &sr;
      auto& ticker = chara.AddComponent<WalkTicker>();
      // Twice the hero's frame time, so the standing characters step at half the hero's pace.
      ticker.interval = look.walkFrameSeconds * 2;
      ticker.changer = [&image] { image.Changer(); };
      // Registers the spot with the controller, whose Start later gives it an opponent; a spot
      // left out of this list would never be filled.
      master.playerList.push_back(&set);
    }

    // Shops are optional and default to an empty list, unlike the spots, exit and start points,
    // which are read with at() and must be present.
    for (const auto& shop : data.value("shops", nlohmann::json::array())) PlaceShopkeeper(engine, at(shop.at("pos")), shop, look);

  });

  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Field/FieldCanvas", nullptr);
  ui.Root().AddComponent<UiCanvas>().sortingOrder = -10;
  ui.Object("TouchArea").AddComponent<FieldTouchSurface>();
}

}  // namespace orv
