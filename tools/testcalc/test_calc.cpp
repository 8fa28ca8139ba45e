/*
 * Grows HP and gold together through the stages, collecting HP's exponent after each one, then
 * formats the end values and writes the collected curve to disk.
 */
#include "tools/testcalc/test_calc.h"

#include <charconv>
#include <fstream>

#include "game/core/big_number.h"

namespace orv {
namespace {

// 64 characters suffice: the largest float needs 39 digits, plus sign, point and two decimals.
std::string Fixed2(float v) {
  char buf[64];
  const auto end = std::to_chars(buf, buf + sizeof buf, static_cast<double>(v), std::chars_format::fixed, 2).ptr;
  return std::string(buf, end);
}

std::string General(float v) {
  char buf[64];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

}  // namespace

bool TestCalc::PressButton() {
  DamageSet hp(syokiRate, syokiDamage);
  DamageSet gold(syokiGoldRare, syokiGoldAmount);
  txt.clear();
  for (int i = 0; i < maxStage; ++i) {
    // Every tenth stage is the map boss, which repeats the stage before it.
    if (i % 10 != 9) {
      hp = DamageCalcMaster::CalcBairitu(hp, upRate);
      gold = DamageCalcMaster::CalcBairitu(gold, upGoldRate);
    }
    txt += Fixed2(hp.rate);
    txt += '\n';
  }
  rateAmount = General(hp.rate);
  rateAmount2 = General(gold.rate);
  hpText = DamageCalcMaster::CalcTani(hp);
  goldText = DamageCalcMaster::CalcTani(gold);
  // A rate of 3 adds three times the HP, so 100 T becomes 400 T.
  boss = DamageCalcMaster::CalcTani(DamageCalcMaster::CalcBairitu(hp, 3));

  std::ofstream out(logPath, std::ios::binary | std::ios::trunc);
  out << txt;
  out.close();
  // Tested after close, because buffered text may fail only when flushed.
  return static_cast<bool>(out);
}

}  // namespace orv
