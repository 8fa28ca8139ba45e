#include "game/ui/footer_menu4.h"

#include <cstdio>

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/collections/boss_kakera.h"
#include "game/collections/boss_rules.h"
#include "game/collections/hihou_content.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {
void FooterMenu4::Init(int num) {
  if (!isFirstInited) {
    if (!CommonCanvas::s_CommonCanvas) return;
    isFirstInited = true;
    if (makeContents) makeContents(*this);
    rightString = footerTopStringList[CommonCanvas::Language()];
  }
  int sum = 0, owned = 0;
  for (std::size_t i = 0; i < hihouContentList.size(); ++i) {
    HihouContent* c = hihouContentList[i];
    sum += c->Init(static_cast<int>(i));
    if (c->Object().ActiveSelf()) {
      // Owned entries stack from the top in table order.
      c->Object().transform.position.y = rowHeight * static_cast<float>(owned);
      ++owned;
    }
  }
  SetHeader();
  leftString.assign(std::to_string(sum));
  leftString += '%';
  if (contentParent) contentParent->transform.size.y = boss_rules::HihouListHeight(owned, contentParent->transform.size.y);
  if (newMarkTimer) newMarkTimer->Schedule();
  FooterMenuParent::Init(num);
}

void FooterMenu4::SetHeader() {
  const SaveData& record = SaveData::Instance();
  miGetHihouNumList.clear();
  const std::size_t rows = CommonCanvas::s_CommonCanvas ? CommonCanvas::s_CommonCanvas->hihouMasterTable.All().size() : 0;
  for (std::size_t i = 0; i < rows && i < record.hihouDataList.size(); ++i) {
    const auto& h = record.hihouDataList[i];
    if (!h || h->level == 0) miGetHihouNumList.push_back(static_cast<int>(i));
  }
  const int n = static_cast<int>(rows - miGetHihouNumList.size());
  getNeedStoneAmount = boss_rules::HihouDrawPrice(n);
  if (getHihouAmountText) {
    char buf[32];
    const int len = std::snprintf(buf, sizeof buf, "%d/%zu", n, rows);
    getHihouAmountText->SetText(std::string_view(buf, static_cast<std::size_t>(len)));
  }
  const bool missing = !miGetHihouNumList.empty();
  if (getButton) getButton->Object().SetActive(missing);
  if (missing) {
    char buf[16];
    const int len = std::snprintf(buf, sizeof buf, "%d", getNeedStoneAmount);
    if (needStoneText) needStoneText->SetText(std::string_view(buf, static_cast<std::size_t>(len)));
    if (getButton) getButton->SetPressable(record.stone >= getNeedStoneAmount);
  }
}

void FooterMenu4::PressHihouGetButton() {
  SoundManager::Instance().PlayLongSE(0);
  SaveData::Instance().stone -= getNeedStoneAmount;
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas)
    if (canvas->dialogPanel) canvas->dialogPanel->OpenHihouGetPanel();
}

void FooterMenu4::ApplyNewMarks() {
  for (HihouContent* c : hihouContentList)
    if (c->Object().ActiveSelf()) c->ApplyNewMark();
}

FooterMenu4& BuildFooterMenu4(Engine& engine, GameObject& node, FooterPanel& footer) {
  FooterMenu4& menu = node.AddComponent<FooterMenu4>();
  // The footer's placeholder caption for this menu gives way to the real screen.
  for (GameObject* child : node.Children()) child->SetActive(false);
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Collections/HihouMenu", &menu.Object());
  AddLocalizeTexts(ui);
  menu.contentParent = &ui.Object("List/Content");
  menu.getHihouAmountText = &ui.Get<UiText>("Head/GetHihouAmountText");
  menu.needStoneText = &ui.Get<UiText>("Head/GetButton/NeedStoneText");
  menu.getButton = &ui.Button("Head/GetButton", [&menu] { menu.PressHihouGetButton(); });
  menu.rowHeight = ui.Number("rowHeight");

  auto& timer = footer.Object().AddComponent<NewMarkTimer>();
  timer.apply = [&menu] { menu.ApplyNewMarks(); };
  menu.newMarkTimer = &timer;

  Engine* e = &engine;
  menu.makeContents = [e](FooterMenu4& m) {
    const std::size_t rows = CommonCanvas::s_CommonCanvas->hihouMasterTable.All().size();
    for (std::size_t i = 0; i < rows; ++i) {
      LayoutRefs row = LoadLayoutRefs(*e, "Layout/Collections/HihouRow", m.contentParent);
      AddLocalizeTexts(row);
      auto& c = row.Root().AddComponent<HihouContent>();
      c.hihouNumber = static_cast<int>(i);
      c.hihouImage = &row.Get<UiImage>("HihouImage");
      c.newImage = &row.Object("New");
      c.hihouNameText = &row.Get<UiText>("HihouNameText");
      c.levelText = &row.Get<UiText>("LevelText");
      c.abilityText = &row.Get<UiText>("AbilityText");
      c.hihouBonusText = &row.Get<UiText>("HihouBonusText");
      c.needAmountText = &row.Get<UiText>("LevelUpButton/NeedAmountText");
      c.thisButton = &row.Button("LevelUpButton", [&c] { c.PressLevelUpButton(); });
      m.hihouContentList.push_back(&c);
    }
  };
  return menu;
}

}  // namespace orv
