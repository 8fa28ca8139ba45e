#pragma once
// 2D physics on Box2D, stepped on the engine's fixed step (after every FixedUpdate). World units,
// y up, no gravity unless asked (the field is seen from above).
//
// A Rigidbody2D makes its object a body (dynamic for the hero, static or kinematic otherwise);
// colliders (boxes, circles) attach to the nearest enabled Rigidbody2D on their object or above it,
// or make a static body of their own. A collider with `isTrigger` is a trigger area: it reports
// overlaps and does not push. Moving an object's transform moves its body before the next step;
// after the step dynamic bodies write their position back, so walls stop a hero walked by code.
// Contacts are queued inside Box2D's callback and delivered after the step, to the components of
// both objects: OnCollisionEnter/Exit for solid contacts, OnTriggerEnter/Exit when either side is a
// trigger, each with the other object (check its tag, e.g. "Hero").
#include <box2d/box2d.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"

namespace orv {

class Collider2D;

// Anything that owns a b2Body: a Rigidbody2D, or a collider standing alone as a static body.
class PhysicsBodyOwner {
 public:
  virtual ~PhysicsBodyOwner() = default;
  b2Body* Body() const { return body_; }

 protected:
  friend class PhysicsWorld;
  b2Body* body_ = nullptr;
  GameObject* owner_ = nullptr;
  Vec2 synced_;  // the position body and transform last agreed on
  bool writesBack_ = false;
};

class PhysicsWorld final : public FixedStepHook {
 public:
  explicit PhysicsWorld(Engine& engine, Vec2 gravity = {0, 0});
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  b2World& World() { return world_; }
  int velocityIterations = 8;
  int positionIterations = 3;
  // Step Box2D even when the world is at rest (see FixedStep): the same contacts either way.
  bool stepAtRest = false;

  // FixedStepHook: sync transforms to bodies, step, write dynamic bodies back, deliver contacts.
  // A world at rest (every body asleep, nothing moved, made or removed since the last step) is
  // not stepped: Box2D's step would change nothing there but costs its loops and timers.
  void FixedStep(double stepSeconds) override;

  // Body creation and removal for the components; the world owns the b2Bodies.
  b2Body* CreateBody(PhysicsBodyOwner& owner, GameObject& obj, b2BodyType type, bool fixedRotation,
                     float gravityScale, float linearDamping);
  void DestroyBody(PhysicsBodyOwner& owner);

 private:
  class Listener;
  struct Pending {
    Ref<Component> a, b;
    bool trigger;
    bool begin;
  };
  friend class Collider2D;
  void Queue(b2Contact* contact, bool begin);
  void Deliver();

  Engine& engine_;
  b2World world_;
  std::unique_ptr<Listener> listener_;
  std::vector<Pending> pending_;
  std::vector<Pending> delivering_;
  bool changed_ = true;  // a body or fixture made or removed since the last step
};

class Rigidbody2D : public Component, public PhysicsBodyOwner {
 public:
  enum class Type { Static, Kinematic, Dynamic };
  Type type = Type::Dynamic;
  float gravityScale = 0;
  bool fixedRotation = true;
  float linearDamping = 0;

  Rigidbody2D() = default;
  explicit Rigidbody2D(Type t) : type(t) {}

  Vec2 Velocity() const;
  void SetVelocity(Vec2 v);

  void OnEnable() override;
  void OnDisable() override;
};

class Collider2D : public Component, public PhysicsBodyOwner {
 public:
  bool isTrigger = false;
  Vec2 offset;  // local units, from the object's position
  float density = 1, friction = 0, restitution = 0;

  b2Fixture* Fixture() const { return fixture_; }
  // The object whose body carries this collider (itself when it stands alone).
  GameObject* BodyObject() const { return attachedTo_; }

  void OnEnable() override;
  void OnDisable() override;
  // Rebuilds the fixture (after changing size, offset or trigger flag at run time).
  void Refresh();

 protected:
  // The shape in body coordinates; `center` is the offset from the body, `scale` the world scale.
  virtual std::unique_ptr<b2Shape> MakeShape(b2Vec2 center, Vec2 scale) const = 0;

 private:
  friend class Rigidbody2D;
  friend class PhysicsWorld;
  void Attach();
  void Detach();
  b2Fixture* fixture_ = nullptr;
  GameObject* attachedTo_ = nullptr;
};

class BoxCollider2D : public Collider2D {
 public:
  Vec2 size{1, 1};
  BoxCollider2D() = default;
  explicit BoxCollider2D(Vec2 s, bool trigger = false) : size(s) { isTrigger = trigger; }

 protected:
  std::unique_ptr<b2Shape> MakeShape(b2Vec2 center, Vec2 scale) const override;
};

class CircleCollider2D : public Collider2D {
 public:
  float radius = 0.5f;
  CircleCollider2D() = default;
  explicit CircleCollider2D(float r, bool trigger = false) : radius(r) { isTrigger = trigger; }

 protected:
  std::unique_ptr<b2Shape> MakeShape(b2Vec2 center, Vec2 scale) const override;
};

}  // namespace orv
