#pragma once
// Test helpers: a private folder, and a game server on a SQLite file answering on a free port.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "server/clock.h"
#include "server/game_server.h"
#include "server/secure_random.h"
#include "server/sqlite_storage.h"

namespace orv::server::testing {

struct TempDir {
  std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("orvane-server-test-" + RandomToken(10));
  TempDir() { std::filesystem::create_directories(path); }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

using Form = std::map<std::string, std::string>;

// A complete summary form as the game posts it.
inline Form SummaryForm(const std::string& uid, const std::string& name, int tensei, int win,
                        int heroimage = 3) {
  return {{"uid", uid},         {"name", name},      {"heroimage", std::to_string(heroimage)},
          {"tenseicount", std::to_string(tensei)},   {"mugenstage", "40"},
          {"kakin", "0"},       {"tap", "5000"},     {"boss", "1"},
          {"kakera", "1"},      {"crystal", "1"},    {"battle", std::to_string(win)},
          {"win", std::to_string(win)},              {"lose", "0"},
          {"localnum", "1"}};
}

class RunningServer {
 public:
  explicit RunningServer(const std::string& dbPath, ServerConfig config = Defaults())
      : storage_(dbPath), server_(storage_, config, clock_) {
    port_ = server_.Bind("127.0.0.1", 0);
    thread_ = std::thread([this] { server_.Run(); });
  }
  ~RunningServer() {
    server_.Stop();
    thread_.join();
  }
  static ServerConfig Defaults() {
    ServerConfig c;
    c.rateLimit = 0;
    c.webRoot = ORVANE_WEB_STAGE;
    return c;
  }

  int port() const { return port_; }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  Storage& storage() { return storage_; }
  const GameServer& server() const { return server_; }

  httplib::Result Get(const std::string& path, const httplib::Headers& headers = {}) {
    httplib::Client cli("127.0.0.1", port_);
    return cli.Get(path.c_str(), headers);
  }
  int Post(const std::string& path, const Form& form) {
    httplib::Client cli("127.0.0.1", port_);
    auto r = cli.Post(path.c_str(), httplib::Params(form.begin(), form.end()));
    return r ? r->status : -1;
  }
  void PostSummary(const Form& form) { ASSERT_EQ(Post("/Orvane/userdata_post.php", form), 200); }

 private:
  SystemClock clock_;
  SqliteStorage storage_;
  GameServer server_;
  int port_ = -1;
  std::thread thread_;
};

}  // namespace orv::server::testing
