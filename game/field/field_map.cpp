/*
 * Builds the field's engine objects from JSON data. BuildFieldHero makes the camera, the target
 * marker and the hero; BuildFieldMap makes one map's ground, start points, floors, bosses,
 * characters and pickups, turning tile positions into world points through TileToWorld. Both take
 * their sizes and timings from the same map scenes data. BuildFieldMap also leans on state set up
 * elsewhere: the hero's camera, the boss table on CommonCanvas and the installed FieldItemHooks.
 * Where one of these is absent, the part that needs it is skipped, so they have to be in place
 * before the map is built.
 */
#include "game/field/field_map.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/data_json.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_canvas.h"
#include "engine/world/world.h"
#include "game/battle/hero.h"
#include "game/core/save_data.h"
#include "game/field/field_objects.h"
#include "game/field/game_master.h"
#include "game/field/touch_point.h"
#include "game/ui/common_canvas.h"

namespace orv {
namespace {

// Sorting: ground tiles, then the marker on the ground, then standing things, the hero on top.
constexpr int kGroundOrder = 0, kMarkerOrder = 1, kObjectOrder = 5, kHeroOrder = 10;

// Each entry is the map character, its index in the theme's sheet and whether it blocks. The
// indexes tie every theme to the same frame order, and a character used in a map but not listed
// here makes BuildFieldMap throw.
constexpr TileKind kTiles[] = {
    {'.', 0, false}, {',', 1, false}, {'=', 2, false}, {'#', 3, true},
    {'~', 4, true},  {'*', 5, false}, {'W', 6, true},  {'F', 7, false},
};

constexpr std::string_view kMapScenes = "Data/map_scenes";

Vec2 ReadVec2(const nlohmann::json& j) { return {j.at(0).get<float>(), j.at(1).get<float>()}; }

// at() throws on a missing key, so a forgotten setting shows up at once instead of staying at the
// zero default of FieldLook.
FieldLook FieldLookOf(const nlohmann::json& scenes) {
  const nlohmann::json& field = scenes.at("field");
  FieldLook look;
  look.heroColliderRadius = field.at("heroColliderRadius").get<float>();
  look.walkFrameSeconds = field.at("walkFrameSeconds").get<float>();
  look.markerFrameSeconds = field.at("markerFrameSeconds").get<float>();
  look.floorTriggerSize = field.at("floorTriggerSize").get<float>();
  look.heroImagePivot = ReadVec2(field.at("heroImagePivot"));
  look.bossSize = ReadVec2(field.at("bossSize"));
  look.itemSize = ReadVec2(field.at("itemSize"));
  return look;
}

// A sheet that does not exist gives an empty list, so callers check the size before they index it.
std::vector<Sprite> Sheet(Engine& engine, const std::string& path) {
  Resources& res = engine.GetResources();
  if (!res.HasSprite(path)) return {};
  const auto frames = res.LoadSprites(path);
  return {frames.begin(), frames.end()};
}

// `cols` and `rows` must be final before At is used, because every world position is measured from
// the centre of the grid.
struct MapGrid {
  int cols = 0, rows = 0;
  Vec2 At(const nlohmann::json& pos) const { return TileToWorld(pos.at(0).get<int>(), pos.at(1).get<int>(), cols, rows); }
};

GameObject& Placed(Engine& engine, std::string name, Vec2 at) {
  GameObject& obj = engine.CreateObject(std::move(name));
  obj.transform.position = at;
  return obj;
}

// A character: its sheet on the child "NPCImage", a solid body, stepping on its own.
template <class T>
void PlaceCharacter(Engine& engine, Vec2 at, const nlohmann::json& j, const std::string& name, const FieldLook& look) {
  GameObject& obj = Placed(engine, name, at);
  GameObject& image = engine.CreateObject("NPCImage", &obj);
  // The sprite starts empty; only the sheet's name is handed over, through npcImageName below.
  auto& sr = image.AddComponent<SpriteRenderer>(Sprite{}, kObjectOrder);
  sr.pivot = look.heroImagePivot;
  // Slightly wider than the hero's own collider, by 0.1 in radius.
  obj.AddComponent<CircleCollider2D>(look.heroColliderRadius + 0.1f);
  T& npc = obj.AddComponent<T>();
  // Sheet and facing are optional in the data and fall back to no name and 0.
  npc.npcImageName = j.value("sheet", std::string{});
  npc.defaultStateNumber = j.value("facing", 0);
  auto& ticker = obj.AddComponent<WalkTicker>();
  ticker.interval = look.walkFrameSeconds * 2;  // they mark time, slower than walking
  // Holds the character by reference, which relies on both components sitting on the same object.
  ticker.changer = [&npc] { npc.Changer(); };
}

// Keeps the field's pickup hooks alive for the run.
class FieldItemHooksHost : public Component {
 public:
  FieldItemHooks hooks;
};

}  // namespace

FieldLook ReadFieldLook(Engine& engine) { return ReadDataJson(engine.GetResources(), kMapScenes, FieldLookOf); }

void PlaceShopkeeper(Engine& engine, Vec2 at, const nlohmann::json& shop, const FieldLook& look) {
  PlaceCharacter<ShopNPC>(engine, at, shop, "Shop", look);
}

FieldItemHooks& InstallFieldItemHooks(Engine& engine) {
  // Later calls get the hooks already registered, so features can each fill in their own member
  // without replacing another's.
  if (FieldItemHooks* hooks = engine.Service<FieldItemHooks>()) return *hooks;
  GameObject& obj = engine.CreateObject("FieldItemHooks");
  // The service keeps a plain pointer into this object's component, so the object has to outlive
  // scene changes or the pointer would dangle.
  obj.DontDestroyOnLoad();
  FieldItemHooks& hooks = obj.AddComponent<FieldItemHooksHost>().hooks;
  engine.SetService<FieldItemHooks>(&hooks);
  return hooks;
}

const TileKind* FindTileKind(char c) {
  for (const TileKind& k : kTiles)
    if (k.c == c) return &k;
  return nullptr;
}

// Halves are taken as floats, so odd sizes centre correctly too. On a 10 x 8 map tile (0, 0) lands
// at (-4.5, 3.5) and tile (9, 7) at (4.5, -3.5); on a map 5 wide, column 2 has x = 0. Rows count
// downwards while y points up, hence the row is subtracted.
Vec2 TileToWorld(int col, int row, int cols, int rows) {
  return {static_cast<float>(col) - static_cast<float>(cols) / 2 + 0.5f,
          static_cast<float>(rows) / 2 - static_cast<float>(row) - 0.5f};
}

void BuildFieldHero(Engine& engine) {
  struct View {
    FieldLook look;
    RectF viewport;
    float orthographicSize = 0;
    std::string background;
  };
  // Everything needed is copied into View, so nothing below refers to the parsed JSON.
  const View view = ReadDataJson(engine.GetResources(), kMapScenes, [](const nlohmann::json& data) {
    const nlohmann::json& camera = data.at("camera");
    const auto& vp = camera.at("viewport");
    return View{FieldLookOf(data),
                {vp.at(0).get<float>(), vp.at(1).get<float>(), vp.at(2).get<float>(), vp.at(3).get<float>()},
                camera.at("orthographicSize").get<float>(),
                camera.at("background").get<std::string>()};
  });
  const FieldLook& look = view.look;

  GameObject& cameraObject = engine.CreateObject("Main Camera");
  cameraObject.SetTag("MainCamera");
  cameraObject.DontDestroyOnLoad();
  OrthoCamera& camera = cameraObject.AddComponent<OrthoCamera>();
  camera.viewport = view.viewport;
  camera.orthographicSize = view.orthographicSize;
  camera.background = ParseColor(view.background);

  GameObject& marker = engine.CreateObject("NextPoint");
  marker.DontDestroyOnLoad();
  const std::vector<Sprite> markerFrames = Sheet(engine, "Effect/TargetMarker");
  auto& markerSprite = marker.AddComponent<SpriteRenderer>(markerFrames.empty() ? Sprite{} : markerFrames[0], kMarkerOrder);
  // With one frame or none there is nothing to cycle, so no ticker is added.
  if (markerFrames.size() > 1) {
    auto& pulse = marker.AddComponent<WalkTicker>();
    pulse.interval = look.markerFrameSeconds;
    // The lambda owns its copy of the frames and its counter, since the local list is gone when
    // this function returns. The first tick shows frame 1, as frame 0 is already up; with three
    // frames it goes on 1, 2, 0.
    pulse.changer = [&markerSprite, markerFrames, i = std::size_t{0}]() mutable {
      i = (i + 1) % markerFrames.size();
      markerSprite.sprite = markerFrames[i];
    };
  }
  // Hidden from the start; TouchPoint receives a reference to it below.
  marker.SetActive(false);

  GameObject& heroObject = engine.CreateObject("Hero");
  heroObject.SetTag("Hero");
  GameObject& image = engine.CreateObject("CharaImage", &heroObject);
  auto& sr = image.AddComponent<SpriteRenderer>(Sprite{}, kHeroOrder);
  sr.pivot = look.heroImagePivot;
  GameObject& cameraPoint = engine.CreateObject("CameraPoint", &heroObject);
  heroObject.AddComponent<Rigidbody2D>(Rigidbody2D::Type::Dynamic);
  heroObject.AddComponent<CircleCollider2D>(look.heroColliderRadius);
  TouchPoint& touch = heroObject.AddComponent<TouchPoint>();
  // These three references are why the camera, the marker and the camera point are created before
  // this step.
  touch.mainCamera = camera.SelfRefAs<OrthoCamera>();
  touch.nextPoint = marker.SelfRef();
  touch.cameraPoint = cameraPoint.SelfRef();
  heroObject.AddComponent<Hero>();
  auto& walk = heroObject.AddComponent<WalkTicker>();
  walk.interval = look.walkFrameSeconds;
  walk.changer = [&touch] { touch.Changer(); };
}

void BuildFieldMap(Engine& engine, int mapNumber) {
  struct Scene {
    FieldLook look;
    int bgmNumber = 0;
    std::string background;
  };
  // A map number outside "maps" throws, a negative one too, since the cast turns it into a huge
  // index. A map may name its own background; the camera's is the fallback, but it must be present
  // either way because it is read before value() chooses.
  const Scene scene = ReadDataJson(engine.GetResources(), kMapScenes, [mapNumber](const nlohmann::json& scenes) {
    const nlohmann::json& entry = scenes.at("maps").at(static_cast<std::size_t>(mapNumber));
    return Scene{FieldLookOf(scenes), entry.at("bgmNumber").get<int>(),
                 entry.value("background", scenes.at("camera").at("background").get<std::string>())};
  });
  const FieldLook& look = scene.look;

  GameObject& controller = engine.CreateObject("GameMaster");
  GameMaster& master = controller.AddComponent<GameMaster>();
  master.mapNumber = mapNumber;
  master.bgmNumber = scene.bgmNumber;

  // The field camera is kept across scenes, so each map has to set the colour or the previous
  // map's would remain. Each link is tested, which lets a map be built without a hero.
  if (Hero::s_hero && Hero::s_hero->touchPoint && Hero::s_hero->touchPoint->mainCamera)
    Hero::s_hero->touchPoint->mainCamera->background = ParseColor(scene.background);

  const std::string mapPath = "Data/Field/Map" + std::to_string(mapNumber);
  ReadDataJson(engine.GetResources(), mapPath, [&](const nlohmann::json& map) {

    // Ground: one sprite per tile, solid tiles as static boxes.
    const auto& tileRows = map.at("tiles");
    MapGrid grid{0, static_cast<int>(tileRows.size())};
    // The widest row sets the width: rows of 3 and 5 characters give 5 columns, and the shorter
    // row has no tiles at its right end. This must run before the first position is worked out.
    for (const auto& row : tileRows) grid.cols = std::max(grid.cols, static_cast<int>(row.get<std::string>().size()));
    const std::vector<Sprite> tiles = Sheet(engine, "Tile/" + map.at("theme").get<std::string>());
    GameObject& ground = engine.CreateObject("Ground");
    for (int r = 0; r < grid.rows; ++r) {
      const std::string line = tileRows.at(static_cast<std::size_t>(r)).get<std::string>();
      for (int c = 0; c < static_cast<int>(line.size()); ++c) {
        const TileKind* kind = FindTileKind(line[static_cast<std::size_t>(c)]);
        // Stops the build with the file, character and row, rather than leaving an unnoticed hole
        // in the ground.
        if (!kind) throw std::runtime_error(mapPath + ": unknown tile '" +
                                            std::string(1, line[static_cast<std::size_t>(c)]) + "' in row " +
                                            std::to_string(r));
        GameObject& tile = engine.CreateObject("Tile", &ground);
        tile.transform.position = TileToWorld(c, r, grid.cols, grid.rows);
        // A frame beyond the sheet, or a missing sheet, leaves the sprite empty, but the tile and
        // its collider are still made, so walls keep blocking.
        const auto f = static_cast<std::size_t>(kind->frame);
        tile.AddComponent<SpriteRenderer>(f < tiles.size() ? tiles[f] : Sprite{}, kGroundOrder);
        if (kind->solid) tile.AddComponent<BoxCollider2D>(Vec2{1, 1});
      }
    }

    int index = 0;
    // Points enter the list in data order, so moving an entry in the file changes its index.
    for (const auto& p : map.at("startPoints")) {
      GameObject& obj = Placed(engine, "StartPoint" + std::to_string(index++), grid.At(p));
      master.startPointList.push_back(&obj.AddComponent<StartPoint>());
    }

    const float trigger = look.floorTriggerSize;
    for (const auto& f : map.at("floors")) {
      const std::string scene = f.at("scene").get<std::string>();
      // A floor to a scene this build does not have yet stays a plain tile.
      if (!engine.Scenes().Has(scene)) continue;
      GameObject& obj = Placed(engine, "MoveFloor", grid.At(f.at("pos")));
      obj.AddComponent<BoxCollider2D>(Vec2{trigger, trigger}, true);
      MoveFloor& floor = obj.AddComponent<MoveFloor>();
      // The target is kept as a scene name and a point number, both taken from the data unchecked
      // against the other map's points.
      floor.nextFloorName = scene;
      floor.nextFloorPointNum = f.at("point").get<int>();
    }

    const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
    const Vec2 bossSize = look.bossSize;
    for (const auto& b : map.at("bosses")) {
      const int row = b.at("row").get<int>();
      // Without the common canvas there is no boss table, so no boss is placed; a row outside the
      // table skips just that boss. The negative test comes before the cast, which would turn -1
      // into a huge number.
      if (!canvas || row < 0 || static_cast<std::size_t>(row) >= canvas->bossMasterTable.All().size()) continue;
      // Two numbers are in play: the table row, kept on the BossObject and in the object's name,
      // and the BossNumber found in that row, which selects the picture.
      const int bossNumber = canvas->bossMasterTable.All()[static_cast<std::size_t>(row)].BossNumber;
      GameObject& obj = Placed(engine, "BossObject" + std::to_string(row), grid.At(b.at("pos")));
      const std::string sprite = "AreaBoss/" + std::to_string(bossNumber);
      Resources& res = engine.GetResources();
      auto& sr = obj.AddComponent<SpriteRenderer>(res.HasSprite(sprite) ? res.LoadSprite(sprite) : Sprite{}, kObjectOrder);
      sr.size = bossSize;
      sr.pivot = {0.5f, 0.25f};
      // The body is narrower than the picture: a width of 2 gives a radius of 0.7, so 1.4 across.
      obj.AddComponent<CircleCollider2D>(bossSize.x * 0.35f);
      obj.AddComponent<BossObject>().bossTableNumber = row;
    }

    int n = 0;
    for (const auto& j : map.at("npcs")) PlaceCharacter<NPC>(engine, grid.At(j.at("pos")), j, "NPC" + std::to_string(n++), look);
    for (const auto& j : map.at("shops")) PlaceCharacter<ShopNPC>(engine, grid.At(j.at("pos")), j, "Shop", look);

    // Looked up once while the map is being built, so hooks installed afterwards do not add
    // pickups to this map.
    const FieldItemHooks* hooks = engine.Service<FieldItemHooks>();
    const Vec2 itemSize = look.itemSize;
    // `hook` picks a member of FieldItemHooks, which lets both kinds of pickup share this code. If
    // that member is empty, the whole kind is skipped before its data is read. The hook is called
    // last, once the renderer and collider are on the object, and the sprite is still empty at
    // that point.
    auto placeItems = [&](const char* key, const char* name,
                          std::function<void(GameObject&, int)> FieldItemHooks::*hook) {
      if (!hooks || !(hooks->*hook)) return;
      for (const auto& j : map.at(key)) {
        GameObject& obj = Placed(engine, name, grid.At(j.at("pos")));
        obj.AddComponent<SpriteRenderer>(Sprite{}, kObjectOrder).size = itemSize;
        obj.AddComponent<BoxCollider2D>(itemSize);
        (hooks->*hook)(obj, j.at("number").get<int>());
      }
    };
    placeItems("soubiItems", "SoubiDropItem", &FieldItemHooks::soubiDropItem);
    placeItems("avatarItems", "AvatarDropItem", &FieldItemHooks::avatarDropItem);

  });

  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Field/FieldCanvas", nullptr);
  // Under the persistent canvas: its buttons over the field take their presses first.
  ui.Root().AddComponent<UiCanvas>().sortingOrder = -10;
  // The name has to match an object in the FieldCanvas layout loaded above.
  ui.Object("TouchArea").AddComponent<FieldTouchSurface>();
}

}  // namespace orv
