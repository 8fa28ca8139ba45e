#include "engine/physics/physics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/ui_test_util.h"

namespace orv {
namespace {

using testing::UiFixture;

// Logs every contact its object receives as "<kind> <other's tag>".
class ContactLog : public Component {
 public:
  std::vector<std::string> log;
  std::function<void(GameObject&)> onTrigger;
  void OnCollisionEnter(GameObject& o) override { log.push_back("collision " + o.Tag()); }
  void OnCollisionExit(GameObject& o) override { log.push_back("collision-exit " + o.Tag()); }
  void OnTriggerEnter(GameObject& o) override {
    log.push_back("trigger " + o.Tag());
    if (onTrigger) onTrigger(o);
  }
  void OnTriggerExit(GameObject& o) override { log.push_back("trigger-exit " + o.Tag()); }
};

// Walks its object right by `speed` per physics step, the way the field hero moves.
class Walker : public Component {
 public:
  float speed = 0.05f;
  void FixedUpdate() override { Object().transform.position.x += speed; }
};

struct FieldFixture : UiFixture {
  GameObject& hero = engine.CreateObject("Hero");
  ContactLog& heroLog = hero.AddComponent<ContactLog>();

  FieldFixture() {
    hero.SetTag("Hero");
    hero.AddComponent<Rigidbody2D>(Rigidbody2D::Type::Dynamic);
    hero.AddComponent<CircleCollider2D>(0.25f);
    hero.AddComponent<Walker>();
  }
  ContactLog& Thing(const char* name, const char* tag, Vec2 pos, bool trigger) {
    GameObject& o = engine.CreateObject(name);
    o.SetTag(tag);
    o.transform.position = pos;
    o.AddComponent<BoxCollider2D>(Vec2{1, 1}, trigger);
    return o.AddComponent<ContactLog>();
  }
};

TEST(Physics, BodyContactAndTriggerReachBothObjectsWithTags) {
  FieldFixture f;
  ContactLog& item = f.Thing("Item", "Item", {1, 0}, true);
  ContactLog& wall = f.Thing("Wall", "Wall", {3, 0}, false);
  f.h.RunSeconds(2);

  EXPECT_EQ(item.log, (std::vector<std::string>{"trigger Hero", "trigger-exit Hero"}));
  EXPECT_EQ(wall.log, (std::vector<std::string>{"collision Hero"}));
  EXPECT_EQ(f.heroLog.log, (std::vector<std::string>{"trigger Item", "trigger-exit Item", "collision Wall"}));
  // The wall stops the hero walked by its transform: circle edge against the wall's left face.
  EXPECT_NEAR(f.hero.transform.position.x, 2.25f, 0.05f);
}

TEST(Physics, ContactsArriveAfterTheStepSoHandlersMayChangeTheWorld) {
  FieldFixture f;
  ContactLog& item = f.Thing("Pickup", "Item", {1, 0}, true);
  b2World& world = f.engine.Service<PhysicsWorld>()->World();
  bool lockedDuringHandler = true;
  // Taking an item hides it at once, which removes its fixture: only legal outside the solver.
  f.heroLog.onTrigger = [&](GameObject& other) {
    lockedDuringHandler = world.IsLocked();
    other.SetActive(false);
  };
  f.h.RunSeconds(1);
  EXPECT_FALSE(lockedDuringHandler);
  EXPECT_FALSE(item.Object().ActiveSelf());
  EXPECT_EQ(item.Object().GetComponent<BoxCollider2D>()->Fixture(), nullptr);
  EXPECT_EQ(f.heroLog.log.front(), "trigger Item");
  EXPECT_EQ(item.log, (std::vector<std::string>{"trigger Hero"}));
}

TEST(Physics, DestroyedOrDisabledCollidersStopReporting) {
  FieldFixture f;
  ContactLog& gone = f.Thing("Gone", "Item", {1, 0}, true);
  ContactLog& off = f.Thing("Off", "Item", {1, 1.5f}, true);
  off.Object().GetComponent<BoxCollider2D>()->SetEnabled(false);
  gone.Object().Destroy();
  f.h.RunFrames(1);  // the destroy lands at the end of the frame
  f.h.RunSeconds(1);
  EXPECT_TRUE(f.heroLog.log.empty());

  // Moving a static collider by its transform moves its body.
  off.Object().transform.position = {f.hero.transform.position.x + 1, 0};
  off.Object().GetComponent<BoxCollider2D>()->SetEnabled(true);
  f.h.RunSeconds(1);
  EXPECT_EQ(off.log, (std::vector<std::string>{"trigger Hero", "trigger-exit Hero"}));
}

// Once the hero stands still its body falls asleep and the world is at rest, which is not
// stepped. What game code then makes, moves or removes reaches the hero as in a world stepped
// every time (a sleeping body itself notices nothing new until something wakes it).
struct RestCase {
  const char* what;
  std::function<void(FieldFixture&)> before;  // set up before the hero rests
  std::function<void(FieldFixture&)> change;
  std::vector<std::string> heroLog;  // what the hero hears after the change
};

TEST(Physics, AWorldAtRestIsSkippedWithoutMissingAContact) {
  const std::vector<RestCase> cases = {
      {"a trigger made over the sleeping hero", {}, [](FieldFixture& f) { f.Thing("Item", "Item", {0, 0}, true); }, {}},
      {"a trigger made, then the hero pushed into it", {},
       [](FieldFixture& f) {
         f.Thing("Item", "Item", {1, 0}, true);
         f.hero.GetComponent<Rigidbody2D>()->SetVelocity({4, 0});
       },
       {"trigger Item", "trigger-exit Item"}},
      {"the hero moved by code into a trigger", [](FieldFixture& f) { f.Thing("Item", "Item", {3, 0}, true); },
       [](FieldFixture& f) { f.hero.transform.position = {3, 0}; }, {"trigger Item"}},
      {"a wall moved next to the hero, then the hero walked into it", [](FieldFixture& f) { f.Thing("Wall", "Wall", {5, 5}, false); },
       [](FieldFixture& f) {
         f.engine.Find("Wall")->transform.position = {1, 0};
         f.hero.GetComponent<Walker>()->speed = 0.05f;
       },
       {"collision Wall"}},
      {"a wall enabled, then the hero walked into it",
       [](FieldFixture& f) { f.Thing("Wall", "Wall", {1, 0}, false).Object().GetComponent<BoxCollider2D>()->SetEnabled(false); },
       [](FieldFixture& f) {
         f.engine.Find("Wall")->GetComponent<BoxCollider2D>()->SetEnabled(true);
         f.hero.GetComponent<Walker>()->speed = 0.05f;
       },
       {"collision Wall"}},
  };
  for (const auto& c : cases) {
    for (const bool stepAtRest : {false, true}) {
      FieldFixture f;
      f.engine.Service<PhysicsWorld>()->stepAtRest = stepAtRest;
      f.hero.GetComponent<Walker>()->speed = 0;
      if (c.before) c.before(f);
      f.h.RunSeconds(2);
      ASSERT_FALSE(f.hero.GetComponent<Rigidbody2D>()->Body()->IsAwake()) << c.what << ": the hero should rest";
      f.heroLog.log.clear();
      c.change(f);
      f.h.RunSeconds(1);
      EXPECT_EQ(f.heroLog.log, c.heroLog) << c.what << (stepAtRest ? ", stepped at rest" : "");
    }
  }
}

TEST(Physics, CollidersOnChildrenJoinTheParentBody) {
  UiFixture f;
  GameObject& hero = f.engine.CreateObject("Hero");
  hero.SetTag("Hero");
  auto& rb = hero.AddComponent<Rigidbody2D>();
  GameObject& feet = f.engine.CreateObject("Feet", &hero);
  feet.transform.position = {0, -0.5f};
  auto& col = feet.AddComponent<BoxCollider2D>(Vec2{0.5f, 0.2f});
  EXPECT_EQ(col.BodyObject(), &hero);
  EXPECT_EQ(col.Fixture()->GetBody(), rb.Body());
  // Without the body the collider stands alone as a static one.
  rb.SetEnabled(false);
  EXPECT_EQ(col.BodyObject(), &feet);
  EXPECT_EQ(col.Fixture()->GetBody()->GetType(), b2_staticBody);
}

}  // namespace
}  // namespace orv
