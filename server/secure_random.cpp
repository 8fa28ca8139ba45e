#include "server/secure_random.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <random>
#include <stdexcept>

namespace orv::server {
namespace {

constexpr char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr unsigned kCount = 36;
// Bytes at or above 252 (= 7 * 36) are dropped so every character is equally likely.
constexpr unsigned kLimit = 256 - 256 % kCount;

void Fill(unsigned char* buf, size_t n) {
  while (n > 0) {
    const ssize_t got = getrandom(buf, n, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("secure random source failed");
    }
    buf += got;
    n -= static_cast<size_t>(got);
  }
}

}  // namespace

std::string RandomToken(size_t length) {
  std::string out;
  out.reserve(length);
  unsigned char buf[64];
  while (out.size() < length) {
    Fill(buf, sizeof buf);
    for (unsigned char b : buf) {
      if (b >= kLimit) continue;
      out.push_back(kChars[b % kCount]);
      if (out.size() == length) break;
    }
  }
  return out;
}

uint64_t FastRandom() {
  thread_local std::mt19937_64 engine = [] {
    uint64_t seed = 0;
    Fill(reinterpret_cast<unsigned char*>(&seed), sizeof seed);
    return std::mt19937_64(seed);
  }();
  return engine();
}

}  // namespace orv::server
