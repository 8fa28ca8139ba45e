/*
 * Checks the header rules with tables of inputs placed on and beside their limits. Idle gold is
 * followed from seconds away to payout, the video clock both in single steps and over a full
 * simulated wait, and the labels through both the string and the buffer versions. The rules are
 * plain functions, so no engine or widget is set up.
 */
#include "game/ui/header_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace orv {
namespace header_rules {
namespace {

// Expands a DamageSet to a plain number: each rate step is a factor of 1000, so rate 1 with damage
// 5 is 5000.
double Value(const DamageSet& d) { return static_cast<double>(d.damage) * std::pow(1000.0, d.rate); }

TEST(HeaderRulesHouchiGold, OfferGrowsPerTwoHundredSecondsUpToTwentyThousand) {
  struct Case {
    std::int64_t seconds;
    int times;  // multiple of the hero's step price; 0 = no offer
  };
  // Pairs such as 100 and 101 or 199 and 200 sit on either side of a step. 19999 s gives k = 100
  // and 101 times the price, 20000 s reaches the cap at 102, and INT64_MAX shows that the clamp
  // holds at the largest input.
  const std::vector<Case> cases = {
      {-3600, 0}, {0, 0},       {100, 0},      {101, 2},       {199, 2},          {200, 3},
      {399, 3},   {400, 4},     {19999, 101},  {20000, 102},   {1000000, 102},    {INT64_MAX, 102},
  };
  const DamageSet heroGoldSet(1, 5);  // 5 K
  for (const Case& c : cases) {
    const std::optional<DamageSet> offer = CalcHouchiGold(c.seconds, heroGoldSet);
    if (c.times == 0) {
      EXPECT_FALSE(offer.has_value()) << c.seconds;
      continue;
    }
    // An assert rather than an expect, because the next line dereferences the offer.
    ASSERT_TRUE(offer.has_value()) << c.seconds;
    // Compared as a ratio because the amounts are floats and range from 10,000 to 510,000.
    EXPECT_NEAR(Value(*offer) / (5000.0 * c.times), 1.0, 1e-6) << c.seconds;
  }
}

TEST(HeaderRulesHouchiGold, StartUpNeedsTheServerRecordAndTakingTheOfferPaysItOnce) {
  EXPECT_FALSE(StartUpHouchiTime(false, 5000, 1000).has_value());
  EXPECT_EQ(StartUpHouchiTime(true, 5000, 1000), 4000);
  EXPECT_EQ(StartUpHouchiTime(true, 1000, 5000), -4000);  // clock moved back: offers nothing
  EXPECT_FALSE(CalcHouchiGold(*StartUpHouchiTime(true, 1000, 5000), DamageSet(0, 10)).has_value());

  // 250 s gives k = 2 and so three times the step price of 10. The offer of 30 on top of 100 makes
  // the 130 expected below.
  DamageSet offer = *CalcHouchiGold(250, DamageSet(0, 10));
  const DamageSet gold = PressHouchiGoldButton(DamageSet(0, 100), offer);
  EXPECT_FLOAT_EQ(gold.damage, 130);
  EXPECT_EQ(gold.rate, 0);
  EXPECT_EQ(offer.damage, 0);
  EXPECT_EQ(offer.rate, 0);
}

TEST(HeaderRulesDougaOffer, TimerStandsStillWhileShownAndRestartsOnExpiry) {
  struct Case {
    float timer, dt;
    bool shown;
    float after;
    bool due;
  };
  // The pick is 777 throughout, a value no timer here reaches by counting, so seeing it proves a
  // restart.
  const std::vector<Case> cases = {
      {300, 1, false, 299, false},
      {300, 1, true, 300, false},     // the button is up
      {0.5f, 1, false, 777, true},    // expired: restart at the pick
      {0, 0, false, 0, false},        // zero is not yet expired
  };
  for (const Case& c : cases) {
    const DougaTick tick = DougaTimerStep(c.timer, c.dt, c.shown, 777);
    EXPECT_FLOAT_EQ(tick.dougaTimer, c.after) << c.timer;
    EXPECT_EQ(tick.offerDue, c.due) << c.timer;
  }
}

TEST(HeaderRulesDougaOffer, FirstOfferComesAfterThreeHundredSecondsAtFortyEightFrames) {
  float timer = kDougaFirstOffer;
  int frames = 0;
  // The step is a pure function, so calling it once in the condition and again in the body gives
  // the same tick.
  while (!DougaTimerStep(timer, 1.0f / 48, false, kDougaOfferMin).offerDue) {
    timer = DougaTimerStep(timer, 1.0f / 48, false, kDougaOfferMin).dougaTimer;
    // About 14,400 frames are expected; the limit ends the test if the timer never expires.
    ASSERT_LT(++frames, 20000);
  }
  // The expiring frame ends the loop uncounted, hence the + 1. The tolerance of 0.05 s is about
  // two frames and absorbs rounding from repeated float subtraction.
  EXPECT_NEAR((frames + 1) / 48.0, 300.0, 0.05);
}

TEST(HeaderRulesDougaOffer, OnlyAFinishedVideoPaysButEveryEndRestores) {
  struct Case {
    ShowResult result;
    int crystal;
    bool restores;
  };
  const std::vector<Case> cases = {{ShowResult::Finished, 30, true},
                                   {ShowResult::Failed, 0, true},
                                   {ShowResult::Skipped, 0, true},
                                   {ShowResult::Other, 0, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(DougaRewardCrystal(c.result), c.crystal);
    EXPECT_EQ(DougaRestores(c.result), c.restores);
  }
}

TEST(HeaderRulesLabels, TimeTextHasTwoDecimalsWithMidpointsAwayFromZero) {
  struct Case {
    float seconds;
    const char* text;
  };
  // 0.125, 0.375 and 9.625 are exact in binary, so they are true midpoints. 9.996 checks the carry
  // into the whole seconds, and 1e20 takes the branch for very large values.
  const std::vector<Case> cases = {
      {7.5f, "7.50"},   {10, "10.00"},    {0, "0.00"},     {9.996f, "10.00"}, {2.004f, "2.00"},
      {0.125f, "0.13"}, {0.375f, "0.38"}, {9.625f, "9.63"}, {-1.5f, "-1.50"}, {-0.001f, "0.00"},
      {35.5f, "35.50"}, {1e20f, "100000002004087734272.00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeText(c.seconds), c.text);
    char buffer[kTimeTextMaxLength];
    // The string is built from the returned length because the buffer has no terminator.
    EXPECT_EQ(std::string(buffer, TimeTextTo(c.seconds, buffer)), c.text);
  }
}

TEST(HeaderRulesLabels, HpTextAppendsOneBlankAndHpToTheValueText) {
  // Values below 1000 already end in the blank of an empty unit.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1.5 K", "1.5 K HP"}, {"123 ", "123  HP"}, {"", " HP"}};
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(EnemyHpText(value), text);
    char buffer[32];
    EXPECT_EQ(std::string(buffer, EnemyHpTextTo(value, buffer)), text);
  }
}

}  // namespace
}  // namespace header_rules
}  // namespace orv
