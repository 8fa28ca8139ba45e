// Walking by touch: the facing table, the walk toward the target, the marker, the stop sequence
// and the walk animation, on a headless engine with only the field hero built.
#include "game/field/touch_point.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_test_util.h"
#include "engine/world/world.h"
#include "game/battle/hero.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/field/field_map.h"

namespace orv {
namespace {

TEST(TouchPointAim, FacingByDirection) {
  // An origin away from zero makes the cases fail if the aim ignores its first point.
  const Vec2 o{1, 1};
  struct Case {
    Vec2 to;
    int facing;
  } cases[] = {
      {{3, 1}, kFaceRight}, {{1, 4}, kFaceUp},     {{-2, 1}, kFaceLeft}, {{1, -2}, kFaceDown},
      {{2, 2}, kFaceRight},  // 45 degrees
      {{0, 2}, kFaceLeft},   // 135
      {{2, 0}, kFaceRight},  // -45
      {{0, 0}, kFaceLeft},   // -135
      {{1.2f, 3}, kFaceUp},  {{0.8f, -3}, kFaceDown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "to " << c.to.x << "," << c.to.y << " aim " << GetAim(o, c.to));
    EXPECT_EQ(FacingForAim(GetAim(o, c.to)), c.facing);
  }
  EXPECT_FLOAT_EQ(GetAim({0, 0}, {0, 1}), 90);
  EXPECT_FLOAT_EQ(GetAim({0, 0}, {-1, 0}), 180);
}

// Builds the field hero on a test engine with in-memory save data. The steering flag is static and
// would leak between tests, so it is reset on both ends.
struct HeroFixture : testing::UiFixture {
  MemoryPreferenceStore store;
  HeroFixture() {
    SaveData::SetStore(&store);
    TouchPoint::isHeroMoveEnable = false;
    BuildFieldHero(engine);
    h.RunSeconds(0.15);  // past the stop the hero's creation runs
  }
  ~HeroFixture() { SaveData::SetStore(nullptr); TouchPoint::isHeroMoveEnable = false; }
  TouchPoint& touch() { return *Hero::s_hero->touchPoint; }
  GameObject& hero() { return Hero::s_hero->Object(); }
  GameObject& marker() { return *touch().nextPoint; }
  OrthoCamera& camera() { return *touch().mainCamera; }
  // Holds the finger at the canvas point showing world point `w`, for one frame.
  void TouchWorld(Vec2 w) {
    // Press takes canvas coordinates, and LateUpdate converts them back to the world, so a target
    // can differ slightly from `w` through rounding.
    const Vec2 c = camera().WorldToCanvas(w);
    h.Press(c.x, c.y);
    h.RunFrames(1);
  }
};

TEST(TouchPointWalk, WalksAtSpeedWithoutOvershootAndHidesMarkerNearTarget) {
  HeroFixture f;
  ASSERT_TRUE(Hero::s_hero);
  f.hero().SetWorldPosition({0, 0});
  f.h.RunFrames(1);
  // Steering is switched on by hand here, the job a touch surface does in the field.
  TouchPoint::SetHeroMoveEnable(true);
  f.TouchWorld({2, 0});
  f.h.Release(0, 0);
  TouchPoint::SetHeroMoveEnable(false);
  EXPECT_NEAR(f.touch().vec.x, 2, 0.02);
  EXPECT_EQ(f.touch().stateNumber, kFaceRight);
  EXPECT_TRUE(f.marker().ActiveSelf());
  // The real target is kept for the checks below, since it may not be exactly 2.
  const Vec2 target = f.touch().vec;

  // Step physics by hand: each step is at most speed / 100 and never passes the target.
  float last = f.hero().WorldPosition().x;
  bool hidBeforeArrival = false;
  // At 0.03 units a step, the 2-unit walk needs about 67 steps, so 200 leave ample room to arrive.
  for (int i = 0; i < 200; ++i) {
    f.touch().FixedUpdate();
    const float x = f.hero().WorldPosition().x;
    EXPECT_LE(x - last, 0.03f + 1e-5f);
    EXPECT_LE(x, target.x + 1e-5f);
    // The marker should go at 0.12 units, well before the hero arrives; more than 0.05 units left
    // proves that it did not wait for the end.
    if (!f.marker().ActiveSelf() && target.x - x > 0.05f) hidBeforeArrival = true;
    // The reverse also has to hold: while the marker shows, the hero is still at least 0.12 units
    // away.
    if (f.marker().ActiveSelf()) {
      EXPECT_GE(target.x - x, 0.12f - 1e-4f);
    }
    last = x;
  }
  EXPECT_FLOAT_EQ(f.hero().WorldPosition().x, target.x);
  EXPECT_TRUE(hidBeforeArrival);
}

TEST(TouchPointWalk, TouchWhileSteeringIsOffChangesNothing) {
  HeroFixture f;
  // After the fixture's initial stop the target equals the hero's position, so this one value
  // serves for both checks at the end.
  const Vec2 before = f.touch().vec;
  const int facing = f.touch().stateNumber;
  f.TouchWorld({-3, 2});
  f.h.RunSeconds(0.5);
  EXPECT_EQ(f.touch().vec, before);
  EXPECT_EQ(f.touch().stateNumber, facing);
  EXPECT_FALSE(f.marker().ActiveSelf());
  EXPECT_EQ(f.hero().WorldPosition(), before);
}

TEST(TouchPointWalk, StopHaltsWhereTheHeroStandsATenthOfASecondLater) {
  HeroFixture f;
  TouchPoint::SetHeroMoveEnable(true);
  f.TouchWorld({0, 3});
  f.h.Release(0, 0);
  TouchPoint::SetHeroMoveEnable(false);
  EXPECT_EQ(f.touch().stateNumber, kFaceUp);
  // Lets the hero get under way, so that the stop interrupts a walk that is still in progress.
  f.h.RunSeconds(0.2);
  f.touch().DefaultNextPoint();
  const float atStop = f.hero().WorldPosition().y;
  // Half of the 0.1 s wait: the old target is still in force.
  f.h.RunSeconds(0.05);
  EXPECT_GT(f.hero().WorldPosition().y, atStop);  // still walking during the wait
  // Now 0.15 s after the request, so the wait is over and the target has been replaced.
  f.h.RunSeconds(0.1);
  const Vec2 halted = f.hero().WorldPosition();
  // Well short of the touched height of 3, so the hero was halted and did not simply arrive.
  EXPECT_LT(halted.y, 2.5f);
  EXPECT_EQ(f.touch().vec, halted);
  EXPECT_FALSE(f.marker().ActiveSelf());
  // Extra time shows that the hero does not drift on or walk back after the halt.
  f.h.RunSeconds(0.5);
  EXPECT_EQ(f.hero().WorldPosition(), halted);
}

TEST(TouchPointAnimation, StepsThroughTheFacingRowAndKeepsStateOverAvatarChange) {
  HeroFixture f;
  TouchPoint& t = f.touch();
  ASSERT_EQ(t.charaImageList.size(), 12u);
  t.stateNumber = kFaceLeft;
  t.spriteNum = 0;
  // Offsets within the row: starting at 3, the left row shows frames 4, 3, 4, 5 and 4. The fifth
  // call proves the wrap.
  const int expected[] = {1, 0, 1, 2, 1};
  for (int frame : expected) {
    t.Changer();
    EXPECT_EQ(t.sp->sprite, t.charaImageList[static_cast<std::size_t>(kFaceLeft + frame)]);
  }
  // Five advances over four steps leave the counter at 1.
  EXPECT_EQ(t.spriteNum, 1);
  const auto oldSheet = t.charaImageList;
  SaveData::Instance().heroAvatarNumber = 3;
  t.SetHeroImage();
  // A new avatar replaces the pictures, but the facing and the step carry on, so a change in
  // mid-walk does not restart the animation.
  EXPECT_NE(t.charaImageList[0], oldSheet[0]);
  EXPECT_EQ(t.stateNumber, kFaceLeft);
  EXPECT_EQ(t.spriteNum, 1);
}

}  // namespace
}  // namespace orv
