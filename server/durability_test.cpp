// Acknowledged means on disk: summary posts under load, the server killed with SIGKILL, started
// again on the same file, and every post it answered "ok" is there.

#include <signal.h>
#include <sys/wait.h>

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
#include "server/server_test_support.h"

namespace orv::server {
namespace {

testing::StartedServer StartServer(const std::string& db, const std::string& log) {
  return testing::StartServerProgram(ORVANE_SERVER_BINARY,
                                     {"--db", "sqlite:" + db, "--rate-limit", "0", "--per-address-connections", "0"},
                                     log);
}

TEST(Durability, EveryAcknowledgedSummarySurvivesAKill) {
  const std::string db = ::testing::TempDir() + "orvane-kill-" + RandomToken(8) + ".sqlite3";
  const std::string log = db + ".log";
  testing::StartedServer server = StartServer(db, log);
  ASSERT_GT(server.pid, 0) << testing::ReadFile(log);
  const int port = server.port;
  pid_t pid = server.pid;

  std::mutex mutex;
  std::vector<std::pair<std::string, int>> acknowledged;  // uid, tap
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < 8; ++w) {
    writers.emplace_back([&] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_read_timeout(2, 0);
      // Each post carries a fresh uid, so every acknowledged entry is its own player and no later
      // post can overwrite the tap it is checked against.
      for (int i = 0; !stop; ++i) {
        const std::string uid = RandomToken(kUidLength);
        const int tap = 1000 + i;
        httplib::Params form = {{"uid", uid},        {"name", "K"},    {"heroimage", "1"},
                                {"tenseicount", "1"}, {"mugenstage", "1"}, {"kakin", "0"},
                                {"tap", std::to_string(tap)}, {"boss", "0"}, {"kakera", "0"},
                                {"crystal", "0"},    {"battle", "0"},  {"win", "0"},
                                {"lose", "0"},       {"localnum", "1"}};
        auto r = cli.Post("/Orvane/userdata_post.php", form);
        // The kill cuts connections, and a post left without an answer ends its writer unrecorded.
        // Such a post may or may not be on disk, and the test claims nothing about it.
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
  // Reaping the child makes sure the old process is gone before a second server opens the same
  // database file.
  waitpid(pid, &status, 0);
  stop = true;
  for (auto& t : writers) t.join();
  // Without this floor, a run in which hardly anything was answered would pass with nothing to
  // look up.
  ASSERT_GT(acknowledged.size(), 50u);

  // Another port may be free by now; the file is what matters.
  server = StartServer(db, log);
  ASSERT_GT(server.pid, 0) << testing::ReadFile(log);
  pid = server.pid;
  httplib::Client cli("127.0.0.1", server.port);
  size_t missing = 0;
  for (const auto& [uid, tap] : acknowledged) {
    // A real uid returns the full record with numbers as text, so a tap of 1003 must appear as
    // "tap":"1003". A lost player comes back as null and counts as missing.
    auto r = cli.Get(("/Orvane/mydata_get.php?uid=" + uid).c_str());
    if (!r || r->body.find("\"tap\":\"" + std::to_string(tap) + "\"") == std::string::npos) {
      ++missing;
    }
  }
  EXPECT_EQ(missing, 0u) << "of " << acknowledged.size();
  ::kill(pid, SIGTERM);
  waitpid(pid, &status, 0);
  for (const char* suffix : {"", "-wal", "-shm", ".log"}) std::remove((db + suffix).c_str());
}

}  // namespace
}  // namespace orv::server
