/*
 * Runs real coroutines on a headless engine and checks when each kind of wait resumes, how a
 * sequence can be ended, and that its memory goes with it. The coroutines of Owner append a frame
 * number or a marker to one list, so a single comparison covers both order and timing.
 * StartSequence already runs the part before the first wait, and each engine step after that
 * resumes what is due.
 */
#include "engine/core/sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/test_util.h"

namespace orv {
namespace {

using ::testing::ElementsAre;

// Sets a flag when the coroutine frame holding it is destroyed: proves a stopped sequence is freed.
struct FrameGuard {
  bool* freed;
  ~FrameGuard() { *freed = true; }
};

class Owner : public Component {
 public:
  std::vector<std::uint64_t> frames;  // frame of each resume
  int ticks = 0;
  bool freed = false;

  Sequence Ticker() {
    // The loop has no exit, so this guard can only fire when the suspended coroutine is destroyed
    // from outside.
    FrameGuard guard{&freed};
    for (;;) {
      co_await NextFrame{};
      ++ticks;
    }
  }
  Sequence AfterSeconds(double s) {
    co_await WaitSeconds{s};
    frames.push_back(GetEngine().FrameCount());
  }
  bool flag = false;
  Sequence Until() {
    co_await WaitUntil{[this] { return flag; }};
    frames.push_back(GetEngine().FrameCount());
  }
  Sequence Inner() {
    co_await WaitSeconds{0.05};
    frames.push_back(100);
  }
  Sequence Outer() {
    frames.push_back(1);
    co_await Inner();
    frames.push_back(2);
    co_await NextFrame{};
    frames.push_back(3);
  }
  // Filled in by the test once StartSequence returns. That is early enough, because the coroutine
  // first reads it a frame later.
  SequenceHandle self;
  Sequence StopsItself() {
    FrameGuard guard{&freed};
    co_await NextFrame{};
    // The coroutine is executing, so this only marks it. It is destroyed when it suspends at the
    // next co_await, and 999 is never recorded.
    StopSequence(self);
    frames.push_back(GetEngine().FrameCount());  // the current step still finishes
    co_await NextFrame{};
    frames.push_back(999);
  }
  Sequence Throws() {
    co_await NextFrame{};
    throw std::runtime_error("boom");
  }
};

class Sequences : public ::testing::Test, public testing::EngineFixture {
 protected:
  // The engine belongs to a base class and so exists before this member is initialised.
  Owner& owner = engine->CreateObject("owner").AddComponent<Owner>();
};

TEST_F(Sequences, WaitSecondsCountsGameTimeAndWaitsAtLeastOneFrame) {
  owner.StartSequence(owner.AfterSeconds(0.05));  // 1/48 s frames: 0.0625 at frame 3
  owner.StartSequence(owner.AfterSeconds(0.5));   // exactly 24 frames
  owner.StartSequence(owner.AfterSeconds(0));     // still next frame
  Frames(30);
  // Listed by time of resume, not of start. For 0.05 s, two frames give only about 0.0417, so the
  // third is the first that is late enough.
  EXPECT_THAT(owner.frames, ElementsAre(1, 3, 24));
}

TEST_F(Sequences, NextFrameUntilAndOperation) {
  owner.StartSequence(owner.Ticker());
  owner.StartSequence(owner.Until());
  auto op = std::make_shared<AsyncOperation>();
  std::uint64_t opDoneAt = 0;
  struct OpWaiter : Component {
    std::shared_ptr<AsyncOperation> op;
    std::uint64_t* at;
    Sequence Run() {
      co_await op;
      *at = GetEngine().FrameCount();
    }
  };
  auto& w = engine->CreateObject("w").AddComponent<OpWaiter>();
  w.op = op;
  w.at = &opDoneAt;
  w.StartSequence(w.Run());
  // Completed from a frame hook (where the HTTP client delivers): resumes that same frame.
  struct Completer : FrameHook {
    std::shared_ptr<AsyncOperation> op;
    Engine* e;
    void BeginFrame() override {
      // True in the fourth step. Hooks run before the sequences are resumed, so the waiter sees
      // the operation done in that same frame.
      if (e->FrameCount() == 4) op->Complete();
    }
  } completer;
  completer.op = op;
  completer.e = engine.get();
  engine->AddFrameHook(completer);
  w.op.reset();  // the awaiting sequence keeps the operation alive
  Frames(3);
  EXPECT_EQ(owner.ticks, 3);
  EXPECT_EQ(opDoneAt, 0u);
  // Set between frames 3 and 4, so the condition first holds in frame 4. The second of the next
  // two frames adds nothing, as that sequence has ended.
  owner.flag = true;
  Frames(2);
  EXPECT_EQ(opDoneAt, 4u);
  EXPECT_THAT(owner.frames, ElementsAre(4));  // the condition is checked once per frame
  // The hook is local to this test while the engine lives on in the fixture, so it has to be taken
  // out before it goes out of scope.
  engine->RemoveFrameHook(completer);
}

TEST_F(Sequences, SubSequenceRunsInsideItsParent) {
  owner.StartSequence(owner.Outer());
  EXPECT_THAT(owner.frames, ElementsAre(1));  // the first step runs at once
  Frames(3);
  // The inner wait ends in frame 3, and the parent goes on in the same frame without waiting for
  // another: 100 and 2 arrive together.
  EXPECT_THAT(owner.frames, ElementsAre(1, 100, 2));
  Frames(1);
  EXPECT_THAT(owner.frames, ElementsAre(1, 100, 2, 3));
  EXPECT_EQ(engine->Sequences().RunningCount(), 0u);
}

// Each way of stopping ends the sequence and frees its frame; the other component's sequence runs on.
struct StopCase {
  const char* name;
  void (*stop)(Owner&, SequenceHandle&);
};

class StopRules : public Sequences, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopRules, StopsAndFreesOnlyTheOwnersSequence) {
  Owner& other = engine->CreateObject("other").AddComponent<Owner>();
  SequenceHandle h = owner.StartSequence(owner.Ticker());
  other.StartSequence(other.Ticker());
  Frames(2);
  ASSERT_TRUE(h.IsRunning());
  GetParam().stop(owner, h);
  EXPECT_TRUE(owner.freed);  // at once, even for a destroy (which finishes at the frame's end)
  Frames(3);
  EXPECT_FALSE(h.IsRunning());
  // Two ticks before the stop and three after it, so the other component missed no frame.
  EXPECT_EQ(other.ticks, 5);
  EXPECT_EQ(engine->Sequences().RunningCount(), 1u);
}

// The lambdas capture nothing, which lets them convert to the plain function pointer in StopCase.
// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Ways, StopRules,
    ::testing::Values(StopCase{"handle", [](Owner& o, SequenceHandle& h) { o.StopSequence(h); }},
                      StopCase{"all", [](Owner& o, SequenceHandle&) { o.StopAllSequences(); }},
                      StopCase{"disable", [](Owner& o, SequenceHandle&) { o.SetEnabled(false); }},
                      StopCase{"deactivate", [](Owner& o, SequenceHandle&) { o.Object().SetActive(false); }},
                      StopCase{"destroy", [](Owner& o, SequenceHandle&) { o.Object().Destroy(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Sequences, StoppingItselfFinishesTheCurrentStepOnly) {
  owner.self = owner.StartSequence(owner.StopsItself());
  Frames(3);
  // The 1 is the frame in which it stopped itself, written after the stop call.
  EXPECT_THAT(owner.frames, ElementsAre(1));
  EXPECT_TRUE(owner.freed);
  EXPECT_FALSE(owner.self);  // StopSequence clears the handle
}

TEST_F(Sequences, InvokeCallsAfterTheDelayUnlessStopped) {
  int calls = 0;
  owner.Invoke([&] { ++calls; }, 0.05);
  SequenceHandle cancelled = owner.Invoke([&] { calls += 100; }, 0.05);
  // Both calls would fall due in frame 3, so a cancel that did not work would leave 101 instead of
  // 1 below.
  owner.StopSequence(cancelled);
  Frames(2);
  EXPECT_EQ(calls, 0);
  Frames(1);
  EXPECT_EQ(calls, 1);
}

TEST_F(Sequences, InactiveOwnerStartsNothingAndErrorsSurface) {
  owner.SetEnabled(false);
  // A disabled component gets an empty handle back, and the count below shows that no slot was
  // taken.
  EXPECT_FALSE(owner.StartSequence(owner.Ticker()));
  EXPECT_EQ(engine->Sequences().RunningCount(), 0u);
  owner.SetEnabled(true);
  owner.StartSequence(owner.Throws());
  // The exception is kept in the slot when the coroutine fails, then rethrown out of the engine
  // step. The slot is released first, hence the zero count after it.
  EXPECT_THROW(Frames(1), std::runtime_error);
  EXPECT_EQ(engine->Sequences().RunningCount(), 0u);
}

TEST_F(Sequences, SlotsAreReusedAndOldHandlesStayDead) {
  SequenceHandle a = owner.StartSequence(owner.Ticker());
  owner.StopSequence(a);
  SequenceHandle old = a;  // cleared copy: not running
  SequenceHandle b = owner.StartSequence(owner.AfterSeconds(10));
  EXPECT_FALSE(old.IsRunning());
  EXPECT_TRUE(b.IsRunning());
  // Copied before the stop, so it still holds the slot and generation of b. The next sequence
  // takes that slot with a higher generation, which is all that tells c and d apart.
  SequenceHandle c = b;
  owner.StopSequence(b);
  SequenceHandle d = owner.StartSequence(owner.AfterSeconds(10));  // reuses c's slot
  EXPECT_FALSE(c.IsRunning());
  EXPECT_TRUE(d.IsRunning());
}

}  // namespace
}  // namespace orv
