/*
 * Builds the answers for health, metrics, the leaderboard page, its data and its static files, and
 * registers them with the HTTP server. The answer functions take plain values and return a
 * PlainResponse; OperationRoutes binds them to paths, and AddOperationRoutes translates between
 * them and the server's own request and response types. The same setup also drives the logger,
 * which counts a finished request and may print a line for it.
 */
#include "server/operations.h"

#include <cstdio>
#include <limits>

#include "server/http_server.h"

namespace orv::server {
namespace {

// Health and metrics describe the present moment, so a stored copy would mislead whoever asks.
constexpr const char* kNoStore = "no-store";

// Compares text, so it expects a numeric address. The last form is an IPv4 client seen through an
// IPv6 socket, such as ::ffff:127.0.0.1.
bool IsLoopback(std::string_view addr) {
  return addr.starts_with("127.") || addr == "::1" || addr.starts_with("::ffff:127.");
}

// Also given to callers who may not see the operator routes, so a refusal looks the same as a path
// that doesn't exist.
PlainResponse NotFound() { return {404, "not found"}; }

}  // namespace

PlainResponse HealthAnswer(Storage& storage) {
  PlainResponse r;
  r.headers = {{"Cache-Control", kNoStore}};
  try {
    // An indexed question nobody can be the answer to: the database must answer, cheaply.
    storage.CountAbove(std::numeric_limits<int32_t>::max());
    r.body = "ok";
  } catch (const std::exception&) {
    r.status = 503;
    r.body = "database unavailable";
  }
  return r;
}

// When counting fails, players stays empty and Render reports the database as down. The answer is
// 200 either way, because a scraper would discard the counters of an error response.
PlainResponse MetricsAnswer(const Metrics& metrics, Storage& storage) {
  std::optional<int64_t> players;
  try {
    players = storage.CountPlayers();
  } catch (const std::exception&) {
    // A scrape still shows the request counters while the database is away.
  }
  PlainResponse r{200, metrics.Render(players), "text/plain; version=0.0.4; charset=utf-8"};
  r.headers = {{"Cache-Control", kNoStore}};
  return r;
}

// One address yields different languages depending on a header, hence Vary: without it a shared
// cache could hand a Korean page to an English reader. No-cache permits storing but demands a
// check before reuse.
PlainResponse PageAnswer(const WebSite* site, std::string_view acceptLanguage,
                         std::string_view requestedLanguage) {
  if (!site) return NotFound();
  const std::string lang = ChooseWebLanguage(acceptLanguage, requestedLanguage);
  PlainResponse r{200, site->Page(lang), "text/html; charset=utf-8"};
  // Names are players' own text: even if one slipped past the page's escaping, no inline or
  // foreign script may run.
  r.headers = {{"Content-Security-Policy",
                "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self'; "
                "object-src 'none'; base-uri 'none'; frame-ancestors 'none'"},
               {"X-Content-Type-Options", "nosniff"},
               {"Cache-Control", "no-cache"},
               {"Vary", "Accept-Language"}};
  return r;
}

PlainResponse LeaderboardAnswer(const std::vector<PlayerRecord>& ranking) {
  PlainResponse r{200, LeaderboardJson(ranking), "application/json; charset=utf-8"};
  r.headers = {{"Cache-Control", "no-cache"}, {"X-Content-Type-Options", "nosniff"}};
  return r;
}

// Browsers may keep a file for an hour (3600 s) without asking, so a changed script or style can
// take that long to reach them.
PlainResponse StaticAnswer(const WebSite* site, std::string_view relativePath) {
  const WebFile* f = site ? site->Find(relativePath) : nullptr;
  if (!f) return NotFound();
  PlainResponse r{200, f->body, f->type};
  r.headers = {{"Cache-Control", "public, max-age=3600"}, {"X-Content-Type-Options", "nosniff"}};
  return r;
}

// A proxy on the same machine connects from loopback too, so the address alone would let its
// outside clients in. With publicOperations set, neither condition matters.
bool OperatorMayAsk(std::string_view remoteAddr, bool cameThroughProxy, bool publicOperations) {
  return publicOperations || (IsLoopback(remoteAddr) && !cameThroughProxy);
}

std::string AccessLogLine(std::string_view peer, std::string_view method, std::string_view path,
                          int status, size_t bytes, std::optional<double> seconds) {
  char ms[32] = "-";
  if (seconds) std::snprintf(ms, sizeof ms, "%.3f", *seconds * 1000);
  std::string line;
  line.reserve(96 + path.size());
  line.append(peer).append(" ").append(method).append(" ");
  // Control bytes would let a client forge log lines.
  for (char c : path) line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  line.append(" ").append(std::to_string(status)).append(" ").append(std::to_string(bytes));
  line.append(" ").append(ms).append("ms");
  return line;
}

// Each handler holds its own copy of setup, but storage and metrics are reached by reference and
// must outlive the routes.
std::vector<OperationsRoute> OperationRoutes(const OperationsSetup& setup) {
  std::vector<OperationsRoute> routes;
  const auto operatorOnly = [setup](auto answer) {
    return [setup, answer](const OperationsRequest& req) {
      // Either header, if not empty, marks the request as forwarded. This is checked per request,
      // before the answer is computed, so a refused caller costs no database call.
      const bool proxied = !req.header("X-Forwarded-For").empty() || !req.header("Forwarded").empty();
      return OperatorMayAsk(req.remoteAddr, proxied, setup.publicOperations) ? answer() : NotFound();
    };
  };
  routes.push_back({"/healthz", operatorOnly([setup] { return HealthAnswer(setup.storage); })});
  routes.push_back(
      {"/metrics", operatorOnly([setup] { return MetricsAnswer(setup.metrics, setup.storage); })});
  // Without a site only the two operator routes exist.
  if (!setup.site) return routes;

  const auto page = [setup](const OperationsRequest& req) {
    return PageAnswer(setup.site, req.header("Accept-Language"), req.param("lang"));
  };
  routes.push_back({"/", page});
  routes.push_back({"/leaderboard", page});
  // The same top list the game's ranking request reads.
  routes.push_back({"/leaderboard.json", [setup](const OperationsRequest&) {
                      return LeaderboardAnswer(setup.storage.Ranking(setup.rankingSize));
                    }});
  // The file list is read once, here, so a name that joins it later gets no route. The handler
  // copies the name because it outlives this loop.
  for (const std::string& file : setup.site->Paths()) {
    routes.push_back({"/static/" + file, [setup, file](const OperationsRequest&) {
                        return StaticAnswer(setup.site, file);
                      }});
  }
  return routes;
}

// Counting comes first and doesn't depend on accessLog, so turning the log off leaves the metrics
// complete.
void RequestFinished(const OperationsSetup& setup, std::string_view remoteAddr,
                     std::string_view method, std::string_view path, int status, size_t bytes,
                     std::optional<double> seconds) {
  setup.metrics.RequestDone(EndpointOf(path), status, seconds);
  if (!setup.accessLog) return;
  const std::string line = AccessLogLine(remoteAddr, method, path, status, bytes, seconds);
  // One write per line, so lines from several workers never interleave.
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

// The wiring to the HTTP server; the rest of this file knows nothing of it.
void AddOperationRoutes(HttpServer& http, OperationsSetup setup) {
  for (OperationsRoute& route : OperationRoutes(setup)) {
    http.Route("GET", route.path, [answer = std::move(route.answer)](const HttpRequest& req) {
      // Both lambdas refer to req, so the view is valid only during this call and an answer must
      // not keep it. A missing parameter becomes an empty string, which makes "/" and "/?lang="
      // look the same to PageAnswer.
      const OperationsRequest view{
          req.remoteAddr, [&req](const char* name) { return req.Header(name); },
          [&req](const char* key) {
            const std::string* v = req.Param(key);
            return v ? *v : std::string();
          }};
      PlainResponse r = answer(view);
      HttpResponse out;
      out.status = r.status;
      out.body = std::move(r.body);
      out.contentType = std::move(r.type);
      out.headers = std::move(r.headers);
      return out;
    });
  }
  // Captures setup by value because the parameter is gone once this function returns, while the
  // logger runs for later requests.
  http.SetLogger([setup](const HttpRequest& req, const HttpResponse& res,
                         std::optional<double> seconds) {
    RequestFinished(setup, req.remoteAddr, req.method, req.path, res.status, res.body.size(),
                    seconds);
  });
}

}  // namespace orv::server
