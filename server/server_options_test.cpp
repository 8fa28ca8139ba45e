#include "server/server_options.h"

#include <gtest/gtest.h>

#include <map>

namespace orv::server {
namespace {

EnvLookup Env(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ServerOptions, DefaultsListenOnLoopbackWithSqlite) {
  const ServerOptions o = ParseServerOptions({}, Env({}));
  EXPECT_EQ(o.bind, "127.0.0.1");
  EXPECT_EQ(o.port, 8080);
  EXPECT_EQ(o.db, "sqlite:orvane-server.sqlite3");
  EXPECT_GT(o.config.rateLimit, 0);
  EXPECT_EQ(o.config.handleTtl, 6 * 3600);
  EXPECT_FALSE(o.config.trustForwardedFor);
  EXPECT_FALSE(o.help);
}

TEST(ServerOptions, FlagsWinOverEnvironment) {
  const ServerOptions o = ParseServerOptions(
      {"--port", "9001", "--db=postgresql://u@h/db", "--trust-forwarded-for", "--rate-limit", "0"},
      Env({{"ORVANE_SERVER_PORT", "7000"},
           {"ORVANE_SERVER_BIND", "0.0.0.0"},
           {"ORVANE_SERVER_HANDLE_TTL", "3600"},
           {"ORVANE_SERVER_DB", "sqlite:/tmp/x"}}));
  EXPECT_EQ(o.port, 9001);
  EXPECT_EQ(o.bind, "0.0.0.0");  // from the environment, no flag given
  EXPECT_EQ(o.config.handleTtl, 3600);
  EXPECT_EQ(o.db, "postgresql://u@h/db");
  EXPECT_TRUE(o.config.trustForwardedFor);
  EXPECT_EQ(o.config.rateLimit, 0);
}

TEST(ServerOptions, HelpIsRecognisedAndListsEveryFlag) {
  EXPECT_TRUE(ParseServerOptions({"--help"}, Env({})).help);
  const std::string usage = ServerUsage();
  for (const char* flag : {"--bind", "--port", "--db", "--rate-limit", "--rate-burst",
                           "--handle-ttl", "--opponents", "--ranking-size", "--threads",
                           "--db-pool", "--trust-forwarded-for", "--per-address-connections",
                           "--max-connections", "--idle-timeout", "--request-timeout",
                           "--shortest-win", "--shortest-loss", "--workers"}) {
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
  }
}

TEST(ServerOptions, RejectsBadInputNamingIt) {
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    const char* named;
  };
  const Case cases[] = {
      {{"--frobnicate"}, {}, "--frobnicate"},
      {{"--port"}, {}, "--port"},
      {{"--port", "0"}, {}, "--port"},
      {{"--port", "70000"}, {}, "--port"},
      {{"--port", "80x"}, {}, "--port"},
      {{"--handle-ttl", "5"}, {}, "--handle-ttl"},
      {{"--rate-limit", "-1"}, {}, "--rate-limit"},
      {{}, {{"ORVANE_SERVER_PORT", "http"}}, "ORVANE_SERVER_PORT"},
      {{}, {{"ORVANE_SERVER_TRUST_FORWARDED_FOR", "maybe"}}, "ORVANE_SERVER_TRUST_FORWARDED_FOR"},
  };
  for (const Case& c : cases) {
    try {
      ParseServerOptions(c.args, Env(c.env));
      ADD_FAILURE() << "accepted " << c.named;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
}

TEST(OpenStorage, RefusesUnknownSchemes) {
  EXPECT_THROW(OpenStorage("mysql://x", 1), std::invalid_argument);
  EXPECT_THROW(OpenStorage("sqlite:", 1), std::invalid_argument);
  EXPECT_NE(OpenStorage("sqlite::memory:", 1), nullptr);
}

}  // namespace
}  // namespace orv::server

namespace orv::server {
namespace {

FileReader Files(std::map<std::string, std::string> files) {
  return [files](const std::string& path) -> std::optional<std::string> {
    auto it = files.find(path);
    if (it == files.end()) return std::nullopt;
    return it->second;
  };
}

TEST(ServerOptions, ConfigFileIsOverriddenByEnvironmentAndFlags) {
  const auto files = Files({{"/etc/s.conf",
                             "# the shipped defaults\n"
                             "port = 9000\n"
                             "bind=0.0.0.0   # all interfaces\n"
                             "\n"
                             "db = sqlite:/var/lib/x.sqlite3\n"
                             "trust-forwarded-for = 1\n"
                             "rate-limit = 2\n"}});
  const ServerOptions o = ParseServerOptions({"--config", "/etc/s.conf", "--port", "9100"},
                                             Env({{"ORVANE_SERVER_RATE_LIMIT", "7"}}), files);
  EXPECT_EQ(o.port, 9100);                   // flag over file
  EXPECT_EQ(o.config.rateLimit, 7);          // environment over file
  EXPECT_EQ(o.bind, "0.0.0.0");              // file over default
  EXPECT_EQ(o.db, "sqlite:/var/lib/x.sqlite3");
  EXPECT_TRUE(o.config.trustForwardedFor);
  EXPECT_EQ(o.configFile, "/etc/s.conf");
  // The file may also be named by the environment.
  EXPECT_EQ(ParseServerOptions({}, Env({{"ORVANE_SERVER_CONFIG", "/etc/s.conf"}}), files).port, 9000);
  EXPECT_TRUE(ParseServerOptions({}, Env({}), files).configFile.empty());
}

TEST(ServerOptions, BadConfigFilesAndCommandsNameTheProblem) {
  struct Case {
    std::vector<std::string> args;
    std::string file;
    const char* named;
  };
  const Case cases[] = {
      {{"--config", "/nowhere"}, "", "cannot read configuration file /nowhere"},
      {{"--config", "/c"}, "port = 8080\nnonsense\n", "/c:2: expected name = value"},
      {{"--config", "/c"}, "colour = blue\n", "/c:1: unknown setting \"colour\""},
      {{"--config", "/c"}, "port = 0\n", "/c:1 port"},
      {{"--config"}, "", "--config needs a value"},
      {{"backup"}, "", "backup needs a destination file"},
  };
  for (const Case& c : cases) {
    try {
      ParseServerOptions(c.args, Env({}), Files({{"/c", c.file}}));
      ADD_FAILURE() << c.named << " was accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
    }
  }
  const ServerOptions o = ParseServerOptions({"--db", "sqlite:a", "backup", "/b/x.sqlite3", "--version"}, Env({}));
  EXPECT_EQ(o.backupTo, "/b/x.sqlite3");
  EXPECT_TRUE(o.version);
  EXPECT_TRUE(o.config.accessLog);  // the program logs requests unless told not to
}

}  // namespace
}  // namespace orv::server
