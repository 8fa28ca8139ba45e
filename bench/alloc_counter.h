#pragma once
// Counts every heap allocation of the program, so a benchmark can report allocations per
// iteration (steady-state frames should make none). Include it in exactly one file of a bench
// program: it replaces the global operator new and delete.
#include <atomic>
#include <cstdlib>
#include <new>

namespace orv::bench {
inline std::atomic<long> g_allocs{0};
inline long AllocCount() { return g_allocs.load(std::memory_order_relaxed); }
}  // namespace orv::bench

void* operator new(std::size_t n) {
  orv::bench::g_allocs.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Both halves are replaced together, so free() always meets a malloc() block; GCC cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
