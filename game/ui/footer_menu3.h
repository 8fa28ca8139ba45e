#pragma once
// Footer menu 3: the boss pieces. Two lists (map bosses, area bosses) behind two tabs, the count of
// bosses with pieces, and the bar towards the 100 pieces that open the area-boss list.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/platform/render.h"
#include "game/ui/footer_panel.h"

namespace orv {

class AreaBossKakeraContent;
class BossKakeraContent;
class NewMarkTimer;
class UiImage;
class UiScrollView;

class FooterMenu3 : public FooterMenuParent {
 public:
  static constexpr Color selectColor{204, 168, 18, 255};
  static constexpr Color darkColor{50, 50, 50, 255};

  GameObject* bossContentParent = nullptr;      // scroll content of the map-boss list
  GameObject* areaBossContentParent = nullptr;  // scroll content of the area-boss list
  GameObject* bossList = nullptr;               // the two list views the tabs switch
  GameObject* areaBossList = nullptr;
  GameObject* kakeraBar = nullptr;
  UiButton* bossButton = nullptr;
  UiButton* areaBossButton = nullptr;
  UiText* bossGetAmountText = nullptr;
  UiText* areaBossGetAmountText = nullptr;
  UiText* totalKakeraAmountText = nullptr;
  NewMarkTimer* newMarkTimer = nullptr;
  std::array<std::string, 4> s1{"ボス ", "BOSS ", "BOSS ", "보스 "};
  std::array<std::string, 4> s2{"エリアボス ", "Area BOSS ", "区域BOSS ", "영역보스 "};
  std::array<std::string, 4> s3{"ボスのかけら ", "BOSS pieces ", "BOSS的碎片 ", "보스 파편 "};

  std::vector<BossKakeraContent*> bossContentList;          // by map
  std::vector<AreaBossKakeraContent*> areaBossContentList;  // by area-boss row
  bool isFirstInited = false;
  // The grid of entries (set up with the layout): visible entries fill it in order.
  float cellWidth = 146, cellHeight = 165;
  int columns = 3;

  // Makes the entry rows (set by the builder; made on the first build, once the tables are in).
  std::function<void(FooterMenu3&)> makeContents;

  void Init(int num) override;
  void PressBossButton();
  void PressAreaBossButton();
  // The new-mark rule over every shown entry (run by newMarkTimer).
  void ApplyNewMarks();

 private:
  void SelectTab(bool area);
  std::string text_;  // kept: the menu is rebuilt after every defeat
};

// Puts menu 3 on `node` (its empty menu node) and builds its layout there; `footer` hosts its new-mark timer.
FooterMenu3& BuildFooterMenu3(Engine& engine, GameObject& node, FooterPanel& footer);

}  // namespace orv
