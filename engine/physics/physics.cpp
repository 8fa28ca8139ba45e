/*
 * Bridges game objects and Box2D. Components create bodies and fixtures through the world, which
 * registers itself as an engine service and a fixed step hook. Each step pushes transforms that
 * changed into bodies, runs the solver, copies results back and then hands out contacts queued by
 * the listener. User data links the two sides: a body's points at its PhysicsBodyOwner, a
 * fixture's at its Collider2D. The position in synced_ tells a move by game code from one by the
 * solver, and changed_ records edits that need a step even while everything sleeps.
 */
#include "engine/physics/physics.h"

#include <cmath>
#include <stdexcept>

namespace orv {

namespace {

b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

PhysicsWorld& RequirePhysics(Engine& e) {
  auto* w = e.Service<PhysicsWorld>();
  if (!w) throw std::logic_error("physics components need the physics world (InstallEngineLayers)");
  return *w;
}

Collider2D* ColliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// Tells one side of a contact, first the collider's own object, then the object carrying its body.
// A child collider therefore reports to the parent with the Rigidbody2D too, while a collider on
// the body's own object reports once.
void Send(Collider2D& self, GameObject& other, bool trigger, bool begin) {
  auto sendTo = [&](GameObject& obj) {
    // Index loop: a handler may add components.
    for (std::size_t i = 0; i < obj.Components().size(); ++i) {
      Component* c = obj.Components()[i].get();
      // Tested for each component, since an earlier handler may have disabled this one or
      // destroyed the object.
      if (!c->Enabled() || obj.IsDestroying()) continue;
      if (trigger)
        begin ? c->OnTriggerEnter(other) : c->OnTriggerExit(other);
      else
        begin ? c->OnCollisionEnter(other) : c->OnCollisionExit(other);
    }
  };
  GameObject& own = self.Object();
  // Read before any handler runs: a handler that disables the collider clears attachedTo_, and the
  // body's object should still hear of this contact.
  GameObject* body = self.BodyObject();
  sendTo(own);
  if (body && body != &own) sendTo(*body);
}

}  // namespace

// ---- world ----

class PhysicsWorld::Listener final : public b2ContactListener {
 public:
  explicit Listener(PhysicsWorld& w) : w_(w) {}
  void BeginContact(b2Contact* c) override { w_.Queue(c, true); }
  void EndContact(b2Contact* c) override { w_.Queue(c, false); }

 private:
  PhysicsWorld& w_;
};

PhysicsWorld::PhysicsWorld(Engine& engine, Vec2 gravity)
    : engine_(engine), world_(ToB2(gravity)), listener_(std::make_unique<Listener>(*this)) {
  world_.SetContactListener(listener_.get());
  pending_.reserve(256);
  delivering_.reserve(256);
  engine_.SetService<PhysicsWorld>(this);
  engine_.AddFixedStepHook(*this);
}

PhysicsWorld::~PhysicsWorld() {
  engine_.RemoveFixedStepHook(*this);
  // Leaves the service alone if another world has taken the slot since.
  if (engine_.Service<PhysicsWorld>() == this) engine_.SetService<PhysicsWorld>(nullptr);
  world_.SetContactListener(nullptr);
  // Components outliving the world must not touch its bodies.
  for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
    auto* owner = reinterpret_cast<PhysicsBodyOwner*>(b->GetUserData().pointer);
    owner->body_ = nullptr;
    for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      Collider2D* c = ColliderOf(f);
      c->fixture_ = nullptr;
      c->attachedTo_ = nullptr;
    }
  }
}

b2Body* PhysicsWorld::CreateBody(PhysicsBodyOwner& owner, GameObject& obj, b2BodyType type, bool fixedRotation,
                                 float gravityScale, float linearDamping) {
  b2BodyDef def;
  def.type = type;
  // Starting in agreement with the transform keeps the next FixedStep from taking the new body for
  // a moved one.
  owner.synced_ = obj.WorldPosition();
  def.position = ToB2(owner.synced_);
  def.fixedRotation = fixedRotation;
  def.gravityScale = gravityScale;
  def.linearDamping = linearDamping;
  // Stored as a PhysicsBodyOwner pointer and must be cast back to that type: the components
  // inherit from two bases, so the address may differ from the component's own.
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&owner);
  owner.body_ = world_.CreateBody(&def);
  changed_ = true;
  owner.owner_ = &obj;
  owner.writesBack_ = type != b2_staticBody;
  return owner.body_;
}

void PhysicsWorld::DestroyBody(PhysicsBodyOwner& owner) {
  if (!owner.body_) return;
  world_.DestroyBody(owner.body_);
  changed_ = true;
  owner.body_ = nullptr;
}

// Runs inside Box2D's callbacks, during a step or while a fixture or body is being destroyed, so
// it records and calls no handler. The trigger flag is taken now because the fixtures may be gone
// by delivery.
void PhysicsWorld::Queue(b2Contact* contact, bool begin) {
  b2Fixture* fa = contact->GetFixtureA();
  b2Fixture* fb = contact->GetFixtureB();
  Collider2D* a = ColliderOf(fa);
  Collider2D* b = ColliderOf(fb);
  pending_.push_back({a->SelfRef(), b->SelfRef(), fa->IsSensor() || fb->IsSensor(), begin});
}

void PhysicsWorld::FixedStep(double stepSeconds) {
  bool moving = changed_;
  // Transforms moved by game code since the last step move their bodies.
  for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
    auto* owner = reinterpret_cast<PhysicsBodyOwner*>(b->GetUserData().pointer);
    const Vec2 p = owner->owner_->WorldPosition();
    if (p != owner->synced_) {
      b->SetTransform(ToB2(p), b->GetAngle());
      b->SetAwake(true);
      owner->synced_ = p;
      moving = true;  // a static body cannot be awake, but its new contacts need a step
    }
    moving = moving || b->IsAwake();
  }
  // Whatever the handlers below make or remove counts for the next step.
  changed_ = false;
  if (!moving && !stepAtRest) {
    Deliver();  // contacts ended by removals since the last step
    return;
  }
  world_.Step(static_cast<float>(stepSeconds), velocityIterations, positionIterations);
  for (b2Body* b = world_.GetBodyList(); b; b = b->GetNext()) {
    auto* owner = reinterpret_cast<PhysicsBodyOwner*>(b->GetUserData().pointer);
    // Static bodies follow their transform; kinematic and dynamic ones write back.
    if (!owner->writesBack_) continue;
    const Vec2 p = FromB2(b->GetPosition());
    if (p != owner->synced_) {
      owner->owner_->SetWorldPosition(p);
      // Read back instead of storing p: a round trip through parent transforms can round the
      // value, and the difference would look like a move by game code next step.
      owner->synced_ = owner->owner_->WorldPosition();
    }
  }
  Deliver();
}

// Swapping the buffers lets handlers queue into pending_ while this loop runs; those contacts wait
// for the next delivery. Exits caused by disabling a collider are dropped, as it is inactive by
// then.
void PhysicsWorld::Deliver() {
  // Handlers may disable colliders (queuing end contacts) or move things: deliver a snapshot.
  delivering_.swap(pending_);
  for (const Pending& p : delivering_) {
    auto* a = static_cast<Collider2D*>(p.a.get());
    auto* b = static_cast<Collider2D*>(p.b.get());
    if (!a || !b) continue;  // destroyed meanwhile
    // Both sides hear of a contact as it was at the step, even when the first side's handler
    // hides the other object.
    if (!a->IsActiveAndEnabled() || !b->IsActiveAndEnabled()) continue;
    Send(*a, b->Object(), p.trigger, p.begin);
    // The first side's handlers may have destroyed either collider, so both references are looked
    // up again.
    if (p.b.get() && p.a.get()) Send(*b, a->Object(), p.trigger, p.begin);
  }
  delivering_.clear();
}

// ---- rigidbody ----

Vec2 Rigidbody2D::Velocity() const { return body_ ? FromB2(body_->GetLinearVelocity()) : Vec2{}; }

void Rigidbody2D::SetVelocity(Vec2 v) {
  if (!body_) return;
  body_->SetLinearVelocity(ToB2(v));
  body_->SetAwake(true);
}

void Rigidbody2D::OnEnable() {
  PhysicsWorld& w = RequirePhysics(GetEngine());
  const b2BodyType t = type == Type::Dynamic ? b2_dynamicBody : type == Type::Kinematic ? b2_kinematicBody : b2_staticBody;
  w.CreateBody(*this, Object(), t, fixedRotation, gravityScale, linearDamping);
  // Colliders already standing alone below this body join it.
  std::vector<Collider2D*> colliders;
  Object().GetComponentsInChildren<Collider2D>(colliders);
  // Colliders without a fixture are skipped; they attach when their own OnEnable runs. Attach
  // picks the nearest body, so colliders below a closer Rigidbody2D stay with that one.
  for (Collider2D* c : colliders)
    if (c->fixture_ && c->IsActiveAndEnabled()) c->Attach();
}

void Rigidbody2D::OnDisable() {
  auto* w = GetEngine().Service<PhysicsWorld>();
  if (!w || !body_) {
    body_ = nullptr;
    return;
  }
  // Collected first because Detach destroys fixtures and would break a walk along the list.
  // Detaching before the body goes keeps fixture_ from dangling, and with body_ null the later
  // Attach passes over this Rigidbody2D, joining one higher up if there is one.
  std::vector<Collider2D*> carried;
  for (b2Fixture* f = body_->GetFixtureList(); f; f = f->GetNext()) carried.push_back(ColliderOf(f));
  for (Collider2D* c : carried) c->Detach();
  w->DestroyBody(*this);
  // Colliders left enabled stand alone as static bodies.
  for (Collider2D* c : carried)
    if (c->IsActiveAndEnabled()) c->Attach();
}

// ---- colliders ----

void Collider2D::OnEnable() {
  RequirePhysics(GetEngine());
  Attach();
}

void Collider2D::OnDisable() {
  if (!GetEngine().Service<PhysicsWorld>()) {
    fixture_ = nullptr;
    body_ = nullptr;
    attachedTo_ = nullptr;
    return;
  }
  Detach();
}

// A disabled collider needs nothing here, since Attach reads the current fields when it is enabled
// again.
void Collider2D::Refresh() {
  if (!IsActiveAndEnabled() || !GetEngine().Service<PhysicsWorld>()) return;
  Attach();
}

// Starts with Detach, so it can be repeated to rebuild the fixture or change bodies.
void Collider2D::Attach() {
  Detach();
  PhysicsWorld& w = RequirePhysics(GetEngine());
  Rigidbody2D* rb = nullptr;
  for (GameObject* o = &Object(); o && !rb; o = o->Parent()) {
    // The Body() test passes over a Rigidbody2D that has no body yet; its OnEnable gathers these
    // colliders later.
    if (auto* r = o->GetComponent<Rigidbody2D>(); r && r->IsActiveAndEnabled() && r->Body()) rb = r;
  }
  const Vec2 scale = Object().WorldScale();
  const Vec2 absScale{std::abs(scale.x), std::abs(scale.y)};
  b2Body* body;
  b2Vec2 center;
  if (rb) {
    body = rb->Body();
    attachedTo_ = &rb->Object();
    // The signed scale mirrors the offset with the object, while sizes use absScale. With offset
    // 0.5 and scale -2 on x, the center shifts by -1 and a box of width 1 becomes 2 wide.
    const Vec2 here = Object().WorldPosition() + offset * scale;
    center = ToB2(here - rb->Object().WorldPosition());
  } else {
    body = w.CreateBody(*this, Object(), b2_staticBody, true, 0, 0);
    attachedTo_ = &Object();
    center = ToB2(offset * scale);
  }
  const std::unique_ptr<b2Shape> shape = MakeShape(center, absScale);
  b2FixtureDef def;
  def.shape = shape.get();
  def.density = density;
  def.friction = friction;
  def.restitution = restitution;
  def.isSensor = isTrigger;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
  // Box2D clones the shape, so the local one may be freed on return.
  fixture_ = body->CreateFixture(&def);
  w.changed_ = true;
}

void Collider2D::Detach() {
  auto* w = GetEngine().Service<PhysicsWorld>();
  if (!fixture_ || !w) {
    fixture_ = nullptr;
    return;
  }
  // A collider's own body_ is set only while it stands alone; otherwise the body belongs to a
  // Rigidbody2D and just the fixture goes.
  if (body_) {
    w->DestroyBody(*this);  // its own static body, fixture included
  } else {
    fixture_->GetBody()->DestroyFixture(fixture_);
    w->changed_ = true;
  }
  fixture_ = nullptr;
  attachedTo_ = nullptr;
}

std::unique_ptr<b2Shape> BoxCollider2D::MakeShape(b2Vec2 center, Vec2 scale) const {
  auto s = std::make_unique<b2PolygonShape>();
  // SetAsBox takes half extents: size 1 at scale 1 gives 0.5 each way. The floor keeps a zero size
  // or scale from making a degenerate polygon.
  s->SetAsBox(std::max(0.001f, size.x * scale.x / 2), std::max(0.001f, size.y * scale.y / 2), center, 0);
  return s;
}

std::unique_ptr<b2Shape> CircleCollider2D::MakeShape(b2Vec2 center, Vec2 scale) const {
  auto s = std::make_unique<b2CircleShape>();
  // A circle cannot stretch, so the larger axis wins: radius 0.5 at scale (2, 1) becomes 1.
  s->m_radius = std::max(0.001f, radius * std::max(scale.x, scale.y));
  s->m_p = center;
  return s;
}

}  // namespace orv
