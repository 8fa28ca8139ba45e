/*
 * Checks the world layer and the animator on a fixture that supplies an engine. The camera tests
 * call the mapping and the camera choice directly. The sprite test runs frames and reads the
 * emitted commands, and the animator tests set a fixed frame time so that each step count can be
 * worked out by hand.
 */
#include "engine/world/world.h"

#include <gtest/gtest.h>

#include "engine/ui/ui_test_util.h"
#include "engine/world/animator.h"

namespace orv {
namespace {

using testing::UiFixture;

TEST(OrthoCamera, ScreenToWorldInsideItsCanvasRegion) {
  UiFixture f;
  // The field: the top 450 x 300 of the canvas shows 6 world units of height (50 canvas units each).
  GameObject& cam = f.engine.CreateObject("Camera");
  cam.transform.position = {2, 3};
  auto& c = cam.AddComponent<OrthoCamera>();
  c.orthographicSize = 3;
  c.viewport = {0, 0, 450, 300};
  struct Case {
    Vec2 canvas, world;
  };
  // Top-right, worked through: x = 2 + (450 - 225) / 50 = 6.5 and y = 3 - (0 - 150) / 50 = 6.
  const Case cases[] = {
      {{225, 150}, {2, 3}},       // viewport centre = camera position
      {{275, 150}, {3, 3}},       // right
      {{225, 100}, {2, 4}},       // up on screen is up in the world
      {{0, 300}, {-2.5f, 0}},     // bottom-left corner of the region
      {{450, 0}, {6.5f, 6}},      // top-right
  };
  for (const auto& k : cases) {
    const Vec2 w = c.ScreenToWorld(k.canvas);
    EXPECT_NEAR(w.x, k.world.x, 1e-4) << k.canvas.x << "," << k.canvas.y;
    EXPECT_NEAR(w.y, k.world.y, 1e-4) << k.canvas.x << "," << k.canvas.y;
    // Mapping back proves the two functions are inverses. One world unit is 50 canvas units, so an
    // error grows on the way back and the tolerance is wider.
    const Vec2 back = c.WorldToCanvas(w);
    EXPECT_NEAR(back.x, k.canvas.x, 1e-3);
    EXPECT_NEAR(back.y, k.canvas.y, 1e-3);
  }
  // Following the hero: moving the camera moves the mapping.
  cam.transform.position = {0, 0};
  EXPECT_NEAR(c.ScreenToWorld({275, 150}).x, 1, 1e-4);
}

TEST(OrthoCamera, MainCameraPrefersTheTagThenTheFirstActive) {
  UiFixture f;
  auto* world = f.engine.Service<WorldSystem>();
  EXPECT_EQ(world->MainCamera(), nullptr);
  auto& a = f.engine.CreateObject("A").AddComponent<OrthoCamera>();
  auto& b = f.engine.CreateObject("B").AddComponent<OrthoCamera>();
  // Neither camera is tagged yet, so the one created first wins.
  EXPECT_EQ(world->MainCamera(), &a);
  b.Object().SetTag("MainCamera");
  EXPECT_EQ(world->MainCamera(), &b);
  // The tag alone is not enough: an inactive camera is passed over and the choice falls back to A.
  b.Object().SetActive(false);
  EXPECT_EQ(world->MainCamera(), &a);
}

TEST(SpriteRenderer, DrawsSortedFlippedAndClippedToTheCameraRegion) {
  UiFixture f;
  GameObject& cam = f.engine.CreateObject("Camera");
  auto& c = cam.AddComponent<OrthoCamera>();
  c.orthographicSize = 3;
  c.viewport = {0, 0, 450, 300};
  // Every sprite is 48 x 48 pixels, one world unit at the default 48 pixels per unit; the image id
  // tells the commands apart.
  auto sprite = [&](const char* name, Vec2 pos, int order, ImageId id) -> SpriteRenderer& {
    GameObject& o = f.engine.CreateObject(name);
    o.transform.position = pos;
    return o.AddComponent<SpriteRenderer>(Sprite{id, {0, 0, 48, 48}}, order);
  };
  // The hero is created first but has the higher order, so creation order alone would fail the
  // checks below.
  SpriteRenderer& hero = sprite("Hero", {1, 0}, 5, 1);
  sprite("Ground", {0, 0}, 0, 2);
  // Its box starts at x = 99.5, far beyond the visible edge at 4.5, so it yields no command.
  sprite("FarAway", {100, 0}, 0, 3);
  hero.flipX = true;
  hero.Object().transform.scale = {2, 2};
  f.h.RunFrames(1);
  const auto& cmds = f.Frame().commands;
  // The camera's background has alpha 0 by default, so no rectangle follows the clip.
  ASSERT_EQ(cmds.size(), 4u) << "clip, two visible sprites, end of clip";
  EXPECT_EQ(cmds[0].kind, DrawCommand::Kind::PushClip);
  EXPECT_EQ(cmds[0].dst, (RectF{0, 0, 450, 300}));
  EXPECT_EQ(cmds[1].image, 2u) << "lower sorting order first";
  EXPECT_EQ(cmds[1].dst, (RectF{200, 125, 50, 50}));  // 48 px at 48 px per unit = 1 unit = 50 canvas units
  EXPECT_EQ(cmds[2].image, 1u);
  // Scale 2 makes the hero 2 units wide, covering x 0 to 2 and y -1 to 1. Its top-left (0, 1) maps
  // to (225, 150 - 50) and its size to 100.
  EXPECT_EQ(cmds[2].dst, (RectF{225, 100, 100, 100}));
  EXPECT_TRUE(cmds[2].flipX);
  EXPECT_EQ(cmds[3].kind, DrawCommand::Kind::PopClip);

  // Mirroring by a negative scale cancels an explicit flip.
  hero.Object().transform.scale = {-2, 2};
  f.h.RunFrames(1);
  EXPECT_FALSE(f.Frame().commands[2].flipX);
}

TEST(Animator, BooleanParameterSwitchesStatesAndStatesRunToTheirEnd) {
  UiFixture f;
  GameObject& enemy = f.engine.CreateObject("Enemy");
  auto& r = enemy.AddComponent<SpriteRenderer>();
  auto& anim = enemy.AddComponent<Animator>();
  const Sprite idle0{1, {}}, idle1{2, {}}, die0{3, {}}, die1{4, {}};
  int ended = 0;
  anim.AddState({.name = "Idle", .frames = {idle0, idle1}, .fps = 4, .loop = true});
  anim.AddState({.name = "Death",
                 .frames = {die0, die1},
                 .fps = 10,
                 .loop = false,
                 .apply = [](GameObject& o, float t) { o.transform.scale = {1 - t, 1 - t}; },
                 .onEnd = [&] { ++ended; }});
  // The empty name matches any state, so death can interrupt whatever is playing.
  anim.AddTransition("", "Death", "isDeath", true);
  anim.AddTransition("Death", "Idle", "isDeath", false);

  f.h.backend().SetFrameTime(0.1);
  f.h.RunFrames(1);
  // 0.1 s at 4 fps is still step 0.
  EXPECT_EQ(anim.CurrentState(), "Idle");
  EXPECT_EQ(r.sprite, idle0);
  f.h.RunFrames(2);  // 0.3 s at 4 fps: frame 1
  EXPECT_EQ(r.sprite, idle1);

  anim.SetBool("isDeath", true);
  EXPECT_TRUE(anim.GetBool("isDeath"));
  // No frame has run since SetBool, so the change must come from that call itself.
  EXPECT_EQ(anim.CurrentState(), "Death");
  EXPECT_EQ(r.sprite, die0);
  f.h.RunFrames(1);
  EXPECT_EQ(r.sprite, die1);
  // apply received 0.1 s, so the scale is 1 - 0.1.
  EXPECT_NEAR(enemy.transform.scale.x, 0.9f, 1e-5);
  // Death lasts 2 / 10 = 0.2 s, which passes during these frames; after that Update returns early
  // and onEnd cannot run again.
  f.h.RunFrames(3);
  EXPECT_EQ(ended, 1) << "a non-looping state ends once";
  EXPECT_EQ(anim.CurrentState(), "Death") << "it holds its last frame while the parameter stays";

  anim.SetBool("isDeath", false);
  // A finished state can still be left, because SetBool checks transitions whether or not it has
  // ended.
  EXPECT_EQ(anim.CurrentState(), "Idle");
}

TEST(Animator, OnFrameRunsOncePerStepEvenOnALongFrame) {
  UiFixture f;
  GameObject& hero = f.engine.CreateObject("Hero");
  auto& anim = hero.AddComponent<Animator>();
  int steps = 0;
  anim.AddState({.name = "Walk", .frames = {{}, {}, {}, {}}, .fps = 10, .onFrame = [&](int) { ++steps; }});
  f.h.backend().SetFrameTime(0.05);
  f.h.RunFrames(1);  // Start enters the state: step 0
  // Entering the state already called onFrame for frame 0, so the count is taken relative to this.
  const int atStart = steps;
  f.h.backend().SetFrameTime(0.3);
  f.h.RunFrames(1);
  // Time goes from 0.05 to 0.35 s; at 10 fps that is step 3, so frames 1, 2 and 3 are each
  // reported within one update.
  EXPECT_EQ(steps - atStart, 3);
}

}  // namespace
}  // namespace orv
