/*
 * Runs coroutines in reusable slots. Start takes over a coroutine, gives it a slot and runs it to
 * its first wait; the awaiters note in the slot what they wait for and in which frame, and
 * ResumeDue compares that with the clock and resumes what is due. Release destroys the coroutine
 * and returns the slot, while the generation raised by the next Start makes older handles to it
 * fail in Lookup. Coroutine memory comes from per-thread free lists.
 */
#include "engine/core/sequence.h"

#include <array>
#include <new>

#include "engine/core/object.h"
#include "engine/core/sequence_scheduler.h"

namespace orv {

namespace detail {

namespace {
// Sizes in steps of 64 bytes up to 2 KiB; bigger frames go straight to the heap. Each list keeps
// at most kMaxFree frames, so a burst of sequences does not pin memory for ever.
constexpr std::size_t kStep = 64, kClasses = 32, kMaxFree = 256;

// The links are stored inside the unused frames themselves, so the lists need no memory of their
// own.
struct FreeFrames {
  struct Node {
    Node* next;
  };
  std::array<Node*, kClasses> head{};
  std::array<std::size_t, kClasses> count{};
  ~FreeFrames() {
    for (Node* n : head)
      while (n) ::operator delete(std::exchange(n, n->next));
  }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolFrames = false;  // keep use-after-free of a frame visible to the sanitizer
#else
constexpr bool kPoolFrames = true;
#endif

thread_local FreeFrames t_frames;

// Sizes 1 to 64 give 1 and 65 gives 2; 2048 gives 32, the last pooled class, and 2049 gives 33,
// which bypasses the pool.
std::size_t ClassOf(std::size_t size) { return (size + kStep - 1) / kStep; }  // 1-based
}  // namespace

void* AllocateFrame(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (!kPoolFrames || c > kClasses) return ::operator new(size);
  FreeFrames& f = t_frames;
  if (FreeFrames::Node* n = f.head[c - 1]) {
    f.head[c - 1] = n->next;
    --f.count[c - 1];
    return n;
  }
  // Allocates the full class size, not the size asked for, so the block fits any later request of
  // its class: 100 bytes take 128.
  return ::operator new(c * kStep);
}

// The size must be the one given to AllocateFrame, or the block lands in the wrong list.
void FreeFrame(void* frame, std::size_t size) noexcept {
  const std::size_t c = ClassOf(size);
  if (!kPoolFrames || c > kClasses) return ::operator delete(frame);
  FreeFrames& f = t_frames;
  if (f.count[c - 1] >= kMaxFree) return ::operator delete(frame);
  auto* n = static_cast<FreeFrames::Node*>(frame);
  n->next = f.head[c - 1];
  f.head[c - 1] = n;
  ++f.count[c - 1];
}

void SuspendFrame(SequenceState& s) {
  s.wait = WaitKind::Frame;
  s.suspendFrame = s.scheduler->Frame();
}
void SuspendSeconds(SequenceState& s, double seconds) {
  s.wait = WaitKind::Seconds;
  s.suspendFrame = s.scheduler->Frame();
  s.resumeAt = s.scheduler->Time() + seconds;
}
}  // namespace detail

bool SequenceHandle::IsRunning() const { return scheduler_ && scheduler_->IsRunning(*this); }

void SequenceHandle::Stop() {
  if (scheduler_) scheduler_->Stop(*this);
  Reset();
}

SequenceScheduler::~SequenceScheduler() { StopEverything(); }

SequenceHandle SequenceScheduler::Start(Sequence sequence, Component* owner) {
  Sequence::Handle h = sequence.release();
  if (!h) return {};
  std::uint32_t index;
  if (!free_.empty()) {
    index = free_.back();
    free_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.push_back(std::make_unique<State>());
  }
  State& s = *slots_[index];
  // Carried over the reset below; restarting it would let an old handle match the slot's new
  // sequence.
  const std::uint32_t gen = s.generation + 1;
  s = State{};
  s.generation = gen;
  s.index = index;
  s.scheduler = this;
  s.root = h;
  s.leaf = h;
  s.owner = owner;
  s.inUse = true;
  // Must be set before the first resume, because awaiters reach the slot through the promise and
  // sub-sequences copy the pointer from their parent.
  h.promise().state = &s;
  ++running_;
  if (owner) ++owner->sequenceCount_;
  SequenceHandle handle(this, index, gen);
  RunStep(s);
  return handle;
}

SequenceScheduler::State* SequenceScheduler::Lookup(const SequenceHandle& h) const {
  if (h.scheduler_ != this || h.index_ >= slots_.size()) return nullptr;
  State* s = slots_[h.index_].get();
  return s->inUse && s->generation == h.generation_ ? s : nullptr;
}

bool SequenceScheduler::IsRunning(const SequenceHandle& h) const {
  const State* s = Lookup(h);
  return s && !s->stopRequested;
}

// The coroutine must be suspended here, as destroying one that is executing is undefined. That is
// why the stop functions only set a flag while running is true.
void SequenceScheduler::Release(State& s) {
  if (s.root) s.root.destroy();  // destroys awaited sub-sequences with it
  if (s.owner && s.owner->sequenceCount_ > 0) --s.owner->sequenceCount_;
  s.root = {};
  s.leaf = {};
  s.owner = nullptr;
  s.inUse = false;
  s.pred = nullptr;
  s.predCtx = nullptr;
  s.op = nullptr;
  --running_;
  free_.push_back(s.index);
}

void SequenceScheduler::Stop(const SequenceHandle& h) {
  State* s = Lookup(h);
  if (!s) return;
  if (s->running) {
    s->stopRequested = true;  // it is executing right now: end it when it suspends
    return;
  }
  Release(*s);
}

void SequenceScheduler::StopAll(const Component* owner) {
  // A component without sequences skips the scan. A null owner goes on and stops the sequences
  // that have none.
  if (owner && owner->sequenceCount_ == 0) return;
  for (auto& slot : slots_) {
    State& s = *slot;
    if (!s.inUse || s.owner != owner) continue;
    if (s.running)
      s.stopRequested = true;
    else
      Release(s);
  }
}

void SequenceScheduler::StopEverything() {
  for (auto& slot : slots_)
    if (slot->inUse) {
      if (slot->running)
        slot->stopRequested = true;
      else
        Release(*slot);
    }
}

void SequenceScheduler::RunStep(State& s) {
  s.running = true;
  s.wait = detail::WaitKind::None;
  // One resume can pass through several coroutines: a sub-sequence that ends continues its parent
  // directly, and the next wait sets leaf again.
  s.leaf.resume();
  s.running = false;
  if (s.error) {
    // Moved out and the slot released before rethrowing, so the caller gets the exception with the
    // scheduler already tidy.
    std::exception_ptr e = std::exchange(s.error, nullptr);
    Release(s);
    std::rethrow_exception(e);
  }
  if (s.done || s.stopRequested) Release(s);
}

void SequenceScheduler::ResumeDue() {
  // Index loop: sequences started while resuming append slots (their first step already ran and
  // they wait at least until the next frame).
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    State& s = *slots_[i];
    // A wait begun in this frame is never resumed in it, so even a wait of zero seconds lasts
    // until the next frame.
    if (!s.inUse || s.running || s.suspendFrame >= frame_) continue;
    bool due = false;
    switch (s.wait) {
      case detail::WaitKind::None:
      case detail::WaitKind::Frame: due = true; break;
      // The small tolerance keeps rounding in the summed clock from costing an extra frame when a
      // wait ends exactly on one.
      case detail::WaitKind::Seconds: due = time_ + 1e-9 >= s.resumeAt; break;
      case detail::WaitKind::Until: due = s.pred(s.predCtx); break;
      case detail::WaitKind::Operation: due = s.op->IsDone(); break;
    }
    // The predicate may have stopped this very sequence.
    if (due && s.inUse && !s.stopRequested) RunStep(s);
  }
}

}  // namespace orv
