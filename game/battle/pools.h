#pragma once
// The two pools of the battle panels: floating texts and plain effect objects. Both create their
// objects from a registered template ("Effect/...") directly under the requested parent.
#include <string>

#include "game/battle/damage_text_object.h"
#include "game/battle/object_pool.h"

namespace orv {

class DamageTextPool : public ObjectPool<DamageTextPool, DamageTextObject> {
 public:
  std::string textPrefab;  // template name

  DamageTextObject* CreateItem(GameObject* parent);
};

class EffectPool : public ObjectPool<EffectPool, GameObject> {
 public:
  std::string effectObject;  // template name

  GameObject* CreateItem(GameObject* parent);
};

}  // namespace orv
