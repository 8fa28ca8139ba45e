#pragma once
// The game's big numbers: a float mantissa `damage` times 1000^`rate`. All arithmetic and display
// go through DamageCalcMaster, whose coarse rules the balance depends on.
#include <string>

namespace orv {

struct DamageSet {
  float rate = 0;    // exponent in steps of 1000
  float damage = 0;  // mantissa
  DamageSet() = default;
  DamageSet(float r, float d) : rate(r), damage(d) {}
};

class DamageCalcMaster {
 public:
  static DamageSet CalcPlus(const DamageSet& d, const DamageSet& d2);
  static DamageSet CalcMainasu(const DamageSet& d1, const DamageSet& d2);
  static DamageSet CalcBairitu(const DamageSet& d, float bairitu);
  static std::string CalcTani(const DamageSet& d);
  static float CalcGage(const DamageSet& maxHp, const DamageSet& nowHp);
  static bool CalcBool(const DamageSet& d1, const DamageSet& d2);
  static void CalcInput(DamageSet& d1, const DamageSet& d2);
};

}  // namespace orv
