/*
 * Fills and drives one ally's row: its texts and sprites, the hire or level-up offer, and the
 * on/off switch. Init stores the ally number first, and the other methods work from it, reading
 * the ally's saved record and the shared CommonCanvas tables. ContentCheck recalculates the offer
 * before showing it, and CheckOnOffButton applies the saved switch state to the row and the battle
 * portrait. Pressing level-up changes the record through Characters and then refreshes the whole
 * footer.
 */
#include "game/ui/friend_content.h"


#include <string>

#include "engine/core/engine.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/friend_image.h"
#include "game/battle/main_panel.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/dialog_panel.h"
#include "game/ui/float_text.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

// Gives null for a negative or too large index, which callers treat as "keep the current sprite".
const Sprite* SpriteAt(const std::vector<Sprite>& list, int i) {
  return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

}  // namespace

// speed is the number of seconds between hits and must not be 0. The factor is the change relative
// to the full hit: speed 2 gives -(1 - 0.5) = -0.5, half the hit, while speed 0.5 gives +1,
// double.
DamageSet FriendContent::PerSecond(const DamageSet& hit, float speed) {
  return DamageCalcMaster::CalcBairitu(hit, -(1.0f - 1.0f / speed));
}

// Without a canvas, or with a tier that has no frame, the image keeps its present sprite.
void FriendContent::SetFriendRareFrame(int kLevel, UiImage& s) {
  const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas) return;
  if (const Sprite* frame = SpriteAt(canvas->rareFrameImageList, FriendImage::RareFrameTier(kLevel))) s.sprite = *frame;
}

// friendNum must be set before ContentCheck and CheckOnOffButton, which take no argument. The
// canvas and its characters must already exist.
DamageSet FriendContent::Init(int num) {
  friendNum = num;
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  Characters& characters = *canvas->characters;
  const FriendMaster& row = characters.FriendRow(num);
  const FriendData& data = Characters::FriendRecord(num);
  const int lang = CommonCanvas::Language();

  ContentCheck();
  // An ally at level 0 isn't hired yet, so the switch state is not applied to its row or portrait.
  if (data.friendLevel != 0) CheckOnOffButton();
  nameText->SetText(row.NameList[static_cast<std::size_t>(lang)]);
  levelText->SetText("Lv." + std::to_string(data.friendLevel));
  const DamageSet dps = PerSecond(characters.CalcFriendDamage(num), row.Speed);
  damageText->SetText(DamageCalcMaster::CalcTani(dps));

  // Ally portraits start at entry 3 of the list, so ally 0 uses entry 3.
  if (const Sprite* s = SpriteAt(canvas->friendImageList, num + 3)) friendImage->sprite = *s;
  if (const Sprite* s = SpriteAt(canvas->zokuseiImageList, row.ZokuseiNumber)) zokuseiImage->sprite = *s;
  SetFriendRareFrame(data.kyokaLevel, *rareFrameImage);

  const auto abilities = canvas->abilityMasterTable.All();
  // A skill number outside the table leaves the skill text as it was.
  if (row.SkillNumber >= 0 && static_cast<std::size_t>(row.SkillNumber) < abilities.size()) {
    const AbilityMaster& ability = abilities[static_cast<std::size_t>(row.SkillNumber)];
    // Built in a kept buffer: Koushin runs after every defeat, and a fresh string here allocates.
    skillLine_.assign(ability.NameList[static_cast<std::size_t>(lang)]);
    AppendFloatText(skillLine_, row.skillPower + static_cast<float>(ability.TextAmount));
    skillText->SetText(skillLine_);
  }
  // Progress towards the next multiple of SkillUpCount: with a count of 10, level 27 gives 7 / 10
  // = 0.7 and level 30 starts again at 0. A count of 0 gives an empty bar and avoids a division by
  // zero.
  const float step = row.SkillUpCount > 0 ? static_cast<float>(data.friendLevel % row.SkillUpCount) /
                                                static_cast<float>(row.SkillUpCount)
                                          : 0.0f;
  skillBar->transform.scale = {step, 1};
  Object().SetActive(true);
  return dps;
}

// Works out the current offer first, because the price, level count and added damage below are
// read from it.
void FriendContent::ContentCheck() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  Characters& characters = *canvas->characters;
  characters.CheckFriendLevelUp(friendNum);
  const LevelUpContent& offer = characters.friendLevelUpContentList.at(static_cast<std::size_t>(friendNum));
  const bool hired = Characters::FriendRecord(friendNum).friendLevel != 0;
  const std::string& label = footerTopStringList[static_cast<std::size_t>(CommonCanvas::Language())];
  needGoldText->SetText(DamageCalcMaster::CalcTani(offer.totalNeedGold));
  if (offer.isEnableLevelUp) {
    // The badges announce an ally that can be hired. Rows of hired allies hide their own badge and
    // leave the tab's badge alone.
    newImage->SetActive(!hired);
    if (!hired && canvas->footerPanel) canvas->footerPanel->ShowNewImage(1, true);
    levelUpButton->SetPressable(true);
    upLevelText->SetText(label + std::to_string(offer.levelCount));
  } else {
    newImage->SetActive(false);
    if (!hired && canvas->footerPanel) canvas->footerPanel->ShowNewImage(1, false);
    levelUpButton->SetPressable(false);
    // With no level-up available, the label still shows a single level next to the price.
    upLevelText->SetText(label + "1");
  }
  onOffButton->Object().SetActive(hired);
  const float speed = characters.FriendRow(friendNum).Speed;
  // The offer holds the added damage per hit, so it goes through the same conversion as the row's
  // main figure.
  upDamageText->SetText("+" + DamageCalcMaster::CalcTani(PerSecond(offer.nowAddDamage, speed)) + " DPS");
}

// Applies the saved state without toggling it. Despite its name, isEnableBoolInt is 0 when the
// ally is on and nonzero when off; any nonzero value is stored back as 1. The portrait is updated
// only if the battle panel exists and has one for this ally.
void FriendContent::CheckOnOffButton() {
  FriendData& data = Characters::FriendRecord(friendNum);
  const bool off = data.isEnableBoolInt != 0;
  data.isEnableBoolInt = off ? 1 : 0;
  offImageObject->SetActive(off);
  onOffText->SetText(off ? "OFF" : "ON");
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (!canvas || !canvas->mainPanel) return;
  const auto& portraits = canvas->mainPanel->friendImageObjectList;
  if (static_cast<std::size_t>(friendNum) < portraits.size() && portraits[static_cast<std::size_t>(friendNum)])
    portraits[static_cast<std::size_t>(friendNum)]->FriendOnOff(off ? 1 : 0);
}

// Flips the saved value, 0 to 1 or anything else to 0, then lets CheckOnOffButton bring the row
// and portrait in line.
void FriendContent::PressOnOffButton() {
  FriendData& data = Characters::FriendRecord(friendNum);
  data.isEnableBoolInt = data.isEnableBoolInt == 0 ? 1 : 0;
  CheckOnOffButton();
}

// Clears the tab badge before levelling up, so that the refresh at the end can turn it on again if
// an ally can still be hired. That refresh covers all menus, not just this row.
void FriendContent::PressLevelUpButton() {
  SoundManager::Instance().PlaySE(6);
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  if (newImage->ActiveSelf() && canvas->footerPanel) canvas->footerPanel->ShowNewImage(1, false);
  canvas->characters->FriendLevelUp(friendNum);
  if (canvas->footerPanel) canvas->footerPanel->Koushin();
}

void FriendContent::PressFriendImage() {
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->dialogPanel)
    canvas->dialogPanel->OpenFriendStatusPanel(friendNum);
}

}  // namespace orv
