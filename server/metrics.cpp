/*
 * Counts requests and database calls and writes the totals as Prometheus text. A finished request
 * raises one status cell and, when timed, one latency histogram; TimedStorage forwards each call
 * to the wrapped storage and feeds its duration to the same Metrics object. Render reads those
 * atomics with relaxed loads while others may be writing, so a scrape is close to, but not
 * exactly, one moment. Enum values index both the name tables and the counter arrays, so their
 * order ties everything together.
 */
#include "server/metrics.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace orv::server {
namespace {

struct NamedPath {
  const char* path;
  Endpoint endpoint;
};

// Matched whole and case-sensitively. Both page addresses map to kPage, so their requests are
// counted as one series.
constexpr NamedPath kPaths[] = {
    {"/Orvane/mydata_get.php", Endpoint::kMyData},
    {"/Orvane/userdata_post.php", Endpoint::kUserDataPost},
    {"/Orvane/taisendata_get.php", Endpoint::kOpponents},
    {"/Orvane/myRanking_get.php", Endpoint::kMyRanking},
    {"/Orvane/rankingdata_get.php", Endpoint::kRanking},
    {"/Orvane/taisendata_post.php", Endpoint::kOpponentResult},
    {"/", Endpoint::kPage},
    {"/leaderboard", Endpoint::kPage},
    {"/leaderboard.json", Endpoint::kLeaderboardData},
    {"/healthz", Endpoint::kHealth},
    {"/metrics", Endpoint::kMetrics},
};

// Indexed by the enum's value, so entries must stand in the order of Endpoint. The assertion below
// checks only how many there are: two swapped names would still compile and mislabel their series.
constexpr const char* kEndpointNames[] = {
    "mydata_get",  "userdata_post",    "taisendata_get", "myRanking_get", "rankingdata_get",
    "taisendata_post", "page", "leaderboard_data", "static", "healthz", "metrics", "other"};
static_assert(std::size(kEndpointNames) == static_cast<size_t>(Endpoint::kCount));

// The same rule holds against DbOp: a new operation needs its name at the same position.
constexpr const char* kDbOpNames[] = {"upsert_summary", "find_player",  "issue_opponents",
                                      "find_by_handle", "get_handle",   "apply_result",
                                      "count_above",    "ranking",      "purge_handles",
                                      "count_players"};
static_assert(std::size(kDbOpNames) == static_cast<size_t>(DbOp::kCount));

// Nine significant digits keep bounds short (0.0005 stays "0.0005") but round a large sum:
// 1234567.891 is written as 1234567.89.
void AppendNumber(std::string& out, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", v);
  out += buf;
}

// Written once per metric, ahead of its samples. The help text goes in unescaped, so it must hold
// no line break or backslash.
void Header(std::string& out, const char* name, const char* type, const char* help) {
  out += "# HELP ";
  out += name;
  out += ' ';
  out += help;
  out += "\n# TYPE ";
  out += name;
  out += ' ';
  out += type;
  out += '\n';
}

}  // namespace

// Expects the path without its query string, since "/?lang=en" would equal no entry and end as
// kOther. So does "/static" without the closing slash.
Endpoint EndpointOf(std::string_view path) {
  for (const NamedPath& p : kPaths) {
    if (path == p.path) return p.endpoint;
  }
  if (path.starts_with("/static/")) return Endpoint::kStatic;
  return Endpoint::kOther;
}

// kCount is a size, not an endpoint; passing it would read past the table. DbOpName has the same
// precondition.
const char* EndpointName(Endpoint e) { return kEndpointNames[static_cast<int>(e)]; }
const char* DbOpName(DbOp op) { return kDbOpNames[static_cast<int>(op)]; }

// Raises just one bucket; Write does the adding up. Bounds are inclusive, as "le" demands: 0.005 s
// and 0.003 s both land at index 3, while 3 s passes all twelve bounds and lands at index 12, the
// overflow bucket.
void Histogram::Observe(double seconds) {
  size_t i = 0;
  while (i < kBounds.size() && seconds > kBounds[i]) ++i;
  buckets_[i].fetch_add(1, std::memory_order_relaxed);
  count_.fetch_add(1, std::memory_order_relaxed);
  // Whole nanoseconds let the sum be a plain integer atomic: 0.0015 s adds 1500000. Zero, negative
  // and NaN durations add nothing here, though they are still counted in the first bucket.
  const double ns = seconds > 0 ? std::round(seconds * 1e9) : 0;
  sumNanos_.fetch_add(static_cast<uint64_t>(ns), std::memory_order_relaxed);
}

// The separator and braces depend on the labels, so an empty string still gives valid lines:
// `name_bucket{le="1"}` and a bare `name_sum`.
void Histogram::Write(std::string& out, const char* name, const std::string& labels) const {
  const std::string sep = labels.empty() ? "" : ",";
  // Prometheus buckets include all smaller ones: stored counts 2, 0, 3 are written as 2, 2, 5.
  uint64_t cumulative = 0;
  for (size_t i = 0; i <= kBounds.size(); ++i) {
    cumulative += buckets_[i].load(std::memory_order_relaxed);
    out += name;
    out += "_bucket{" + labels + sep + "le=\"";
    if (i < kBounds.size()) {
      AppendNumber(out, kBounds[i]);
    } else {
      out += "+Inf";
    }
    out += "\"} " + std::to_string(cumulative) + "\n";
  }
  const std::string braces = labels.empty() ? "" : "{" + labels + "}";
  out += name;
  out += "_sum" + braces + " ";
  AppendNumber(out, static_cast<double>(sumNanos_.load(std::memory_order_relaxed)) / 1e9);
  out += "\n";
  // The count comes from the running total rather than count_, so it equals the +Inf bucket even
  // when Observe runs during this loop.
  out += name;
  out += "_count" + braces + " " + std::to_string(cumulative) + "\n";
}

// A status outside 100 to 599 has no cell and is left out of the request counter, but its duration
// is still observed.
void Metrics::RequestDone(Endpoint e, int status, std::optional<double> seconds) {
  const int i = static_cast<int>(e);
  if (status >= kMinStatus && status <= kMaxStatus) {
    status_[i][status - kMinStatus].fetch_add(1, std::memory_order_relaxed);
  }
  if (seconds) latency_[i].Observe(*seconds);
}

uint64_t Metrics::Requests(Endpoint e, int status) const {
  if (status < kMinStatus || status > kMaxStatus) return 0;
  return status_[static_cast<int>(e)][status - kMinStatus].load(std::memory_order_relaxed);
}

std::string Metrics::Render(std::optional<int64_t> players) const {
  std::string out;
  out.reserve(16 * 1024);
  Header(out, "orvane_http_requests_total", "counter",
         "HTTP requests answered, by endpoint and status code.");
  for (int e = 0; e < kEndpoints; ++e) {
    for (int s = kMinStatus; s <= kMaxStatus; ++s) {
      const uint64_t n = status_[e][s - kMinStatus].load(std::memory_order_relaxed);
      // Each endpoint has 500 status cells, nearly all unused. A series therefore first appears
      // with its first request, unlike the histograms below, which are written even when empty.
      if (n == 0) continue;
      out += "orvane_http_requests_total{endpoint=\"";
      out += kEndpointNames[e];
      out += "\",code=\"" + std::to_string(s) + "\"} " + std::to_string(n) + "\n";
    }
  }
  Header(out, "orvane_http_request_duration_seconds", "histogram",
         "Time from routing a request to having written its answer.");
  for (int e = 0; e < kEndpoints; ++e) {
    latency_[e].Write(out, "orvane_http_request_duration_seconds",
                      std::string("endpoint=\"") + kEndpointNames[e] + "\"");
  }
  Header(out, "orvane_http_rate_limited_total", "counter",
         "Requests refused with 429 because their client was over the rate limit.");
  out += "orvane_http_rate_limited_total " +
         std::to_string(rateLimited_.load(std::memory_order_relaxed)) + "\n";
  Header(out, "orvane_db_duration_seconds", "histogram", "Time spent in database calls.");
  for (int op = 0; op < static_cast<int>(DbOp::kCount); ++op) {
    db_[op].Write(out, "orvane_db_duration_seconds", std::string("op=\"") + kDbOpNames[op] + "\"");
  }
  Header(out, "orvane_database_up", "gauge", "1 when the database answered this scrape.");
  out += players ? "orvane_database_up 1\n" : "orvane_database_up 0\n";
  // Left out rather than written as 0, so an unreachable database can't be mistaken for one
  // without players.
  if (players) {
    Header(out, "orvane_players", "gauge", "Players with a stored summary.");
    out += "orvane_players " + std::to_string(*players) + "\n";
  }
  return out;
}

// Runs f and passes its result through; returning f() also works when f returns void, so one
// template serves both kinds of call. The clock is steady, so changes to the system time don't
// distort a duration.
template <class F>
auto TimedStorage::Timed(DbOp op, F&& f) -> decltype(f()) {
  const auto t0 = std::chrono::steady_clock::now();
  struct Record {
    Metrics& m;
    DbOp op;
    std::chrono::steady_clock::time_point t0;
    // Failed calls count too: a database that times out is exactly what this should show.
    ~Record() {
      m.DbCall(op, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
  } record{metrics_, op, t0};
  // The result is built before record is destroyed, so the measured time covers the whole call. An
  // exception passes through to the caller after being timed.
  return f();
}

void TimedStorage::UpsertSummary(const PlayerSummary& s, int64_t now) {
  Timed(DbOp::kUpsertSummary, [&] { inner_.UpsertSummary(s, now); });
}
std::optional<PlayerRecord> TimedStorage::FindPlayer(std::string_view uid) {
  return Timed(DbOp::kFindPlayer, [&] { return inner_.FindPlayer(uid); });
}
std::vector<IssuedOpponent> TimedStorage::IssueOpponents(const OpponentQuery& q) {
  return Timed(DbOp::kIssueOpponents, [&] { return inner_.IssueOpponents(q); });
}
// The callback holds `this`, so this object and its metrics must outlive every pending write. The
// time is recorded before done runs, which keeps the caller's own work out of it, and it is
// recorded whether or not e carries an error.
void TimedStorage::UpsertSummaryAsync(const PlayerSummary& s, int64_t now, Done done) {
  const auto t0 = std::chrono::steady_clock::now();
  inner_.UpsertSummaryAsync(s, now, [this, t0, done = std::move(done)](std::exception_ptr e) {
    metrics_.DbCall(DbOp::kUpsertSummary,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    done(e);
  });
}
// Only stored is wrapped. Drawn is handed on untouched, so the duration runs until storing is
// reported, not until the opponents are available.
void TimedStorage::IssueOpponentsAsync(const OpponentQuery& q, Drawn drawn, Done stored) {
  const auto t0 = std::chrono::steady_clock::now();
  inner_.IssueOpponentsAsync(
      q, std::move(drawn), [this, t0, stored = std::move(stored)](std::exception_ptr e) {
        metrics_.DbCall(DbOp::kIssueOpponents,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        stored(e);
      });
}
std::optional<PlayerRecord> TimedStorage::FindByHandle(std::string_view handle, int64_t now) {
  return Timed(DbOp::kFindByHandle, [&] { return inner_.FindByHandle(handle, now); });
}
std::optional<HandleState> TimedStorage::GetHandle(std::string_view handle) {
  return Timed(DbOp::kGetHandle, [&] { return inner_.GetHandle(handle); });
}
ApplyOutcome TimedStorage::ApplyResult(std::string_view handle, bool opponentLost, int64_t now) {
  return Timed(DbOp::kApplyResult, [&] { return inner_.ApplyResult(handle, opponentLost, now); });
}
int64_t TimedStorage::CountAbove(int32_t tenseicount) {
  return Timed(DbOp::kCountAbove, [&] { return inner_.CountAbove(tenseicount); });
}
std::vector<PlayerRecord> TimedStorage::Ranking(int limit) {
  return Timed(DbOp::kRanking, [&] { return inner_.Ranking(limit); });
}
void TimedStorage::PurgeHandles(int64_t now) {
  Timed(DbOp::kPurgeHandles, [&] { inner_.PurgeHandles(now); });
}
int64_t TimedStorage::CountPlayers() {
  return Timed(DbOp::kCountPlayers, [&] { return inner_.CountPlayers(); });
}

}  // namespace orv::server
