/*
 * Fills the ally detail dialog and sells strengthening levels. FriendStatusPanelInit stores the
 * ally's number and draws what stays fixed for that ally, then CheckContent draws what depends on
 * level and crystals. A purchase changes the save record and runs CheckContent again, so the
 * dialog and the battle portrait are redrawn from the same record.
 */
#include "game/ui/friend_status_panel.h"


#include <string>

#include "engine/core/tween.h"
#include "engine/ui/ui_widgets.h"
#include "game/battle/characters.h"
#include "game/battle/friend_image.h"
#include "game/battle/main_panel.h"
#include "game/core/big_number.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"
#include "game/ui/float_text.h"
#include "game/ui/footer_panel.h"
#include "game/ui/sound_manager.h"

namespace orv {
namespace {

constexpr double kPokeSeconds = 0.4;
constexpr float kPokeAmount = 0.1f;

// An index outside the list gives an empty Sprite. The sign is tested before the cast, which would
// turn a negative index into a huge one.
Sprite Pick(const std::vector<Sprite>& list, int index) {
  return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : Sprite{};
}

}  // namespace

void FriendStatusPanel::FriendStatusPanelInit(int friendNum) {
  // Stored first because CheckContent looks the ally up by this number.
  friendNumber = friendNum;
  if (const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas) {
    const auto rows = canvas->friendMasterTable.All();
    if (static_cast<std::size_t>(friendNum) < rows.size()) {
      const FriendMaster& row = rows[static_cast<std::size_t>(friendNum)];
      if (friendNameText) friendNameText->SetText(row.NameList[static_cast<std::size_t>(CommonCanvas::LOCALIZE_NUMBER)]);
      const Sprite element = Pick(canvas->zokuseiImageList, row.ZokuseiNumber);
      if (zokuseiImage1) zokuseiImage1->sprite = element;
      if (zokuseiImage2) zokuseiImage2->sprite = element;
    }
    // Ally portraits start at entry 3 of the list, so ally 0 takes entry 3 and ally 4 takes entry
    // 7.
    if (friendImage) friendImage->sprite = Pick(canvas->friendImageList, friendNum + 3);
  }
  CheckContent();
  DialogParent::Init();
}

void FriendStatusPanel::CheckContent() {
  CommonCanvas* canvas = CommonCanvas::s_CommonCanvas;
  const FriendData& ally = Characters::FriendRecord(friendNumber);
  const int k = ally.kyokaLevel;
  const int crystal = SaveData::Instance().crystal;

  if (canvas) {
    if (rareFrame) rareFrame->sprite = Pick(canvas->rareFrameImageList, FriendImage::RareFrameTier(k));
    // The battle portrait's frame follows the new level.
    if (MainPanel* main = canvas->mainPanel; main && static_cast<std::size_t>(friendNumber) < main->friendImageObjectList.size())
      if (FriendImage* portrait = main->friendImageObjectList[static_cast<std::size_t>(friendNumber)]) portrait->Init(friendNumber);
    const auto rows = canvas->friendMasterTable.All();
    if (statusText && canvas->characters && static_cast<std::size_t>(friendNumber) < rows.size()) {
      std::string status = std::to_string(ally.friendLevel);
      status += '\n';
      status += DamageCalcMaster::CalcTani(canvas->characters->CalcFriendDamage(friendNumber));
      status += '\n';
      status += FloatText(rows[static_cast<std::size_t>(friendNumber)].Speed);
      status += 's';
      statusText->SetText(status);
    }
  }
  // Level 3 reads "x 300 %".
  if (friendRateText) friendRateText->SetText("x " + std::to_string(k * 100) + " %");
  if (needAmountText) needAmountText->SetText("x " + std::to_string(KyokaPrice(k)));
  if (haveStoneText) haveStoneText->SetText(std::to_string(crystal));

  // At the top level the button is hidden and the method returns, so the affordability step below
  // is not reached.
  if (k >= MAX_LEVEL) {
    if (kyokaAmountText) kyokaAmountText->SetText("+MAX");
    if (kyokaButton) kyokaButton->Object().SetActive(false);
    return;
  }
  if (kyokaAmountText) kyokaAmountText->SetText(k == 0 ? std::string() : "+" + std::to_string(k));
  if (kyokaButton) {
    kyokaButton->Object().SetActive(true);
    // This is where the balance is compared with the price. PressKyokaButton subtracts without
    // testing, so the button's state has to be refreshed after crystals or level change.
    kyokaButton->SetPressable(crystal >= KyokaPrice(k));
  }
}

void FriendStatusPanel::PressKyokaButton() {
  SoundManager::Instance().PlaySE(7);
  FriendData& ally = Characters::FriendRecord(friendNumber);
  // The price is taken at the old level, before the increment: going from level 5 to 6 costs 15,
  // and the next step then costs 16.
  SaveData::Instance().crystal -= KyokaPrice(ally.kyokaLevel);
  ally.kyokaLevel += 1;
  // One save after both changes keeps the payment and the new level together in the record.
  SaveData::Save();
  if (CommonCanvas* canvas = CommonCanvas::s_CommonCanvas; canvas && canvas->footerPanel) canvas->footerPanel->Koushin();
  CheckContent();
}

void FriendStatusPanel::PressChara() {
  SoundManager::Instance().PlaySE(12);
  if (friendImage) ShakeScale(friendImage->Object(), {kPokeAmount, kPokeAmount}, kPokeSeconds);
}

}  // namespace orv
