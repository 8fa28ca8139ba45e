#pragma once
// The HTTP face of the server: the seven requests the game makes, under "/Orvane/".

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "server/clock.h"
#include "server/metrics.h"
#include "server/rate_limiter.h"
#include "server/storage.h"
#include "server/web_site.h"

namespace httplib {
class Server;
}

namespace orv::server {

struct ServerConfig {
  int opponentCount = 20;       // opponents per list; the versus scene needs 5 + its spots
  int rankingSize = 100;        // rows of the ranking list
  int64_t handleTtl = 6 * 3600;  // seconds an opponent handle stays valid
  double rateLimit = 5;         // requests per second per client on average; 0 turns it off
  double rateBurst = 30;        // requests a client may make at once
  bool trustForwardedFor = false;  // behind our own proxy: the client is the last X-Forwarded-For
  int threads = 8;              // HTTP worker threads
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

  Metrics metrics_;
  TimedStorage timed_;
  Storage& storage_;  // timed_
  std::optional<WebSite> site_;
  ServerConfig config_;
  Clock& clock_;
  RateLimiter limiter_;
  std::atomic<int64_t> lastPurge_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> runEntered_{false};
  std::atomic<bool> runExited_{false};
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace orv::server
