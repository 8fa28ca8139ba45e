/*
 * Checks how the pools reuse, create, cap and trim their objects, on a headless engine that moves
 * only when a test steps it. Most tests share one EffectPool with a counting template: the count
 * tells a reused object from a new one, and the pool's list shows what trimming removed. Time
 * passes through the Frames and Seconds helpers, so a trim falls at a known point between two
 * checks.
 */
#include "game/battle/pools.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"

namespace orv {
namespace {

// `created_` goes up once per template run, so a reused object leaves it unchanged. `backend_` is
// declared before `engine_` because members are built in that order and the engine takes the
// backend.
class PoolsTest : public ::testing::Test {
 protected:
  PoolsTest() {
    engine_.RegisterTemplate("Effect/Spark", [this](Engine& e, GameObject* parent) -> GameObject& {
      ++created_;
      return e.CreateObject("Spark", parent);
    });
    pool_ = &engine_.CreateObject("Pool").AddComponent<EffectPool>();
    pool_->effectObject = "Effect/Spark";
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.Step();
  }
  // Counts 48 steps to the second and rounds to the nearest one: 1.1 s is 52.8, so 53 steps.
  void Seconds(double s) { Frames(static_cast<int>(s * 48 + 0.5)); }

  HeadlessBackend backend_;
  Engine engine_{backend_};
  EffectPool* pool_ = nullptr;
  int created_ = 0;
};

TEST_F(PoolsTest, ReusesFreeObjectsOldestFirstAndCreatesOnlyWhenNoneIsFree) {
  GameObject* a = pool_->GetInstance();
  GameObject* b = pool_->GetInstance();
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->Parent(), &pool_->Object());
  // Freed in the opposite order to creation, to show that the place in the list decides who is
  // reused, not who was freed first.
  b->SetActive(false);
  a->SetActive(false);
  EXPECT_EQ(pool_->GetInstance(), a);  // the oldest free one
  EXPECT_TRUE(a->ActiveSelf());
  EXPECT_EQ(pool_->GetInstance(), b);
  EXPECT_EQ(created_, 2);

  GameObject& other = engine_.CreateObject("Elsewhere");
  // Both earlier objects are in use, so this one is created, and only a created object takes the
  // requested parent.
  GameObject* c = pool_->GetInstance(&other);
  EXPECT_EQ(c->Parent(), &other);
}

TEST_F(PoolsTest, PreparedObjectsWaitFreeAndAreHandedOutBeforeAnyIsCreated) {
  pool_->prepareCount = 3;
  pool_->Prepare();
  ASSERT_EQ(pool_->pooledObjectList.size(), 3u);
  EXPECT_EQ(created_, 3);
  for (const auto& r : pool_->pooledObjectList) {
    EXPECT_FALSE(r->ActiveSelf());
    EXPECT_EQ(r->Parent(), &pool_->Object());
  }
  pool_->Prepare();
  EXPECT_EQ(created_, 3) << "already holds its prepareCount";
  std::vector<GameObject*> got;
  for (int i = 0; i < 3; ++i) got.push_back(pool_->GetInstance());
  EXPECT_EQ(created_, 3);
  EXPECT_EQ(got[0], pool_->pooledObjectList[0].get()) << "oldest first, as any free object";
  EXPECT_NE(pool_->GetInstance(), nullptr);
  EXPECT_EQ(created_, 4);
  Seconds(3);
  EXPECT_EQ(pool_->pooledObjectList.size(), 4u) << "nothing free to trim";
  for (GameObject* o : got) o->SetActive(false);
  // Handing out the prepared objects and then a fourth left a peak of 4, which the pool keeps for
  // 32 trims. 40 s outlasts that, so the floor falls back to prepareCount and one of the three
  // freed objects goes.
  Seconds(40);
  EXPECT_GE(pool_->pooledObjectList.size(), 3u) << "trimming keeps the prepared count";

  EffectPool& small = engine_.CreateObject("Small").AddComponent<EffectPool>();
  small.effectObject = "Effect/Spark";
  small.maxCount = 2;
  small.prepareCount = 5;
  small.Prepare();
  EXPECT_EQ(small.pooledObjectList.size(), 2u) << "never past maxCount";
}

TEST_F(PoolsTest, TheHundredAndFirstRequestFailsUntilOneIsFree) {
  pool_->SetInterval(0);
  std::vector<GameObject*> inUse;
  // 100 is the pool's default maxCount.
  for (int i = 0; i < 100; ++i) inUse.push_back(pool_->GetInstance());
  EXPECT_EQ(pool_->GetInstance(), nullptr);
  EXPECT_EQ(created_, 100);
  inUse[42]->SetActive(false);
  EXPECT_EQ(pool_->GetInstance(), inUse[42]);
  EXPECT_EQ(created_, 100);

  inUse[7]->Destroy();  // destroyed from outside: dropped, and its place can be filled again
  Frames(1);
  // The request first drops the dead entry, which leaves 99, and as none of those is free it
  // creates object 101.
  EXPECT_NE(pool_->GetInstance(), nullptr);
  EXPECT_EQ(pool_->pooledObjectList.size(), 100u);
  EXPECT_EQ(created_, 101);
}

TEST_F(PoolsTest, TrimsFreeObjectsToPrepareCountButNeverOnesInUse) {
  pool_->prepareCount = 2;
  std::vector<GameObject*> objs;
  // Each call finds nothing free and creates. Creation alone does not mark a pool as busy, so no
  // peak is remembered and the trim aims for prepareCount.
  for (int i = 0; i < 6; ++i) objs.push_back(pool_->GetInstance());
  for (int i : {0, 1, 2}) objs[i]->SetActive(false);  // three free, three still animating
  Seconds(1.1);
  // Excess 4, but only three are free: all three go, the ones in use stay.
  ASSERT_EQ(pool_->pooledObjectList.size(), 3u);
  for (const auto& r : pool_->pooledObjectList) EXPECT_TRUE(r->ActiveSelf());

  for (int i : {3, 4, 5}) objs[i]->SetActive(false);
  // Three are held against a prepareCount of 2, so the excess is 1.
  Seconds(1.1);
  ASSERT_EQ(pool_->pooledObjectList.size(), 2u);  // the oldest free one went
  EXPECT_EQ(pool_->pooledObjectList[0].get(), objs[4]);
}

TEST_F(PoolsTest, WithPrepareCountZeroAnIdleObjectGoesWithinASecond) {
  GameObject* a = pool_->GetInstance();
  // Never handed out a second time, so the pool does not count as busy and the next trim goes down
  // to 0.
  a->SetActive(false);
  Seconds(1.05);
  EXPECT_TRUE(pool_->pooledObjectList.empty());
  EXPECT_NE(pool_->GetInstance(), nullptr);
  EXPECT_EQ(created_, 2);
}

TEST_F(PoolsTest, IntervalRestartsTrimmingOnlyOnAChange) {
  Frames(1);
  GameObject* a = pool_->GetInstance();
  Seconds(0.5);
  pool_->SetInterval(1);  // same value: the trim due at 1 s stays due (a restart would move it to 1.5 s)
  // Freed only after SetInterval: a restart would trim at once, find the object still in use, and
  // not come back until 1.5 s. An empty list at 1.1 s therefore proves that the first schedule was
  // kept.
  a->SetActive(false);
  Seconds(0.6);
  EXPECT_TRUE(pool_->pooledObjectList.empty());

  pool_->SetInterval(0);  // stops trimming
  pool_->GetInstance()->SetActive(false);
  Seconds(3);
  EXPECT_EQ(pool_->pooledObjectList.size(), 1u);

  pool_->SetInterval(5);  // restarts: trims at once, then every 5 s
  EXPECT_TRUE(pool_->pooledObjectList.empty());
  pool_->GetInstance()->SetActive(false);
  Seconds(3);
  EXPECT_EQ(pool_->pooledObjectList.size(), 1u);
  // 5.5 s since the restart, just past the second trim at 5 s.
  Seconds(2.5);
  EXPECT_TRUE(pool_->pooledObjectList.empty());
}

TEST_F(PoolsTest, ABusyPoolKeepsItsObjectsThroughTrimsAndShrinksOnceQuiet) {
  // Four texts at a time, freed and handed out again and again, each time idle across a trim.
  std::vector<GameObject*> objs(4);
  for (int round = 0; round < 3; ++round) {
    // The second pass is what marks the pool as busy. In the first round, pass one creates four
    // objects with the count still at 0; pass two reuses them and raises it to 4, so the trim that
    // follows keeps all four.
    for (int again = 0; again < 2; ++again) {
      for (GameObject*& o : objs) o = pool_->GetInstance();
      for (GameObject* o : objs) o->SetActive(false);
    }
    Seconds(1.1);
  }
  EXPECT_EQ(created_, 4) << "a pool in use must not destroy and remake its objects";
  for (GameObject* o : objs) o->SetActive(false);
  // With a trim each second and 32 remembered, 33 s pushes out the last peak of 4.
  Seconds(33);
  EXPECT_TRUE(pool_->pooledObjectList.empty()) << "quiet for longer than it remembers: back to prepareCount";
}

TEST_F(PoolsTest, DisabledPoolDoesNotTrimAndEnablingStartsAgain) {
  pool_->GetInstance()->SetActive(false);
  pool_->SetEnabled(false);
  Seconds(2);
  EXPECT_EQ(pool_->pooledObjectList.size(), 1u);
  pool_->SetEnabled(true);
  // No time has to pass: enabling starts the trim sequence, which trims before its first wait.
  EXPECT_TRUE(pool_->pooledObjectList.empty());
}

TEST(DamageTextPool, CreatesTextObjectsFromItsTemplate) {
  HeadlessBackend backend;
  Engine engine(backend);
  engine.RegisterTemplate("Effect/DamageText", [](Engine& e, GameObject* parent) -> GameObject& {
    GameObject& o = e.CreateObject("DamageText", parent);
    o.AddComponent<DamageTextObject>();
    return o;
  });
  auto& pool = engine.CreateObject("Pool").AddComponent<DamageTextPool>();
  pool.textPrefab = "Effect/DamageText";
  DamageTextObject* t = pool.GetInstance();
  ASSERT_NE(t, nullptr);
  std::vector<DamageTextObject*> texts;
  t->Object().GetComponents(texts);
  // Exactly one shows that CreateItem found the template's own component and did not add a second.
  EXPECT_EQ(texts.size(), 1u);
  t->Object().SetActive(false);
  EXPECT_EQ(pool.GetInstance(), t);
}

}  // namespace
}  // namespace orv
