#pragma once
// What the server offers besides the game's protocol: the public leaderboard page and its data,
// the health check and the metrics for the operator, and one access-log line per request.
// Each answer is a plain function of its inputs; AddOperationRoutes only wires them to HTTP.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/metrics.h"
#include "server/storage.h"
#include "server/web_site.h"

namespace orv::server {

class HttpServer;

struct PlainResponse {
  int status = 200;
  std::string body;
  std::string type = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
};

PlainResponse HealthAnswer(Storage& storage);
PlainResponse MetricsAnswer(const Metrics& metrics, Storage& storage);
PlainResponse PageAnswer(const WebSite* site, std::string_view acceptLanguage,
                         std::string_view requestedLanguage);
PlainResponse LeaderboardAnswer(const std::vector<PlayerRecord>& ranking);
PlainResponse StaticAnswer(const WebSite* site, std::string_view relativePath);

// /healthz and /metrics are for the operator: without `publicOperations` they answer only a
// client on this machine that did not come through a proxy (a proxy adds X-Forwarded-For).
bool OperatorMayAsk(std::string_view remoteAddr, bool cameThroughProxy, bool publicOperations);

// The access-log line of one request: peer, method, path without its query (the query carries
// the player's id, which is their password), status, body bytes and milliseconds.
std::string AccessLogLine(std::string_view peer, std::string_view method, std::string_view path,
                          int status, size_t bytes, std::optional<double> seconds);

struct OperationsSetup {
  Storage& storage;  // the timed storage
  Metrics& metrics;
  const WebSite* site;  // null: no page
  int rankingSize;
  bool publicOperations;
  bool accessLog;
};

// What a handler here reads of a request, whatever HTTP library delivered it.
struct OperationsRequest {
  std::string_view remoteAddr;
  std::function<std::string(const char* name)> header;  // "" when absent
  std::function<std::string(const char* key)> param;    // "" when absent
};

struct OperationsRoute {
  std::string path;  // exact; every route is a GET
  std::function<PlainResponse(const OperationsRequest&)> answer;
};

// The page, its data, one route per file of the site, /healthz and /metrics.
std::vector<OperationsRoute> OperationRoutes(const OperationsSetup& setup);

// Counts an answered request and writes its access-log line.
void RequestFinished(const OperationsSetup& setup, std::string_view remoteAddr,
                     std::string_view method, std::string_view path, int status, size_t bytes,
                     std::optional<double> seconds);

// Registers OperationRoutes on the server and RequestFinished as its logger.
void AddOperationRoutes(HttpServer& http, OperationsSetup setup);

}  // namespace orv::server
