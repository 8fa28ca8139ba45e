// Opponent draws from the in-memory sample: no rows read between reads of the sample, the draw's
// rules kept over a sample, a stale sample read again, failures reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "server/storage.h"

namespace orv::server {
namespace {

using namespace std::chrono_literals;

// The database's three pick queries over players kept in (tenseicount, rkey) order, counting
// the rows it hands out.
class FakeDatabase final : public PickSource {
 public:
  void Add(int32_t tenseicount, int players) {
    for (int i = 0; i < players; ++i) {
      PickedPlayer p;
      p.id = static_cast<int64_t>(players_.size()) + 1;
      p.rkey = NewRandomKey();
      p.record.summary.uid = "u" + std::to_string(p.id);
      p.record.summary.tenseicount = tenseicount;
      players_.push_back(std::move(p));
    }
    std::sort(players_.begin(), players_.end(), [](const PickedPlayer& a, const PickedPlayer& b) {
      return std::tie(a.record.summary.tenseicount, a.rkey) <
             std::tie(b.record.summary.tenseicount, b.rkey);
    });
  }

  std::vector<std::pair<int32_t, int64_t>> Counts() override {
    Check();
    std::vector<std::pair<int32_t, int64_t>> out;
    for (const auto& p : players_) {
      const int32_t t = p.record.summary.tenseicount;
      if (out.empty() || out.back().first != t) out.emplace_back(t, 0);
      ++out.back().second;
    }
    return out;
  }
  void Run(int32_t t, int64_t from, bool below, int limit, std::vector<PickedPlayer>& out) override {
    Check();
    for (const auto& p : players_) {
      if (limit == 0) break;
      if (p.record.summary.tenseicount != t || (below ? p.rkey >= from : p.rkey < from)) continue;
      Hand(p, out);
      --limit;
    }
  }
  void Range(int32_t lo, int32_t hi, int limit, std::vector<PickedPlayer>& out) override {
    Check();
    for (const auto& p : players_) {
      if (limit == 0) break;
      const int32_t t = p.record.summary.tenseicount;
      if (t < lo || t > hi) continue;
      Hand(p, out);
      --limit;
    }
  }

  std::atomic<int64_t> rowsRead{0};
  std::atomic<bool> failing{false};

 private:
  void Check() const {
    if (failing) throw StorageError("database gone");
  }
  void Hand(const PickedPlayer& p, std::vector<PickedPlayer>& out) {
    ++rowsRead;
    out.push_back(p);
  }
  std::vector<PickedPlayer> players_;
};

class OpponentPoolTest : public ::testing::Test {
 protected:
  std::unique_ptr<OpponentPool> Pool(std::chrono::milliseconds maxAge) {
    return std::make_unique<OpponentPool>(
        [this](const std::function<void(PickSource&)>& use) { use(db_); }, maxAge);
  }
  static std::set<int64_t> Ids(const std::vector<PickedPlayer>& picked) {
    std::set<int64_t> ids;
    for (const auto& p : picked) ids.insert(p.id);
    return ids;
  }
  FakeDatabase db_;
};

TEST_F(OpponentPoolTest, DrawsReadNoRowsWhileTheSampleIsFreshAndKeepTheDrawsRules) {
  db_.Add(0, 10);
  db_.Add(1, 20000);  // sampled, not read whole
  db_.Add(2, 30);
  db_.Add(9, 40);
  auto pool = Pool(1h);
  pool->Pick(5, 20, "");
  const int64_t afterFirst = db_.rowsRead;
  EXPECT_LE(afterFirst, OpponentPool::kBudget + 3 * OpponentPool::kSmallGroup);

  struct Case {
    const char* what;
    int32_t are;
    std::string exclude;
    int32_t lowest, highest;  // of the tenseicounts allowed
  };
  const Case cases[] = {
      {"at or below are", 5, "", 0, 2},
      {"never the asker", 0, "u3", 0, 0},  // the group of ten: all but the asker, then above
      {"topped up from the nearest above", -1, "", 0, 0},
  };
  for (const Case& c : cases) {
    for (int list = 0; list < 50; ++list) {
      const auto picked = pool->Pick(c.are, 20, c.exclude);
      ASSERT_EQ(picked.size(), 20u) << c.what;
      EXPECT_EQ(Ids(picked).size(), 20u) << c.what << ": distinct";
      int below = 0;
      for (const auto& p : picked) {
        EXPECT_NE(p.record.summary.uid, c.exclude) << c.what;
        const int32_t t = p.record.summary.tenseicount;
        below += t <= c.are;
        EXPECT_LE(t, std::max(c.are, int32_t{1})) << c.what << ": nearest above first";
      }
      // Everyone at or below who may be drawn is, before anyone above.
      if (c.are == 0) {
        EXPECT_EQ(below, 9) << c.what;
      }
      if (c.are < 0) {
        EXPECT_EQ(below, 0) << c.what;
      }
    }
  }
  EXPECT_EQ(db_.rowsRead, afterFirst);  // 150 lists, not one row read
}

TEST_F(OpponentPoolTest, NewPlayersAreDrawnOnceTheSampleIsReadAgain) {
  db_.Add(0, 3);
  auto fresh = Pool(30ms);
  auto held = Pool(1h);
  EXPECT_EQ(fresh->Pick(0, 20, "").size(), 3u);
  EXPECT_EQ(held->Pick(0, 20, "").size(), 3u);
  db_.Add(0, 2);
  std::this_thread::sleep_for(40ms);
  EXPECT_EQ(fresh->Pick(0, 20, "").size(), 5u);
  EXPECT_EQ(held->Pick(0, 20, "").size(), 3u);
}

TEST_F(OpponentPoolTest, ASampleThatCannotBeReadFailsTheDrawUntilTheDatabaseIsBack) {
  db_.Add(0, 3);
  db_.failing = true;
  auto pool = Pool(200ms);
  EXPECT_THROW(pool->Pick(0, 20, ""), StorageError);
  db_.failing = false;
  EXPECT_EQ(pool->Pick(0, 20, "").size(), 3u);
  // Past half its age a draw asks for a read in the background; that one fails, and the old
  // sample serves only until it is too old.
  db_.failing = true;
  std::this_thread::sleep_for(120ms);
  EXPECT_EQ(pool->Pick(0, 20, "").size(), 3u);
  std::this_thread::sleep_for(100ms);
  EXPECT_THROW(pool->Pick(0, 20, ""), StorageError);
}

// A group's sample may be smaller than a long list; such lists go to the database.
TEST_F(OpponentPoolTest, ListsLongerThanASampleStillGetEveryoneTheyAskFor) {
  db_.Add(0, 1000);    // a small share of everyone: its sample is the smallest
  db_.Add(1, 131000);
  auto pool = Pool(1h);
  const auto picked = pool->Pick(0, 100, "");
  EXPECT_EQ(Ids(picked).size(), 100u);
  for (const auto& p : picked) EXPECT_EQ(p.record.summary.tenseicount, 0);
}

}  // namespace
}  // namespace orv::server
