/*
 * Creates the pools' objects by template name whenever ObjectPool's GetInstance or Prepare asks
 * for one, and reads the prepare counts from JSON.
 */
#include "game/battle/pools.h"

#include <nlohmann/json.hpp>

#include "engine/core/data_json.h"
#include "engine/core/engine.h"

namespace orv {

DamageTextObject* DamageTextPool::CreateItem(GameObject* parent) {
  GameObject& obj = GetEngine().Instantiate(textPrefab, parent);
  DamageTextObject* text = obj.GetComponent<DamageTextObject>();
  // A template without the component gets one here, so the pool always receives a text.
  if (!text) text = &obj.AddComponent<DamageTextObject>();
  return text;
}

GameObject* EffectPool::CreateItem(GameObject* parent) { return &GetEngine().Instantiate(effectObject, parent); }

PoolPrepareCounts PoolPrepareCounts::Read(Engine& engine, const char* panel) {
  return ReadDataJson(engine.GetResources(), "Data/pools", [panel](const nlohmann::json& pools) {
    PoolPrepareCounts out;
    if (!pools.contains(panel)) return out;
    for (const auto& pool : pools.at(panel).items()) out.counts_[pool.key()] = pool.value().value("prepareCount", 0);
    return out;
  });
}

// Uses find because the map's own operator[] is not const and would add an entry.
int PoolPrepareCounts::operator[](const std::string& pool) const {
  const auto it = counts_.find(pool);
  return it == counts_.end() ? 0 : it->second;
}

}  // namespace orv
