/*
 * Computes idle gold, the video clock and the label texts from arguments alone, with no widget or
 * global state involved. StartUpHouchiTime supplies the seconds for CalcHouchiGold, and
 * PressHouchiGoldButton later consumes that offer. The functions ending in To write into the
 * caller's buffer and return a length, which lets frequently redrawn labels avoid building a
 * string.
 */
#include "game/ui/header_rules.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orv {
namespace header_rules {

std::optional<DamageSet> CalcHouchiGold(std::int64_t houchiTime, const DamageSet& heroGoldSet) {
  if (houchiTime <= kHouchiMinSeconds) return std::nullopt;
  // Clamped before the division, so k stops at 101 however large the input is.
  const std::int64_t t = houchiTime < kHouchiMaxSeconds ? houchiTime : kHouchiMaxSeconds;
  // Integer division makes the steps: 450 s gives 450 / 200 + 1 = 3. CalcBairitu with factor k
  // pays k + 1 times the price, here four times.
  const std::int64_t k = t / kHouchiStepSeconds + 1;
  return DamageCalcMaster::CalcBairitu(heroGoldSet, static_cast<float>(k));
}

std::optional<std::int64_t> StartUpHouchiTime(bool isServerDataGot, std::int64_t nowtime, std::int64_t oldPlayTime) {
  if (!isServerDataGot) return std::nullopt;
  return nowtime - oldPlayTime;
}

DamageSet PressHouchiGoldButton(const DamageSet& goldSet, DamageSet& houchiGoldSet) {
  const DamageSet gold = DamageCalcMaster::CalcPlus(goldSet, houchiGoldSet);
  houchiGoldSet = DamageSet();
  return gold;
}

DougaTick DougaTimerStep(float dougaTimer, float frameTime, bool dougaButtonShown, float nextTimer) {
  DougaTick tick;
  tick.dougaTimer = dougaButtonShown ? dougaTimer : dougaTimer - frameTime;
  // Exactly zero is not expired. A timer at 0.5 after a one-second frame is at -0.5 and restarts
  // at nextTimer; the overshoot is dropped.
  if (tick.dougaTimer < 0.0f) {
    tick.dougaTimer = nextTimer;
    tick.offerDue = true;
  }
  return tick;
}

std::size_t TimeTextTo(float seconds, char* out) {
  if (!std::isfinite(seconds)) {
    const char* s = std::isnan(seconds) ? "NaN" : (seconds > 0 ? "Infinity" : "-Infinity");
    const std::size_t n = std::strlen(s);
    std::memcpy(out, s, n);
    return n;
  }
  // A float times 100 is exact in double, so the midpoint test below is exact too.
  const double scaled = std::fabs(static_cast<double>(seconds)) * 100.0;
  if (scaled >= 1e15) {
    // Whole numbers at this size; nothing left to round.
    const int n = std::snprintf(out, kTimeTextMaxLength, "%.2f", static_cast<double>(seconds));
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  double whole = std::floor(scaled);
  // 0.125 s scales to 12.5, floors to 12 and is raised to 13, giving "0.13".
  if (scaled - whole >= 0.5) whole += 1.0;
  const long long units = static_cast<long long>(whole);
  char* p = out;
  // The sign depends on the rounded value, so -0.001 prints "0.00" without a minus.
  if (seconds < 0 && units != 0) *p++ = '-';
  p = std::to_chars(p, out + kTimeTextMaxLength, units / 100).ptr;
  *p++ = '.';
  *p++ = static_cast<char>('0' + units % 100 / 10);
  *p++ = static_cast<char>('0' + units % 10);
  return static_cast<std::size_t>(p - out);
}

std::string TimeText(float seconds) {
  char buffer[kTimeTextMaxLength];
  return std::string(buffer, TimeTextTo(seconds, buffer));
}

std::size_t EnemyHpTextTo(std::string_view valueText, char* out) {
  std::memcpy(out, valueText.data(), valueText.size());
  std::memcpy(out + valueText.size(), kHpSuffix.data(), kHpSuffix.size());
  return valueText.size() + kHpSuffix.size();
}

std::string EnemyHpText(std::string_view valueText) {
  std::string s;
  s.reserve(valueText.size() + kHpSuffix.size());
  s.append(valueText).append(kHpSuffix);
  return s;
}

}  // namespace header_rules
}  // namespace orv
