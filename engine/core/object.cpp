/*
 * Implements the tree side of the object model: activation, coordinate conversion, reparenting,
 * sibling order and lookup by path. Objects change their own links and flags here, while the
 * Engine is told about attached components, activation changes, root changes and destruction.
 * World values are computed on demand by walking the parent chain, so nothing has to be refreshed
 * when a transform changes. Structural edits bump subtree versions up to the root, which is how
 * layers notice them.
 */
#include "engine/core/object.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/core/engine.h"

namespace orv {

namespace {
constexpr float kDegToRad = 3.14159265358979323846f / 180.0f;

// With y pointing down a positive angle turns clockwise: (1,0) by 90 degrees becomes about (0,1).
// Zero returns the input untouched, so unrotated objects pick up no rounding error.
Vec2 Rotate(Vec2 v, float degrees) {
  if (degrees == 0) return v;
  const float r = degrees * kDegToRad, c = std::cos(r), s = std::sin(r);
  return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// fn is taken by value so that it lives in the coroutine frame until the wait ends.
Sequence InvokeAfter(std::function<void()> fn, double delay) {
  co_await WaitSeconds{delay};
  fn();
}
}  // namespace

// ---- Component ----

Component::~Component() { token_->alive = false; }

Engine& Component::GetEngine() const { return object_->GetEngine(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Before Awake, or on an inactive or dying object, only the flag is stored and the engine is not
  // called.
  if (!awoken_ || !object_->activeInHierarchy_ || object_->destroying_) return;
  if (enabled)
    GetEngine().Enable(*this);
  else
    GetEngine().Disable(*this);
}

SequenceHandle Component::StartSequence(Sequence sequence) {
  if (!IsActiveAndEnabled()) return {};
  return GetEngine().Sequences().Start(std::move(sequence), this);
}

void Component::StopSequence(SequenceHandle& handle) {
  GetEngine().Sequences().Stop(handle);
  handle.Reset();
}

void Component::StopAllSequences() { GetEngine().Sequences().StopAll(this); }

SequenceHandle Component::Invoke(std::function<void()> fn, double delay) {
  return StartSequence(InvokeAfter(std::move(fn), delay));
}

// ---- GameObject ----

GameObject::GameObject(Engine& engine, std::string name, SceneId scene)
    : engine_(&engine), name_(std::move(name)), scene_(scene) {}

// Runs before the members are destroyed, so component destructors already see an empty Ref to this
// object.
GameObject::~GameObject() { token_->alive = false; }

void GameObject::AttachComponent(std::unique_ptr<Component> c, std::uint8_t callbacks) {
  Component& ref = *c;
  // The back pointer and versions must be in place before the engine is notified, because that can
  // run Awake at once. A component's constructor has no object yet.
  ref.object_ = this;
  ref.callbacks_ = callbacks;
  components_.push_back(std::move(c));
  ++componentsVersion_;
  MarkSubtreeChanged();
  engine_->OnComponentAttached(ref);
}

void GameObject::MarkSubtreeChanged() {
  for (GameObject* o = this; o; o = o->parent_) ++o->subtreeVersion_;
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::RefreshActive(bool parentActive) {
  const bool now = activeSelf_ && parentActive;
  // Activating a child under an inactive parent changes nothing effective, so the engine is not
  // called.
  if (now == activeInHierarchy_) return;
  engine_->ActivationChanged(*this, now);
}

Vec2 GameObject::WorldScale() const {
  Vec2 s = transform.scale;
  for (const GameObject* p = parent_; p; p = p->parent_) s = s * p->transform.scale;
  return s;
}

float GameObject::WorldRotation() const {
  float r = transform.rotation;
  for (const GameObject* p = parent_; p; p = p->parent_) r += p->transform.rotation;
  return r;
}

// Goes from the innermost object outwards, applying scale, rotation and position at each level.
// With scale 2, no rotation and position (10,0), local (3,0) becomes (16,0).
Vec2 GameObject::LocalToWorld(Vec2 local) const {
  Vec2 v = local;
  for (const GameObject* o = this; o; o = o->parent_)
    v = Rotate(v * o->transform.scale, o->transform.rotation) + o->transform.position;
  return v;
}

// Undoes LocalToWorld from the root down, each level in reverse order. An axis with zero scale
// cannot be inverted and yields 0 instead of dividing by zero.
Vec2 GameObject::WorldToLocal(Vec2 world) const {
  Vec2 v = parent_ ? parent_->WorldToLocal(world) : world;
  v = Rotate(v - transform.position, -transform.rotation);
  v.x = transform.scale.x != 0 ? v.x / transform.scale.x : 0;
  v.y = transform.scale.y != 0 ? v.y / transform.scale.y : 0;
  return v;
}

void GameObject::SetWorldPosition(Vec2 world) {
  transform.position = parent_ ? parent_->WorldToLocal(world) : world;
}

void GameObject::SetParent(GameObject* parent, bool keepWorld) {
  if (parent == parent_) return;
  // IsChildOf counts the object itself, so parenting to itself throws too, before anything is
  // modified.
  if (parent && parent->IsChildOf(*this)) throw std::logic_error("SetParent would make a cycle: " + name_);
  const Vec2 world = WorldPosition();
  if (parent_) {
    // Scene() reads only the root's value, so it is copied down before the link is cut; a detached
    // object stays in the scene of its former tree.
    scene_ = Root().scene_;
    auto& sib = parent_->children_;
    sib.erase(std::find(sib.begin(), sib.end(), this));
    parent_->MarkSubtreeChanged();
  } else {
    engine_->RemoveRoot(*this);
  }
  parent_ = parent;
  if (parent) {
    parent->children_.push_back(this);
    parent->MarkSubtreeChanged();
  } else {
    engine_->AddRoot(*this);
  }
  if (keepWorld) SetWorldPosition(world);
  if (parent && parent->destroying_ && !destroying_) {
    // Joining a tree that is going away: go with it.
    destroying_ = false;
    Destroy();
  }
  RefreshActive(parent ? parent->activeInHierarchy_ : true);
}

std::size_t GameObject::SiblingIndex() const {
  const auto& sib = parent_ ? parent_->children_ : engine_->Roots();
  return static_cast<std::size_t>(std::find(sib.begin(), sib.end(), this) - sib.begin());
}

// The index counts positions after removal: moving A to 1 in [A,B,C] gives [B,A,C]. Larger values
// are clamped to the end, which SetAsLastSibling relies on.
void GameObject::SetSiblingIndex(std::size_t index) {
  auto& sib = parent_ ? parent_->children_ : engine_->roots_;
  auto it = std::find(sib.begin(), sib.end(), this);
  sib.erase(it);
  index = std::min(index, sib.size());
  sib.insert(sib.begin() + static_cast<std::ptrdiff_t>(index), this);
  if (parent_) parent_->MarkSubtreeChanged();
}

void GameObject::SetAsLastSibling() { SetSiblingIndex(static_cast<std::size_t>(-1)); }

bool GameObject::IsChildOf(const GameObject& ancestor) const {
  for (const GameObject* o = this; o; o = o->parent_)
    if (o == &ancestor) return true;
  return false;
}

GameObject& GameObject::Root() {
  GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return *o;
}

// An empty path returns this object. Each segment follows the first child with that name and never
// backtracks, so a later sibling of the same name is not searched.
GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    const auto slash = path.find('/');
    const std::string_view seg = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    const GameObject* next = nullptr;
    for (const GameObject* c : cur->children_)
      if (c->name_ == seg) {
        next = c;
        break;
      }
    cur = next;
  }
  return const_cast<GameObject*>(cur);
}

void GameObject::Destroy() {
  if (destroying_) return;
  engine_->QueueDestroy(*this);
}

void GameObject::DontDestroyOnLoad() { Root().scene_ = kPersistentScene; }

bool GameObject::IsPersistent() const { return Scene() == kPersistentScene; }

SceneId GameObject::Scene() const {
  const GameObject* o = this;
  while (o->parent_) o = o->parent_;
  return o->scene_;
}

}  // namespace orv
