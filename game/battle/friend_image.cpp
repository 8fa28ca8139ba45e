/*
 * Sets up an ally's portrait from saved and master data and plays its hits. A hit enlarges the
 * portrait, shows the damage label and starts a 0.2 s tween back to normal size; the tween's end
 * starts the countdown that Update runs down before hiding the label.
 */
#include "game/battle/friend_image.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/tween.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/save_data.h"
#include "game/ui/common_canvas.h"

namespace orv {

int FriendImage::RareFrameTier(int kyokaLevel) {
  if (kyokaLevel <= 19) return 0;
  if (kyokaLevel <= 49) return 1;
  if (kyokaLevel <= 99) return 2;
  return 3;
}

void FriendImage::Init(int num) {
  const auto& entry = SaveData::Instance().friendDataList.at(static_cast<std::size_t>(num));
  // An ally with no save entry or at level 0 is hidden before any sprite is chosen.
  if (!entry || entry->friendLevel == 0) {
    Object().SetActive(false);
    return;
  }
  if (const CommonCanvas* canvas = CommonCanvas::s_CommonCanvas) {
    // An index past the end yields an empty sprite instead of an out-of-range read.
    auto pick = [](const std::vector<Sprite>& list, std::size_t i) { return i < list.size() ? list[i] : Sprite{}; };
    if (rareFrameImage) rareFrameImage->sprite = pick(canvas->rareFrameImageList, static_cast<std::size_t>(RareFrameTier(entry->kyokaLevel)));
    if (friendImage) friendImage->sprite = pick(canvas->friendImageList, static_cast<std::size_t>(num) + 3);
    const auto rows = canvas->friendMasterTable.All();
    // A negative number keeps the current sprite; without this test the cast would make it a huge
    // index and clear the image.
    if (zokuseiImage && static_cast<std::size_t>(num) < rows.size() && rows[num].ZokuseiNumber >= 0)
      zokuseiImage->sprite = pick(canvas->zokuseiImageList, static_cast<std::size_t>(rows[num].ZokuseiNumber));
  }
  FriendOnOff(entry->isEnableBoolInt);
}

// The flag is inverted: 0 shows the portrait and any other value hides it.
void FriendImage::FriendOnOff(int boolInt) { Object().SetActive(boolInt == 0); }

void FriendImage::Pop(Color c) {
  GameObject& portrait = friendImage ? friendImage->Object() : Object();
  portrait.transform.scale = upScale;
  // The portrait is this object or one below it, so the tween ends silently before `this` could go.
  ScaleTo(portrait, {1.0f, 1.0f}, 0.2, {.onComplete = [this] { OnCompleteCallback(); }});
  if (damageText) damageText->SetOutline(c);
  if (damageTextObject) damageTextObject->SetActive(true);
}

void FriendImage::Attack(const DamageSet& d, Color c) {
  Pop(c);
  if (damageText) {
    // The text is formatted on the stack, and the returned length, not a terminator, ends the
    // view.
    char buf[DamageCalcMaster::kTaniMaxLength];
    damageText->SetText(std::string_view(buf, DamageCalcMaster::CalcTaniTo(d, buf)));
  }
}

void FriendImage::TaisenAttack(std::int64_t d, Color c) {
  Pop(c);
  if (damageText) damageText->SetText(std::to_string(d));
}

void FriendImage::OnCompleteCallback() { DamageObjectFalse(); }

void FriendImage::DamageObjectFalse() { hideTimer_ = 0.3f; }

void FriendImage::Update() {
  if (hideTimer_ <= 0) return;
  hideTimer_ -= static_cast<float>(GetEngine().DeltaTime());
  if (hideTimer_ <= 0) {
    hideTimer_ = 0;
    if (damageTextObject) damageTextObject->SetActive(false);
  }
}

}  // namespace orv
