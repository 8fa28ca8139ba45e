#pragma once
// The game's big numbers: a float mantissa `damage` times 1000^`rate`. All arithmetic and display
// go through DamageCalcMaster, whose coarse rules the balance depends on.
#include <array>
#include <string>
#include <string_view>

namespace orv {

struct DamageSet {
  float rate = 0;    // exponent in steps of 1000
  float damage = 0;  // mantissa
  DamageSet() = default;
  DamageSet(float r, float d) : rate(r), damage(d) {}
};

// How big numbers read: the unit suffixes ("1.5 K"), scientific ("1.5e3") or engineering
// (exponents in steps of three, "12.3e15"). A display choice only; the record never changes.
enum class NumberNotation : unsigned char { Suffix, Scientific, Engineering };

class DamageCalcMaster {
 public:
  static DamageSet CalcPlus(const DamageSet& d, const DamageSet& d2);
  static DamageSet CalcMainasu(const DamageSet& d1, const DamageSet& d2);
  static DamageSet CalcBairitu(const DamageSet& d, float bairitu);
  static std::string CalcTani(const DamageSet& d);
  static float CalcGage(const DamageSet& maxHp, const DamageSet& nowHp);
  static bool CalcBool(const DamageSet& d1, const DamageSet& d2);
  static void CalcInput(DamageSet& d1, const DamageSet& d2);

  // Writes the CalcTani text into `out` (no terminator) and returns its length; `out` must hold
  // kTaniMaxLength chars. For callers that must not allocate.
  static std::size_t CalcTaniTo(const DamageSet& d, char* out);
  static constexpr std::size_t kTaniMaxLength = 64;
  // Every pair of characters a CalcTani text can show side by side (in any notation; two- and
  // three-letter suffixes apart), in one text: what to get ready for drawing numbers.
  static std::string_view TaniSample();

  // The notation every CalcTani text follows, for the whole process (one game thread). Values
  // below 1000 read the same in all three.
  static void SetNotation(NumberNotation notation) { notation_ = notation; }
  static NumberNotation Notation() { return notation_; }

  // Unit suffixes: exponents 0..29 use the first list, higher ones two or three letters of the
  // second.
  static constexpr std::array<std::string_view, 30> rateTitleList1 = {
      "",  "K", "M", "T", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k",
      "l", "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};
  static constexpr std::array<std::string_view, 26> rateTitleList2 = {
      "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m",
      "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z"};

 private:
  static inline NumberNotation notation_ = NumberNotation::Suffix;
};

}  // namespace orv
