#pragma once
// Scenes: a registry from name to builder. Loading one replaces every object that does not
// survive scene loads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/sequence.h"

namespace orv {

class Engine;

// Creates the scene's objects. It runs inside a construction batch: Awake runs for all of them
// once the builder returns, Start before their first Update.
using SceneBuilder = std::function<void(Engine&)>;

class SceneManager {
 public:
  explicit SceneManager(Engine& engine) : engine_(engine) {}

  void Register(std::string name, SceneBuilder builder);
  bool Has(std::string_view name) const;

  // Single mode: at the end of this frame every non-surviving object goes and the scene is built.
  // Throws std::out_of_range naming an unknown scene.
  void LoadScene(std::string_view name);
  // Background load, single mode: the scene is built at the end of the next frame (never in the
  // frame that asked). The operation completes once it is in.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);

  // Replaces the current scene right now (boot, tests); Start still waits for the next frame.
  void LoadSceneImmediately(std::string_view name);

  bool IsSceneLoaded(std::string_view name) const { return !activeName_.empty() && activeName_ == name; }
  const std::string& ActiveSceneName() const { return activeName_; }
  SceneId ActiveScene() const { return activeId_; }

 private:
  friend class Engine;
  struct Pending {
    std::string name;
    std::uint64_t readyFrame = 0;
    std::shared_ptr<AsyncOperation> op;
  };
  const SceneBuilder& BuilderFor(std::string_view name) const;
  // Called by the engine at the end of each frame; returns true when a scene was built.
  bool ApplyPending(std::uint64_t frame);
  void BuildNow(const std::string& name);

  Engine& engine_;
  std::unordered_map<std::string, SceneBuilder> builders_;
  std::vector<Pending> pending_;
  std::string activeName_;
  SceneId activeId_ = 0;
  SceneId nextId_ = 1;
};

}  // namespace orv
