#include "game/battle/level_steps.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>

namespace orv::level_steps {

namespace {

// Step by step up to here the floats are exactly those of buying one level at a time; beyond it
// whole centuries of steps are applied at once in log space, so any level costs microseconds.
constexpr int kExactSteps = 1000;
// Steps the pricing loop walks before it may jump, and between two jumps.
constexpr int kStepsBeforeJump = 200;

const double kLn1000 = std::log(1000.0);

// The value as a power of 1000 (rate plus the mantissa's share); only for positive mantissas.
double Log1000(const DamageSet& d) { return static_cast<double>(d.rate) + std::log(static_cast<double>(d.damage)) / kLn1000; }

DamageSet FromLog1000(double l) {
  double whole = std::floor(l);
  double mantissa = std::exp((l - whole) * kLn1000);
  if (mantissa >= 1000.0) {
    mantissa /= 1000.0;
    whole += 1.0;
  }
  return DamageSet(static_cast<float>(whole), static_cast<float>(mantissa));
}

// ln(1000^a + 1000^b), as a power of 1000, without overflow.
double LogSum1000(double a, double b) {
  const double hi = std::max(a, b), lo = std::min(a, b);
  return hi + std::log1p(std::exp((lo - hi) * kLn1000)) / kLn1000;
}

// One century of steps starting at a multiple of 100: the growth of a value over it (as a power of
// 1000) and, for prices, the sum of the 100 prices it pays relative to the price at its start.
struct Century {
  double growth = 0;  // log1000 of the product of the 100 step factors
  double sum = 0;     // log1000 of the sum of the 100 running products
  bool ok = false;    // every factor positive and finite
};

Century ComputeCentury(float rate, float baisu) {
  Century c;
  double lnProduct = 0, lnSum = -INFINITY;
  for (int i = 0; i < 100; ++i) {
    const double factor = static_cast<double>(StepRate(i, rate, baisu) + 1.0f);  // formed as CalcBairitu does
    if (!(factor > 0) || !std::isfinite(factor)) return c;
    lnProduct += std::log(factor);
    lnSum = lnSum == -INFINITY ? lnProduct : std::max(lnSum, lnProduct) + std::log1p(std::exp(-std::fabs(lnSum - lnProduct)));
  }
  c.growth = lnProduct / kLn1000;
  c.sum = lnSum / kLn1000;
  c.ok = true;
  return c;
}

// A century costs 300 logarithms and a pricing asks for the same two or three again and again.
Century CenturyOf(float rate, float baisu) {
  struct Entry {
    std::uint32_t rate = 0, baisu = 0;
    bool set = false;
    Century century;
  };
  thread_local std::array<Entry, 8> kept{};
  thread_local std::size_t next = 0;
  const auto r = std::bit_cast<std::uint32_t>(rate), b = std::bit_cast<std::uint32_t>(baisu);
  for (const Entry& e : kept)
    if (e.set && e.rate == r && e.baisu == b) return e.century;
  Entry& e = kept[next];
  next = (next + 1) % kept.size();
  e = {r, b, true, ComputeCentury(rate, baisu)};
  return e.century;
}

bool SameBits(const DamageSet& a, const DamageSet& b) {
  return std::bit_cast<std::uint32_t>(a.rate) == std::bit_cast<std::uint32_t>(b.rate) &&
         std::bit_cast<std::uint32_t>(a.damage) == std::bit_cast<std::uint32_t>(b.damage);
}

// The big numbers compare exponents truncated toward zero, saturating at the int32 range; only
// exponents inside it count as far apart here.
constexpr float kTopRate = 2e9f;

bool FarBelow(float total, float gold) {
  if (!(total >= 0.0f && total < kTopRate && gold >= 0.0f && gold < kTopRate)) return false;
  return std::trunc(total) <= std::trunc(gold) - 2.0f;
}

// Multiplies a value by `centuries` centuries of growth. Zero (or a spent value) stays as it is.
void Grow(DamageSet& d, const Century& c, double centuries) {
  if (!(d.damage > 0.0f) || !c.ok) return;
  d = FromLog1000(Log1000(d) + centuries * c.growth);
}

// log1000 of (P^m - 1) / (P - 1) for a century growth P = 1000^growth: m when P is 1.
double LogGeometric(double growth, double m) {
  if (growth <= 1e-15) return std::log(m) / kLn1000;
  const double lnP = growth * kLn1000;
  const double lnNumerator = m * lnP + std::log(-std::expm1(-m * lnP));  // ln(P^m - 1)
  const double lnDenominator = std::log(std::expm1(lnP));                // ln(P - 1)
  return (lnNumerator - lnDenominator) / kLn1000;
}

// The most whole centuries of prices, starting at price 1000^logPrice, that fit in the budget
// 1000^logBudget, less one for the floats' sake.
double CenturiesWithin(double logBudget, double logPrice, const Century& c) {
  const double x = logBudget - logPrice - c.sum;  // the budget in units of one century's prices
  double m;
  if (c.growth <= 1e-15) {
    m = x * kLn1000 > 40 ? 1e18 : std::exp(x * kLn1000);
  } else {
    const double lnP = c.growth * kLn1000;
    const double ly = x * kLn1000 + std::log(std::expm1(lnP));  // ln(budget / price / sum * (P - 1))
    const double ln1py = ly > 40 ? ly : std::log1p(std::exp(ly));
    m = ln1py / lnP;
  }
  return std::max(0.0, std::floor(m) - 1.0);
}

}  // namespace

StepRates HeroRates(int preStageCount) {
  const float p = static_cast<float>(ReincarnationTerm(preStageCount));
  return {HERO_DAMAGE_UP_RATE + p / 1000.0f, HERO_GOLD_UP_RATE + p / 10000.0f};
}

StepRates FriendRates(float damageUpRate, float goldUpRate, int preStageCount) {
  const float p = static_cast<float>(ReincarnationTerm(preStageCount));
  return {damageUpRate + p / 1000.0f, goldUpRate};  // allies' prices carry no reincarnation term
}

void ReplaySteps(int levels, StepRates rates, DamageSet& damage, DamageSet& gold) {
  const int exact = std::min(levels, kExactSteps);
  for (int s = 0; s < exact; ++s) ApplyStep(s, rates, damage, gold);
  if (levels <= exact) return;
  const int centuries = (levels - exact) / 100;
  Grow(damage, CenturyOf(rates.damage, BAISU_DAMAGE), centuries);
  Grow(gold, CenturyOf(rates.gold, BAISU_GOLD), centuries);
  for (int s = exact + centuries * 100; s < levels; ++s) ApplyStep(s, rates, damage, gold);
}

LevelUpContent PriceLevelUp(int level, const DamageSet& damage, const DamageSet& stepPrice,
                            const DamageSet& gold, int levelUpTani, StepRates rates, GoldUse* use) {
  // Whether more gold could have changed anything, and the compared total with the largest mantissa.
  bool goldBound = false;
  DamageSet largestTotal(0, 0);
  LevelUpContent c;
  c.levelCount = 0;
  c.totalNeedGold = DamageSet(0, 0);
  c.nowNeedGold = stepPrice;
  c.totalAddDamage = DamageSet(0, 0);
  c.nowAddDamage = damage;
  // A purchase may not carry the level past the int range: at the top nothing is for sale.
  level = std::max(level, 0);
  const int room = INT_MAX - level;
  if (room == 0) levelUpTani = 1;
  else if (levelUpTani > 1) levelUpTani = static_cast<int>(std::min<std::int64_t>(levelUpTani, std::int64_t{room} + 1));

  DamageSet previousPrice;
  bool affordable = false;
  int sinceJump = 0;
  for (;;) {
    c.totalAddDamage = c.nowAddDamage;
    previousPrice = c.nowNeedGold;
    ApplyStep(level + c.levelCount, rates, c.nowAddDamage, c.nowNeedGold);
    c.totalNeedGold = DamageCalcMaster::CalcPlus(c.totalNeedGold, c.nowNeedGold);
    ++c.levelCount;
    ++sinceJump;
    affordable = DamageCalcMaster::CalcBool(gold, c.totalNeedGold) && room > 0;
    if (use) {
      if (!FarBelow(c.totalNeedGold.rate, gold.rate)) goldBound = true;
      if (c.totalNeedGold.damage > largestTotal.damage) largestTotal = c.totalNeedGold;
    }
    if (!affordable || c.levelCount >= levelUpTani) {
      goldBound = goldBound || !affordable;
      break;
    }

    // Deep pockets and the MAX size: skip whole centuries the gold surely covers, then walk the
    // last ones step by step as before.
    const int next = level + c.levelCount;
    if (sinceJump >= kStepsBeforeJump && next % 100 == 0 && c.nowNeedGold.damage > 0.0f &&
        c.totalNeedGold.damage > 0.0f) {
      const Century priceCentury = CenturyOf(rates.gold, BAISU_GOLD);
      if (!priceCentury.ok) continue;
      const double logGold = Log1000(gold), logSpent = Log1000(c.totalNeedGold);
      if (!(logGold > logSpent)) {
        goldBound = true;
        continue;
      }
      const double logBudget = logGold + std::log(-std::expm1((logSpent - logGold) * kLn1000)) / kLn1000;
      const double logPrice = Log1000(c.nowNeedGold);
      const double affordableCenturies = CenturiesWithin(logBudget, logPrice, priceCentury);
      const double sizeCenturies = std::floor(static_cast<double>(levelUpTani - 1 - c.levelCount) / 100.0);
      // A margin of one century: more gold must not tip a rounding the other way.
      if (!(affordableCenturies >= sizeCenturies + 1)) goldBound = true;
      const double m = std::min(affordableCenturies, sizeCenturies);
      if (m < 1) continue;
      c.totalNeedGold = FromLog1000(LogSum1000(logSpent, logPrice + priceCentury.sum + LogGeometric(priceCentury.growth, m)));
      Grow(c.nowNeedGold, priceCentury, m);
      Grow(c.nowAddDamage, CenturyOf(rates.damage, BAISU_DAMAGE), m);
      c.levelCount += static_cast<int>(m) * 100;
      sinceJump = 0;
    }
  }
  if (c.levelCount == 1) {
    c.isEnableLevelUp = affordable;
    c.nowAddDamage = DamageCalcMaster::CalcMainasu(c.nowAddDamage, damage);
  } else {
    // The last counted level is the one that broke the loop (or one past the size): take it back.
    c.nowAddDamage = DamageCalcMaster::CalcMainasu(c.totalAddDamage, damage);
    --c.levelCount;
    c.totalNeedGold = DamageCalcMaster::CalcMainasu(c.totalNeedGold, c.nowNeedGold);
    c.isEnableLevelUp = true;
    DamageCalcMaster::CalcInput(c.nowNeedGold, previousPrice);
  }
  if (use) *use = {!goldBound && gold.damage > 0.0f, gold, largestTotal};
  return c;
}

bool SameOfferWith(const GoldUse& use, const DamageSet& gold) {
  if (SameBits(use.gold, gold)) return true;
  if (!use.sameWithMoreGold || !(gold.rate >= use.gold.rate) || !(gold.damage > 0.0f)) return false;
  if (!(gold.rate < kTopRate) || std::trunc(gold.rate) < std::trunc(use.gold.rate)) return false;
  // Every compared total stays two powers below, where only the mantissas meet; the jumps over
  // whole centuries only get more room.
  if (!(Log1000(gold) >= Log1000(use.gold))) return false;
  return DamageCalcMaster::CalcBool(gold, use.largestTotal);
}

const LevelUpContent& KeptOffer::Price(int level, const DamageSet& damage, const DamageSet& stepPrice,
                                       const DamageSet& gold, int levelUpTani, StepRates rates) {
  const bool same = valid_ && level == level_ && levelUpTani == levelUpTani_ && SameBits(damage, damage_) &&
                    SameBits(stepPrice, stepPrice_) &&
                    std::bit_cast<std::uint32_t>(rates.damage) == std::bit_cast<std::uint32_t>(rates_.damage) &&
                    std::bit_cast<std::uint32_t>(rates.gold) == std::bit_cast<std::uint32_t>(rates_.gold) &&
                    SameOfferWith(use_, gold);
  if (same) return offer_;
  offer_ = PriceLevelUp(level, damage, stepPrice, gold, levelUpTani, rates, &use_);
  valid_ = true;
  level_ = level;
  levelUpTani_ = levelUpTani;
  damage_ = damage;
  stepPrice_ = stepPrice;
  rates_ = rates;
  return offer_;
}

}  // namespace orv::level_steps
