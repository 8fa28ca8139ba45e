#pragma once
// orvane-server's settings: command-line flags, with environment variables as the fallback.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/game_server.h"

namespace orv::server {

struct ServerOptions {
  std::string bind = "127.0.0.1";
  int port = 8080;
  std::string db = "sqlite:orvane-server.sqlite3";
  int dbPool = 8;  // PostgreSQL connections per process
  ServerConfig config;
  bool help = false;
};

// Environment lookups go through `getenv` so tests need not touch the real environment.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;
EnvLookup SystemEnv();

// Throws std::invalid_argument naming the bad flag or variable.
ServerOptions ParseServerOptions(const std::vector<std::string>& args, const EnvLookup& getenv);

std::string ServerUsage();

}  // namespace orv::server
