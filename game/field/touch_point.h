#pragma once
// The hero's walking controller: a touch on the field becomes the hero's target, a marker shows
// there, and the hero walks straight to it at a fixed speed facing one of four directions while the
// camera glides after it. It sits on the persistent hero object beside `Hero`.
#include <array>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/resources.h"

namespace orv {

class OrthoCamera;
class SpriteRenderer;

// Facing rows of a 12-frame character sheet.
inline constexpr int kFaceDown = 0, kFaceLeft = 3, kFaceRight = 6, kFaceUp = 9;

// The angle in degrees from p1 to p2 (0 right, 90 up, -180..180).
float GetAim(Vec2 p1, Vec2 p2);
// The facing row for a direction angle; ties at +-45 go right, at +-135 left.
int FacingForAim(float u);

class TouchPoint : public Component {
 public:
  static inline bool isHeroMoveEnable = false;
  // A press on the field not yet taken as a target: a quick tap goes down and up before the
  // frame's LateUpdate, when the finger is no longer down.
  static inline bool isFieldPressed = false;

  // ---- set up with the scene ----
  Ref<OrthoCamera> mainCamera;
  Ref<GameObject> nextPoint;    // the target marker
  Ref<GameObject> cameraPoint;  // what the camera follows (a child of the hero)

  float speed = 3;  // the hero covers speed / 100 units per physics step
  Vec2 vec;         // the current target
  int stateNumber = kFaceDown;
  SpriteRenderer* sp = nullptr;  // the child "CharaImage"
  int spriteNum = 0;
  std::vector<Sprite> charaImageList;
  std::array<int, 4> intList{1, 0, 1, 2};

  // Running it twice is harmless.
  void Init();
  void Start() override;
  void SetHeroImage();
  void SetCameraPosition();
  static void SetHeroMoveEnable(bool b) { isHeroMoveEnable = b; }
  static void PressField() { isHeroMoveEnable = isFieldPressed = true; }
  static void CancelFieldPress() { isHeroMoveEnable = isFieldPressed = false; }
  void DefaultNextPoint();
  Sequence EmuDefaultPoint();
  void Changer();

  void FixedUpdate() override;
  void LateUpdate() override;

 private:
  void ShowFrame();
};

}  // namespace orv
