#include "server/operations.h"

#include <httplib.h>

#include <cstdio>
#include <limits>

namespace orv::server {
namespace {

constexpr const char* kNoStore = "no-store";

bool IsLoopback(std::string_view addr) {
  return addr.starts_with("127.") || addr == "::1" || addr.starts_with("::ffff:127.");
}

void Send(httplib::Response& res, PlainResponse r) {
  res.status = r.status;
  for (auto& [k, v] : r.headers) res.set_header(k, v);
  res.set_content(std::move(r.body), r.type);
}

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

PlainResponse StaticAnswer(const WebSite* site, std::string_view relativePath) {
  const WebFile* f = site ? site->Find(relativePath) : nullptr;
  if (!f) return NotFound();
  PlainResponse r{200, f->body, f->type};
  r.headers = {{"Cache-Control", "public, max-age=3600"}, {"X-Content-Type-Options", "nosniff"}};
  return r;
}

bool OperatorMayAsk(const httplib::Request& req, bool publicOperations) {
  if (publicOperations) return true;
  return IsLoopback(req.remote_addr) && !req.has_header("X-Forwarded-For") &&
         !req.has_header("Forwarded");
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

void AddOperationRoutes(httplib::Server& http, OperationsSetup setup) {
  http.Get("/healthz", [setup](const httplib::Request& req, httplib::Response& res) {
    Send(res, OperatorMayAsk(req, setup.publicOperations) ? HealthAnswer(setup.storage) : NotFound());
  });
  http.Get("/metrics", [setup](const httplib::Request& req, httplib::Response& res) {
    Send(res, OperatorMayAsk(req, setup.publicOperations)
                  ? MetricsAnswer(setup.metrics, setup.storage)
                  : NotFound());
  });

  const auto page = [setup](const httplib::Request& req, httplib::Response& res) {
    Send(res, PageAnswer(setup.site, req.get_header_value("Accept-Language"),
                         req.get_param_value("lang")));
  };
  http.Get("/", page);
  http.Get("/leaderboard", page);
  // The same top list the game's ranking request reads.
  http.Get("/leaderboard\\.json", [setup](const httplib::Request&, httplib::Response& res) {
    if (!setup.site) return Send(res, NotFound());
    Send(res, LeaderboardAnswer(setup.storage.Ranking(setup.rankingSize)));
  });
  http.Get("/static/(.+)", [setup](const httplib::Request& req, httplib::Response& res) {
    Send(res, StaticAnswer(setup.site, req.matches[1].str()));
  });

  http.set_logger([setup](const httplib::Request& req, const httplib::Response& res) {
    const std::optional<double> seconds = TakeRequestClock();
    setup.metrics.RequestDone(EndpointOf(req.path), res.status, seconds);
    if (setup.accessLog) {
      const std::string line = AccessLogLine(req.remote_addr, req.method, req.path, res.status,
                                             res.body.size(), seconds);
      // One write per line, so lines from several workers never interleave.
      std::fprintf(stdout, "%s\n", line.c_str());
      std::fflush(stdout);
    }
  });
}

}  // namespace orv::server
