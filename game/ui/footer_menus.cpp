#include "game/ui/footer_menus.h"

#include <nlohmann/json.hpp>
#include <string>

#include "engine/core/data_json.h"
#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/main_panel.h"
#include "game/battle/pools.h"
#include "game/battle/skill_master.h"
#include "game/collections/soubi_draw.h"
#include "game/core/save_data.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/friend_content.h"
#include "game/ui/header.h"
#include "game/ui/hero_content.h"
#include "game/ui/notice.h"
#include "game/ui/skill_content.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

// The skill reset sells the end of cooldowns: with none running it would take crystals for nothing.
bool AnySkillWaiting() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  return canvas && canvas->skillMaster && canvas->skillMaster->AnyWaiting();
}

FooterPanel* Footer() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  return canvas ? canvas->footerPanel : nullptr;
}

}  // namespace

// ---- menu 0: hero and skills ----

std::string FooterMenu0::SelectLevelText(int levelUpTani) {
  if (levelUpTani > 101) return "Lv xMAX";
  return "Lv x" + std::to_string(levelUpTani == 1 ? 1 : levelUpTani - 1);
}

void FooterMenu0::Init(int num) {
  menuNum = num;
  if (heroContent) leftString = heroContent->Init();
  rightString = footerTopStringList[static_cast<std::size_t>(CommonCanvas::Language())];
  if (skillContentList.empty() && makeSkillRow) {
    CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
    const std::size_t n = canvas && canvas->skillMaster ? canvas->skillMaster->skillList.size() : 0;
    for (std::size_t i = 0; i < n; ++i) {
      skillContentList.push_back(&makeSkillRow(static_cast<int>(i)));
      if (SkillButton* button = makeSkillButton ? makeSkillButton(static_cast<int>(i)) : nullptr)
        skillButtonList.push_back(button);
    }
    if (skillList) skillList->SetContentHeight(skillListTop + skillRowHeight * static_cast<float>(n));
  }
  for (std::size_t i = 0; i < skillContentList.size(); ++i) skillContentList[i]->Init(static_cast<int>(i));
  for (std::size_t i = 0; i < skillButtonList.size(); ++i) skillButtonList[i]->Init(static_cast<int>(i));
  SetSelectLevelText();
  if (tenseiContent) tenseiContent->SetActive(true);
  if (tenseiButton) tenseiButton->SetPressable(SaveData::Instance().bossWinList[3] != 0);
  FooterMenuParent::Init(num);
}

void FooterMenu0::PressOpenSelectLevelButton() {
  SoundManager::Instance().PlaySE(0);
  if (SelectLevelPanel) SelectLevelPanel->SetActive(!SelectLevelPanel->ActiveSelf());
}

void FooterMenu0::PressSelectLevelButton(int upLevel) {
  SoundManager::Instance().PlaySE(0);
  SaveData::Instance().levelUpTani = upLevel;
  SetSelectLevelText();
  if (SelectLevelPanel) SelectLevelPanel->SetActive(!SelectLevelPanel->ActiveSelf());
  Init(menuNum);
}

void FooterMenu0::SetSelectLevelText() {
  if (selectLevelButtonText) selectLevelButtonText->SetText(SelectLevelText(SaveData::Instance().levelUpTani));
}

void FooterMenu0::PressTenseiButton() {
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->dialogPanel)
    canvas->dialogPanel->OpenTenseiPael();
}

// ---- menu 1: allies ----

void FooterMenu1::Init(int num) {
  const SaveData& record = SaveData::Instance();
  if (!isFirstInited) {
    CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
    if (contentParent && contentParent->ChildCount() == 0 && makeRow && canvas) {
      const std::size_t rows = canvas->friendMasterTable.All().size();
      for (std::size_t i = 0; i < rows; ++i) makeRow(static_cast<int>(i));
    }
    friendContentList.clear();
    if (contentParent)
      for (std::size_t i = 0; i < contentParent->ChildCount(); ++i)
        if (auto* row = contentParent->Child(i)->GetComponent<FriendContent>()) friendContentList.push_back(row);
    leftString = footerTopStringList[static_cast<std::size_t>(CommonCanvas::Language())];
    isFirstInited = true;
  }
  if (friendContentList.empty()) {
    FooterMenuParent::Init(num);
    return;
  }

  DamageSet total(0, 0);
  int count = 0;
  for (std::size_t i = 0; i < friendContentList.size(); ++i) {
    const auto& entry = i < record.friendDataList.size() ? record.friendDataList[i] : std::nullopt;
    if (entry && entry->friendLevel != 0) {
      total = DamageCalcMaster::CalcPlus(total, friendContentList[i]->Init(static_cast<int>(i)));
      ++count;
    } else {
      friendContentList[i]->Object().SetActive(false);
    }
  }
  rightString = DamageCalcMaster::CalcTani(total);
  const int last = static_cast<int>(friendContentList.size()) - 1;
  const int k = count < last ? count : last;
  friendContentList[static_cast<std::size_t>(k)]->Init(k);
  SetParentHeight(k + 1);
  FooterMenuParent::Init(num);
}

void FooterMenu1::SetParentHeight(int c) {
  if (!contentParent) return;
  Transform& t = contentParent->transform;
  if (c < 3) {
    // The short list hangs from the top of the view: the scroll position is where the list
    // keeps its content's vertical place.
    t.position.x = shortListPosition.x;
    t.size.y = shortListHeight;
    if (list) {
      list->SetContentHeight(shortListHeight);
      list->ScrollToTop();
    }
  } else {
    const float h = rowHeight * static_cast<float>(c) + listPadding;
    t.size.y = h;
    if (list) list->SetContentHeight(h);
  }
}

// ---- menu 5: crystal shop ----

void FooterMenu5::Init(int num) {
  leftString.clear();
  rightString.clear();
  CheckContent();
  SetParentHeight();
  FooterMenuParent::Init(num);
}

bool FooterMenu5::Affordable(int i) const {
  const int amount = useAmountList[static_cast<std::size_t>(i)];
  return SaveData::Instance().crystal + amount >= 0;
}

void FooterMenu5::CheckContent() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (canvas && canvas->characters) goldSet = DamageCalcMaster::CalcBairitu(canvas->characters->heroGoldSet, 170);
  if (goldAmountText) goldAmountText->SetText(DamageCalcMaster::CalcTani(goldSet));
  for (std::size_t i = 0; i < useButtonList.size(); ++i) {
    if (useAmountTextList[i]) useAmountTextList[i]->SetText(std::to_string(useAmountList[i]));
    const bool wired = i == 0 || (i == 1 && AnySkillWaiting()) || (i == 2 && gatyaWired);
    if (useButtonList[i]) useButtonList[i]->SetPressable(wired && Affordable(static_cast<int>(i)));
  }
}

void FooterMenu5::Update() {
  // Cooldowns start and end between refreshes; the reset follows them while the menu is open.
  if (UiButton* reset = useButtonList[1]) reset->SetPressable(AnySkillWaiting() && Affordable(1));
}

void FooterMenu5::SetParentHeight() {
  if (SaveData::Instance().isLimitedKakinBoolInt != 0 && contentParent) {
    contentParent->transform.size.y = closedOfferHeight;
    if (auto* view = contentParent->Parent() ? contentParent->Parent()->GetComponent<UiScrollView>() : nullptr)
      view->SetContentHeight(closedOfferHeight);
  }
}

void FooterMenu5::PressGoldButton() {
  if (!Affordable(0)) return;  // the button is not pressable then; a stale press pays nothing
  SoundManager::Instance().PlayLongSE(0);
  SaveData& record = SaveData::Instance();
  const DamageSet pack = goldSet;
  record.goldSet = DamageCalcMaster::CalcPlus(record.goldSet, pack);
  record.crystal += useAmountList[0];
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (canvas && canvas->mainPanel && canvas->mainPanel->goldTextPool)
    canvas->mainPanel->ShowGoldText(canvas->mainPanel->goldTextPool->Object().transform.position,
                                    "+" + DamageCalcMaster::CalcTani(pack));
  if (FooterPanel* footer = Footer()) footer->Koushin();
  if (Header::s_header) Header::s_header->SetGold();
  SaveData::Save();
}

void FooterMenu5::PressSkillButton() {
  if (!Affordable(1) || !AnySkillWaiting()) return;
  SoundManager::Instance().PlayLongSE(0);
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->skillMaster)
    canvas->skillMaster->SetSkillTaikiOff();
  SaveData::Instance().crystal += useAmountList[1];
  if (FooterPanel* footer = Footer()) footer->Koushin();
  SaveData::Save();
}

void FooterMenu5::GatyaButton() { SoubiDraw::Gatya(*this); }

// ---- builders ----

void BuildFooterMenu0(Engine& engine, FooterMenu0& menu) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Footer/Menu0", &menu.Object());
  HeroContent& hero = ui.Object("HeroRow").AddComponent<HeroContent>();
  hero.heroNameText = &ui.Get<UiText>("HeroRow/NameText");
  hero.nameFontSize = hero.heroNameText->FontSize();
  hero.levelText = &ui.Get<UiText>("HeroRow/LevelText");
  hero.damageText = &ui.Get<UiText>("HeroRow/DamageText");
  hero.needGoldText = &ui.Get<UiText>("HeroRow/LevelUpButton/NeedGoldText");
  hero.upLevelText = &ui.Get<UiText>("HeroRow/LevelUpButton/UpLevelText");
  hero.upDamageText = &ui.Get<UiText>("HeroRow/LevelUpButton/UpDamageText");
  hero.levelUpButton = &ui.Button("HeroRow/LevelUpButton", [&hero] { hero.PressLevelUpButton(); });
  hero.newImage = &ui.Object("HeroRow/New");
  hero.rareFrameImage = &ui.Get<UiImage>("HeroRow/RareFrame");
  hero.heroImage = &ui.Get<UiImage>("HeroRow/HeroImage");
  ui.Button("HeroRow/HeroImage", [&hero] { hero.PressHeroImage(); });
  menu.heroContent = &hero;

  menu.selectLevelButtonText = &ui.Get<UiText>("SelectLevelButton/Label");
  ui.Button("SelectLevelButton", [&menu] { menu.PressOpenSelectLevelButton(); });
  menu.SelectLevelPanel = &ui.Object("SelectLevelPanel");
  const std::vector<int> values = ReadDataJson(engine.GetResources(), "Data/level_sizes", [](const nlohmann::json& sizes) {
    return sizes.at("levelUpTaniList").get<std::vector<int>>();
  });
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int value = values[i];
    const std::string path = "SelectLevelPanel/Choice" + std::to_string(i);
    ui.Get<UiText>(path + "/Label").SetText(FooterMenu0::SelectLevelText(value));
    ui.Button(path, [&menu, value] { menu.PressSelectLevelButton(value); });
  }
  menu.skillList = &ui.Get<UiScrollView>("SkillList");
  menu.skillRowHeight = ui.Number("skillRowHeight");
  menu.skillListTop = ui.Number("skillListTop");
  {
    Engine* e = &engine;
    GameObject* content = &ui.Object("SkillList/Content");
    menu.makeSkillRow = [e, content, &menu](int num) -> SkillContent& {
      SkillContent& row = BuildSkillContent(*e, *content, num);
      row.Object().transform.position.y = menu.skillListTop + menu.skillRowHeight * static_cast<float>(num);
      return row;
    };
    menu.makeSkillButton = [e](int num) -> SkillButton* {
      CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
      MainPanel* battle = canvas ? canvas->mainPanel : nullptr;
      if (!battle || !battle->skillBar) return nullptr;
      return &BuildSkillButton(*e, *battle->skillBar, num, battle->skillButtonStep);
    };
  }
  menu.tenseiContent = &ui.Object("SkillList/Content/TenseiContent");
  menu.tenseiButton =
      &ui.Button("SkillList/Content/TenseiContent/TenseiButton", [&menu] { menu.PressTenseiButton(); });
  menu.tenseiButton->onBlockedClick = [e = &engine] { Notice::Show(*e, "tenseiLocked"); };
  AddLocalizeTexts(ui);
}

void BuildFooterMenu1(Engine& engine, FooterMenu1& menu) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Footer/Menu1", &menu.Object());
  menu.list = &ui.Get<UiScrollView>("List");
  menu.contentParent = &ui.Object("List/Content");
  const auto& pos = ui.Data().at("shortListPosition");
  menu.shortListPosition = {pos.at(0).get<float>(), pos.at(1).get<float>()};
  menu.shortListHeight = ui.Number("shortListHeight");
  menu.rowHeight = ui.Number("rowHeight");
  menu.listPadding = ui.Number("listPadding");
  Engine* e = &engine;
  menu.makeRow = [e, &menu](int num) -> FriendContent& {
    LayoutRefs row = LoadLayoutRefs(*e, "Layout/Footer/FriendRow", menu.contentParent);
    row.Root().transform.position.y = menu.rowHeight * static_cast<float>(num);
    FriendContent& c = row.Root().AddComponent<FriendContent>();
    c.friendNum = num;
    c.nameText = &row.Get<UiText>("NameText");
    c.levelText = &row.Get<UiText>("LevelText");
    c.damageText = &row.Get<UiText>("DamageText");
    c.skillText = &row.Get<UiText>("SkillText");
    c.needGoldText = &row.Get<UiText>("LevelUpButton/NeedGoldText");
    c.upLevelText = &row.Get<UiText>("LevelUpButton/UpLevelText");
    c.upDamageText = &row.Get<UiText>("LevelUpButton/UpDamageText");
    c.onOffText = &row.Get<UiText>("OnOffButton/OnOffText");
    c.levelUpButton = &row.Button("LevelUpButton", [&c] { c.PressLevelUpButton(); });
    c.onOffButton = &row.Button("OnOffButton", [&c] { c.PressOnOffButton(); });
    row.Button("FriendImage", [&c] { c.PressFriendImage(); });
    c.newImage = &row.Object("New");
    c.rareFrameImage = &row.Get<UiImage>("RareFrame");
    c.zokuseiImage = &row.Get<UiImage>("Zokusei");
    c.friendImage = &row.Get<UiImage>("FriendImage");
    c.skillBar = &row.Object("SkillBarBG/SkillBar");
    c.offImageObject = &row.Object("OffImage");
    return c;
  };
}

void BuildFooterMenu5(Engine& engine, FooterMenu5& menu) {
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Footer/Menu5", &menu.Object());
  menu.contentParent = &ui.Object("List/Content");
  menu.closedOfferHeight = ui.Number("closedOfferHeight");
  ReadDataJson(engine.GetResources(), "Data/crystal_shop", [&menu](const nlohmann::json& shop) {
    for (std::size_t i = 0; i < 3; ++i) menu.useAmountList[i] = shop.at("useAmountList").at(i).get<int>();
  });
  const char* rows[3] = {"List/Content/GoldRow", "List/Content/SkillRow", "List/Content/GatyaRow"};
  for (std::size_t i = 0; i < 3; ++i) {
    menu.useAmountTextList[i] = &ui.Get<UiText>(std::string(rows[i]) + "/Button/AmountText");
  }
  menu.useButtonList[0] = &ui.Button(std::string(rows[0]) + "/Button", [&menu] { menu.PressGoldButton(); });
  menu.useButtonList[1] = &ui.Button(std::string(rows[1]) + "/Button", [&menu] { menu.PressSkillButton(); });
  menu.useButtonList[2] = &ui.Button(std::string(rows[2]) + "/Button", [&menu] { menu.GatyaButton(); });
  menu.gatyaWired = true;
  menu.goldAmountText = &ui.Get<UiText>(std::string(rows[0]) + "/Description");
  AddLocalizeTexts(ui);
}

}  // namespace orv
