// The real orvane-server program: SIGTERM under load loses no acknowledged write and exits 0,
// and every request leaves one access-log line that does not carry the player's id.

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "server/server_test_support.h"

extern char** environ;

namespace orv::server {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace orv::server::testing;

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  close(s);
  return ntohs(a.sin_port);
}

// Runs the program with stdout and stderr in `log`.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&fa, 1, 2);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ServerProgram, SigtermUnderLoadKeepsEveryAcknowledgedWriteAndExitsZero) {
  TempDir dir;
  const int port = FreePort();
  const std::string log = dir / "server.log";
  const pid_t pid = Spawn({ORVANE_SERVER_PROGRAM, "--port", std::to_string(port), "--db",
                           "sqlite:" + (dir / "db.sqlite3"), "--rate-limit", "0", "--web-root",
                           ORVANE_WEB_STAGE},
                          log);
  ASSERT_GT(pid, 0);
  httplib::Client probe("127.0.0.1", port);
  bool up = false;
  for (int i = 0; i < 500 && !up; ++i) {
    auto r = probe.Get("/healthz");
    up = r && r->status == 200;
    if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(up) << ReadFile(log);
  // The id travels in the query of the own-record request; it must not reach the log.
  ASSERT_EQ(probe.Get("/Orvane/mydata_get.php?uid=logsecret001")->status, 200);

  std::mutex m;
  std::set<std::string> acked;
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 6; ++w) {
    writers.emplace_back([&, w] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_connection_timeout(2);
      for (int i = 0; failures < 50; ++i) {
        char uid[13];
        std::snprintf(uid, sizeof uid, "t%01d%010d", w, i);
        const Form f = SummaryForm(uid, "T", 1, 0);
        auto r = cli.Post("/Orvane/userdata_post.php", httplib::Params(f.begin(), f.end()));
        if (r && r->status == 200 && r->body == "ok") {
          std::lock_guard lock(m);
          acked.insert(uid);
        } else {
          ++failures;  // the server is going away
        }
      }
    });
  }
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard lock(m);
    if (acked.size() >= 300) break;
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid), 0) << ReadFile(log);
  failures = 1000;
  for (auto& t : writers) t.join();

  std::set<std::string> stored;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2((dir / "db.sqlite3").c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT uid FROM players", -1, &st, nullptr), SQLITE_OK);
  while (sqlite3_step(st) == SQLITE_ROW) stored.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  size_t lost = 0;
  for (const std::string& uid : acked) lost += stored.count(uid) == 0;
  EXPECT_EQ(lost, 0u) << "of " << acked.size() << " acknowledged writes";

  // One line per answered request, each naming the path alone.
  const std::string out = ReadFile(log);
  std::istringstream lines(out);
  size_t posts = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" POST /Orvane/userdata_post.php 200 2 ") != std::string::npos) ++posts;
  }
  EXPECT_GE(posts, acked.size());
  EXPECT_THAT(out, HasSubstr("127.0.0.1 GET /Orvane/mydata_get.php 200 4 "));
  EXPECT_THAT(out, Not(HasSubstr("logsecret001")));
  EXPECT_THAT(out, HasSubstr("orvane-server: stopped"));
}

}  // namespace
}  // namespace orv::server
