#include "server/rate_limiter.h"

#include <gtest/gtest.h>

namespace orv::server {
namespace {

TEST(RateLimiter, BurstThenRefillAtTheRatePerClient) {
  RateLimiter limiter(2, 3);  // 2 per second, bursts of 3
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("a", 100.0)) << i;
  int retry = 0;
  EXPECT_FALSE(limiter.Allow("a", 100.0, &retry));
  EXPECT_EQ(retry, 1);
  EXPECT_TRUE(limiter.Allow("b", 100.0));  // another client has its own bucket
  EXPECT_FALSE(limiter.Allow("a", 100.2));  // 0.4 of a token back: not enough
  EXPECT_TRUE(limiter.Allow("a", 100.5));
  EXPECT_FALSE(limiter.Allow("a", 100.5));
  // A long pause refills only up to the burst.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.Allow("a", 1000.0)) << i;
  EXPECT_FALSE(limiter.Allow("a", 1000.0));
}

TEST(RateLimiter, RetryAfterCoversTheWaitForOneToken) {
  RateLimiter limiter(0.1, 1);  // one request per 10 s
  EXPECT_TRUE(limiter.Allow("a", 0));
  int retry = 0;
  EXPECT_FALSE(limiter.Allow("a", 0, &retry));
  EXPECT_EQ(retry, 10);
}

TEST(RateLimiter, SweepKeepsDrainedClients) {
  RateLimiter limiter(1, 2);
  EXPECT_TRUE(limiter.Allow("z", 20));  // first sweep at 20 s; the next is due at 30 s
  EXPECT_TRUE(limiter.Allow("a", 29.9));
  EXPECT_TRUE(limiter.Allow("a", 29.9));
  EXPECT_TRUE(limiter.Allow("z", 30));   // sweeps while "a" is still empty
  EXPECT_FALSE(limiter.Allow("a", 30));  // forgetting "a" would have handed it a fresh burst
  // Once refilled, a forgotten bucket and a kept one behave alike.
  EXPECT_TRUE(limiter.Allow("a", 45));
  EXPECT_TRUE(limiter.Allow("a", 45));
  EXPECT_FALSE(limiter.Allow("a", 45));
}

TEST(RateLimiter, ZeroRateMeansNoLimit) {
  RateLimiter limiter(0, 1);
  for (int i = 0; i < 100; ++i) EXPECT_TRUE(limiter.Allow("a", 0));
}

}  // namespace
}  // namespace orv::server
