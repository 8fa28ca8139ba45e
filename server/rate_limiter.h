#pragma once
// Per-client token buckets: `rate` requests per second on average, bursts of up to `burst`.

#include <mutex>
#include <string>
#include <unordered_map>

namespace orv::server {

class RateLimiter {
 public:
  RateLimiter(double rate, double burst) : rate_(rate), burst_(burst < 1 ? 1 : burst) {}

  bool Enabled() const { return rate_ > 0; }
  // True when the request may go ahead; otherwise `retryAfter` is the whole seconds to wait.
  bool Allow(const std::string& client, double now, int* retryAfter = nullptr);

 private:
  struct Bucket {
    double tokens;
    double last;
  };
  void Prune(double now);

  double rate_;
  double burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  double lastPrune_ = 0;
};

}  // namespace orv::server
