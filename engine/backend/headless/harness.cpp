/*
 * Runs an engine on a headless backend for whole-game tests. The constructor prepares the clock,
 * the engine and the caller's install hook; Boot then loads a scene, and the run methods step
 * frames until a count, a time or a condition is reached. Input is only queued here, so a step
 * must follow before the game sees it.
 */
#include "engine/backend/headless/harness.h"

#include <cmath>

namespace orv {

namespace {
// Roots given by the caller win; the build's asset folders fill in only an empty list.
EngineOptions WithDefaultRoots(EngineOptions o) {
#if defined(ORVANE_SOURCE_ASSETS) && defined(ORVANE_GENERATED_ASSETS)
  if (o.resourceRoots.empty()) o.resourceRoots = {ORVANE_SOURCE_ASSETS, ORVANE_GENERATED_ASSETS};
#endif
  return o;
}
}  // namespace

GameHarness::GameHarness(HarnessOptions options) {
  backend_.SetFrameTime(options.frameTime);
  engine_ = std::make_unique<Engine>(backend_, WithDefaultRoots(std::move(options.engine)));
  if (options.install) options.install(*engine_);
}

GameHarness::~GameHarness() = default;

void GameHarness::Boot(std::string_view firstScene) { engine_->Scenes().LoadSceneImmediately(firstScene); }

void GameHarness::RunFrames(int frames) {
  for (int i = 0; i < frames; ++i) engine_->Step();
}

void GameHarness::RunSeconds(double seconds) {
  // The 1e-9 absorbs rounding in the summed frame times, which could otherwise cost one extra
  // frame.
  const double end = backend_.realtimeSinceStartup() + seconds - 1e-9;
  while (backend_.realtimeSinceStartup() < end) engine_->Step();
}

bool GameHarness::RunUntil(const std::function<bool()>& pred, double maxSeconds) {
  const double end = backend_.realtimeSinceStartup() + maxSeconds;
  // pred is tested before the clock, so a condition met by the last frame still returns true.
  while (!pred()) {
    if (backend_.realtimeSinceStartup() >= end) return false;
    engine_->Step();
  }
  return true;
}

void GameHarness::Press(float x, float y) { backend_.PushPointer(InputEvent::Kind::PointerDown, x, y); }
void GameHarness::Move(float x, float y) { backend_.PushPointer(InputEvent::Kind::PointerMove, x, y); }
void GameHarness::Release(float x, float y) { backend_.PushPointer(InputEvent::Kind::PointerUp, x, y); }

void GameHarness::KeyDown(Key key, bool repeat) {
  InputEvent e;
  e.kind = InputEvent::Kind::KeyDown;
  e.key = key;
  e.repeat = repeat;
  backend_.Push(e);
}

void GameHarness::KeyUp(Key key) {
  InputEvent e;
  e.kind = InputEvent::Kind::KeyUp;
  e.key = key;
  backend_.Push(e);
}

void GameHarness::Tap(float x, float y) {
  Press(x, y);
  // The frame in between puts press and release in separate polls.
  engine_->Step();
  Release(x, y);
  engine_->Step();
}

GameObject& GameHarness::Get(std::string_view path) const {
  GameObject* o = engine_->Find(path);
  if (!o) throw std::runtime_error("no object at " + std::string(path));
  return *o;
}

}  // namespace orv
