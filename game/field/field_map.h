#pragma once
// Builders of the field: the persistent hero with its camera and target marker (made with "Load"),
// and each map scene from its data, `Data/Field/Map<n>` (tile rows drawn from `Tile/<theme>`,
// start points, floors, area bosses, characters, shopkeepers and item pickups).
#include <functional>
#include <nlohmann/json_fwd.hpp>

#include "engine/core/math.h"

namespace orv {

class Engine;
class GameObject;

// How the features owning the field pickups turn a placed object into their item: each gets the
// object (sprite renderer and solid collider already on it) and the item's number. A pickup whose
// hook is not installed (engine service) is not placed.
struct FieldItemHooks {
  std::function<void(GameObject& item, int number)> soubiDropItem;
  std::function<void(GameObject& item, int number)> avatarDropItem;
};

// The run's hooks (engine service on the persistent object "FieldItemHooks"), made on first use.
FieldItemHooks& InstallFieldItemHooks(Engine& engine);

// A tile character of the map rows ('.', '#', '~' …): its frame in `Tile/<theme>` and whether it
// stops the hero. Null for a character that is not a tile.
struct TileKind {
  char c;
  int frame;
  bool solid;
};
const TileKind* FindTileKind(char c);

// Tile (column, row) of a map grid with `cols` x `rows` tiles to its centre in world units
// (the map's centre at the origin, y up).
Vec2 TileToWorld(int col, int row, int cols, int rows);

// The persistent hero ("Hero": TouchPoint, Hero, body, "CharaImage", "CameraPoint"), the field
// camera ("Main Camera") and the target marker ("NextPoint").
void BuildFieldHero(Engine& engine);

// What every field takes from the "field" section of `Data/map_scenes`.
struct FieldLook {
  float heroColliderRadius = 0, walkFrameSeconds = 0, markerFrameSeconds = 0, floorTriggerSize = 0;
  Vec2 heroImagePivot, bossSize, itemSize;
};
FieldLook ReadFieldLook(Engine& engine);

// A shopkeeper at world point `at`; `shop` as a map's "shops" entry (sheet, facing).
void PlaceShopkeeper(Engine& engine, Vec2 at, const nlohmann::json& shop, const FieldLook& look);

// The objects of map scene `mapNumber` (call while its scene is being built).
void BuildFieldMap(Engine& engine, int mapNumber);

}  // namespace orv
