#include "server/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace orv::server {

bool RateLimiter::Allow(const std::string& client, double now, int* retryAfter) {
  if (!Enabled()) return true;
  std::lock_guard lock(mutex_);
  Prune(now);
  auto [it, fresh] = buckets_.try_emplace(client, Bucket{burst_, now});
  Bucket& b = it->second;
  if (!fresh) {
    b.tokens = std::min(burst_, b.tokens + (now - b.last) * rate_);
    b.last = now;
  }
  if (b.tokens >= 1) {
    b.tokens -= 1;
    return true;
  }
  if (retryAfter) *retryAfter = std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / rate_)));
  return false;
}

// A bucket that has refilled completely says nothing a fresh one would not, so it can go; this
// keeps the table from growing with every address ever seen.
void RateLimiter::Prune(double now) {
  const double refill = burst_ / rate_;
  if (now - lastPrune_ < std::max(refill, 10.0)) return;
  lastPrune_ = now;
  std::erase_if(buckets_, [&](const auto& kv) { return now - kv.second.last >= refill; });
}

}  // namespace orv::server
