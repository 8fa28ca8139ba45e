#pragma once
// An ally's small portrait on the battle panel: pops when the ally hits and shows the damage.
#include <cstdint>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/platform/render.h"
#include "game/core/big_number.h"

namespace orv {

class UiImage;
class UiText;

class FriendImage : public Component {
 public:
  GameObject* damageTextObject = nullptr;
  UiText* damageText = nullptr;
  Color outline;
  UiImage* friendImage = nullptr;
  UiImage* rareFrameImage = nullptr;
  UiImage* zokuseiImage = nullptr;
  Vec2 upScale{1.2f, 1.2f};

  void Init(int num);
  void FriendOnOff(int boolInt);
  void Attack(const DamageSet& d, Color c);
  void TaisenAttack(std::int64_t d, Color c);
  void OnCompleteCallback();
  // Hides the label 0.3 s from now. A frame timer rather than a sequence: allies hit every few
  // frames and a coroutine frame per hit would allocate.
  void DamageObjectFalse();
  void Update() override;

  // The strengthening frame (index into the canvas's rareFrameImageList) for a strengthening level.
  static int RareFrameTier(int kyokaLevel);

 private:
  void Pop(Color c);
  float hideTimer_ = 0;  // seconds until the label hides; 0 when none is due
};

}  // namespace orv
