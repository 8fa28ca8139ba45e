/*
 * Keeps scene builders by name and swaps the active scene. The two ordinary loads only queue a
 * request stamped with the frame from which it may run; ApplyPending later takes the ripe ones in
 * queue order and hands them to BuildNow, which the immediate load calls directly.
 */
#include "engine/core/scene.h"

#include <stdexcept>

#include "engine/core/engine.h"

namespace orv {

void SceneManager::Register(std::string name, SceneBuilder builder) { builders_[std::move(name)] = std::move(builder); }

bool SceneManager::Has(std::string_view name) const { return builders_.count(std::string(name)) > 0; }

const SceneBuilder& SceneManager::BuilderFor(std::string_view name) const {
  auto it = builders_.find(std::string(name));
  if (it == builders_.end()) throw std::out_of_range("scene not registered: " + std::string(name));
  return it->second;
}

void SceneManager::LoadScene(std::string_view name) {
  // Called only for its throw, so an unknown name fails at the request and not at the frame's end.
  BuilderFor(name);
  pending_.push_back({std::string(name), engine_.FrameCount(), nullptr});
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(std::string_view name) {
  BuilderFor(name);
  auto op = std::make_shared<AsyncOperation>();
  pending_.push_back({std::string(name), engine_.FrameCount() + 1, op});
  return op;
}

void SceneManager::LoadSceneImmediately(std::string_view name) { BuildNow(std::string(name)); }

bool SceneManager::ApplyPending(std::uint64_t frame) {
  bool built = false;
  // Index loop: a scene's Awake may ask for another load.
  for (std::size_t i = 0; i < pending_.size();) {
    if (pending_[i].readyFrame > frame) {
      ++i;
      continue;
    }
    // Taken out of the queue before building, since a build may append to pending_ and move its
    // elements. The index stays put because the next entry slides into its place.
    Pending p = std::move(pending_[i]);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
    BuildNow(p.name);
    if (p.op) p.op->Complete();
    built = true;
  }
  return built;
}

void SceneManager::BuildNow(const std::string& name) {
  // Looked up before anything is destroyed, so an unknown name leaves the current scene intact.
  const SceneBuilder& builder = BuilderFor(name);
  engine_.DestroyScene(/*keepPersistent=*/true);
  activeId_ = nextId_++;
  activeName_ = name;
  struct Building {
    Engine& e;
    Building(Engine& engine, SceneId id) : e(engine) {
      e.building_ = true;
      e.buildingScene_ = id;
    }
    ~Building() { e.building_ = false; }
  } building(engine_, activeId_);
  // Declared after building, so it closes first, while building_ is still set.
  Engine::ConstructionBatch batch(engine_);
  builder(engine_);
}

}  // namespace orv
