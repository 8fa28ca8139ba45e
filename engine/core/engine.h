#pragma once
// The engine: owns every object, runs the main loop over a Backend, and hosts the scene manager,
// resources, templates, sequences and tweens. Nothing here is global: any number of engines may be
// made and destroyed in one process (one per test case).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/hooks.h"
#include "engine/core/object.h"
#include "engine/core/resources.h"
#include "engine/core/scene.h"
#include "engine/core/sequence.h"
#include "engine/core/sequence_scheduler.h"
#include "engine/core/tween.h"
#include "engine/platform/backend.h"

namespace orv {

struct EngineOptions {
  std::vector<std::filesystem::path> resourceRoots;  // searched in order
  int targetFrameRate = 60;
  double fixedStep = 0.02;
  double maxDeltaTime = 1.0 / 3.0;  // a long stall advances game time by at most this much
  // The generator behind NextRandom and the tween shakes; empty: a fresh seed from the OS, so no
  // two launches roll alike. Tests and `--seed` fix it to replay a run.
  std::optional<std::uint64_t> randomSeed;
};

// A seed from the operating system's random source.
std::uint64_t OsRandomSeed();

// Builds a template's object tree under `parent` (nullptr: a root) and returns its root.
using TemplateBuilder = std::function<GameObject&(Engine&, GameObject* parent)>;

// The single pointer as the game sees it, refreshed from the frame's events before input handlers.
struct PointerState {
  bool down = false;          // held
  bool pressed = false;       // went down this frame
  bool released = false;      // went up this frame
  Vec2 position;              // canvas units, last known
};

class Engine {
 public:
  explicit Engine(Backend& backend, EngineOptions options = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  Backend& GetBackend() const { return backend_; }
  Resources& GetResources() { return resources_; }
  SceneManager& Scenes() { return scenes_; }
  SequenceScheduler& Sequences() { return sequences_; }
  TweenRunner& Tweens() { return tweens_; }

  // ---- main loop ----
  // One frame: wait for it, poll events, Start pending components, frame hooks, input handlers,
  // fixed steps (FixedUpdate, fixed hooks), Update, sequences, tweens, LateUpdate, render passes,
  // present, then deferred destroys and scene loads.
  void Step();
  // Runs frames until Quit() or a Quit event.
  void Run();
  void Quit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  // Minimised or hidden (a Background event until its Foreground). While away the game does not
  // step: no Start, FixedUpdate, Update, sequences, tweens or LateUpdate, and game time stands
  // still; events, frame hooks, drawing and deferred work still run. A Quit while not away is
  // first a Background, so the save of going away also happens when a window is just closed.
  bool InBackground() const { return inBackground_; }

  // ---- time ----
  double DeltaTime() const { return deltaTime_; }             // this frame, game time
  double GameTime() const { return gameTime_; }               // game seconds since start-up
  double RealtimeSinceStartup() const { return backend_.realtimeSinceStartup(); }
  std::uint64_t FrameCount() const { return frameCount_; }    // frames begun so far
  int TargetFrameRate() const { return targetFrameRate_; }
  void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
  double FixedStep() const { return fixedStep_; }
  bool InFixedStep() const { return inFixedStep_; }

  const PointerState& Pointer() const { return pointer_; }
  std::uint32_t NextRandom();  // engine-local generator (deterministic per seed)

  // ---- objects ----
  // A new active root (or child of `parent`) in the scene being built, else the active scene.
  GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
  // Root objects in creation order (the scene tree's top level).
  const std::vector<GameObject*>& Roots() const { return roots_; }
  // By name path from the roots, "CommonCanvas/Header/GoldText"; inactive objects included.
  GameObject* Find(std::string_view path) const;
  // Active objects only, not being destroyed.
  GameObject* FindWithTag(std::string_view tag) const;
  void FindAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
  template <class T> T* FindObjectOfType(bool includeInactive = false) const;
  template <class T> void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;
  std::size_t ObjectCount() const { return objects_.size(); }

  // While a batch is open, new components wait for Awake until the outermost batch closes; then
  // every waiting component of an active object gets Awake (creation order), then OnEnable.
  // Scene builders and templates run inside one, so Awake sees the whole tree wired up.
  class ConstructionBatch {
   public:
    explicit ConstructionBatch(Engine& e) : e_(e) { ++e_.batchDepth_; }
    ~ConstructionBatch() noexcept(false) { e_.EndBatch(); }
    ConstructionBatch(const ConstructionBatch&) = delete;
    ConstructionBatch& operator=(const ConstructionBatch&) = delete;
   private:
    Engine& e_;
  };

  // ---- templates ("Effect/SoubiGetPrefab") ----
  void RegisterTemplate(std::string name, TemplateBuilder builder);
  bool HasTemplate(std::string_view name) const;
  // Builds the template under `parent`; throws ResourceError naming an unknown template.
  GameObject& Instantiate(std::string_view name, GameObject* parent = nullptr);

  // ---- hooks (see hooks.h); registration order breaks ties ----
  void AddFrameHook(FrameHook& hook, int order = 0);
  void RemoveFrameHook(FrameHook& hook);
  void AddInputHandler(InputHandler& handler, int order = 0);
  void RemoveInputHandler(InputHandler& handler);
  void AddFixedStepHook(FixedStepHook& hook, int order = 0);
  void RemoveFixedStepHook(FixedStepHook& hook);
  void AddRenderPass(RenderPass& pass, int order);
  void RemoveRenderPass(RenderPass& pass);

  // Engine-wide services by type (the UI event system, the physics world, ...); not owned.
  template <class T> void SetService(T* service) { services_[std::type_index(typeid(T))] = service; }
  template <class T> T* Service() const {
    auto it = services_.find(std::type_index(typeid(T)));
    return it == services_.end() ? nullptr : static_cast<T*>(it->second);
  }

  // The DrawList of the frame being rendered (valid during render passes and until the next frame).
  const DrawList& Frame() const { return frame_; }

  // Clips by resource path ("Sound/SE/0") through the backend's audio device.
  std::shared_ptr<AudioClip> LoadClip(std::string_view path);

 private:
  friend class GameObject;
  friend class Component;
  friend class SceneManager;

  template <class H>
  struct HookList {
    struct Entry { int order; std::uint64_t seq; H* hook; };
    std::vector<Entry> entries;
    std::uint64_t nextSeq = 0;
    bool dirty = false;
    void Add(H& h, int order);
    void Remove(H& h);
    void Compact();
  };

  void EndBatch();
  void OnComponentAttached(Component& c);
  void Awaken(Component& c);
  void Enable(Component& c);   // OnEnable + queue Start
  void Disable(Component& c);  // stop sequences + OnDisable
  void ActivationChanged(GameObject& root, bool nowActive);
  void QueueDestroy(GameObject& obj);
  void FlushDestroys();
  void DestroyNow(GameObject& obj);
  void DestroyScene(bool keepPersistent);
  void RunStarts();
  void DispatchEvents();
  void GoToBackground();
  void Render();
  void Broadcast(std::uint8_t mask, void (*fn)(Component&, bool), bool arg);
  void RemoveRoot(GameObject& obj);
  void AddRoot(GameObject& obj);
  void CompactLive();
  SceneId CurrentSceneForNewObjects() const;

  Backend& backend_;
  EngineOptions options_;
  Resources resources_;
  SceneManager scenes_;
  SequenceScheduler sequences_;
  TweenRunner tweens_;

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<GameObject*> roots_;
  std::vector<Component*> live_;          // started components, in Start order
  // The started components that override each per-frame callback, in Start order.
  std::vector<Component*> fixedLive_;
  std::vector<Component*> updateLive_;
  std::vector<Component*> lateLive_;
  std::vector<Component*> pendingStart_;
  std::vector<Component*> startScratch_;
  std::vector<Component*> pendingAwake_;
  std::vector<GameObject*> pendingDestroy_;
  std::vector<GameObject*> destroyScratch_;
  bool liveDirty_ = false;
  int batchDepth_ = 0;
  SceneId buildingScene_ = 0;
  bool building_ = false;

  std::unordered_map<std::string, TemplateBuilder, StringHash, std::equal_to<>> templates_;
  std::unordered_map<std::type_index, void*> services_;
  HookList<FrameHook> frameHooks_;
  HookList<InputHandler> inputHandlers_;
  HookList<FixedStepHook> fixedHooks_;
  HookList<RenderPass> renderPasses_;

  std::vector<InputEvent> events_;
  PointerState pointer_;
  DrawList frame_;
  double deltaTime_ = 0;
  double gameTime_ = 0;
  double fixedAccumulator_ = 0;
  double fixedStep_ = 0.02;
  std::uint64_t frameCount_ = 0;
  int targetFrameRate_ = 60;
  bool inFixedStep_ = false;
  bool quitRequested_ = false;
  bool inBackground_ = false;
  bool tearingDown_ = false;
  std::uint64_t rng_;
};

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
  for (const auto& o : objects_) {
    if (o->IsDestroying() || (!includeInactive && !o->ActiveInHierarchy())) continue;
    if (auto* p = o->GetComponent<T>()) return p;
  }
  return nullptr;
}

template <class T>
void Engine::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
  for (const auto& o : objects_) {
    if (o->IsDestroying() || (!includeInactive && !o->ActiveInHierarchy())) continue;
    o->GetComponents<T>(out);
  }
}

}  // namespace orv
