#pragma once
// The player's id: the only key the server knows them by, so it comes from the operating system's
// secure random source rather than a clock-seeded generator.
#include <string>
#include <string_view>

namespace orv {

class PasswordGenerator {
 public:
  static constexpr std::string_view passwordChars = "0123456789abcdefghijklmnopqrstuvwxyz";
  // `length` characters, each uniform over passwordChars.
  static std::string GeneratePassword(int length);
};

}  // namespace orv
