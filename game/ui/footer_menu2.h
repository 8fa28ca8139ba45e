#pragma once
// Footer menu 2, the equipment: the five slots and every owned equipment in table order, two to a
// row. Pressing a slot selects it; pressing an equipment wears it there.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/render.h"
#include "game/ui/footer_panel.h"

namespace orv {

class Engine;
class SoubiContent;
class SoubiSlot;
class UiScrollView;

class FooterMenu2 : public FooterMenuParent {
 public:
  static constexpr int kMenuNumber = 2;
  static constexpr Color selectColor{219, 204, 32, 255};  // the selected slot and what it holds
  static constexpr Color soubiColor{74, 100, 153, 255};   // other slots and what they hold
  static constexpr Color miSoubiColor{40, 40, 40, 255};   // equipment not worn, locked slots

  GameObject* contentParent = nullptr;  // the scroll content; child i is equipment i's entry
  UiScrollView* list = nullptr;
  std::array<SoubiSlot*, 5> soubiSlotList{};
  std::vector<SoubiContent*> soubiContentList;
  bool isFirstInited = false;
  std::array<std::string, 4> footerTopStringList{"獲得装備", "Acquisition equipment", "采集设备", "획득 장비"};
  // The entry grid, from the layout.
  float columnWidth = 219, rowHeight = 75, listPadding = 85;
  Vec2 gridOrigin{0, 0};

  // Makes the entry of equipment `num` under the list content (set by the builder; the entries are
  // made on the first refresh, once the tables are in).
  std::function<SoubiContent&(int num)> makeContent;

  void Init(int num) override;
  // The entry of equipment `num`, or nullptr.
  SoubiContent* Content(int num) const;
};

// Fills the empty menu node `node` ("Menus/Menu2" of the footer) with the equipment menu.
FooterMenu2& BuildFooterMenu2(Engine& engine, GameObject& node);

}  // namespace orv
