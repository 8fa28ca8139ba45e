/*
 * Runs the equipment entries and the slots they are worn in. A slot's saved number is -10 while
 * locked, -1 when empty, and otherwise the number of the worn equipment. Pressing a slot stores it
 * in the shared nowSelectSlotNumber, and pressing an entry then writes its number into that slot.
 * Both end in a footer refresh that is meant to redraw the menu from the record. In a redraw the
 * entries' Init has to run before the slots' Init, because it makes each owned entry pressable and
 * the slots then lock and colour the worn ones.
 */
#include "game/collections/soubi_content.h"

#include <cstdio>
#include <string_view>

#include "engine/ui/ui_widgets.h"
#include "game/battle/ability.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/float_text.h"
#include "game/ui/footer_menu2.h"
#include "game/ui/footer_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

const Sprite* SpriteAt(const std::vector<Sprite>& list, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

// Adds an empty record when there is none, unlike Level, which only reads. Gives nullptr for a
// number outside the list, so callers check the result.
SoubiData* Record(int num) {
  auto& list = SaveData::Instance().soubiDataList;
  if (num < 0 || static_cast<std::size_t>(num) >= list.size()) return nullptr;
  auto& entry = list[static_cast<std::size_t>(num)];
  if (!entry) entry.emplace();
  return &*entry;
}

// An index outside the list, a missing record and a stored level 0 all read as "not owned".
int Level(int num) {
  const auto& list = SaveData::Instance().soubiDataList;
  if (num < 0 || static_cast<std::size_t>(num) >= list.size() || !list[static_cast<std::size_t>(num)]) return 0;
  return list[static_cast<std::size_t>(num)]->level;
}

// "Lv.12" without a heap string: the menu refreshes after every defeat.
void SetLevelText(UiText* text, int level) {
  if (!text) return;
  // "Lv." plus the longest 32-bit int, 11 characters with its sign, and the end mark take 15
  // bytes, so the text is not cut and n is its true length.
  char buf[24];
  const int n = std::snprintf(buf, sizeof buf, "Lv.%d", level);
  text->SetText(std::string_view(buf, static_cast<std::size_t>(n)));
}

void SetColor(UiImage* image, Color c) {
  if (image) image->color = c;
}

void Refresh() {
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->footerPanel) canvas->footerPanel->Koushin();
}

void PlayConfirm() {
  if (SoundManager::HasInstance()) SoundManager::Instance().PlaySE(0);
}

}  // namespace

// Moves the saved state at most one step per call. A new item that is out of sight lights the
// tab's badge and stays at 0. The first call that finds it visible clears the badge and shows the
// mark, and a later call that finds it hidden again makes it 2. It therefore has to run both when
// the menu opens and when it closes.
void ApplyNewMarkRule(int& showBoolInt, bool visible, GameObject* newImage, int menuNum) {
  FooterPanel* footer = CommonCanvas::s_CommonCanvas ? CommonCanvas::s_CommonCanvas->footerPanel : nullptr;
  switch (showBoolInt) {
    case 0:
      if (!visible) {
        if (footer) footer->ShowNewImage(menuNum, true);
        return;
      }
      // The badge belongs to the whole tab, so one visible new entry clears it for the others too.
      if (footer) footer->ShowNewImage(menuNum, false);
      showBoolInt = 1;
      if (newImage) newImage->SetActive(true);
      return;
    case 1:
      if (!visible) {
        showBoolInt = 2;
        if (newImage) newImage->SetActive(false);
      }
      return;
    // State 2 is final here: the mark is just kept off.
    default:
      if (newImage) newImage->SetActive(false);
      return;
  }
}

// ---- SoubiContent ----

bool SoubiContent::Init(int i) {
  // Stored even when the entry ends up hidden, because CheckNewMark and a press look the equipment
  // up by this number.
  soubiNumber = i;
  const int level = Level(i);
  if (level == 0) {
    Object().SetActive(false);
    return false;
  }
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  const auto rows = canvas->soubiMasterTable.All();
  const SoubiMaster& row = rows[static_cast<std::size_t>(i)];
  const int lang = CommonCanvas::Language();
  // Starts every owned entry as not worn. A slot holding it undoes this afterwards through
  // SetBGColor or SetSelectColor.
  if (thisButton) thisButton->SetPressable(true);
  SetColor(thisImage, FooterMenu2::miSoubiColor);
  if (const Sprite* s = SpriteAt(canvas->soubiImageList, i); s && soubiImage) soubiImage->sprite = *s;
  if (soubiNameText) soubiNameText->SetText(row.NameList[static_cast<std::size_t>(lang)]);
  SetLevelText(levelText, level);
  const auto abilities = canvas->abilityMasterTable.All();
  if (abilityText && row.AbilityNumber >= 0 && static_cast<std::size_t>(row.AbilityNumber) < abilities.size()) {
    const AbilityMaster& ability = abilities[static_cast<std::size_t>(row.AbilityNumber)];
    // assign reuses the member's buffer. The number is Amount + AmountRate x level + TextAmount,
    // so 5, 2 and 0 at level 3 show 11.
    abilityLine_.assign(ability.NameList[static_cast<std::size_t>(lang)]);
    AppendFloatText(abilityLine_, row.Amount + row.AmountRate * static_cast<float>(level) +
                                      static_cast<float>(ability.TextAmount));
    abilityLine_.append(ability.Tani);
    abilityText->SetText(abilityLine_);
  }
  if (const Sprite* s = SpriteAt(canvas->rareFrameImageList, row.RareRate); s && soubiFrame) soubiFrame->sprite = *s;
  Object().SetActive(true);
  return true;
}

void SoubiContent::CheckNewMark() {
  // Keeps Record from creating an entry for equipment the player does not own.
  if (Level(soubiNumber) == 0) return;
  if (SoubiData* d = Record(soubiNumber))
    ApplyNewMarkRule(d->showBoolInt, Object().ActiveInHierarchy(), newImage, FooterMenu2::kMenuNumber);
}

// A worn entry cannot be pressed, which keeps the same equipment from being put into a second
// slot.
void SoubiContent::SetBGColor() {
  if (thisButton) thisButton->SetPressable(false);
  SetColor(thisImage, FooterMenu2::soubiColor);
}

void SoubiContent::SetSelectColor() {
  if (thisButton) thisButton->SetPressable(false);
  SetColor(thisImage, FooterMenu2::selectColor);
}

void SoubiContent::PressSelfSoubi() {
  SaveData& record = SaveData::Instance();
  const int slot = SoubiSlot::nowSelectSlotNumber;
  // Only an open slot takes equipment: the selected slot is always an open one when the menu is
  // used, but a stale press must not write into a locked slot.
  if (slot < 0 || static_cast<std::size_t>(slot) >= record.soubiSlotList.size() ||
      record.soubiSlotList[static_cast<std::size_t>(slot)] == -10)
    return;
  PlayConfirm();
  // Wearing the equipment counts as having seen it, so the mark does not come back.
  if (SoubiData* d = Record(soubiNumber)) d->showBoolInt = 2;
  if (newImage) newImage->SetActive(false);
  if (thisButton) thisButton->SetPressable(false);
  // Replaces whatever the slot held; the former equipment becomes pressable again on its next
  // Init. The totals must be recomputed after this line, as they depend on what is worn. The
  // change is not saved here.
  record.soubiSlotList[static_cast<std::size_t>(slot)] = soubiNumber;
  Ability::SetTotalAbility();
  Refresh();
}

// ---- SoubiSlot ----

void SoubiSlot::Init(int num) {
  slotNumber = num;
  SaveData& record = SaveData::Instance();
  // A reference into the record, so opening the slot below changes the saved value and not a copy.
  int& held = record.soubiSlotList[static_cast<std::size_t>(num)];
  // With kaihouAmount 3, a count of 2 leaves the slot at -10 and a count of 3 turns it into -1.
  // Later calls no longer look at the count.
  if (held == -10 && record.preStageCount >= kaihouAmount) held = -1;  // opens for good

  if (held == -10) {
    SetColor(bgImage, FooterMenu2::miSoubiColor);
    if (thisButton) thisButton->SetPressable(false);
    if (disableImage) disableImage->SetActive(true);
    if (disableText) {
      lockLine_.assign(s1[static_cast<std::size_t>(CommonCanvas::Language())]);
      lockLine_.append(std::to_string(kaihouAmount));
      disableText->SetText(lockLine_);
    }
    if (soubiImage) soubiImage->Object().SetActive(false);
    if (rareFrame) rareFrame->Object().SetActive(false);
    if (levelText) levelText->SetText("");
    return;
  }
  if (thisButton) thisButton->SetPressable(true);
  if (disableImage) disableImage->SetActive(false);

  const bool selected = slotNumber == nowSelectSlotNumber;
  // The selected slot is not pressable because pressing it would change nothing.
  if (thisButton) thisButton->SetPressable(!selected);
  SetColor(bgImage, selected ? FooterMenu2::selectColor : FooterMenu2::soubiColor);
  Object().transform.size = selected ? selectSlotSize : slotSize;

  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  const auto rows = canvas ? canvas->soubiMasterTable.All() : std::span<const SoubiMaster>{};
  // Catches the empty slot (-1), a number beyond the table, and a missing canvas, which leaves no
  // rows. Past this point canvas is not null.
  if (held < 0 || static_cast<std::size_t>(held) >= rows.size()) {
    if (soubiImage) soubiImage->Object().SetActive(false);
    if (rareFrame) rareFrame->Object().SetActive(false);
    if (levelText) levelText->SetText("");
    return;
  }
  if (footerMenu2)
    if (SoubiContent* entry = footerMenu2->Content(held)) selected ? entry->SetSelectColor() : entry->SetBGColor();
  if (soubiImage) {
    if (const Sprite* s = SpriteAt(canvas->soubiImageList, held)) soubiImage->sprite = *s;
    soubiImage->Object().SetActive(true);
  }
  if (rareFrame) {
    if (const Sprite* s = SpriteAt(canvas->rareFrameImageList, rows[static_cast<std::size_t>(held)].RareRate))
      rareFrame->sprite = *s;
    rareFrame->Object().SetActive(true);
  }
  SetLevelText(levelText, Level(held));
}

void SoubiSlot::PressSlotButton() {
  PlayConfirm();
  // Shared by all slots, so the refresh is needed to shrink the old slot as well as to enlarge the
  // new one.
  nowSelectSlotNumber = slotNumber;
  Refresh();
}

}  // namespace orv
