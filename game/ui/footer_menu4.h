#pragma once
// Footer menu 4: the treasures. The draw of a missing treasure for stones, and one entry per owned
// treasure with its level-up.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "game/ui/footer_panel.h"

namespace orv {

class HihouContent;
class NewMarkTimer;

class FooterMenu4 : public FooterMenuParent {
 public:
  GameObject* contentParent = nullptr;  // scroll content; one HihouContent per treasure
  UiText* getHihouAmountText = nullptr;
  UiText* needStoneText = nullptr;
  UiButton* getButton = nullptr;
  std::vector<HihouContent*> hihouContentList;
  bool isFirstInited = false;
  std::vector<int> miGetHihouNumList;  // treasures not owned
  int getNeedStoneAmount = 1;
  std::array<std::string, 4> footerTopStringList{"ボーナス合計", "Benefit of Treasures", "珍宝效益", "비보의 혜택"};
  NewMarkTimer* newMarkTimer = nullptr;
  float rowHeight = 85;  // the list's row pitch (set up with the layout)

  // Makes the entry of every treasure (set by the builder; made on the first build).
  std::function<void(FooterMenu4&)> makeContents;

  void Init(int num) override;
  void SetHeader();
  void PressHihouGetButton();
  void ApplyNewMarks();
};

// Puts menu 4 on `node` (its empty menu node) and builds its layout there; `footer` hosts its new-mark timer.
FooterMenu4& BuildFooterMenu4(Engine& engine, GameObject& node, FooterPanel& footer);

}  // namespace orv
