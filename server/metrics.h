#pragma once
// What an operator watches: requests and their latency per endpoint, status codes, rate-limited
// requests and time spent in the database, written in the Prometheus text format. Every counter
// is a fixed atomic, so recording a request takes no lock and allocates nothing.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/storage.h"

namespace orv::server {

// Endpoints are a fixed set so that a client inventing paths cannot grow the label space.
enum class Endpoint : int {
  kMyData,
  kUserDataPost,
  kOpponents,
  kMyRanking,
  kRanking,
  kOpponentResult,
  kPage,
  kLeaderboardData,
  kStatic,
  kHealth,
  kMetrics,
  kOther,
  kCount
};
Endpoint EndpointOf(std::string_view path);
const char* EndpointName(Endpoint e);

enum class DbOp : int {
  kUpsertSummary,
  kFindPlayer,
  kIssueOpponents,
  kFindByHandle,
  kGetHandle,
  kApplyResult,
  kCountAbove,
  kRanking,
  kPurgeHandles,
  kCountPlayers,
  kCount
};
const char* DbOpName(DbOp op);

class Histogram {
 public:
  // Upper bounds in seconds; one more bucket counts everything above the last.
  static constexpr std::array<double, 12> kBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                     0.05,   0.1,   0.25,   0.5,   1,     2.5};
  void Observe(double seconds);
  // Appends the _bucket, _sum and _count lines; `labels` is `key="value"` pairs or empty.
  void Write(std::string& out, const char* name, const std::string& labels) const;
  uint64_t Count() const { return count_.load(std::memory_order_relaxed); }

 private:
  std::array<std::atomic<uint64_t>, kBounds.size() + 1> buckets_{};
  std::atomic<uint64_t> count_{0};
  std::atomic<uint64_t> sumNanos_{0};
};

class Metrics {
 public:
  // `seconds` empty when the request never reached routing (refused while being read).
  void RequestDone(Endpoint e, int status, std::optional<double> seconds);
  void RateLimited() { rateLimited_.fetch_add(1, std::memory_order_relaxed); }
  void DbCall(DbOp op, double seconds) { db_[static_cast<int>(op)].Observe(seconds); }

  uint64_t Requests(Endpoint e, int status) const;

  // The whole exposition; `players` empty when the database could not be asked.
  std::string Render(std::optional<int64_t> players) const;

 private:
  static constexpr int kMinStatus = 100, kMaxStatus = 599;
  static constexpr int kEndpoints = static_cast<int>(Endpoint::kCount);
  std::array<std::array<std::atomic<uint64_t>, kMaxStatus - kMinStatus + 1>, kEndpoints> status_{};
  std::array<Histogram, kEndpoints> latency_{};
  std::array<Histogram, static_cast<int>(DbOp::kCount)> db_{};
  std::atomic<uint64_t> rateLimited_{0};
};

// Times every call into the real storage.
class TimedStorage final : public Storage {
 public:
  TimedStorage(Storage& inner, Metrics& metrics) : inner_(inner), metrics_(metrics) {}

  void UpsertSummary(const PlayerSummary& s, int64_t now) override;
  // Timed until durable: the wait for the group commit included.
  void UpsertSummaryAsync(const PlayerSummary& s, int64_t now, Done done) override;
  std::optional<PlayerRecord> FindPlayer(std::string_view uid) override;
  std::vector<IssuedOpponent> IssueOpponents(const OpponentQuery& q) override;
  void IssueOpponentsAsync(const OpponentQuery& q, Drawn drawn, Done stored) override;
  std::optional<PlayerRecord> FindByHandle(std::string_view handle, int64_t now) override;
  std::optional<HandleState> GetHandle(std::string_view handle) override;
  ApplyOutcome ApplyResult(std::string_view handle, bool opponentLost, int64_t now) override;
  int64_t CountAbove(int32_t tenseicount) override;
  std::vector<PlayerRecord> Ranking(int limit) override;
  void PurgeHandles(int64_t now) override;
  int64_t CountPlayers() override;

 private:
  template <class F>
  auto Timed(DbOp op, F&& f) -> decltype(f());

  Storage& inner_;
  Metrics& metrics_;
};

}  // namespace orv::server
