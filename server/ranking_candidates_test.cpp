// The ranking's candidate set against a full sort of every player, through rises, falls below
// the floor, cut-backs and the rebuilds it asks for.

#include "server/ranking_candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace orv::server {
namespace {

std::vector<RankingKey> Sorted(std::vector<RankingKey> all) {
  std::sort(all.begin(), all.end(), RanksBefore);
  return all;
}

std::vector<int64_t> BestIds(const std::vector<RankingKey>& all, int limit) {
  std::vector<int64_t> ids;
  for (const RankingKey& k : Sorted(all)) {
    if (static_cast<int>(ids.size()) == limit) break;
    ids.push_back(k.id);
  }
  return ids;
}

TEST(RankingCandidates, OrderIsCountThenStageThenTapsThenFirstPosted) {
  const RankingKey a{5, 0, 0, 9}, b{4, 99, 99, 1}, c{4, 99, 98, 1}, d{4, 99, 98, 2};
  EXPECT_TRUE(RanksBefore(a, b));
  EXPECT_TRUE(RanksBefore(b, c));
  EXPECT_TRUE(RanksBefore(c, d));
  EXPECT_FALSE(RanksBefore(d, c));
  EXPECT_FALSE(RanksBefore(c, c));
}

TEST(RankingCandidates, FollowsAFullSortThroughRisesAndFalls) {
  constexpr int kLimit = 3;
  for (const int players : {2, 5, 40}) {  // fewer than kept, about as many, many more
    std::mt19937 rng(static_cast<unsigned>(players));
    // Narrow ranges, so ties go down to the id.
    std::uniform_int_distribution<int> small(0, 3);
    std::vector<RankingKey> all;
    RankingCandidates set(4);
    auto rebuild = [&] {
      std::vector<RankingKey> best = Sorted(all);
      if (static_cast<int>(best.size()) > set.Keep()) best.resize(static_cast<size_t>(set.Keep()));
      set.Reset(best);
    };
    for (int i = 0; i < players; ++i) all.push_back({small(rng), small(rng), small(rng), i + 1});
    rebuild();
    int rebuilds = 0;
    for (int step = 0; step < 2000; ++step) {
      // Every third step the player at the top falls, so the set runs short and is rebuilt.
      const bool fall = step % 3 == 0;
      RankingKey& k = all[fall ? static_cast<size_t>(BestIds(all, 1)[0] - 1) : rng() % all.size()];
      RankingKey moved{small(rng), small(rng), small(rng), k.id};
      if (fall) moved.tenseicount = 0;
      k = moved;
      set.Update(moved);
      if (set.NeedsRebuild(kLimit)) {
        ++rebuilds;
        rebuild();
      }
      ASSERT_EQ(set.Best(kLimit), BestIds(all, kLimit)) << players << " players, step " << step;
      ASSERT_LT(set.Size(), static_cast<size_t>(2 * set.Keep()));
    }
    if (players > 4) {
      EXPECT_GT(rebuilds, 0) << players;
    }
  }
}

}  // namespace
}  // namespace orv::server
