#include "server/server_options.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orv::server {
namespace {

template <class T>
T Number(const std::string& what, const std::string& text, T min, T max) {
  T v{};
  const char* end = text.data() + text.size();
  const auto [p, ec] = std::from_chars(text.data(), end, v);
  if (ec != std::errc() || p != end || v < min || v > max) {
    throw std::invalid_argument(what + ": not a valid number: \"" + text + "\"");
  }
  return v;
}

bool Flag(const std::string& what, const std::string& text) {
  if (text == "1" || text == "true" || text == "yes") return true;
  if (text == "0" || text == "false" || text == "no" || text.empty()) return false;
  throw std::invalid_argument(what + ": expected 1 or 0: \"" + text + "\"");
}

struct Setting {
  const char* flag;
  const char* env;
  bool takesValue;
  std::function<void(ServerOptions&, const std::string& what, const std::string& value)> apply;
};

const std::vector<Setting>& Settings() {
  static const std::vector<Setting> settings = {
      {"--bind", "ORVANE_SERVER_BIND", true,
       [](ServerOptions& o, const std::string&, const std::string& v) { o.bind = v; }},
      {"--port", "ORVANE_SERVER_PORT", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.port = Number<int>(w, v, 1, 65535);
       }},
      {"--db", "ORVANE_SERVER_DB", true,
       [](ServerOptions& o, const std::string&, const std::string& v) { o.db = v; }},
      {"--db-pool", "ORVANE_SERVER_DB_POOL", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.dbPool = Number<int>(w, v, 1, 256);
       }},
      {"--threads", "ORVANE_SERVER_THREADS", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.http.threads = Number<int>(w, v, 0, 1024);
       }},
      {"--workers", "ORVANE_SERVER_WORKERS", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.http.workers = Number<int>(w, v, 0, 1024);
       }},
      {"--shortest-win", "ORVANE_SERVER_SHORTEST_WIN", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.shortestWin = Number<int64_t>(w, v, 0, 3600);
       }},
      {"--shortest-loss", "ORVANE_SERVER_SHORTEST_LOSS", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.shortestLoss = Number<int64_t>(w, v, 0, 3600);
       }},
      {"--per-address-connections", "ORVANE_SERVER_PER_ADDRESS_CONNECTIONS", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.http.perAddressConnections = Number<int>(w, v, 0, 100000);
       }},
      {"--max-connections", "ORVANE_SERVER_MAX_CONNECTIONS", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.http.maxConnections = Number<int>(w, v, 1, 1000000);
       }},
      {"--idle-timeout", "ORVANE_SERVER_IDLE_TIMEOUT", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.http.idleSeconds = Number<int>(w, v, 1, 3600);
       }},
      {"--request-timeout", "ORVANE_SERVER_REQUEST_TIMEOUT", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.http.requestSeconds = Number<int>(w, v, 1, 3600);
       }},
      {"--rate-limit", "ORVANE_SERVER_RATE_LIMIT", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.rateLimit = Number<double>(w, v, 0, 1e6);
       }},
      {"--rate-burst", "ORVANE_SERVER_RATE_BURST", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.rateBurst = Number<double>(w, v, 1, 1e6);
       }},
      {"--handle-ttl", "ORVANE_SERVER_HANDLE_TTL", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.handleTtl = Number<int64_t>(w, v, 60, 7 * 24 * 3600);
       }},
      {"--opponents", "ORVANE_SERVER_OPPONENTS", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.opponentCount = Number<int>(w, v, 1, 100);
       }},
      {"--ranking-size", "ORVANE_SERVER_RANKING_SIZE", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.rankingSize = Number<int>(w, v, 1, 1000);
       }},
      {"--trust-forwarded-for", "ORVANE_SERVER_TRUST_FORWARDED_FOR", false,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.trustForwardedFor = Flag(w, v);
       }},
      {"--web-root", "ORVANE_SERVER_WEB_ROOT", true,
       [](ServerOptions& o, const std::string&, const std::string& v) {
         o.config.webRoot = v;
         o.webRootGiven = true;
       }},
      {"--public-operations", "ORVANE_SERVER_PUBLIC_OPERATIONS", false,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.publicOperations = Flag(w, v);
       }},
      {"--access-log", "ORVANE_SERVER_ACCESS_LOG", true,
       [](ServerOptions& o, const std::string& w, const std::string& v) {
         o.config.accessLog = Flag(w, v);
       }},
  };
  return settings;
}

}  // namespace

EnvLookup SystemEnv() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (!v) return std::nullopt;
    return std::string(v);
  };
}

std::optional<std::string> ReadTextFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return s.str();
}

namespace {

std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

const Setting* Named(const std::string& flag) {
  for (const Setting& s : Settings()) {
    if (flag == s.flag) return &s;
  }
  return nullptr;
}

void ApplyConfigFile(ServerOptions& o, const std::string& path, const FileReader& readFile) {
  const auto text = readFile(path);
  if (!text) throw std::invalid_argument("cannot read configuration file " + path);
  std::istringstream in(*text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    const std::string where = path + ":" + std::to_string(n);
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) throw std::invalid_argument(where + ": expected name = value");
    const std::string name = Trimmed(line.substr(0, eq));
    const Setting* setting = Named("--" + name);
    if (!setting) throw std::invalid_argument(where + ": unknown setting \"" + name + "\"");
    setting->apply(o, where + " " + name, Trimmed(line.substr(eq + 1)));
  }
  o.configFile = path;
}

}  // namespace

ServerOptions ParseServerOptions(const std::vector<std::string>& args, const EnvLookup& getenv,
                                 const FileReader& readFile) {
  ServerOptions o;
  // The file is read first so that the environment and the flags can override what it says.
  std::optional<std::string> configFile = getenv("ORVANE_SERVER_CONFIG");
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i].starts_with("--config=")) {
      configFile = args[i].substr(9);
    } else if (args[i] == "--config") {
      if (i + 1 >= args.size()) throw std::invalid_argument("--config needs a value");
      configFile = args[i + 1];
    }
  }
  if (configFile && !configFile->empty()) ApplyConfigFile(o, *configFile, readFile);

  for (const Setting& s : Settings()) {
    if (auto v = getenv(s.env)) s.apply(o, s.env, *v);
  }
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    if (arg == "--config") {
      ++i;
      continue;
    }
    if (arg.starts_with("--config=")) continue;
    if (arg == "backup") {
      if (i + 1 >= args.size()) throw std::invalid_argument("backup needs a destination file");
      o.backupTo = args[++i];
      continue;
    }
    const size_t eq = arg.find('=');
    const std::string name = arg.substr(0, eq);
    const Setting* setting = Named(name);
    if (!setting) throw std::invalid_argument("unknown option: " + arg);
    std::string value;
    if (eq != std::string::npos) {
      value = arg.substr(eq + 1);
    } else if (!setting->takesValue) {
      value = "1";
    } else if (i + 1 < args.size()) {
      value = args[++i];
    } else {
      throw std::invalid_argument(name + " needs a value");
    }
    setting->apply(o, name, value);
  }
  return o;
}

std::string ServerUsage() {
  return R"(Usage: orvane-server [options]

The Orvane Rush game server: plain HTTP; put a TLS-terminating proxy in front of it.

  --bind ADDR              address to listen on (default 127.0.0.1)       ORVANE_SERVER_BIND
  --port N                 port (default 8080)                            ORVANE_SERVER_PORT
  --db SPEC                sqlite:PATH (default sqlite:orvane-server.sqlite3)
                           or postgresql://user:pass@host:port/dbname     ORVANE_SERVER_DB
  --db-pool N              PostgreSQL connections per process, or SQLite read
                           connections (default 8)                        ORVANE_SERVER_DB_POOL
  --threads N              HTTP event threads, 0 = one per CPU the process may
                           run on, at most --db-pool (default 0)          ORVANE_SERVER_THREADS
  --workers N              threads for requests that read storage, 0 = on the
                           event threads (default 0)                      ORVANE_SERVER_WORKERS
  --shortest-win SECONDS   a won battle's result is taken this long after its list at the
                           earliest (default 2)                      ORVANE_SERVER_SHORTEST_WIN
  --shortest-loss SECONDS  the same for a lost battle (default 22)  ORVANE_SERVER_SHORTEST_LOSS
  --per-address-connections N
                           open connections per client address, 0 = no cap
                           (default 16; 0 behind a proxy)  ORVANE_SERVER_PER_ADDRESS_CONNECTIONS
  --max-connections N      open connections in all (default 4096)   ORVANE_SERVER_MAX_CONNECTIONS
  --idle-timeout SECONDS   close a silent connection (default 5)       ORVANE_SERVER_IDLE_TIMEOUT
  --request-timeout SECONDS
                           a request's headers and body must arrive within this (default 10)
                                                                     ORVANE_SERVER_REQUEST_TIMEOUT
  --rate-limit R           requests per second per client, 0 = off
                           (default 5)                                    ORVANE_SERVER_RATE_LIMIT
  --rate-burst B           requests a client may make at once (default 30)
                                                                          ORVANE_SERVER_RATE_BURST
  --handle-ttl SECONDS     lifetime of an opponent handle (default 21600) ORVANE_SERVER_HANDLE_TTL
  --opponents N            opponents per list (default 20)                ORVANE_SERVER_OPPONENTS
  --ranking-size N         rows of the ranking list (default 100)         ORVANE_SERVER_RANKING_SIZE
  --trust-forwarded-for    rate-limit by the last X-Forwarded-For address (only behind your
                           own proxy)                          ORVANE_SERVER_TRUST_FORWARDED_FOR=1
  --web-root DIR           the leaderboard page's files (default: share/orvane-server/web
                           beside the program's bin/ folder)              ORVANE_SERVER_WEB_ROOT
  --public-operations      let /healthz and /metrics answer any client, not only
                           this machine without a proxy        ORVANE_SERVER_PUBLIC_OPERATIONS=1
  --access-log 0|1         one line per request on stdout (default 1)     ORVANE_SERVER_ACCESS_LOG
  --config FILE            read settings from FILE first: lines "port = 8080", named like the
                           flags without dashes                           ORVANE_SERVER_CONFIG
  --version                print the version
  --help                   this text

  orvane-server [options] backup FILE
                           copy the SQLite database named by --db to FILE while the server
                           may be running, then exit (PostgreSQL: use pg_dump)

Flags win over environment variables, which win over the configuration file.
The server stops gracefully on SIGTERM or SIGINT: it answers the requests it has, then exits.
)";
}

}  // namespace orv::server
