#include "game/battle/pools.h"

#include "engine/core/engine.h"

namespace orv {

DamageTextObject* DamageTextPool::CreateItem(GameObject* parent) {
  GameObject& obj = GetEngine().Instantiate(textPrefab, parent);
  DamageTextObject* text = obj.GetComponent<DamageTextObject>();
  if (!text) text = &obj.AddComponent<DamageTextObject>();
  return text;
}

GameObject* EffectPool::CreateItem(GameObject* parent) { return &GetEngine().Instantiate(effectObject, parent); }

}  // namespace orv
