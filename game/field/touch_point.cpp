/*
 * Turns touches into walking. LateUpdate converts the pointer position into the target `vec`, the
 * marker and a facing row; FixedUpdate then moves the hero toward `vec` and eases the camera
 * along. A stop is simply a target equal to the hero's own position, set after a short wait.
 * Changer runs the walk frames separately and shares only the facing row with the steering.
 */
#include "game/field/touch_point.h"

#include <cmath>
#include <numbers>
#include <string>
#include <utility>

#include "engine/core/engine.h"
#include "engine/world/world.h"
#include "game/core/save_data.h"

namespace orv {

float GetAim(Vec2 p1, Vec2 p2) {
  return static_cast<float>(std::atan2(p2.y - p1.y, p2.x - p1.x) * 180.0 / std::numbers::pi);
}

int FacingForAim(float u) {
  if (u > -135 && u < -45) return kFaceDown;
  if (u <= -135 || u >= 135) return kFaceLeft;
  if (u > 45 && u < 135) return kFaceUp;
  return kFaceRight;
}

void TouchPoint::Init() {
  if (GameObject* image = Object().Find("CharaImage")) sp = image->GetComponent<SpriteRenderer>();
  DefaultNextPoint();
  if (nextPoint) nextPoint->DontDestroyOnLoad();
  if (mainCamera) mainCamera->Object().DontDestroyOnLoad();
}

void TouchPoint::Start() { SetHeroImage(); }

void TouchPoint::SetHeroImage() {
  const std::string path = "Hero/" + std::to_string(SaveData::Instance().heroAvatarNumber);
  Resources& res = GetEngine().GetResources();
  // A missing sheet leaves the frames already loaded in place.
  if (!res.HasSprite(path)) return;
  const auto frames = res.LoadSprites(path);
  charaImageList.assign(frames.begin(), frames.end());
  ShowFrame();
}

void TouchPoint::ShowFrame() {
  const auto i = static_cast<std::size_t>(intList[static_cast<std::size_t>(spriteNum)] + stateNumber);
  if (sp && i < charaImageList.size()) sp->sprite = charaImageList[i];
}

void TouchPoint::SetCameraPosition() {
  if (mainCamera && cameraPoint) mainCamera->Object().SetWorldPosition(cameraPoint->WorldPosition());
}

void TouchPoint::DefaultNextPoint() { StartSequence(EmuDefaultPoint()); }

Sequence TouchPoint::EmuDefaultPoint() {
  co_await WaitSeconds{0.1};
  // The position is read after the wait, during which the hero keeps walking, so the hero stops
  // where it is now and is not pulled back.
  vec = Object().WorldPosition();
  if (nextPoint) {
    nextPoint->SetWorldPosition(vec);
    nextPoint->SetActive(false);
  }
}

void TouchPoint::Changer() {
  ShowFrame();
  spriteNum = spriteNum < 3 ? spriteNum + 1 : 0;
}

void TouchPoint::FixedUpdate() {
  if (mainCamera && cameraPoint) {
    GameObject& cam = mainCamera->Object();
    const float t = static_cast<float>(GetEngine().FixedStep() * 7);
    cam.SetWorldPosition(Lerp(cam.WorldPosition(), cameraPoint->WorldPosition(), t));
  }
  const Vec2 here = Object().WorldPosition();
  const Vec2 to = vec - here;
  const float dist = to.length();
  const float step = speed / 100;
  // Within one step the hero lands exactly on the target, which prevents overshoot and also avoids
  // dividing by a zero distance. At speed 3 a step is 0.03 units.
  const Vec2 next = dist <= step ? vec : here + to * (step / dist);
  if (!(next == here)) Object().SetWorldPosition(next);
  if ((vec - next).length() < 0.12f && nextPoint && nextPoint->ActiveSelf()) nextPoint->SetActive(false);
}

void TouchPoint::LateUpdate() {
  const PointerState& pointer = GetEngine().Pointer();
  // The press is consumed even when the next line returns, so it cannot become a target in a later
  // frame.
  const bool pressed = std::exchange(isFieldPressed, false);
  if (!mainCamera || !(pressed || (isHeroMoveEnable && pointer.down))) return;
  vec = mainCamera->ScreenToWorld(pointer.position);
  if (nextPoint) {
    nextPoint->SetWorldPosition(vec);
    nextPoint->SetActive(true);
  }
  stateNumber = FacingForAim(GetAim(Object().WorldPosition(), vec));
}

}  // namespace orv
