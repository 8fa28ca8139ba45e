#pragma once
// Ids and handles from the operating system's secure random source. A handle is the only thing
// that stands between a client and another player's record, so it must not be guessable.

#include <cstdint>
#include <string>

namespace orv::server {

// `length` characters drawn uniformly from [0-9a-z]. Throws std::runtime_error when the system
// source fails (never silently falls back to something weaker).
std::string RandomToken(size_t length);

// Fast draws for choosing opponents (not secrets): a per-thread generator seeded from the system.
uint64_t FastRandom();

// FastRandom as a standard generator (for std::shuffle): no engine of its own to seed per use.
struct FastRng {
  using result_type = uint64_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return ~result_type{0}; }
  result_type operator()() const { return FastRandom(); }
};

}  // namespace orv::server
