#pragma once
// The short popups the battle puts up: the item-get flash (a crystal or an equipment found), the
// boss-piece effect and the area-boss warning banner. Each is a template ("Effect/...") built from
// its layout under assets/Layout/Battle; RegisterBattleEffects registers them once per engine.
#include "engine/core/object.h"
#include "engine/core/sequence.h"
#include "engine/core/resources.h"

namespace orv {

class Engine;
class UiImage;
class UiText;

// "Effect/ItemGetEffect": pops in at the canvas centre, wobbles the item and closes (deactivates,
// ready to be shown again) after 1.6 s.
class ItemGetEffect : public Component {
 public:
  static constexpr float kLifeTime = 1.6f;

  UiImage* itemImage = nullptr;
  Sprite crystalSprite;
  Sprite soubiSprite;

  // 0: the crystal sprite (crystal find); anything else: the equipment sprite (equipment drop).
  void Init(int imageNum);

 private:
  Sequence CloseAfter(double seconds);
  SequenceHandle closing_;
};

// "Effect/BossKakeraEffect": the piece of map `bossNum`'s boss just gained.
class BossKakeraEffect : public Component {
 public:
  UiImage* bossImage = nullptr;
  float lifeTime = 2.0f;  // set up with the template

  void Init(int bossNum);
  void SelfDestroy();
};

// "Effect/DangerPanel": the banner before an area-boss fight; its template closes it.
class DangerPanel : public Component {
 public:
  UiText* text = nullptr;
  float lifeTime = 1.2f;  // set up with the template

  void Start() override;
  void SelfClose();
};

// Places `obj` (a child of some canvas element) so that its pivot sits at the canvas centre.
void PlaceAtCanvasCentre(GameObject& obj);

void RegisterBattleEffects(Engine& engine);

}  // namespace orv
