/*
 * Lets the hero pick up an equipment lying on a field map, once per saved flag. The installed hook
 * adds the component to a field item and gives it its number and sprites; Start then reads the
 * flag to choose the look. A touch by the hero sets the flag, draws, saves and swaps the sprite.
 */
#include "game/collections/soubi_drop_item.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "engine/core/data_json.h"
#include "engine/core/engine.h"
#include "engine/world/world.h"
#include "game/battle/hero.h"
#include "game/collections/soubi_draw.h"
#include "game/core/save_data.h"
#include "game/field/field_map.h"
#include "game/field/touch_point.h"
#include "game/ui/common_canvas.h"
#include "game/ui/footer_panel.h"

namespace orv {
namespace {

// Points into the record, so writing through it changes the saved flag. Gives nullptr for a number
// without a flag.
int* Flag(int num) {
  auto& flags = SaveData::Instance().dropSoubiList;
  if (num < 0 || static_cast<std::size_t>(num) >= flags.size()) return nullptr;
  return &flags[static_cast<std::size_t>(num)];
}

}  // namespace

void SoubiDropItem::Start() {
  const int* flag = Flag(dropSoubiNumber);
  ShowTaken(flag && *flag != 0);
}

void SoubiDropItem::ShowTaken(bool taken) {
  isGotDropItem = taken;
  if (itemImage) itemImage->sprite = taken ? image1 : image0;
}

void SoubiDropItem::Touch(GameObject& other) {
  // Collisions and triggers both end here, so the taken check keeps a second contact from handing
  // out another equipment.
  if (isGotDropItem || !other.CompareTag("Hero")) return;
  GetItem();
}

void SoubiDropItem::GetItem() {
  int* flag = Flag(dropSoubiNumber);
  // Without a flag the pickup could not be remembered, so nothing is given and the item stays.
  if (!flag) return;
  *flag = 1;
  SoubiDraw::Acquire(SoubiDraw::Select(SoubiDraw::kFieldItemMapNumber));
  // Comes after both the flag and the new level, so one save stores them together.
  SaveData::Save();
  ShowTaken(true);
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->footerPanel) canvas->footerPanel->Koushin();
  if (Hero::s_hero && Hero::s_hero->touchPoint) Hero::s_hero->touchPoint->DefaultNextPoint();
}

void InstallSoubiDropItems(Engine& engine) {
  Resources& res = engine.GetResources();
  const auto [lyingPath, takenPath] = ReadDataJson(res, "Data/soubi_items", [](const nlohmann::json& data) {
    return std::pair{data.at("lyingSprite").get<std::string>(), data.at("takenSprite").get<std::string>()};
  });
  // A sprite that is not in the resources becomes an empty one and is not loaded.
  auto sprite = [&](const std::string& path) { return res.HasSprite(path) ? res.LoadSprite(path) : Sprite{}; };
  const Sprite lying = sprite(lyingPath), taken = sprite(takenPath);
  // The sprites are captured by value because the hook is called after this function has returned.
  InstallFieldItemHooks(engine).soubiDropItem = [lying, taken](GameObject& item, int number) {
    auto& drop = item.AddComponent<SoubiDropItem>();
    drop.dropSoubiNumber = number;
    drop.itemImage = item.GetComponent<SpriteRenderer>();
    drop.image0 = lying;
    drop.image1 = taken;
  };
}

}  // namespace orv
