#pragma once
// The object model: a tree of GameObjects, each carrying Components. The Engine owns every object;
// game code holds raw pointers within a frame and Ref<> across frames.
#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/sequence.h"

namespace orv {

class Engine;
class GameObject;

// The per-frame callbacks a component type overrides; the engine calls only those.
namespace callback {
inline constexpr std::uint8_t kFixedUpdate = 1, kUpdate = 2, kLateUpdate = 4, kPause = 8, kQuit = 16;
inline constexpr std::uint8_t kAll = 31;
}  // namespace callback

// What a layer works out from an object's components (the interface layer's parts), kept on the
// object and rebuilt when its component list changes (`version` against ComponentsVersion()).
class ObjectCache {
 public:
  virtual ~ObjectCache() = default;
  std::uint32_t version = 0;
};

// Local placement relative to the parent. `size` is the object's own extent (a widget's or a
// sprite's box); `rotation` is in degrees, clockwise (y points down).
struct Transform {
  Vec2 position;
  Vec2 scale{1, 1};
  Vec2 size;
  float rotation = 0;
};

// Scene an object belongs to; persistent objects survive every scene load.
using SceneId = std::int32_t;
inline constexpr SceneId kPersistentScene = -1;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  GameObject& Object() const { return *object_; }
  Engine& GetEngine() const;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its object active in the hierarchy (and not being destroyed).
  inline bool IsActiveAndEnabled() const;

  // Siblings on the same object.
  template <class T> T* GetComponent() const;

  Ref<Component> SelfRef() const { return {const_cast<Component*>(this), token_}; }
  template <class T> Ref<T> SelfRefAs() { return {static_cast<T*>(this), token_}; }

  // Timed sequences owned by this component. Starting runs the sequence at once up to its first
  // wait. An inactive or disabled component does not start sequences (the handle comes back empty).
  // Disabling or destroying the component stops all of them.
  SequenceHandle StartSequence(Sequence sequence);
  void StopSequence(SequenceHandle& handle);  // also clears the handle
  void StopAllSequences();
  // Calls fn after `delay` seconds of game time, as a sequence of this component.
  SequenceHandle Invoke(std::function<void()> fn, double delay);

  // Lifecycle, in the order the engine calls them (see docs/ARCHITECTURE.md "Engine core").
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  // Application events: going to / coming back from the background, quitting.
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // Physics contacts, delivered by the physics layer to the components of both objects.
  virtual void OnCollisionEnter(GameObject& /*other*/) {}
  virtual void OnCollisionExit(GameObject& /*other*/) {}
  virtual void OnTriggerEnter(GameObject& /*other*/) {}
  virtual void OnTriggerExit(GameObject& /*other*/) {}

 private:
  friend class GameObject;
  friend class Engine;
  friend class SequenceScheduler;
  GameObject* object_ = nullptr;
  std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool pendingStart_ = false;
  bool queuedAwake_ = false;    // waiting for its construction batch to close
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  bool destroyed_ = false;      // OnDestroy delivered
  std::uint8_t callbacks_ = callback::kAll;  // narrowed by AddComponent to what the type overrides
  std::uint32_t sequenceCount_ = 0;
};

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  Engine& GetEngine() const { return *engine_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform transform;
  // Where `transform.scale` settles while a scale tween or shake moves it (the tween runner keeps
  // this); null at rest. Text in motion draws from its rendering at the settled size.
  const Vec2* ScaleAtRest() const { return scaleInMotion_ ? &scaleAtRest_ : nullptr; }
  void SetScaleAtRest(const Vec2* rest) {
    scaleInMotion_ = rest != nullptr;
    if (rest) scaleAtRest_ = *rest;
  }

  // World placement composed through the parents (scale, then rotation, then position).
  Vec2 WorldPosition() const { return LocalToWorld({0, 0}); }
  Vec2 WorldScale() const;
  float WorldRotation() const;
  Vec2 LocalToWorld(Vec2 local) const;
  Vec2 WorldToLocal(Vec2 world) const;
  void SetWorldPosition(Vec2 world);

  // Hierarchy. Children are kept in order (draw order for the interface layer).
  GameObject* Parent() const { return parent_; }
  const std::vector<GameObject*>& Children() const { return children_; }
  std::size_t ChildCount() const { return children_.size(); }
  GameObject* Child(std::size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
  // keepWorld keeps the world position (not scale or rotation); nullptr makes it a root.
  void SetParent(GameObject* parent, bool keepWorld = false);
  std::size_t SiblingIndex() const;
  void SetSiblingIndex(std::size_t index);
  void SetAsLastSibling();
  bool IsChildOf(const GameObject& ancestor) const;  // true for itself too
  GameObject& Root();

  // Child by name path relative to this object: "Header/Gold/Text". Inactive children included.
  GameObject* Find(std::string_view path) const;

  // Components. AddComponent constructs T with args and, outside a construction batch on an active
  // object, runs Awake and OnEnable at once (see Engine::ConstructionBatch).
  template <class T, class... Args>
    requires std::derived_from<T, Component>
  T& AddComponent(Args&&... args);
  template <class T> T* GetComponent() const;
  template <class T> void GetComponents(std::vector<T*>& out) const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  // Changes whenever a component is added.
  std::uint32_t ComponentsVersion() const { return componentsVersion_; }
  // Changes whenever this object or one below it gains a component, gains, loses or reorders
  // children, or has MarkSubtreeChanged called on it. A layer checks what it worked out about a
  // whole subtree against this. Activating and enabling do not count.
  std::uint32_t SubtreeVersion() const { return subtreeVersion_; }
  // For state a layer's subtree view depends on that the object model does not see (a widget
  // starting to catch the pointer): bumps SubtreeVersion here and on every ancestor.
  void MarkSubtreeChanged();
  // A layer's cached view of this object (see ObjectCache); one slot, owned by the object.
  ObjectCache* LayerCache() const { return layerCache_.get(); }
  void SetLayerCache(std::unique_ptr<ObjectCache> cache) const { layerCache_ = std::move(cache); }

  // Deferred to the end of the frame; children go with their parent.
  void Destroy();
  bool IsDestroying() const { return destroying_; }

  // Survive scene loads (applies to the whole tree from its root).
  void DontDestroyOnLoad();
  bool IsPersistent() const;
  SceneId Scene() const;

  Ref<GameObject> SelfRef() const { return {const_cast<GameObject*>(this), token_}; }

 private:
  friend class Engine;
  friend class Component;
  GameObject(Engine& engine, std::string name, SceneId scene);
  void AttachComponent(std::unique_ptr<Component> c, std::uint8_t callbacks);
  void RefreshActive(bool parentActive);

  Engine* engine_;
  Vec2 scaleAtRest_{1, 1};
  bool scaleInMotion_ = false;
  std::string name_;
  std::string tag_;
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<LifeToken> token_ = std::make_shared<LifeToken>();
  mutable std::unique_ptr<ObjectCache> layerCache_;
  std::uint32_t componentsVersion_ = 1;
  std::uint32_t subtreeVersion_ = 1;
  SceneId scene_ = 0;
  std::size_t engineIndex_ = 0;  // slot in the engine's object list
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;
};

// ---- templates ----

bool Component::IsActiveAndEnabled() const {
  return enabled_ && object_ && object_->activeInHierarchy_ && !object_->destroying_;
}

namespace detail {
// True when T (or a base between it and Component) declares its own `name`. A name T cannot take
// the address of (private, overloaded) counts as overridden, which only costs a call.
#define ORV_OVERRIDES(name, ...)                                                        \
  template <class T>                                                                  \
  consteval bool Overrides_##name() {                                                 \
    if constexpr (requires { &T::name; })                                             \
      return !std::is_same_v<decltype(&T::name), void (Component::*)(__VA_ARGS__)>;   \
    else                                                                              \
      return true;                                                                    \
  }
ORV_OVERRIDES(FixedUpdate)
ORV_OVERRIDES(Update)
ORV_OVERRIDES(LateUpdate)
ORV_OVERRIDES(OnApplicationPause, bool)
ORV_OVERRIDES(OnApplicationQuit)
#undef ORV_OVERRIDES

template <class T>
consteval std::uint8_t CallbacksOf() {
  return (Overrides_FixedUpdate<T>() ? callback::kFixedUpdate : 0) | (Overrides_Update<T>() ? callback::kUpdate : 0) |
         (Overrides_LateUpdate<T>() ? callback::kLateUpdate : 0) |
         (Overrides_OnApplicationPause<T>() ? callback::kPause : 0) |
         (Overrides_OnApplicationQuit<T>() ? callback::kQuit : 0);
}
}  // namespace detail

template <class T>
T* Component::GetComponent() const {
  return object_->GetComponent<T>();
}

template <class T, class... Args>
  requires std::derived_from<T, Component>
T& GameObject::AddComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *c;
  AttachComponent(std::move(c), detail::CallbacksOf<T>());
  return ref;
}

template <class T>
T* GameObject::GetComponent() const {
  for (const auto& c : components_)
    if (auto* p = dynamic_cast<T*>(c.get())) return p;
  return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
  for (const auto& c : components_)
    if (auto* p = dynamic_cast<T*>(c.get())) out.push_back(p);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (auto* p = GetComponent<T>()) return p;
  for (GameObject* child : children_)
    if (auto* p = child->GetComponentInChildren<T>(includeInactive)) return p;
  return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents<T>(out);
  for (GameObject* child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (auto* p = o->GetComponent<T>()) return p;
  return nullptr;
}

}  // namespace orv
