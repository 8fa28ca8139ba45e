#include "game/online/password_generator.h"

#include <cstdint>
#include <random>

#if defined(__linux__)
#include <sys/random.h>
#endif

namespace orv {

namespace {

// One random byte from the OS; std::random_device (itself the OS source on our platforms) when
// getrandom is missing or fails.
std::uint8_t SecureByte() {
#if defined(__linux__)
  std::uint8_t b = 0;
  if (getrandom(&b, 1, 0) == 1) return b;
#endif
  static std::random_device device;
  return static_cast<std::uint8_t>(device());
}

}  // namespace

std::string PasswordGenerator::GeneratePassword(int length) {
  constexpr unsigned kCount = passwordChars.size();         // 36
  constexpr unsigned kLimit = 256 / kCount * kCount;        // 252: bytes above it would skew
  std::string out;
  for (int i = 0; i < length; ++i) {
    unsigned b = 0;
    do b = SecureByte();
    while (b >= kLimit);
    out += passwordChars[b % kCount];
  }
  return out;
}

}  // namespace orv
