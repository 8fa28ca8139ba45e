#include "engine/core/tween.h"

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/test_util.h"

namespace orv {
namespace {

class Tweens : public ::testing::Test, public testing::EngineFixture {
 protected:
  void SetUp() override { backend.SetFrameTime(0.1); }  // round numbers
  GameObject& obj = engine->CreateObject("popup");
};

TEST_F(Tweens, ScaleWaitsForItsDelayThenLandsExactlyAndCompletesOnce) {
  obj.transform.scale = {0, 0};
  int done = 0;
  ScaleTo(obj, {1, 1}, 0.4, {.delay = 0.1, .onComplete = [&] { ++done; }});
  obj.transform.scale = {0.2f, 0.2f};  // the start value is read when the delay ends, not at the call
  Frames(1);  // t = 0.1: the delay just ran out
  EXPECT_FLOAT_EQ(obj.transform.scale.x, 0.2f);
  Frames(2);  // 0.2 s into 0.4 s
  EXPECT_NEAR(obj.transform.scale.x, 0.6f, 1e-5);
  EXPECT_EQ(done, 0);
  Frames(2);
  EXPECT_EQ(obj.transform.scale, Vec2(1, 1));
  EXPECT_EQ(done, 1);
  Frames(3);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(HasTween(obj));
}

TEST_F(Tweens, NewScaleTweenReplacesTheOldOneWhoseCompletionNeverRuns) {
  int first = 0, second = 0;
  ScaleTo(obj, {0, 0}, 0.3, {.onComplete = [&] { ++first; }});
  Frames(1);
  ScaleTo(obj, {2, 2}, 0.2, {.onComplete = [&] { ++second; }});
  Frames(5);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(obj.transform.scale, Vec2(2, 2));
}

TEST_F(Tweens, SingleAxisLeavesTheOtherAlone) {
  obj.transform.scale = {0.5f, 1};
  ScaleTo(obj, {9, 0}, 0.2, {}, Axes::Y);  // a menu closing downward
  Frames(2);
  EXPECT_EQ(obj.transform.scale, Vec2(0.5f, 0));
}

TEST_F(Tweens, DestroyedObjectEndsItsTweenSilently) {
  int done = 0;
  ScaleTo(obj, {2, 2}, 0.5, {.onComplete = [&] { ++done; }});
  Frames(1);
  obj.Destroy();
  Frames(10);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(engine->Tweens().ActiveCount(), 0u);
}

TEST_F(Tweens, ShakesStayWithinTheAmountAndReturnToRestEvenWhenRestarted) {
  obj.transform.position = {10, 20};
  obj.transform.scale = {1, 1};
  ShakePosition(obj, {12, 12}, 1.0);
  ShakeScale(obj, {0.1f, 0.1f}, 0.4);  // a different kind: both run
  bool moved = false;
  for (int i = 0; i < 5; ++i) {
    Frames(1);
    const Vec2 p = obj.transform.position;
    moved |= p != Vec2(10, 20);
    EXPECT_LE(std::abs(p.x - 10), 12.0f);
    EXPECT_LE(std::abs(p.y - 20), 12.0f);
  }
  EXPECT_TRUE(moved);
  EXPECT_EQ(obj.transform.scale, Vec2(1, 1));
  // Restarting mid-shake must not make the displaced position the new rest.
  ShakePosition(obj, {12, 12}, 0.3);
  Frames(4);
  EXPECT_EQ(obj.transform.position, Vec2(10, 20));
}

TEST_F(Tweens, CompletionMayStartTheNextTweenOnTheSameObject) {
  ScaleTo(obj, {2, 2}, 0.1, {.onComplete = [this] { ScaleTo(obj, {3, 3}, 0.1); }});
  Frames(3);
  EXPECT_EQ(obj.transform.scale, Vec2(3, 3));
}

// Text in a pop-in draws from its rendering at the settled size, so the object must say where its
// scale settles exactly while (and only while) a scale tween or shake is moving it.
TEST_F(Tweens, ScaleAtRestIsKnownOnlyWhileAScaleTweenMovesTheObject) {
  auto rest = [&]() -> std::optional<Vec2> {
    if (const Vec2* r = obj.ScaleAtRest()) return *r;
    return std::nullopt;
  };
  obj.transform.scale = {0, 0};
  ScaleTo(obj, {1, 1}, 0.3, {.delay = 0.2});
  Frames(1);
  EXPECT_EQ(rest(), std::nullopt);  // still waiting: the scale is not moving yet
  Frames(2);
  EXPECT_EQ(rest(), Vec2(1, 1));
  Frames(3);  // landed: the frame that shows it is at rest
  EXPECT_EQ(obj.transform.scale, Vec2(1, 1));
  EXPECT_EQ(rest(), std::nullopt);

  obj.transform.scale = {0.5f, 1};
  ScaleTo(obj, {9, 0}, 0.3, {}, Axes::Y);
  Frames(1);
  EXPECT_EQ(rest(), Vec2(0.5f, 0));  // the axis not driven stays where it is

  ScaleTo(obj, {2, 2}, 0.3);  // replaces it; not started until the next frame
  EXPECT_EQ(rest(), std::nullopt);
  Frames(1);
  EXPECT_EQ(rest(), Vec2(2, 2));
  StopTweens(obj);
  EXPECT_EQ(rest(), std::nullopt);

  obj.transform.scale = {1, 1};
  ShakeScale(obj, {0.3f, 0.3f}, 0.3);
  Frames(1);
  EXPECT_EQ(rest(), Vec2(1, 1));  // a shake returns to where it began
  MoveTo(obj, {5, 5}, 0.2);       // a move says nothing about the scale
  Frames(3);
  EXPECT_EQ(rest(), std::nullopt);
  EXPECT_EQ(obj.transform.scale, Vec2(1, 1));
}

}  // namespace
}  // namespace orv
