#pragma once
// orvane-server's settings: command-line flags, with environment variables as the fallback.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "server/game_server.h"

namespace orv::server {

struct ServerOptions {
  ServerOptions() { config.accessLog = true; }

  std::string bind = "127.0.0.1";
  int port = 8080;
  std::string db = "sqlite:orvane-server.sqlite3";
  int dbPool = 8;  // PostgreSQL connections per process
  ServerConfig config;
  bool webRootGiven = false;  // else the program looks beside itself
  std::string configFile;     // the file the settings were read from, if any
  bool help = false;
  bool version = false;
  // "backup FILE": copy the SQLite database to FILE and exit, instead of serving.
  std::string backupTo;
};

// Environment lookups go through `getenv` so tests need not touch the real environment.
using EnvLookup = std::function<std::optional<std::string>(const char*)>;
EnvLookup SystemEnv();

// The whole text of a file, or nullopt when it cannot be read.
using FileReader = std::function<std::optional<std::string>(const std::string& path)>;
std::optional<std::string> ReadTextFile(const std::string& path);

// Settings come from a configuration file (--config FILE or ORVANE_SERVER_CONFIG), then the
// environment, then flags, each overriding the one before. The file holds `name = value` lines
// named like the flags without their dashes; '#' starts a comment.
// Throws std::invalid_argument naming the bad flag, variable or file line.
ServerOptions ParseServerOptions(const std::vector<std::string>& args, const EnvLookup& getenv,
                                 const FileReader& readFile = ReadTextFile);

std::string ServerUsage();

}  // namespace orv::server
