/*
 * Fills and levels up the treasure entries, and draws a treasure the player does not have yet. The
 * save record holds an optional entry per treasure, and a missing entry or level 0 both mean "not
 * owned". HihouContent::Init turns level and master row into texts, a price and a pressable state,
 * and keeps the bonus that PressLevelUpButton later needs for the same price. Both the level-up
 * and the draw change the record, save, recompute the ability totals and then refresh the footer,
 * so the refresh sees the new values.
 */
#include "game/collections/hihou_content.h"

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/ability.h"
#include "game/collections/boss_rules.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/float_text.h"
#include "game/ui/footer_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

constexpr int kMenuNumber = 4;


// Bounds-checked lookup that gives nullptr for a negative or too large index. The pointer leads
// into the list's own storage, so it must not be kept past a change of that list.
template <class V>
const typename V::value_type* At(const V& list, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

void Show(GameObject* obj, bool b) {
  if (obj) obj->SetActive(b);
}

// Creates the saved entry on first use, so call it only for a treasure that is owned or being
// given. A number outside the list throws from at().
HihouData& Entry(int num) {
  auto& h = SaveData::Instance().hihouDataList.at(static_cast<std::size_t>(num));
  if (!h) h.emplace();
  return *h;
}

// Reads without creating an entry, which lets menus ask about unowned treasures and leave the
// record unchanged.
int Level(int num) {
  const auto& list = SaveData::Instance().hihouDataList;
  if (num < 0 || static_cast<std::size_t>(num) >= list.size()) return 0;
  const auto& h = list[static_cast<std::size_t>(num)];
  return h ? h->level : 0;
}

}  // namespace

int HihouContent::Init(int num) {
  hihouNumber = num;
  // Reset first, so a hidden entry does not keep the bonus of an earlier Init.
  hBonus = 0;
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  const int level = Level(num);
  const HihouMaster* row = canvas ? At(canvas->hihouMasterTable.All(), num) : nullptr;
  if (level == 0 || !row) {
    Object().SetActive(false);
    return 0;
  }
  const std::size_t lang = CommonCanvas::Language();
  if (hihouImage)
    if (const Sprite* s = At(canvas->hihouImageList, num)) hihouImage->sprite = *s;
  if (hihouNameText) hihouNameText->SetText(row->NameList[lang]);
  line_.assign("Lv.");
  line_ += std::to_string(level);
  if (levelText) levelText->SetText(line_);

  // Kept in the member because the price depends on it. With 0.05 per level, level 3 shows 15% and
  // costs 3 + 15 / 5 = 6 stones.
  hBonus = boss_rules::HihouBonusPercent(row->HihouBonus, level);
  line_.assign(s1[lang]);
  line_ += std::to_string(hBonus);
  line_ += '%';
  if (hihouBonusText) hihouBonusText->SetText(line_);

  // The shown amount grows linearly: Amount 0.1, AmountRate 0.05 and level 3 give 0.25, plus the
  // ability's TextAmount. An ability number outside the table leaves the old text.
  if (const AbilityMaster* a = At(canvas->abilityMasterTable.All(), row->AbilityNumber)) {
    line_.clear();
    boss_rules::AppendAbilityLine(line_, a->NameList[lang],
                                  row->Amount + row->AmountRate * static_cast<float>(level) + static_cast<float>(a->TextAmount),
                                  a->Tani);
    if (abilityText) abilityText->SetText(line_);
  }

  const int price = boss_rules::HihouLevelPrice(level, hBonus);
  line_.assign(std::to_string(price));
  if (needAmountText) needAmountText->SetText(line_);
  if (thisButton) thisButton->SetPressable(SaveData::Instance().stone >= price);
  Object().SetActive(true);
  return hBonus;
}

// Does not compare stones with the price itself: it relies on Init having made the button
// pressable only when the stones suffice. Init must also have run for the current level, since
// hBonus goes into the price.
void HihouContent::PressLevelUpButton() {
  SoundManager::Instance().PlaySE(6);
  HihouData& h = Entry(hihouNumber);
  // Levelling up counts as having seen the entry, so its new mark goes out at once.
  h.showBoolInt = 2;
  Show(newImage, false);
  // Blocks a second press until an Init has compared the remaining stones with the next price.
  if (thisButton) thisButton->SetPressable(false);
  SaveData& record = SaveData::Instance();
  // Must come before the level is raised, or the player would pay the price of the following
  // level.
  record.stone -= boss_rules::HihouLevelPrice(h.level, hBonus);
  h.level += 1;
  SaveData::Save();
  Ability::SetTotalAbility();
  if (CommonCanvas::s_CommonCanvas && CommonCanvas::s_CommonCanvas->footerPanel)
    CommonCanvas::s_CommonCanvas->footerPanel->Koushin();
}

void HihouContent::ApplyNewMark() {
  // Returning here also keeps Entry from adding a record for a treasure that is not owned.
  if (Level(hihouNumber) == 0) return;
  HihouData& h = Entry(hihouNumber);
  // The step updates the saved state through the reference and only reports what to show; the
  // badge and mark are set below.
  const auto step = boss_rules::ApplyNewMark(h.showBoolInt, Object().ActiveInHierarchy(), newImage && newImage->ActiveSelf());
  FooterPanel* footer = CommonCanvas::s_CommonCanvas ? CommonCanvas::s_CommonCanvas->footerPanel : nullptr;
  if (footer && step.showMenuBadge) footer->ShowNewImage(kMenuNumber, true);
  if (footer && step.clearMenuBadge) footer->ShowNewImage(kMenuNumber, false);
  Show(newImage, step.showMark);
}

// Gives the treasure before showing it: the level is raised and saved first, then the texts are
// filled. No price is taken here, so the caller has to handle payment. Without a canvas, or with
// no treasure missing, it returns before the dialog pops in.
void HihouGetPanel::Init() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  Show(hihouObject, false);
  const auto rows = canvas->hihouMasterTable.All();
  miGetHihouNumList.clear();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (Level(static_cast<int>(i)) == 0) miGetHihouNumList.push_back(static_cast<int>(i));
  if (miGetHihouNumList.empty()) return;  // the draw button is hidden then
  const int count = static_cast<int>(miGetHihouNumList.size());
  // The remainder keeps the index within 0 to count - 1. A replaced pickSource may return
  // anything, so an index out of range falls back to the first missing treasure.
  int pick = pickSource ? pickSource(count)
                        : static_cast<int>(GetEngine().NextRandom() % static_cast<std::uint32_t>(count));
  if (pick < 0 || pick >= count) pick = 0;
  const int num = miGetHihouNumList[static_cast<std::size_t>(pick)];
  lastHihouNumber = num;
  // Only treasures at level 0 are in the list, so this makes it level 1.
  Entry(num).level += 1;
  SaveData::Save();

  const HihouMaster& row = rows[static_cast<std::size_t>(num)];
  const std::size_t lang = CommonCanvas::Language();
  if (hihouImage)
    if (const Sprite* s = At(canvas->hihouImageList, num)) hihouImage->sprite = *s;
  if (hihouNameText) hihouNameText->SetText(row.NameList[lang]);
  std::string text = s1[lang];
  // Written as a float, so a fraction of a percent stays visible here, while the menu entry cuts
  // it to a whole number.
  AppendFloatText(text, row.HihouBonus * 100.0f);
  text += '%';
  if (hihouBonusText) hihouBonusText->SetText(text);
  if (const AbilityMaster* a = At(canvas->abilityMasterTable.All(), row.AbilityNumber)) {
    text.clear();
    // AmountRate is taken once because a drawn treasure is at level 1.
    boss_rules::AppendAbilityLine(text, a->NameList[lang], row.Amount + row.AmountRate + static_cast<float>(a->TextAmount), "");
    if (abilityText) abilityText->SetText(text);
  }
  Ability::SetTotalAbility();
  Show(hihouObject, true);
  if (canvas->footerPanel) canvas->footerPanel->Koushin();
  DialogParent::Init();
}

}  // namespace orv
