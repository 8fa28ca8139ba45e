#include "game/ui/footer_menu2.h"

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/core/data_json.h"
#include "engine/core/engine.h"
#include "engine/ui/layout.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_widgets.h"
#include "game/collections/soubi_content.h"
#include "game/collections/soubi_drop_item.h"
#include "game/collections/soubi_get_prefab.h"
#include "game/scenes/screen_text.h"
#include "game/ui/common_canvas.h"

namespace orv {
SoubiContent* FooterMenu2::Content(int num) const {
  if (num < 0 || static_cast<std::size_t>(num) >= soubiContentList.size()) return nullptr;
  return soubiContentList[static_cast<std::size_t>(num)];
}

void FooterMenu2::Init(int num) {
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  const std::size_t total = canvas ? canvas->soubiMasterTable.All().size() : 0;
  if (!isFirstInited && total > 0) {
    if (contentParent && contentParent->ChildCount() == 0 && makeContent)
      for (std::size_t i = 0; i < total; ++i) makeContent(static_cast<int>(i));
    soubiContentList.clear();
    if (contentParent)
      for (std::size_t i = 0; i < contentParent->ChildCount(); ++i)
        if (auto* entry = contentParent->Child(i)->GetComponent<SoubiContent>()) soubiContentList.push_back(entry);
    rightString = footerTopStringList[static_cast<std::size_t>(CommonCanvas::Language())];
    isFirstInited = true;
  }

  // Owned entries fill a two-column grid in table order; the others are hidden.
  int owned = 0;
  for (std::size_t i = 0; i < soubiContentList.size() && i < total; ++i) {
    SoubiContent& entry = *soubiContentList[i];
    if (!entry.Init(static_cast<int>(i))) continue;
    entry.Object().transform.position = {gridOrigin.x + columnWidth * static_cast<float>(owned % 2),
                                         gridOrigin.y + rowHeight * static_cast<float>(owned / 2)};
    ++owned;
  }
  for (std::size_t s = 0; s < soubiSlotList.size(); ++s)
    if (soubiSlotList[s]) soubiSlotList[s]->Init(static_cast<int>(s));

  char buf[32];
  const int n = std::snprintf(buf, sizeof buf, "%d/%zu", owned, total);
  leftString.assign(buf, static_cast<std::size_t>(n));

  const int rows = owned / 2 + owned % 2;
  if (rows >= 3 && contentParent) {
    const float h = static_cast<float>(rows) * rowHeight + listPadding;
    contentParent->transform.size.y = h;
    if (list) list->SetContentHeight(h);
  }
  FooterMenuParent::Init(num);

  // The NEW marks look at whether the menu is showing, so they run once the base has shown it.
  // (A timer would stop with the hidden menu, and the closed menu must still light the tab's badge.)
  for (std::size_t i = 0; i < soubiContentList.size() && i < total; ++i) soubiContentList[i]->CheckNewMark();
}

FooterMenu2& BuildFooterMenu2(Engine& engine, GameObject& node) {
  // The node's placeholder caption gives way to the menu.
  for (std::size_t i = 0; i < node.ChildCount(); ++i) node.Child(i)->Destroy();
  auto& menu = node.AddComponent<FooterMenu2>();
  LayoutRefs ui = LoadLayoutRefs(engine, "Layout/Collections/FooterMenu2", &node);
  menu.list = &ui.Get<UiScrollView>("List");
  menu.contentParent = &ui.Object("List/Content");
  menu.columnWidth = ui.Number("columnWidth");
  menu.rowHeight = ui.Number("rowHeight");
  menu.listPadding = ui.Number("listPadding");
  const auto& origin = ui.Data().at("gridOrigin");
  menu.gridOrigin = {origin.at(0).get<float>(), origin.at(1).get<float>()};
  const auto& slotSize = ui.Data().at("slotSize");
  const auto& selectSize = ui.Data().at("selectSlotSize");

  SoubiSlot::nowSelectSlotNumber = 0;  // not saved: every start begins on the first slot
  const std::vector<int> kaihouAmounts =
      ReadDataJson(engine.GetResources(), "Data/soubi_slots", [&menu](const nlohmann::json& slots) {
        std::vector<int> amounts;
        for (std::size_t s = 0; s < menu.soubiSlotList.size(); ++s) amounts.push_back(slots.at("kaihouAmount").at(s).get<int>());
        return amounts;
      });
  for (std::size_t s = 0; s < menu.soubiSlotList.size(); ++s) {
    const std::string path = "Slots/Slot" + std::to_string(s);
    SoubiSlot& slot = ui.Object(path).AddComponent<SoubiSlot>();
    slot.slotNumber = static_cast<int>(s);
    slot.kaihouAmount = kaihouAmounts[s];
    slot.bgImage = &ui.Get<UiImage>(path);
    slot.thisButton = &ui.Button(path, [&slot] { slot.PressSlotButton(); });
    slot.rareFrame = &ui.Get<UiImage>(path + "/RareFrame");
    slot.soubiImage = &ui.Get<UiImage>(path + "/SoubiImage");
    slot.levelText = &ui.Get<UiText>(path + "/LevelText");
    slot.disableImage = &ui.Object(path + "/Disable");
    slot.disableText = &ui.Get<UiText>(path + "/Disable/DisableText");
    slot.footerMenu2 = &menu;
    slot.slotSize = {slotSize.at(0).get<float>(), slotSize.at(1).get<float>()};
    slot.selectSlotSize = {selectSize.at(0).get<float>(), selectSize.at(1).get<float>()};
    menu.soubiSlotList[s] = &slot;
  }

  Engine* e = &engine;
  menu.makeContent = [e, &menu](int num) -> SoubiContent& {
    LayoutRefs row = LoadLayoutRefs(*e, "Layout/Collections/SoubiContent", menu.contentParent);
    SoubiContent& c = row.Root().AddComponent<SoubiContent>();
    c.soubiNumber = num;
    c.thisImage = &row.Get<UiImage>("");
    c.thisButton = &row.Button("", [&c] { c.PressSelfSoubi(); });
    c.soubiImage = &row.Get<UiImage>("SoubiImage");
    c.soubiFrame = &row.Get<UiImage>("RareFrame");
    c.newImage = &row.Object("New");
    c.soubiNameText = &row.Get<UiText>("NameText");
    c.levelText = &row.Get<UiText>("LevelText");
    c.abilityText = &row.Get<UiText>("AbilityText");
    return c;
  };
  RegisterSoubiGetPrefab(engine);
  InstallSoubiDropItems(engine);
  AddLocalizeTexts(ui);
  return menu;
}

}  // namespace orv
