#pragma once
// The two pools of the battle panels: floating texts and plain effect objects. Both create their
// objects from a registered template ("Effect/...") directly under the requested parent.
#include <map>
#include <string>

#include "game/battle/damage_text_object.h"
#include "game/battle/object_pool.h"

namespace orv {

class Engine;

// How many objects each pool of a panel ("MainPanel", "TaisenPanel") makes up front, by pool name
// ("damageTextPool"), from `Data/pools`; a pool not listed there makes none.
class PoolPrepareCounts {
 public:
  static PoolPrepareCounts Read(Engine& engine, const char* panel);
  int operator[](const std::string& pool) const;

 private:
  std::map<std::string, int, std::less<>> counts_;
};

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
