#pragma once
// Timed sequences: C++20 coroutines owned by a component and resumed by the engine once per frame,
// after Update. Inside a Sequence:
//   co_await WaitSeconds{0.05};          // game time
//   co_await NextFrame{};                // resume next frame
//   co_await WaitUntil{[&] { return loaded; }};  // checked once per frame
//   co_await op;                         // an AsyncOperation (or shared_ptr to one) completed from outside
//   co_await OtherSequence();            // runs a sub-sequence to its end
#include <concepts>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <memory>
#include <utility>

namespace orv {

class Component;
class SequenceScheduler;

// Something finished from outside the sequence (a web request, a scene load) on the game thread.
class AsyncOperation {
 public:
  virtual ~AsyncOperation() = default;
  bool IsDone() const { return done_; }
  void Complete() { done_ = true; }
  // Awaiting by reference: the caller keeps the operation alive until it completes.
  auto operator co_await() const& noexcept;

 private:
  bool done_ = false;
};

namespace detail {

enum class WaitKind : std::uint8_t { None, Frame, Seconds, Until, Operation };

// One running sequence (the root of a chain of awaited sub-sequences); slots are reused.
struct SequenceState {
  std::coroutine_handle<> root;  // frame owned by the scheduler
  std::coroutine_handle<> leaf;  // innermost suspended frame, the one to resume
  SequenceScheduler* scheduler = nullptr;
  Component* owner = nullptr;
  std::uint32_t generation = 0;
  std::uint32_t index = 0;
  bool inUse = false;
  bool done = false;
  bool running = false;        // inside resume(): stopping is deferred until it returns
  bool stopRequested = false;
  WaitKind wait = WaitKind::None;
  std::uint64_t suspendFrame = 0;
  double resumeAt = 0;
  bool (*pred)(void*) = nullptr;
  void* predCtx = nullptr;
  const AsyncOperation* op = nullptr;
  std::exception_ptr error;
};

struct PromiseBase {
  SequenceState* state = nullptr;
  std::coroutine_handle<> parent;
};

// Coroutine frames come from per-thread free lists by size, so starting a sequence in a steady
// frame (an effect's timer) does not go to the heap once frames of its size have been made.
void* AllocateFrame(std::size_t size);
void FreeFrame(void* frame, std::size_t size) noexcept;

// Records the wait on the running sequence; implemented in sequence.cpp (needs the scheduler).
void SuspendFrame(SequenceState& s);
void SuspendSeconds(SequenceState& s, double seconds);

}  // namespace detail

class [[nodiscard]] Sequence {
 public:
  struct promise_type : detail::PromiseBase {
    static void* operator new(std::size_t size) { return detail::AllocateFrame(size); }
    static void operator delete(void* frame, std::size_t size) noexcept { detail::FreeFrame(frame, size); }
    Sequence get_return_object() { return Sequence(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        auto& p = h.promise();
        if (p.parent && p.state && !p.state->error) return p.parent;
        if (p.state && !p.parent) p.state->done = true;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept {
      if (state) state->error = std::current_exception();
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Sequence() = default;
  Sequence(Sequence&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Sequence& operator=(Sequence&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  ~Sequence() {
    if (h_) h_.destroy();
  }
  explicit operator bool() const { return static_cast<bool>(h_); }

  // co_await a sub-sequence: it runs inside the awaiting sequence, which continues when it ends.
  auto operator co_await() && noexcept {
    struct Awaiter {
      Handle child;
      bool await_ready() noexcept { return !child || child.done(); }
      std::coroutine_handle<> await_suspend(Handle parent) noexcept {
        child.promise().state = parent.promise().state;
        child.promise().parent = parent;
        return child;
      }
      void await_resume() noexcept {}
    };
    return Awaiter{h_};
  }

 private:
  friend class SequenceScheduler;
  explicit Sequence(Handle h) : h_(h) {}
  Handle release() { return std::exchange(h_, {}); }
  Handle h_;
};

// Identifies a started sequence. Empty (false) until a sequence is assigned; stays non-empty after
// the sequence ends, so use IsRunning() to ask whether it still runs.
class SequenceHandle {
 public:
  SequenceHandle() = default;
  explicit operator bool() const { return scheduler_ != nullptr; }
  bool IsRunning() const;
  void Stop();   // stops it if still running, then clears the handle
  void Reset() { *this = {}; }

 private:
  friend class SequenceScheduler;
  SequenceHandle(SequenceScheduler* s, std::uint32_t index, std::uint32_t gen)
      : scheduler_(s), index_(index), generation_(gen) {}
  SequenceScheduler* scheduler_ = nullptr;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

// ---- awaitables ----

struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept {
    h.promise().state->leaf = h;
    detail::SuspendFrame(*h.promise().state);
  }
  void await_resume() const noexcept {}
};

// Waits at least one frame, then until `seconds` of game time have passed since the await.
struct WaitSeconds {
  double seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Sequence::Handle h) noexcept {
    h.promise().state->leaf = h;
    detail::SuspendSeconds(*h.promise().state, seconds);
  }
  void await_resume() const noexcept {}
};

// Checks `pred` once per frame (first on the next frame when it is false now).
template <class F>
struct WaitUntil {
  F pred;
  bool await_ready() { return static_cast<bool>(pred()); }
  void await_suspend(Sequence::Handle h) noexcept {
    auto& s = *h.promise().state;
    s.leaf = h;
    detail::SuspendFrame(s);
    s.wait = detail::WaitKind::Until;
    s.pred = [](void* ctx) { return static_cast<bool>((*static_cast<F*>(ctx))()); };
    s.predCtx = &pred;
  }
  void await_resume() const noexcept {}
};
template <class F>
WaitUntil(F) -> WaitUntil<F>;

namespace detail {
struct OperationAwaiter {
  const AsyncOperation* op;
  bool await_ready() const noexcept { return op->IsDone(); }
  void await_suspend(Sequence::Handle h) noexcept {
    auto& s = *h.promise().state;
    s.leaf = h;
    SuspendFrame(s);
    s.wait = WaitKind::Operation;
    s.op = op;
  }
  void await_resume() const noexcept {}
};
template <class T>
struct SharedOperationAwaiter : OperationAwaiter {
  std::shared_ptr<T> keep;  // holds the operation alive while awaited
};
}  // namespace detail

inline auto AsyncOperation::operator co_await() const& noexcept { return detail::OperationAwaiter{this}; }

template <class T>
  requires std::derived_from<T, AsyncOperation>
auto operator co_await(const std::shared_ptr<T>& op) noexcept {
  return detail::SharedOperationAwaiter<T>{{op.get()}, op};
}

}  // namespace orv
