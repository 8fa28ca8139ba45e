// Acknowledged means on disk: summary posts under load, the server killed with SIGKILL, started
// again on the same file, and every post it answered "ok" is there.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/record.h"
#include "server/secure_random.h"

extern char** environ;

namespace orv::server {
namespace {

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

pid_t StartServer(const std::string& db, int port) {
  const std::string portText = std::to_string(port);
  const std::string dbSpec = "sqlite:" + db;
  std::vector<std::string> args = {ORVANE_SERVER_BINARY, "--port", portText, "--db", dbSpec,
                                   "--rate-limit", "0", "--per-address-connections", "0"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  httplib::Client cli("127.0.0.1", port);
  for (int i = 0; i < 200; ++i) {
    if (cli.Get("/Orvane/myRanking_get.php?are=0")) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return pid;
}

TEST(Durability, EveryAcknowledgedSummarySurvivesAKill) {
  const std::string db = ::testing::TempDir() + "orvane-kill-" + RandomToken(8) + ".sqlite3";
  const int port = FreePort();
  pid_t pid = StartServer(db, port);
  ASSERT_GT(pid, 0);

  std::mutex mutex;
  std::vector<std::pair<std::string, int>> acknowledged;  // uid, tap
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < 8; ++w) {
    writers.emplace_back([&] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_read_timeout(2, 0);
      for (int i = 0; !stop; ++i) {
        const std::string uid = RandomToken(kUidLength);
        const int tap = 1000 + i;
        httplib::Params form = {{"uid", uid},        {"name", "K"},    {"heroimage", "1"},
                                {"tenseicount", "1"}, {"mugenstage", "1"}, {"kakin", "0"},
                                {"tap", std::to_string(tap)}, {"boss", "0"}, {"kakera", "0"},
                                {"crystal", "0"},    {"battle", "0"},  {"win", "0"},
                                {"lose", "0"},       {"localnum", "1"}};
        auto r = cli.Post("/Orvane/userdata_post.php", form);
        if (!r) break;
        if (r->status == 200 && r->body == "ok") {
          std::lock_guard lock(mutex);
          acknowledged.emplace_back(uid, tap);
        }
      }
    });
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  ::kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  stop = true;
  for (auto& t : writers) t.join();
  ASSERT_GT(acknowledged.size(), 50u);

  pid = StartServer(db, port);
  httplib::Client cli("127.0.0.1", port);
  size_t missing = 0;
  for (const auto& [uid, tap] : acknowledged) {
    auto r = cli.Get(("/Orvane/mydata_get.php?uid=" + uid).c_str());
    if (!r || r->body.find("\"tap\":\"" + std::to_string(tap) + "\"") == std::string::npos) {
      ++missing;
    }
  }
  EXPECT_EQ(missing, 0u) << "of " << acknowledged.size();
  ::kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  for (const char* suffix : {"", "-wal", "-shm"}) std::remove((db + suffix).c_str());
}

}  // namespace
}  // namespace orv::server
