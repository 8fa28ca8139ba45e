#pragma once
// The HTTP face of the server: the seven requests the game makes, under "/Orvane/".

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/clock.h"
#include "server/http_server.h"
#include "server/metrics.h"
#include "server/rank_cache.h"
#include "server/rate_limiter.h"
#include "server/storage.h"
#include "server/web_site.h"

namespace orv::server {

struct ServerConfig {
  int opponentCount = 20;       // players per list at most; the versus base shows 6 of them
  // Lists with fewer players are filled up to this many with generated opponents: every spot
  // of the versus base is filled, and the few real players are always among those shown.
  int opponentMinimum = 6;
  int rankingSize = 100;        // rows of the ranking list
  int64_t handleTtl = 6 * 3600;  // seconds an opponent handle stays valid
  double rateLimit = 5;         // requests per second per client on average; 0 turns it off
  double rateBurst = 30;        // requests a client may make at once
  bool trustForwardedFor = false;  // behind our own proxy: the client is the last X-Forwarded-For
  // The quickest a versus battle can end after its list was fetched, in whole clock seconds: a win
  // needs the 2.5 s intro and a tap, a loss the intro and the full 20 s.
  int64_t shortestWin = 2;
  int64_t shortestLoss = 22;
  double rankingMaxAge = 1;  // seconds the ranking and rank answers are served from memory
  HttpLimits http;
  std::string webRoot;          // the leaderboard page's files; empty: no page
  bool publicOperations = false;  // /healthz and /metrics answer everyone, not only this machine
  bool accessLog = false;       // one line per request on stdout
};

class GameServer {
 public:
  GameServer(Storage& storage, ServerConfig config, Clock& clock);
  ~GameServer();
  GameServer(const GameServer&) = delete;
  GameServer& operator=(const GameServer&) = delete;

  // Binds; port 0 picks a free one. Returns the port, or -1 when the address cannot be bound.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); returns false when serving failed.
  bool Run();
  // Stops taking connections; requests already being handled are answered first.
  void Stop();

  const Metrics& GetMetrics() const { return metrics_; }

 private:
  void Routes();
  std::shared_ptr<const std::string> RankingBody();
  void SummaryWritten(const PlayerSummary& s);

  Metrics metrics_;
  TimedStorage timed_;
  Storage& storage_;  // timed_
  std::optional<WebSite> site_;
  ServerConfig config_;
  Clock& clock_;
  RateLimiter limiter_;
  std::atomic<int64_t> lastPurge_{0};
  HttpServer http_;

  // The ranking answer from memory. A summary this process wrote that can reach the list marks it
  // stale at once; writes by other processes (PostgreSQL) show within rankingMaxAge seconds.
  // One request rebuilds it while the others keep answering the previous one.
  struct RankingCache {
    std::shared_ptr<const std::string> body;
    std::vector<std::string> uids;  // who is on it
    bool full = false;              // as long as it may be; else anyone can join
    int32_t lastKey[3] = {0, 0, 0};  // tenseicount, mugenstage, tap of its last row
    double builtAt = 0;
    uint64_t builtGeneration = 0;
  };
  RankCache rankCache_;
  std::mutex rankingMutex_;
  std::mutex rankingBuild_;
  RankingCache ranking_;
  uint64_t rankingGeneration_ = 1;
};

}  // namespace orv::server
