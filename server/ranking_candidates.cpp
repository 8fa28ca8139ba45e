/*
 * Keeps the top players in two containers that must change together: byKey_ holds them in ranking
 * order, byId_ tells which key a player is stored under. Reset loads them and sets the floor, and
 * Update moves one player at a time. When NeedsRebuild returns true, Reset has to run before Best.
 */
#include "server/ranking_candidates.h"

#include <algorithm>
#include <iterator>

namespace orv::server {

bool RanksBefore(const RankingKey& a, const RankingKey& b) {
  if (a.tenseicount != b.tenseicount) return a.tenseicount > b.tenseicount;
  if (a.mugenstage != b.mugenstage) return a.mugenstage > b.mugenstage;
  if (a.tap != b.tap) return a.tap > b.tap;
  // Ids break ties, so std::set keeps two players with equal scores apart.
  return a.id < b.id;
}

void RankingCandidates::Reset(const std::vector<RankingKey>& best) {
  byKey_.clear();
  byId_.clear();
  for (const RankingKey& k : best) {
    byKey_.insert(k);
    byId_[k.id] = k;
  }
  // Fewer than asked for means there are no more players: nobody is left below.
  hasFloor_ = static_cast<int>(best.size()) >= keep_ && !byKey_.empty();
  if (hasFloor_) floor_ = *byKey_.rbegin();
}

void RankingCandidates::Update(const RankingKey& key) {
  if (auto it = byId_.find(key.id); it != byId_.end()) {
    // The set finds an entry only by the key it was stored with, hence the old one.
    byKey_.erase(it->second);
    byId_.erase(it);
  }
  // Below the floor a player stays out: the set is everyone at or above it, no more.
  if (hasFloor_ && RanksBefore(floor_, key)) return;
  byKey_.insert(key);
  byId_[key.id] = key;
  if (static_cast<int>(byKey_.size()) >= 2 * keep_) Trim();
}

void RankingCandidates::Trim() {
  auto cut = std::next(byKey_.begin(), keep_);
  // With keep_ at 4 the eighth key leads here: four stay and the fourth becomes the floor.
  floor_ = *std::prev(cut);
  hasFloor_ = true;
  for (auto it = cut; it != byKey_.end(); ++it) byId_.erase(it->id);
  byKey_.erase(cut, byKey_.end());
}

bool RankingCandidates::NeedsRebuild(int limit) const {
  return hasFloor_ && static_cast<int>(byKey_.size()) < limit;
}

std::vector<int64_t> RankingCandidates::Best(int limit) const {
  std::vector<int64_t> ids;
  ids.reserve(static_cast<size_t>(std::clamp<int>(limit, 0, static_cast<int>(byKey_.size()))));
  for (auto it = byKey_.begin(); it != byKey_.end() && static_cast<int>(ids.size()) < limit; ++it) {
    ids.push_back(it->id);
  }
  return ids;
}

}  // namespace orv::server
