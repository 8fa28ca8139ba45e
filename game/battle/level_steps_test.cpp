/*
 * Checks level growth and offer pricing against two references: a growth curve computed in
 * doubles, and a plain walk that applies one step at a time without skipping. The table cases pin
 * the purchase rules over short distances, while far levels and large purchases are compared with
 * the walk through base-1000 logarithms. The last tests check when a kept offer may be reused,
 * comparing it bit for bit with a fresh pricing. Most tests first bring damage and price to the
 * wanted level with ReplaySteps, then choose gold from known costs so that the offer's end is
 * predictable.
 */
#include "game/battle/level_steps.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace orv::level_steps {
namespace {

// Values as doubles: the oracle the float big numbers are checked against.
double Value(const DamageSet& d) { return static_cast<double>(d.damage) * std::pow(1000.0, d.rate); }
// Divides by 1000 until the mantissa is below 1000: 2,500,000 becomes rate 2, damage 2.5, and
// anything under 1000 keeps rate 0. The input must be finite, since infinity would never leave the
// loop.
DamageSet FromValue(double v) {
  float rate = 0;
  while (v >= 1000.0) {
    v /= 1000.0;
    rate += 1;
  }
  return {rate, static_cast<float>(v)};
}

// An independent model of the growth curve: the rate of step s, written out from the rules.
struct Curve {
  double d0, g0;  // level-0 damage and price
  double d, g;    // ordinary step rates
  // Hundredth steps are tested first because 99 also ends in 9. The 80 is the multiplier 8 times
  // 10.
  double DamageRate(int s) const { return s % 100 == 99 ? d * 80 : s % 10 == 9 ? d * 8 : d; }
  // With g = 0.1332, step 9 adds 0.3996 of the price and step 99 adds 3.996 times the price.
  double PriceRate(int s) const { return s % 100 == 99 ? g * 30 : s % 10 == 9 ? g * 3 : g; }
  // A level has had steps 0 to level-1 applied, so level 10 is the first to include a tenth step.
  double Damage(int level) const {
    double v = d0;
    for (int s = 0; s < level; ++s) v *= 1 + DamageRate(s);
    return v;
  }
  // The price of the step that brought the fighter to `level`.
  double Price(int level) const {
    double v = g0;
    for (int s = 0; s < level; ++s) v *= 1 + PriceRate(s);
    return v;
  }
  // The price of levels level+1 .. level+n together.
  double Sum(int level, int n) const {
    double total = 0;
    // The price at `level` itself was already paid to get there, so the sum starts one above it:
    // Sum(1, 2) is Price(2) + Price(3).
    for (int j = 1; j <= n; ++j) total += Price(level + j);
    return total;
  }
};

// The same rates as HeroRates but in doubles and without its cap, so p must arrive already limited
// to 10,000.
Curve HeroCurve(int p) { return {9.1, 50.1, 0.097 + p / 1000.0, 0.1332 + p / 10000.0}; }

struct PricingCase {
  // Becomes part of the GoogleTest name, so it must be unique and use letters, digits and
  // underscores.
  std::string name;
  int level;
  int preStageCount;
  bool ally;          // an ally row: damage (2, 5) +0.2/step, price (1, 3) +0.15/step
  int levelUpTani;
  // Gold in hand: the price of `goldLevels` levels together times `goldFactor`; a factor of
  // exactly 1 means the very float the offer will total.
  int goldLevels;
  double goldFactor;
  // At least 1 even when nothing is affordable: such an offer still quotes one level, but
  // disabled.
  int levelCount;     // expected
  bool enabled;       // expected
};

// Factors just above 1 pay for the wanted levels but not for one more, so gold for three stops a
// ten-level offer at three. Starting levels 9, 95 and 99 make the purchase run into the steeper
// steps.
const std::vector<PricingCase> kPricing = {
    {"single_level", 1, 0, false, 1, 1, 1.5, 1, true},
    {"n_levels_all_affordable", 1, 0, false, 11, 10, 1.01, 10, true},
    {"only_three_affordable_of_ten", 1, 0, false, 11, 3, 1.001, 3, true},
    {"none_affordable_shows_one_disabled", 1, 0, false, 11, 1, 0.999, 1, false},
    {"exactly_the_price_is_not_enough", 1, 0, false, 1, 1, 1.0, 1, false},
    {"exactly_the_price_of_two_buys_one", 1, 0, false, 11, 2, 1.0, 1, true},
    {"tenth_level_step", 9, 0, false, 1, 1, 2.0, 1, true},
    {"hundredth_level_step", 99, 0, false, 1, 1, 2.0, 1, true},
    {"crossing_tenth_and_hundredth_steps", 95, 0, false, 11, 10, 1.01, 10, true},
    {"reincarnation_term", 25, 37, false, 11, 5, 1.001, 5, true},
    {"reincarnation_term_capped", 25, 20000, false, 1, 1, 1.5, 1, true},
    {"as_many_as_affordable", 40, 0, false, 100000, 37, 1.0001, 37, true},
    {"ally_price_has_no_reincarnation_term", 12, 50, true, 11, 4, 1.001, 4, true},
};

// GoogleTest finds this overload by argument-dependent lookup and prints a failing row by name
// instead of as raw bytes.
void PrintTo(const PricingCase& c, std::ostream* os) { *os << c.name; }

class PricingTest : public ::testing::TestWithParam<PricingCase> {};

TEST_P(PricingTest, OfferMatchesTheGrowthCurve) {
  const PricingCase& c = GetParam();
  // The curve gets the capped count while HeroRates gets the raw one, so the row with 20,000
  // checks the cap itself.
  const int p = std::min(c.preStageCount, 10000);
  // Reincarnation raises an ally's damage rate alone: with p = 50 it becomes 0.25 while the price
  // rate stays 0.15.
  const Curve curve = c.ally ? Curve{5000.0, 3000.0, 0.2 + p / 1000.0, 0.15} : HeroCurve(p);
  const StepRates rates = c.ally ? FriendRates(0.2f, 0.15f, c.preStageCount) : HeroRates(c.preStageCount);

  DamageSet damage = c.ally ? DamageSet(1, 5) : DamageSet(0, 9.1f);
  DamageSet price = c.ally ? DamageSet(1, 3) : DamageSet(0, 50.1f);
  ReplaySteps(c.level, rates, damage, price);
  // The ratio makes the tolerance relative, so one bound serves small and huge values alike.
  EXPECT_NEAR(Value(damage) / curve.Damage(c.level), 1.0, 1e-4);
  EXPECT_NEAR(Value(price) / curve.Price(c.level), 1.0, 1e-4);

  DamageSet gold = FromValue(curve.Sum(c.level, c.goldLevels) * c.goldFactor);
  // Affordability turns on strict inequality here, and a total rounded from doubles could fall on
  // either side. Repeating the loop's own float additions in the same order gives true equality.
  if (c.goldFactor == 1.0) {
    // The exact float total the pricing loop will reach.
    DamageSet d = damage, g = price, total(0, 0);
    for (int j = 0; j < c.goldLevels; ++j) {
      ApplyStep(c.level + j, rates, d, g);
      total = DamageCalcMaster::CalcPlus(total, g);
    }
    gold = total;
  }

  const LevelUpContent offer = PriceLevelUp(c.level, damage, price, gold, c.levelUpTani, rates);
  EXPECT_EQ(offer.levelCount, c.levelCount);
  EXPECT_EQ(offer.isEnableLevelUp, c.enabled);
  const int n = offer.levelCount;
  EXPECT_NEAR(Value(offer.totalNeedGold) / curve.Sum(c.level, n), 1.0, 1e-4);
  EXPECT_NEAR(Value(offer.nowNeedGold) / curve.Price(c.level + n), 1.0, 1e-4);
  // The offer carries the damage gained, not the new damage. The bound is looser because
  // subtracting two close values loses digits.
  EXPECT_NEAR(Value(offer.nowAddDamage) / (curve.Damage(c.level + n) - curve.Damage(c.level)), 1.0, 1e-3);
  if (c.enabled) {
    EXPECT_TRUE(DamageCalcMaster::CalcBool(gold, offer.totalNeedGold));
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, PricingTest, ::testing::ValuesIn(kPricing),
                         [](const auto& info) { return info.param.name; });

TEST(LevelSteps, NewHeroAndTheStepClasses) {
  DamageSet damage(0, 9.1f), price(0, 50.1f);
  ReplaySteps(1, HeroRates(0), damage, price);
  EXPECT_FLOAT_EQ(damage.damage, 9.1f * 1.097f);
  EXPECT_FLOAT_EQ(price.damage, 50.1f * 1.1332f);

  // The class multipliers are formed in floats as rate × 8 (× 10) before the 1 is added.
  EXPECT_FLOAT_EQ(StepRate(9, 0.097f, BAISU_DAMAGE), 0.097f * 8.0f);
  EXPECT_FLOAT_EQ(StepRate(99, 0.1332f, BAISU_GOLD), 0.1332f * 3.0f * 10.0f);
  EXPECT_FLOAT_EQ(StepRate(199, 0.097f, BAISU_DAMAGE), 0.097f * 80.0f);
  // 109 leaves 9 when divided by 100, so it is a tenth step and not a hundredth, unlike 199 above.
  EXPECT_FLOAT_EQ(StepRate(109, 0.097f, BAISU_DAMAGE), 0.097f * 8.0f);
  EXPECT_FLOAT_EQ(StepRate(100, 0.097f, BAISU_DAMAGE), 0.097f);
}

// ---------------------------------------------------------------------------------------------
// Far levels and deep pockets: whole centuries are applied at once, and must land where walking
// every step would.

double Log1000(const DamageSet& d) { return d.rate + std::log(static_cast<double>(d.damage)) / std::log(1000.0); }

// Today's walk of every step, as the oracle.
LevelUpContent WalkEveryStep(int level, const DamageSet& damage, const DamageSet& stepPrice, const DamageSet& gold,
                             int levelUpTani, StepRates rates) {
  LevelUpContent c;
  c.totalNeedGold = DamageSet(0, 0);
  c.nowNeedGold = stepPrice;
  c.nowAddDamage = damage;
  bool affordable = false;
  for (;;) {
    c.totalAddDamage = c.nowAddDamage;
    ApplyStep(level + c.levelCount, rates, c.nowAddDamage, c.nowNeedGold);
    c.totalNeedGold = DamageCalcMaster::CalcPlus(c.totalNeedGold, c.nowNeedGold);
    ++c.levelCount;
    affordable = DamageCalcMaster::CalcBool(gold, c.totalNeedGold);
    if (!affordable || c.levelCount >= levelUpTani) break;
  }
  // The loop ends one step too far, on the first unaffordable level or on the one past the size,
  // so that step is taken back. Just the count and the total are corrected; the other fields still
  // include it.
  --c.levelCount;
  c.totalNeedGold = DamageCalcMaster::CalcMainasu(c.totalNeedGold, c.nowNeedGold);
  return c;
}

struct Fighter {
  const char* name;
  DamageSet damage, price;
  StepRates rates;
};
// Three growth speeds: a count of 300 lifts the hero's rates to 0.397 and 0.1632, while the slow
// ally gains 5% damage and 2% price per ordinary step.
const Fighter kFighters[] = {
    {"hero", DamageSet(0, 9.1f), DamageSet(0, 50.1f), HeroRates(0)},
    {"reincarnated hero", DamageSet(0, 9.1f), DamageSet(0, 50.1f), HeroRates(300)},
    {"slow ally", DamageSet(1, 5), DamageSet(1, 3), FriendRates(0.05f, 0.02f, 0)},
};

TEST(LevelSteps, FarLevelsLandWhereEveryStepWouldHaveTaken) {
  for (const Fighter& f : kFighters) {
    // 1000 is the last level reached by exact steps alone. 1001 and 1099 add a remainder shorter
    // than a century, 5000 adds exactly forty centuries, and 123457 adds 1224 centuries and 57
    // single steps.
    for (int levels : {1000, 1001, 1099, 5000, 123457}) {
      SCOPED_TRACE(std::string(f.name) + " at level " + std::to_string(levels));
      DamageSet d = f.damage, g = f.price, dw = f.damage, gw = f.price;
      ReplaySteps(levels, f.rates, d, g);
      for (int s = 0; s < levels; ++s) ApplyStep(s, f.rates, dw, gw);
      // Logarithms stay comparable where the values overflow a double, and across a carry: rate 1
      // with damage 1 is almost rate 0 with damage 999.99.
      EXPECT_NEAR(Log1000(d), Log1000(dw), 1e-4);
      EXPECT_NEAR(Log1000(g), Log1000(gw), 1e-4);
      // Up to here both sides perform the same float operations in the same order, so the
      // mantissas must match exactly.
      if (levels <= 1000) {
        EXPECT_EQ(d.damage, dw.damage);
        EXPECT_EQ(g.damage, gw.damage);
      }
    }
  }
  // The top of the int range replays at once into finite numbers.
  DamageSet d(0, 9.1f), g(0, 50.1f);
  ReplaySteps(2147483647, HeroRates(10000), d, g);
  EXPECT_TRUE(std::isfinite(d.rate) && d.rate > 1e8f) << d.rate;
  EXPECT_TRUE(d.damage >= 1.0f && d.damage < 1000.0f) << d.damage;
  EXPECT_TRUE(std::isfinite(g.rate) && g.rate > 1e7f) << g.rate;
}

TEST(LevelSteps, BuyingAsManyAsAffordableWithDeepPocketsMatchesTheWalk) {
  constexpr int kMax = 100000;
  for (const Fighter& f : kFighters) {
    for (int level : {0, 12345}) {
      // The first possible jump comes after 200 steps from level 0 and after 255 from level 12345,
      // so all three counts reach past it.
      for (int affordable : {900, 5000, 60000}) {
        SCOPED_TRACE(std::string(f.name) + " at level " + std::to_string(level) + ", gold for " +
                     std::to_string(affordable));
        DamageSet d = f.damage, g = f.price;
        ReplaySteps(level, f.rates, d, g);
        // The gold: a little over the walked total of `affordable` levels.
        const LevelUpContent costOf = WalkEveryStep(level, d, g, DamageSet(3e9f, 1), affordable + 1, f.rates);
        // The size of affordable + 1 ends this walk, and the step taken back leaves exactly
        // `affordable` levels.
        ASSERT_EQ(costOf.levelCount, affordable);
        // CalcBairitu multiplies by one plus its argument, so this is 0.1% above the cost.
        const DamageSet gold = DamageCalcMaster::CalcBairitu(costOf.totalNeedGold, 1e-3f);

        const LevelUpContent walked = WalkEveryStep(level, d, g, gold, kMax, f.rates);
        const LevelUpContent offer = PriceLevelUp(level, d, g, gold, kMax, f.rates);
        EXPECT_TRUE(offer.isEnableLevelUp);
        // One level of slack: totals jumped in log space round differently from walked ones and
        // may fall on the other side of the gold.
        EXPECT_NEAR(offer.levelCount, walked.levelCount, 1);
        EXPECT_NEAR(Log1000(offer.totalNeedGold), Log1000(walked.totalNeedGold), 1e-3);
        EXPECT_TRUE(DamageCalcMaster::CalcBool(gold, offer.totalNeedGold)) << "never more than the gold held";
        DamageSet dAfter = d, gAfter = g;
        for (int s = level; s < level + offer.levelCount; ++s) ApplyStep(s, f.rates, dAfter, gAfter);
        EXPECT_NEAR(Log1000(offer.nowNeedGold), Log1000(gAfter), 1e-3);
        // The gain is added back to the starting damage before comparing it with the walked value.
        EXPECT_NEAR(Log1000(DamageCalcMaster::CalcPlus(d, offer.nowAddDamage)), Log1000(dAfter), 1e-3);
      }
    }
  }
}

TEST(LevelSteps, ALevelNeverPassesTheTopOfTheIntRange) {
  const DamageSet endless(1e9f, 999);  // more gold than anything costs
  const StepRates rates = HeroRates(0);
  DamageSet d(0, 9.1f), g(0, 50.1f);
  ReplaySteps(2147483647 - 1000, rates, d, g);

  // The size allows 99,999 levels but 1000 remain below the top, so the room must decide the
  // count.
  const LevelUpContent nearTop = PriceLevelUp(2147483647 - 1000, d, g, endless, 100000, rates);
  EXPECT_TRUE(nearTop.isEnableLevelUp);
  EXPECT_EQ(nearTop.levelCount, 1000);

  // With no room left the offer is disabled whatever the size, even though d and g still belong to
  // a level 1000 lower.
  const LevelUpContent atTop = PriceLevelUp(2147483647, d, g, endless, 100000, rates);
  EXPECT_FALSE(atTop.isEnableLevelUp);
  const LevelUpContent oneAtTop = PriceLevelUp(2147483647, d, g, endless, 1, rates);
  EXPECT_FALSE(oneAtTop.isEnableLevelUp);

  // Gold past any price at MAX from level 0: bounded by the int range, not by a walk.
  const LevelUpContent all = PriceLevelUp(0, DamageSet(0, 9.1f), DamageSet(0, 50.1f), endless, 2147483647, rates);
  EXPECT_TRUE(all.isEnableLevelUp);
  EXPECT_GT(all.levelCount, 1000000);
}

// An offer as bits: a kept offer must be the very floats a fresh pricing gives.
std::vector<std::uint32_t> Bits(const LevelUpContent& c) {
  std::vector<std::uint32_t> out{static_cast<std::uint32_t>(c.levelCount), c.isEnableLevelUp ? 1u : 0u};
  // Bit patterns separate 0 from -0 and let a NaN match itself, which float comparison would not.
  for (const DamageSet* d : {&c.totalNeedGold, &c.nowNeedGold, &c.totalAddDamage, &c.nowAddDamage}) {
    out.push_back(std::bit_cast<std::uint32_t>(d->rate));
    out.push_back(std::bit_cast<std::uint32_t>(d->damage));
  }
  return out;
}

TEST(LevelSteps, AKeptOfferIsAlwaysTheFreshPricing) {
  // At 1e7 a float still holds whole numbers exactly, so the 1e7 + 1 in the list below is a
  // different rate.
  const DamageSet endless(1e7f, 999);
  for (const Fighter& f : kFighters) {
    for (int level : {1, 100000}) {
      for (int tani : {1, 11, 101, 100000}) {
        SCOPED_TRACE(std::string(f.name) + " at level " + std::to_string(level) + ", size " + std::to_string(tani));
        DamageSet d = f.damage, g = f.price;
        ReplaySteps(level, f.rates, d, g);
        // Endless gold lets the size end the offer, so `full` is the cost of the whole purchase,
        // and most golds below are placed around it.
        const DamageSet full = PriceLevelUp(level, d, g, endless, tani, f.rates).totalNeedGold;
        // Reuse asks for two whole powers of 1000 between the compared totals and the gold, so
        // distances of 1, 2 and 3 probe around that limit.
        const auto powersAbove = [&](float powers, float mantissa) { return DamageSet(full.rate + powers, mantissa); };
        // Gold that grows through every way an offer can end, then shrinks, then jumps about.
        const DamageSet golds[] = {
            DamageCalcMaster::CalcBairitu(full, -0.5f), full, DamageCalcMaster::CalcBairitu(full, 1e-6f),
            DamageCalcMaster::CalcBairitu(full, 0.01f), powersAbove(1, 1), powersAbove(1, 999), powersAbove(2, 1),
            powersAbove(2, 500), powersAbove(3, 1), endless, DamageSet(1e7f, 1000), DamageSet(1e7f + 1, 2),
            DamageSet(1e7f, 0.0005f),  // far above in exponent, with a mantissa too small for any price
            endless, powersAbove(2, 1), DamageCalcMaster::CalcBairitu(full, 0.01f), full, DamageSet(0, 0),
            endless, DamageSet(1.5e9f, 3), DamageSet(2.2e9f, 3), endless,
        };
        // One object lives through the whole list, so each answer is checked against whatever
        // state the previous gold left behind.
        KeptOffer kept;
        for (const DamageSet& gold : golds) {
          SCOPED_TRACE("gold " + std::to_string(gold.rate) + " / " + std::to_string(gold.damage));
          // The fresh pricing passes no GoldUse, so this also shows that recording one does not
          // alter the offer.
          EXPECT_EQ(Bits(kept.Price(level, d, g, gold, tani, f.rates)), Bits(PriceLevelUp(level, d, g, gold, tani, f.rates)));
        }
        // Any other input changed prices again, whatever the gold.
        EXPECT_EQ(Bits(kept.Price(level + 1, d, g, endless, tani, f.rates)),
                  Bits(PriceLevelUp(level + 1, d, g, endless, tani, f.rates)));
        // The raised level and the same gold were priced just before, so the changed size alone
        // must force a new pricing.
        EXPECT_EQ(Bits(kept.Price(level + 1, d, g, endless, tani + 1, f.rates)),
                  Bits(PriceLevelUp(level + 1, d, g, endless, tani + 1, f.rates)));
        const DamageSet more = DamageCalcMaster::CalcBairitu(g, 0.5f);
        EXPECT_EQ(Bits(kept.Price(level + 1, d, more, endless, tani + 1, f.rates)),
                  Bits(PriceLevelUp(level + 1, d, more, endless, tani + 1, f.rates)));
        EXPECT_EQ(Bits(kept.Price(level + 1, more, more, endless, tani + 1, HeroRates(7))),
                  Bits(PriceLevelUp(level + 1, more, more, endless, tani + 1, HeroRates(7))));
      }
    }
  }
}

TEST(LevelSteps, WithMoreGoldThanTheSizeCostsOnlyTheGoldsMantissaCounts) {
  const StepRates rates = HeroRates(0);
  DamageSet d(0, 9.1f), g(0, 50.1f);
  ReplaySteps(100000, rates, d, g);
  GoldUse use;
  // The returned offer is ignored; what matters is the record in `use`, where the size and not the
  // gold ended the loop.
  PriceLevelUp(100000, d, g, DamageSet(1e7f, 999), 100000, rates, &use);
  EXPECT_TRUE(use.sameWithMoreGold);
  EXPECT_TRUE(SameOfferWith(use, DamageSet(1e7f + 5, 1)));
  EXPECT_FALSE(SameOfferWith(use, DamageSet(1e7f - 1, 999))) << "less gold is priced again";
  // A higher exponent is not enough: the mantissa must still pass CalcBool against the largest
  // compared total, and 1e-6 does not.
  EXPECT_FALSE(SameOfferWith(use, DamageSet(1e7f + 5, 1e-6f)));

  // Gold that runs out before the size: any more gold could buy more.
  const DamageSet some = PriceLevelUp(100000, d, g, DamageSet(1e7f, 999), 500, rates).totalNeedGold;
  // `some` is the exact total of a 499-level offer. Affordability needs strictly more than the
  // price, so this pricing ends on the gold, long before its size.
  PriceLevelUp(100000, d, g, some, 100000, rates, &use);
  EXPECT_FALSE(use.sameWithMoreGold);
  EXPECT_FALSE(SameOfferWith(use, DamageCalcMaster::CalcBairitu(some, 0.01f)));
}

}  // namespace
}  // namespace orv::level_steps
