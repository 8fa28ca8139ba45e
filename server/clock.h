#pragma once
// The server's two clocks, behind an interface so tests can move time.

#include <chrono>
#include <cstdint>

namespace orv::server {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t UnixSeconds() = 0;     // the clock sent to the game as `nowtime`
  virtual double MonotonicSeconds() = 0;  // for rate limiting
};

class SystemClock final : public Clock {
 public:
  int64_t UnixSeconds() override {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  double MonotonicSeconds() override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace orv::server
