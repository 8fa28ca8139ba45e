#pragma once
// Whole-game tests on the headless backend: boot a first scene, run frames or simulated seconds,
// press and release the pointer at canvas points, find objects and read their state.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/engine.h"

namespace orv {

struct HarnessOptions {
  static constexpr std::uint64_t kSeed = 0x5eed;
  // Resource roots default to the project's asset folders when empty. The seed is fixed so a test
  // replays; reset it to roll from the OS like a launch without --seed.
  EngineOptions engine{.randomSeed = kSeed};
  double frameTime = HeadlessBackend::kDefaultFrameTime;
  // Registers scenes, templates and services on the fresh engine before booting.
  std::function<void(Engine&)> install;
};

class GameHarness {
 public:
  explicit GameHarness(HarnessOptions options = {});
  ~GameHarness();

  Engine& engine() { return *engine_; }
  HeadlessBackend& backend() { return backend_; }

  // Loads the scene at once (Awake runs); Start runs on the first frame.
  void Boot(std::string_view firstScene);
  void RunFrames(int frames);
  // Runs whole frames until at least `seconds` of simulated time have passed.
  void RunSeconds(double seconds);
  // Runs frames until pred() holds; false if it did not within maxSeconds.
  bool RunUntil(const std::function<bool()>& pred, double maxSeconds);

  // Pointer events are delivered with the next frame; Tap presses, runs a frame, releases, runs a frame.
  void Press(float x, float y);
  void Move(float x, float y);
  void Release(float x, float y);
  void Tap(float x, float y);
  // Key events, delivered with the next frame like the pointer's.
  void KeyDown(Key key, bool repeat = false);
  void KeyUp(Key key);

  GameObject* Find(std::string_view path) const { return engine_->Find(path); }
  // As Find, but throws std::runtime_error naming the path.
  GameObject& Get(std::string_view path) const;
  template <class T> T* FindObjectOfType(bool includeInactive = false) const {
    return engine_->FindObjectOfType<T>(includeInactive);
  }
  // The component T on the object at `path`; throws when either is missing.
  template <class T> T& GetComponent(std::string_view path) const {
    T* c = Get(path).GetComponent<T>();
    if (!c) throw std::runtime_error("no such component on " + std::string(path));
    return *c;
  }

 private:
  HeadlessBackend backend_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace orv
