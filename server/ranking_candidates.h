#pragma once
// The players who can reach the top of the ranking, kept in memory so `players` needs no index
// on the ranking order (tap changes on nearly every summary, so such an index cost two random
// pages per post). The set holds exactly the players whose key is at least a floor; the best
// `limit` of it are then the best of all players as long as it holds `limit` of them.

#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

namespace orv::server {

// The ranking order: reincarnation count, endless stage and taps, highest first, then the
// player who posted first (the lower id).
struct RankingKey {
  int32_t tenseicount = 0;
  int32_t mugenstage = 0;
  int32_t tap = 0;
  int64_t id = 0;
};

// True when `a` ranks before `b`.
bool RanksBefore(const RankingKey& a, const RankingKey& b);

class RankingCandidates {
 public:
  // How many a rebuild keeps; the set is cut back to this once it holds twice as many.
  explicit RankingCandidates(int keep = 1000) : keep_(keep) {}

  int Keep() const { return keep_; }

  // From the best `Keep()` players (or all of them, when there are fewer) in any order.
  void Reset(const std::vector<RankingKey>& best);
  // A player's key after a write (a new player, or any change of an old one's key).
  void Update(const RankingKey& key);
  // True when players below the floor may belong in the best `limit`: rebuild first.
  bool NeedsRebuild(int limit) const;
  // Ids of the best `limit`, best first.
  std::vector<int64_t> Best(int limit) const;
  size_t Size() const { return byKey_.size(); }

 private:
  struct Order {
    bool operator()(const RankingKey& a, const RankingKey& b) const { return RanksBefore(a, b); }
  };
  void Trim();

  int keep_;
  bool hasFloor_ = false;  // false: every player is in the set
  RankingKey floor_;
  std::set<RankingKey, Order> byKey_;
  std::unordered_map<int64_t, RankingKey> byId_;
};

}  // namespace orv::server
