#pragma once
// Rank answers (players above a reincarnation count) from memory, read without a lock: every
// player asking at the same count gets the same number, and a storage call per request made the
// cheapest request the one that waited on SQLite's file locks. An answer holds while no summary
// was written through this process (a new epoch) and for at most maxAge seconds (other processes).

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace orv::server {

class RankCache {
 public:
  static constexpr int kSlots = 1024;  // counts from 0 to kSlots - 1; others always ask storage

  // Any write that may move a count.
  void Invalidate() { epoch_.fetch_add(1, std::memory_order_acq_rel); }
  uint64_t Epoch() const { return epoch_.load(std::memory_order_acquire); }

  std::optional<int64_t> Find(int32_t are, double now, double maxAge) const {
    if (are < 0 || are >= kSlots) return std::nullopt;
    const Slot& s = slots_[static_cast<size_t>(are)];
    const uint64_t before = s.seq.load(std::memory_order_acquire);
    if (before & 1) return std::nullopt;  // being written
    const uint64_t epoch = s.epoch.load(std::memory_order_relaxed);
    const double builtAt = s.builtAt.load(std::memory_order_relaxed);
    const int64_t count = s.count.load(std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_acquire);
    if (s.seq.load(std::memory_order_relaxed) != before) return std::nullopt;
    if (epoch != Epoch() || !(now - builtAt < maxAge) || now < builtAt) return std::nullopt;
    return count;
  }

  // `epoch` as read before the count was asked for, so a write meanwhile leaves it stale.
  void Store(int32_t are, int64_t count, uint64_t epoch, double builtAt) {
    if (are < 0 || are >= kSlots) return;
    Slot& s = slots_[static_cast<size_t>(are)];
    if (s.writing.test_and_set(std::memory_order_acquire)) return;  // another is storing it
    const uint64_t seq = s.seq.load(std::memory_order_relaxed);
    s.seq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    s.epoch.store(epoch, std::memory_order_relaxed);
    s.builtAt.store(builtAt, std::memory_order_relaxed);
    s.count.store(count, std::memory_order_relaxed);
    s.seq.store(seq + 2, std::memory_order_release);
    s.writing.clear(std::memory_order_release);
  }

 private:
  struct Slot {
    std::atomic<uint64_t> seq{0};  // odd while written
    std::atomic<uint64_t> epoch{0};
    std::atomic<double> builtAt{0};
    std::atomic<int64_t> count{0};
    std::atomic_flag writing = ATOMIC_FLAG_INIT;
  };
  std::atomic<uint64_t> epoch_{1};  // slots start at epoch 0: empty
  std::array<Slot, kSlots> slots_;
};

}  // namespace orv::server
