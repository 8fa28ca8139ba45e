#include "game/core/big_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Every mantissa step below is one float operation on float temporaries, in the order the balance
// was tuned with; fused multiply-adds would change the last bit.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace orv {
namespace {

// Exponents are compared as floats truncated toward zero; saturate instead of overflowing on
// values the game never makes.
std::int64_t Trunc(float x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (x <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(x);
}

void RenormaliseUp(DamageSet& r) {
  // An infinite mantissa would never drop below 1000.
  while (r.damage >= 1000.0f && std::isfinite(r.damage)) {
    r.damage = r.damage / 1000.0f;
    r.rate = r.rate + 1.0f;
  }
}

// Round half to even at 0 or 2 decimals, scaling in double as the display always has. Returns the
// rounded value times 10^digits (an integer unless the value is huge or not finite).
double RoundedScaled(double value, int digits) {
  const double scale = digits == 0 ? 1.0 : 100.0;
  if (!std::isfinite(value) || std::fabs(value) >= 1e16) return value * scale;
  const double v = value * scale;
  double whole = std::floor(v);
  const double frac = v - whole;
  if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  return whole;
}

// Writes scaled / 10^digits in the shortest general form ("1.5", "12", "7.25").
std::size_t WriteNumber(char* out, double scaled, int digits) {
  if (std::fabs(scaled) < 1e15) {
    // Exact in integers: the same digits as the shortest form of the double, without its cost.
    long long units = static_cast<long long>(scaled);
    char* p = out;
    if (units < 0) {
      *p++ = '-';
      units = -units;
    }
    const long long frac = digits == 0 ? 0 : units % 100;
    p = std::to_chars(p, p + 24, digits == 0 ? units : units / 100).ptr;
    if (frac != 0) {
      *p++ = '.';
      *p++ = static_cast<char>('0' + frac / 10);
      if (frac % 10 != 0) *p++ = static_cast<char>('0' + frac % 10);
    }
    return static_cast<std::size_t>(p - out);
  }
  const double value = digits == 0 ? scaled : scaled / 100.0;
  return static_cast<std::size_t>(std::to_chars(out, out + 32, value, std::chars_format::general, 15).ptr - out);
}

std::size_t Append(char* out, std::size_t len, std::string_view s) {
  std::memcpy(out + len, s.data(), s.size());
  return len + s.size();
}

// `value` x 1000^n as "1.23e15" (scientific) or "12.3e15" (engineering: exponents in steps of
// three). Unlike the suffixes, a mantissa that rounds up to the next step carries into it.
std::size_t WriteExponentForm(char* out, double value, std::int64_t n, NumberNotation notation) {
  if (!(value > 0)) {
    out[0] = '0';
    out[1] = ' ';
    return 2;
  }
  std::int64_t exponent = 3 * n;
  if (notation == NumberNotation::Scientific) {
    // At most a few steps: mantissas stay near [1, 1000).
    for (int i = 0; value >= 10.0 && i < 400; ++i, ++exponent) value /= 10.0;
    for (int i = 0; value < 1.0 && i < 400; ++i, --exponent) value *= 10.0;
  } else {
    for (int i = 0; value >= 1000.0 && i < 200; ++i, exponent += 3) value /= 1000.0;
    for (int i = 0; value < 1.0 && i < 200; ++i, exponent -= 3) value *= 1000.0;
  }
  double scaled = RoundedScaled(value, 2);
  const double step = notation == NumberNotation::Scientific ? 10.0 : 1000.0;
  if (scaled >= step * 100.0) {
    scaled = RoundedScaled(value / step, 2);
    exponent += notation == NumberNotation::Scientific ? 1 : 3;
  }
  std::size_t len = WriteNumber(out, scaled, 2);
  out[len++] = 'e';
  return static_cast<std::size_t>(std::to_chars(out + len, out + DamageCalcMaster::kTaniMaxLength, exponent).ptr - out);
}

}  // namespace

DamageSet DamageCalcMaster::CalcPlus(const DamageSet& d, const DamageSet& d2) {
  DamageSet r = d;
  if (!(r.damage > 0.0f)) r.damage = 0.0f;  // a negative (or NaN) first mantissa counts as 0
  if (r.damage <= 0.001f) {
    // A spent value keeps its exponent; walk it down until the mantissa means something again.
    while (r.rate >= 1.0f) {
      r.damage = r.damage * 1000.0f;
      r.rate = r.rate - 1.0f;
      if (r.damage > 0.001f) break;
    }
  }
  const std::int64_t diff = Trunc(d2.rate) - Trunc(r.rate);
  if (diff == -1) {
    const float part = d2.damage / 1000.0f;
    r.damage = r.damage + part;
    RenormaliseUp(r);
  } else if (diff == 0) {
    r.damage = r.damage + d2.damage;
    RenormaliseUp(r);
  } else if (diff >= 1) {
    const float own = r.damage;
    r.rate = r.rate + static_cast<float>(diff);
    r.damage = d2.damage;
    if (diff == 1) {
      const float carried = own / 1000.0f;
      r.damage = r.damage + carried;
    }
  }
  // diff <= -2: the second operand is too small to count.
  return r;
}

DamageSet DamageCalcMaster::CalcMainasu(const DamageSet& d1, const DamageSet& d2) {
  DamageSet r = d1;
  const std::int64_t diff = Trunc(d2.rate) - Trunc(r.rate);
  if (diff == -1) {
    const float part = d2.damage / 1000.0f;
    r.damage = r.damage - part;
  } else if (diff == 0) {
    r.damage = r.damage - d2.damage;
  } else if (diff <= -2) {
    const float part = d2.damage / 1000000.0f;
    r.damage = r.damage - part;
  } else if (diff == 1) {
    const float part = d2.damage * 1000.0f;
    r.damage = r.damage - part;
  } else {
    return DamageSet(0, 0);
  }
  if (!(r.damage > 0.0f)) return DamageSet(0, 0);
  return r;
}

DamageSet DamageCalcMaster::CalcBairitu(const DamageSet& d, float bairitu) {
  DamageSet r;
  r.rate = d.rate;
  const float factor = bairitu + 1.0f;
  r.damage = factor * d.damage;
  RenormaliseUp(r);
  return r;
}

float DamageCalcMaster::CalcGage(const DamageSet& maxHp, const DamageSet& nowHp) {
  if (nowHp.damage <= 0.0f && nowHp.rate <= 0.0f) return 0.0f;
  const std::int64_t diff = Trunc(maxHp.rate) - Trunc(nowHp.rate);
  if (diff == 0) return nowHp.damage / maxHp.damage;
  if (diff == 1) {
    const float scaledMax = maxHp.damage * 1000.0f;
    return nowHp.damage / scaledMax;
  }
  return 100.0f;
}

bool DamageCalcMaster::CalcBool(const DamageSet& d1, const DamageSet& d2) {
  const DamageSet r = CalcMainasu(d1, d2);
  return r.damage != 0.0f || r.rate != 0.0f;
}

void DamageCalcMaster::CalcInput(DamageSet& d1, const DamageSet& d2) {
  d1.rate = d2.rate;
  d1.damage = d2.damage;
}

std::size_t DamageCalcMaster::CalcTaniTo(const DamageSet& d, char* out) {
  std::int64_t n = Trunc(d.rate);
  const float m = d.damage;
  double scaled;
  int digits = 0;
  if (n < 1) {
    scaled = RoundedScaled(static_cast<double>(m), 0);
  } else if (m < 1.0f) {
    n -= 1;
    const float thousandfold = m * 1000.0f;
    scaled = RoundedScaled(static_cast<double>(thousandfold), 0);
  } else {
    digits = 2;
    scaled = RoundedScaled(static_cast<double>(m), 2);
  }
  if (scaled == 0.0) scaled = 0.0;  // no "-0"

  if (notation_ != NumberNotation::Suffix && n != 0) {
    // The value behind the text: m x 1000^n, with m already scaled up when it fell below 1.
    const double value = n == Trunc(d.rate) ? static_cast<double>(m) : static_cast<double>(m * 1000.0f);
    if (std::isfinite(value)) return WriteExponentForm(out, value, n, notation_);
  }

  std::size_t len = WriteNumber(out, scaled, digits);
  out[len++] = ' ';

  constexpr std::int64_t kTwoLetters = 30;
  constexpr std::int64_t kThreeLetters = 30 + 26 * 26;
  constexpr std::int64_t kEnd = kThreeLetters + 26 * 26 * 26;
  if (n >= 0 && n < kTwoLetters) {
    len = Append(out, len, rateTitleList1[static_cast<std::size_t>(n)]);
  } else if (n >= kTwoLetters && n < kThreeLetters) {
    const auto k = static_cast<std::size_t>(n - kTwoLetters);
    len = Append(out, len, rateTitleList2[k / 26]);
    len = Append(out, len, rateTitleList2[k % 26]);
  } else if (n >= kThreeLetters && n < kEnd) {
    const auto k = static_cast<std::size_t>(n - kThreeLetters);
    len = Append(out, len, rateTitleList2[k / 676]);
    len = Append(out, len, rateTitleList2[(k % 676) / 26]);
    len = Append(out, len, rateTitleList2[k % 26]);
  } else {
    // No suffix exists below 0 or past "zzz": show the exponent itself, "e<n>" meaning x1000^n.
    out[len++] = 'e';
    len = static_cast<std::size_t>(std::to_chars(out + len, out + kTaniMaxLength, n).ptr - out);
  }
  return len;
}

std::string_view DamageCalcMaster::TaniSample() {
  static const std::string sample = [] {
    std::string s;
    constexpr std::string_view kMantissa = "0123456789. ";
    for (char a : kMantissa)
      for (char b : kMantissa) s += {a, b};
    s += ' ';
    for (std::string_view unit : rateTitleList1)
      if (!unit.empty()) s.append(unit).append(" ");
    // "1.5e3", "1.5e-3", and "e<n>" past the last suffix.
    for (char d : std::string_view("0123456789")) s += {d, 'e', d, 'e', '-', d};
    return s;
  }();
  return sample;
}

std::string DamageCalcMaster::CalcTani(const DamageSet& d) {
  char buf[kTaniMaxLength];
  return std::string(buf, CalcTaniTo(d, buf));
}

}  // namespace orv
