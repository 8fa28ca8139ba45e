#pragma once
// Counts every heap allocation of the program, and of each thread, so a benchmark can report
// allocations per iteration (steady-state frames should make none). Include it in exactly one file of a bench
// program: it replaces the global operator new and delete.
//
// Tracing: while TraceAllocations(true) is in effect and ORVANE_ALLOC_TRACE is set in the
// environment, each allocation's call stack is kept; PrintAllocationTraces() writes them to stderr
// (return addresses; feed them to addr2line -Cfe <program>).
#include <execinfo.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace orv::bench {
inline std::atomic<long> g_allocs{0};
inline thread_local long t_allocs = 0;
// Every thread's allocations so far.
inline long AllocCount() { return g_allocs.load(std::memory_order_relaxed); }
// The calling thread's: the game thread's, apart from a writer thread's file work.
inline long ThreadAllocCount() { return t_allocs; }

namespace trace {
constexpr int kDepth = 24;
inline bool on = false;
inline thread_local bool inside = false;
inline std::array<void*, (1 << 13) * kDepth> addr{};
inline std::atomic<int> count{0};
}  // namespace trace

inline void TraceAllocations(bool on) { trace::on = on && std::getenv("ORVANE_ALLOC_TRACE") != nullptr; }

inline void PrintAllocationTraces() {
  const int n = std::min<int>(trace::count.load(), static_cast<int>(trace::addr.size() / trace::kDepth));
  for (int i = 0; i < n; ++i) {
    backtrace_symbols_fd(&trace::addr[static_cast<std::size_t>(i * trace::kDepth)], trace::kDepth, 2);
    std::fprintf(stderr, "--\n");
  }
}

// Keeps the caller's stack while tracing (also for allocators counted outside operator new).
// Not inlined, so the two frames skipped are always this one and the allocator.
[[gnu::noinline]] inline void TraceAllocation() {
  if (!trace::on || trace::inside) return;
  trace::inside = true;
  void* frames[trace::kDepth + 2];
  const int depth = backtrace(frames, trace::kDepth + 2);
  const int slot = trace::count.fetch_add(1);
  if (slot < static_cast<int>(trace::addr.size() / trace::kDepth))
    for (int i = 0; i < trace::kDepth; ++i)
      trace::addr[static_cast<std::size_t>(slot * trace::kDepth + i)] = i + 2 < depth ? frames[i + 2] : nullptr;
  trace::inside = false;
}
}  // namespace orv::bench

void* operator new(std::size_t n) {
  orv::bench::g_allocs.fetch_add(1, std::memory_order_relaxed);
  ++orv::bench::t_allocs;
  orv::bench::TraceAllocation();
  // A bench that counts malloc too must not keep this stack a second time.
  orv::bench::trace::inside = true;
  void* p = std::malloc(n ? n : 1);
  orv::bench::trace::inside = false;
  if (p) return p;
  throw std::bad_alloc();
}
// Both halves are replaced together, so free() always meets a malloc() block; GCC cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
