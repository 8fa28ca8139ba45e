#include "game/core/big_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace orv {
namespace {

using DCM = DamageCalcMaster;

// ---- The documented worked examples, one table ----------------------------------------------

enum class Op { Tani, Plus, Mainasu, Bairitu, Gage };

struct Example {
  Op op;
  DamageSet a;
  DamageSet b;         // second operand (Plus, Mainasu) or current HP (Gage; `a` is the max)
  float bairitu = 0;   // Bairitu only
  std::string text;    // Tani
  DamageSet value;     // Plus, Mainasu, Bairitu
  float gage = 0;      // Gage
};

Example Tani(DamageSet d, std::string text) { return {Op::Tani, d, {}, 0, std::move(text), {}, 0}; }
Example Plus(DamageSet a, DamageSet b, DamageSet r) { return {Op::Plus, a, b, 0, "", r, 0}; }
Example Minus(DamageSet a, DamageSet b, DamageSet r) { return {Op::Mainasu, a, b, 0, "", r, 0}; }
Example Times(DamageSet a, float k, DamageSet r) { return {Op::Bairitu, a, {}, k, "", r, 0}; }
Example Gage(DamageSet max, DamageSet now, float g) { return {Op::Gage, max, now, 0, "", {}, g}; }

const std::vector<Example> kExamples = {
    Tani({0, 12.6f}, "13 "),
    Tani({0, 2.5f}, "2 "),
    Tani({1, 0.5f}, "500 "),
    Tani({1, 1.5f}, "1.5 K"),
    Tani({2, 1.5f}, "1.5 M"),
    Tani({3, 12.5f}, "12.5 T"),
    Tani({4, 7}, "7 a"),
    Tani({29, 1}, "1 z"),
    Tani({30, 1}, "1 aa"),
    Tani({31, 1}, "1 ab"),
    Tani({56, 1}, "1 ba"),
    Tani({705, 1}, "1 zz"),
    Tani({706, 1}, "1 aaa"),
    Tani({732, 1}, "1 aba"),
    Tani({1382, 1}, "1 baa"),
    Plus({1, 900}, {1, 200}, {2, 1.1f}),
    Plus({1, 5}, {0, 700}, {1, 5.7f}),
    Plus({0, 700}, {1, 1.5f}, {1, 2.2f}),
    Plus({0, 700}, {3, 1.5f}, {3, 1.5f}),
    Plus({3, 1.5f}, {0, 700}, {3, 1.5f}),
    Plus({2, 0.0005f}, {1, 5}, {1, 5.5f}),
    Minus({1, 1.5f}, {1, 0.7f}, {1, 0.8f}),
    Minus({1, 1.5f}, {0, 700}, {1, 0.8f}),
    Minus({3, 1.5f}, {1, 500}, {3, 1.5f - 500.0f / 1000000.0f}),
    Minus({1, 1.5f}, {1, 1.5f}, {0, 0}),
    Minus({1, 1.5f}, {2, 1}, {0, 0}),
    Times({1, 800}, 0.5f, {2, 1.2f}),
    Times({0, 10}, 3, {0, 40}),
    Gage({1, 2}, {1, 0.5f}, 0.25f),
    Gage({2, 2}, {1, 500}, 0.25f),
    Gage({3, 2}, {1, 5}, 100),
};

class WorkedExample : public testing::TestWithParam<Example> {};

TEST_P(WorkedExample, GivesTheDocumentedResult) {
  const Example& e = GetParam();
  const DamageSet a = e.a, b = e.b;
  DamageSet got;
  switch (e.op) {
    case Op::Tani:
      EXPECT_EQ(DCM::CalcTani(e.a), e.text);
      return;
    case Op::Gage:
      EXPECT_FLOAT_EQ(DCM::CalcGage(e.a, e.b), e.gage);
      return;
    case Op::Plus: got = DCM::CalcPlus(e.a, e.b); break;
    case Op::Mainasu: got = DCM::CalcMainasu(e.a, e.b); break;
    case Op::Bairitu: got = DCM::CalcBairitu(e.a, e.bairitu); break;
  }
  EXPECT_EQ(got.rate, e.value.rate);
  EXPECT_FLOAT_EQ(got.damage, e.value.damage);
  // Operations hand back a fresh value and leave their operands alone.
  EXPECT_EQ(a.rate, e.a.rate);
  EXPECT_EQ(a.damage, e.a.damage);
  EXPECT_EQ(b.rate, e.b.rate);
  EXPECT_EQ(b.damage, e.b.damage);
}

INSTANTIATE_TEST_SUITE_P(BigNumber, WorkedExample, testing::ValuesIn(kExamples));

// ---- Rules the examples leave implicit -------------------------------------------------------

TEST(CalcPlus, ZeroIsNeutralOnEitherSide) {
  for (DamageSet x : {DamageSet(0, 7), DamageSet(1, 2.5f), DamageSet(2, 999), DamageSet(6, 1)}) {
    const DamageSet left = DCM::CalcPlus(DamageSet(), x);
    EXPECT_EQ(left.rate, x.rate);
    EXPECT_EQ(left.damage, x.damage);
    const DamageSet right = DCM::CalcPlus(x, DamageSet());
    EXPECT_EQ(right.rate, x.rate);
    EXPECT_EQ(right.damage, x.damage);
  }
}

TEST(CalcPlus, SpentHighExponentFallsBackBeforeAdding) {
  const DamageSet r = DCM::CalcPlus({5, 0}, {0, 7});
  EXPECT_EQ(r.rate, 0);
  EXPECT_EQ(r.damage, 7);
  // A negative first mantissa counts as zero, the second operand is taken as it is.
  const DamageSet n = DCM::CalcPlus({0, -50}, {0, 7});
  EXPECT_EQ(n.rate, 0);
  EXPECT_EQ(n.damage, 7);
}

TEST(CalcPlus, OneStepUpIsNotRenormalised) {
  // 999 + 900 K: the larger operand wins the exponent and the carried 0.9 pushes it past 1000.
  const DamageSet r = DCM::CalcPlus({0, 900}, {1, 999.5f});
  EXPECT_EQ(r.rate, 1);
  EXPECT_FLOAT_EQ(r.damage, 1000.4f);
  EXPECT_EQ(DCM::CalcTani(r), "1000.4 K");
}

TEST(CalcPlus, ExponentsAreTruncatedBeforeComparing) {
  // 1.9 and 1.2 are the same step: the mantissas add and the first exponent stays.
  const DamageSet same = DCM::CalcPlus({1.9f, 2}, {1.2f, 3});
  EXPECT_EQ(same.rate, 1.9f);
  EXPECT_EQ(same.damage, 5);
  // A first exponent of 0.5 is one step below 1.2: it moves up by the whole-step difference.
  const DamageSet up = DCM::CalcPlus({0.5f, 500}, {1.2f, 3});
  EXPECT_EQ(up.rate, 1.5f);
  EXPECT_FLOAT_EQ(up.damage, 3.5f);
}

TEST(CalcMainasu, GapsOfTwoOrMoreUseOneDivisor) {
  const DamageSet r = DCM::CalcMainasu({4, 1}, {1, 999});
  EXPECT_EQ(r.rate, 4);
  EXPECT_FLOAT_EQ(r.damage, 0.999001f);
}

TEST(CalcMainasu, LeavesSmallMantissasStandingAndShowsThemOneUnitLower) {
  const DamageSet r = DCM::CalcMainasu({1, 1.5f}, {1, 1.4996f});
  EXPECT_EQ(r.rate, 1);
  EXPECT_GT(r.damage, 0);
  EXPECT_EQ(DCM::CalcTani(r), "0 ");
  EXPECT_EQ(DCM::CalcTani({1, 0.8f}), "800 ");
  EXPECT_EQ(DCM::CalcTani({1, 0.0004f}), "0 ");
}

TEST(CalcBool, MeansStrictlyGreater) {
  struct Case { DamageSet a, b; bool greater; };
  const Case cases[] = {
      {{1, 1.5f}, {1, 1.5f}, false},  // holding exactly the price is not enough
      {{1, 1.5f}, {1, 1.4f}, true},   {{1, 1.4f}, {1, 1.5f}, false},
      {{2, 1}, {1, 999}, true},       {{1, 999}, {2, 1}, false},
      {{0, 0}, {0, 0}, false},        {{0, 1}, {0, 0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DCM::CalcBool(c.a, c.b), c.greater) << c.a.rate << "," << c.a.damage << " vs " << c.b.rate << "," << c.b.damage;
  }
}

TEST(CalcGage, ZeroCurrentIsEmptyWhateverTheMaximum) {
  EXPECT_EQ(DCM::CalcGage({5, 3}, {0, 0}), 0);
  EXPECT_EQ(DCM::CalcGage({0, 0}, {0, 0}), 0);
  EXPECT_EQ(DCM::CalcGage({0, 10}, {0, 0}), 0);
}

TEST(CalcInput, CopiesBothFieldsIntoTheFirstOperand) {
  DamageSet target(1, 2);
  DCM::CalcInput(target, DamageSet(7, 3.5f));
  EXPECT_EQ(target.rate, 7);
  EXPECT_EQ(target.damage, 3.5f);
}

// ---- Single precision, in order ---------------------------------------------------------------
// These results differ in the last bit (or in the shown digit) from the same steps done in
// double, so they fail if a mantissa step is widened.

TEST(BigNumberPrecision, MantissaStepsStayInFloat) {
  const DamageSet r = DCM::CalcBairitu({0, 3}, 0.1f);
  EXPECT_EQ(r.damage, 0x1.a66668p+1f);  // (0.1f + 1) * 3 in float; in double it rounds lower
  const DamageSet r2 = DCM::CalcBairitu({0, 17.3f}, 0.2f);
  EXPECT_EQ(r2.damage, 0x1.4c28f6p+4f);
}

TEST(BigNumberPrecision, TaniScalesSmallMantissasInFloatThenRoundsHalfToEven) {
  // 0.0055f * 1000 is exactly 5.5 in float (ties up to 6); in double it is 5.4999...
  EXPECT_EQ(DCM::CalcTani({1, 0.0055f}), "6 ");
  EXPECT_EQ(DCM::CalcTani({1, 0.0085f}), "8 ");
  EXPECT_EQ(DCM::CalcTani({1, 1.125f}), "1.12 K");
  EXPECT_EQ(DCM::CalcTani({1, 1.375f}), "1.38 K");
  EXPECT_EQ(DCM::CalcTani({0, 3.5f}), "4 ");
}

// ---- Formatting ---------------------------------------------------------------------------

TEST(CalcTani, WritesTheShortestGeneralForm) {
  struct Case { DamageSet d; const char* text; };
  const Case cases[] = {
      {{0, 0}, "0 "},           {{0, 123}, "123 "},        {{1, 7.25f}, "7.25 K"},
      {{2, 12}, "12 M"},        {{1, 1.1f}, "1.1 K"},      {{1, 999.996f}, "1000 K"},  // no carry
      {{0, 999.4f}, "999 "},    {{3, 100.001f}, "100 T"},  {{0, -0.2f}, "0 "},
      {{1.9f, 1.5f}, "1.5 K"},  // exponent truncated
      {{0, -1.5f}, "-2 "},      {{0, 123456789.0f}, "123456792 "},  // the float's own digits
      {{0, 1e20f}, "1.00000002004088e+20 "},
  };
  for (const Case& c : cases) EXPECT_EQ(DCM::CalcTani(c.d), c.text);
}

TEST(CalcTani, SuffixesCoverTheWholeRangeWithoutGaps) {
  // Exponent e and e + 1 never share a suffix, and the last one is zzz.
  std::string previous;
  for (int n = 0; n < 30 + 26 * 26 + 26 * 26 * 26; ++n) {
    const std::string text = DCM::CalcTani({static_cast<float>(n), 1});
    ASSERT_EQ(text.substr(0, 2), "1 ");
    ASSERT_NE(text, previous) << n;
    previous = text;
  }
  EXPECT_EQ(previous, "1 zzz");
}

TEST(CalcTani, ExponentsWithoutASuffixStillFormat) {
  struct Case { DamageSet d; const char* text; };
  const Case cases[] = {
      {{18282, 1}, "1 e18282"},  // one past zzz
      {{-2, 5}, "5 e-2"},
      {{1e12f, 2}, "2 e2147483647"},
      {{std::numeric_limits<float>::quiet_NaN(), 3}, "3 "},
  };
  for (const Case& c : cases) EXPECT_EQ(DCM::CalcTani(c.d), c.text);
}

TEST(BigNumber, NonFiniteValuesDoNotHang) {
  const float inf = std::numeric_limits<float>::infinity();
  const DamageSet r = DCM::CalcBairitu({1, 1e30f}, 1e30f);
  EXPECT_TRUE(std::isinf(r.damage));
  EXPECT_FALSE(DCM::CalcTani(r).empty());
  EXPECT_TRUE(std::isinf(DCM::CalcPlus({0, inf}, {0, 1}).damage));
}

// ---- Notations: one row per value, its text in each notation --------------------------------

class Notation : public ::testing::Test {
 protected:
  void TearDown() override { DCM::SetNotation(NumberNotation::Suffix); }
  static std::string In(NumberNotation n, DamageSet d) {
    DCM::SetNotation(n);
    std::string text = DCM::CalcTani(d);
    char buf[DCM::kTaniMaxLength];
    EXPECT_EQ(std::string(buf, DCM::CalcTaniTo(d, buf)), text) << "the buffer form must agree";
    return text;
  }
};

TEST_F(Notation, EveryValueReadsInAllThree) {
  struct Case { DamageSet d; const char* suffix; const char* scientific; const char* engineering; };
  const Case cases[] = {
      {{0, 1}, "1 ", "1 ", "1 "},
      {{0, 999}, "999 ", "999 ", "999 "},
      {{1, 1}, "1 K", "1e3", "1e3"},                         // 1,000
      {{5, 1.5f}, "1.5 b", "1.5e15", "1.5e15"},
      {{4, 123.456f}, "123.46 a", "1.23e14", "123.46e12"},
      {{5, 12.5f}, "12.5 b", "1.25e16", "12.5e15"},
      {{100, 1}, "1 cs", "1e300", "1e300"},
      {{29, 1}, "1 z", "1e87", "1e87"},                      // last one-letter suffix
      {{30, 1}, "1 aa", "1e90", "1e90"},                     // first two-letter one
      {{706, 1}, "1 aaa", "1e2118", "1e2118"},
      {{1, 0.8f}, "800 ", "800 ", "800 "},                   // fell below 1 by subtraction
      {{2, 0.5f}, "500 K", "5e5", "500e3"},
      {{1, 999.999f}, "1000 K", "1e6", "1e6"},               // rounding carries only in e-forms
      {{0, 0}, "0 ", "0 ", "0 "},
      {{-2, 5}, "5 e-2", "5e-6", "5e-6"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    EXPECT_EQ(In(NumberNotation::Suffix, c.d), c.suffix);
    EXPECT_EQ(In(NumberNotation::Scientific, c.d), c.scientific);
    EXPECT_EQ(In(NumberNotation::Engineering, c.d), c.engineering);
  }
}

// The sample readies drawing numbers: a pair of characters a number shows that the sample lacks
// would be checked in the frame it first appears. Two- and three-letter suffixes are left out.
TEST_F(Notation, TheSampleHoldsEveryPairANumberShows) {
  const std::string_view sample = DCM::TaniSample();
  auto held = [&](char a, char b) { return sample.find(std::string{a, b}) != std::string_view::npos; };
  const float mantissas[] = {0, 0.0004f, 0.5f, 1, 1.5f, 9.99f, 12.5f, 100, 123.456f, 999.999f};
  for (NumberNotation n : {NumberNotation::Suffix, NumberNotation::Scientific, NumberNotation::Engineering})
    for (int rate = -3; rate < 30; ++rate)
      for (float m : mantissas) {
        const std::string text = In(n, {static_cast<float>(rate), m});
        for (std::size_t i = 1; i < text.size(); ++i)
          EXPECT_TRUE(held(text[i - 1], text[i])) << "\"" << text << "\" at " << i;
      }
}

TEST_F(Notation, NonFiniteValuesStillFormat) {
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(In(NumberNotation::Scientific, {3, inf}).empty());
  EXPECT_FALSE(In(NumberNotation::Engineering, {1e12f, 2}).empty());
}

}  // namespace
}  // namespace orv
