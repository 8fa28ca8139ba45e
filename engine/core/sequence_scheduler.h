#pragma once
// Runs the engine's sequences: slots are reused, so a steady number of running sequences allocates
// nothing beyond the coroutine frames the game creates.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/sequence.h"

namespace orv {

class SequenceScheduler {
 public:
  SequenceScheduler() = default;
  ~SequenceScheduler();
  SequenceScheduler(const SequenceScheduler&) = delete;
  SequenceScheduler& operator=(const SequenceScheduler&) = delete;

  // Runs the sequence up to its first wait; the handle is empty when it ended within that run.
  SequenceHandle Start(Sequence sequence, Component* owner);
  bool IsRunning(const SequenceHandle& h) const;
  void Stop(const SequenceHandle& h);
  void StopAll(const Component* owner);
  void StopEverything();

  // Resumes every sequence whose wait is over (once per frame, after Update).
  void ResumeDue();
  std::size_t RunningCount() const { return running_; }

  // Clock the waits read; set by the engine each frame.
  void SetClock(std::uint64_t frame, double gameTime) {
    frame_ = frame;
    time_ = gameTime;
  }
  std::uint64_t Frame() const { return frame_; }
  double Time() const { return time_; }

 private:
  using State = detail::SequenceState;
  void RunStep(State& s);     // resume the leaf, then finish or rethrow
  void Release(State& s);     // destroy frames, free the slot
  State* Lookup(const SequenceHandle& h) const;

  std::vector<std::unique_ptr<State>> slots_;  // stable addresses: promises point at them
  std::vector<std::uint32_t> free_;
  std::size_t running_ = 0;
  std::uint64_t frame_ = 0;
  double time_ = 0;
};

}  // namespace orv
