/*
 * Loads two small scenes in a headless engine to check which objects outlive waking and a change
 * of scene.
 */
#include "game/ui/object_lifetime.h"

#include <gtest/gtest.h>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"

namespace orv {
namespace {

TEST(ObjectLifetime, KeptAcrossScenesOrGoneOnWaking) {
  HeadlessBackend backend;
  Engine engine(backend);
  engine.Scenes().Register("A", [](Engine& e) {
    e.CreateObject("Kept").AddComponent<DontDestroyObj>();
    e.CreateObject("Guide").AddComponent<AwakeDestroy>();
    e.CreateObject("Plain");
  });
  engine.Scenes().Register("B", [](Engine&) {});
  engine.Scenes().LoadSceneImmediately("A");
  engine.Step();
  EXPECT_EQ(engine.Find("Guide"), nullptr);
  ASSERT_NE(engine.Find("Plain"), nullptr);
  // Unlike the immediate load above, this one is only requested here, so the results are checked
  // after the next Step.
  engine.Scenes().LoadScene("B");
  engine.Step();
  EXPECT_EQ(engine.Find("Plain"), nullptr);
  EXPECT_NE(engine.Find("Kept"), nullptr);
}

}  // namespace
}  // namespace orv
