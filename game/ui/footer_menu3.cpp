#include "game/ui/footer_menu3.h"

#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_widgets.h"
#include "game/collections/boss_kakera.h"
#include "game/collections/boss_rules.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

void SetTabColor(UiButton* tab, Color c) {
  if (!tab) return;
  if (auto* image = tab->Object().GetComponent<UiImage>()) image->color = c;
}

}  // namespace

void FooterMenu3::Init(int num) {
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!isFirstInited) {
    if (!canvas) return;
    isFirstInited = true;
    if (makeContents) makeContents(*this);
    SelectTab(false);
    leftString.clear();
    rightString.clear();
  }

  // Shown entries fill the grid in table order.
  const auto fill = [this](auto& list) {
    int shown = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (!list[i]->Init(static_cast<int>(i))) continue;
      const int col = shown % columns, row = shown / columns;
      list[i]->Object().transform.position = {cellWidth * static_cast<float>(col), cellHeight * static_cast<float>(row)};
      ++shown;
    }
    return shown;
  };
  const int c1 = fill(bossContentList);
  const int c2 = fill(areaBossContentList);
  int pieces = 0;

  SaveData& record = SaveData::Instance();
  for (const auto& k : record.bossKakeraList)
    if (k) pieces += k->kakera;
  for (const auto& k : record.areaBossKakeraList)
    if (k) pieces += k->kakera;

  const std::size_t lang = CommonCanvas::Language();
  if (bossGetAmountText) {
    text_.assign(s1[lang]);
    text_ += std::to_string(c1);
    text_ += '/';
    text_ += std::to_string(canvas ? canvas->enemyMasterTable.All().size() : 0);
    bossGetAmountText->SetText(text_);
  }
  if (areaBossGetAmountText) {
    text_.assign(s2[lang]);
    text_ += std::to_string(c2);
    text_ += '/';
    text_ += std::to_string(canvas ? canvas->bossMasterTable.All().size() : 0);
    areaBossGetAmountText->SetText(text_);
  }
  text_.assign(s3[lang]);
  const boss_rules::KakeraTotal total = boss_rules::KakeraTotalFor(pieces, text_);
  if (totalKakeraAmountText) totalKakeraAmountText->SetText(text_);
  if (total.areaEnabled) record.isAreaBossKakeraEnabled = 1;
  if (areaBossButton) areaBossButton->SetPressable(total.areaEnabled);
  if (kakeraBar) kakeraBar->transform.scale.x = total.barScale;

  for (auto [content, count] : {std::pair{bossContentParent, c1}, std::pair{areaBossContentParent, c2}})
    if (content) content->transform.size.y = boss_rules::KakeraListHeight(count, content->transform.size.y);

  if (newMarkTimer) newMarkTimer->Schedule();
  FooterMenuParent::Init(num);
}

void FooterMenu3::ApplyNewMarks() {
  for (BossKakeraContent* e : bossContentList)
    if (e->Object().ActiveSelf()) e->ApplyNewMark();
  for (AreaBossKakeraContent* e : areaBossContentList)
    if (e->Object().ActiveSelf()) e->ApplyNewMark();
}

void FooterMenu3::SelectTab(bool area) {
  if (bossList) bossList->SetActive(!area);
  if (areaBossList) areaBossList->SetActive(area);
  SetTabColor(bossButton, area ? darkColor : selectColor);
  SetTabColor(areaBossButton, area ? selectColor : darkColor);
}

void FooterMenu3::PressBossButton() {
  SoundManager::Instance().PlaySE(0);
  SelectTab(false);
}

void FooterMenu3::PressAreaBossButton() {
  SoundManager::Instance().PlaySE(0);
  SelectTab(true);
}

FooterMenu3& BuildFooterMenu3(Engine& engine, GameObject& node, FooterPanel& footer) {
  FooterMenu3& menu = node.AddComponent<FooterMenu3>();
  // The footer's placeholder caption for this menu gives way to the real screen.
  for (GameObject* child : node.Children()) child->SetActive(false);
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Collections/BossMenu", &menu.Object());
  AddLocalizeTexts(ui);
  menu.bossList = &ui.Object("BossList");
  menu.areaBossList = &ui.Object("AreaBossList");
  menu.bossContentParent = &ui.Object("BossList/Content");
  menu.areaBossContentParent = &ui.Object("AreaBossList/Content");
  menu.kakeraBar = &ui.Object("Head/KakeraBarBG/KakeraBar");
  menu.bossGetAmountText = &ui.Get<UiText>("Head/BossGetAmountText");
  menu.areaBossGetAmountText = &ui.Get<UiText>("Head/AreaBossGetAmountText");
  menu.totalKakeraAmountText = &ui.Get<UiText>("Head/TotalKakeraAmountText");
  menu.bossButton = &ui.Button("Head/BossButton", [&menu] { menu.PressBossButton(); });
  menu.areaBossButton = &ui.Button("Head/AreaBossButton", [&menu] { menu.PressAreaBossButton(); });
  menu.cellWidth = ui.Number("cellWidth");
  menu.cellHeight = ui.Number("cellHeight");
  menu.columns = static_cast<int>(ui.Number("columns"));

  auto& timer = footer.Object().AddComponent<NewMarkTimer>();
  timer.apply = [&menu] { menu.ApplyNewMarks(); };
  menu.newMarkTimer = &timer;

  Engine* e = &engine;
  menu.makeContents = [e](FooterMenu3& m) {
    const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
    const auto make = [](BossKakeraContent& c, LayoutRefs& row) {
      c.bossNameText = &row.Get<UiText>("BossNameText");
      c.kakeraAmountText = &row.Get<UiText>("KakeraAmountText");
      c.abilityText = &row.Get<UiText>("AbilityText");
      c.bossImage = &row.Get<UiImage>("BossImage");
      c.newImage = &row.Object("New");
      row.Button("", [&c] { c.PressSelf(); });
    };
    const std::size_t maps = canvas->enemyMasterTable.All().size();
    const std::size_t bosses = canvas->bossMasterTable.All().size();
    for (std::size_t i = 0; i < maps; ++i) {
      LayoutRefs row = LoadLayoutRefs(*e, "Layout/Collections/BossKakeraRow", m.bossContentParent);
      auto& c = row.Root().AddComponent<BossKakeraContent>();
      make(c, row);
      m.bossContentList.push_back(&c);
    }
    for (std::size_t j = 0; j < bosses; ++j) {
      LayoutRefs row = LoadLayoutRefs(*e, "Layout/Collections/BossKakeraRow", m.areaBossContentParent);
      auto& c = row.Root().AddComponent<AreaBossKakeraContent>();
      make(c, row);
      m.areaBossContentList.push_back(&c);
    }
  };
  return menu;
}

}  // namespace orv
