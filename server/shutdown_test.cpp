// The real orvane-server program: SIGTERM under load loses no acknowledged write and exits 0,
// and every request leaves one access-log line that does not carry the player's id.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "server/server_test_support.h"

namespace orv::server {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace orv::server::testing;

// Reaps the child and folds both ways of ending into one number: a normal exit gives its own code,
// a death by signal gives 128 plus the signal, so SIGKILL (9) reads as 137 and can't pass for a
// clean 0.
int WaitExit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(ServerProgram, SigtermUnderLoadKeepsEveryAcknowledgedWriteAndExitsZero) {
  TempDir dir;
  const std::string log = dir / "server.log";
  const StartedServer server = StartServerProgram(
      ORVANE_SERVER_PROGRAM,
      {"--db", "sqlite:" + (dir / "db.sqlite3"), "--rate-limit", "0", "--web-root", ORVANE_WEB_STAGE}, log);
  ASSERT_GT(server.pid, 0) << ReadFile(log);
  const pid_t pid = server.pid;
  const int port = server.port;
  httplib::Client probe("127.0.0.1", port);
  const auto up = probe.Get("/healthz");
  ASSERT_TRUE(up && up->status == 200) << ReadFile(log);
  // The id travels in the query of the own-record request; it must not reach the log.
  ASSERT_EQ(probe.Get("/Orvane/mydata_get.php?uid=logsecret001")->status, 200);

  // Guards `acked`, which the six writers fill while the main thread polls its size.
  std::mutex m;
  std::set<std::string> acked;
  std::atomic<int> failures{0};
  std::vector<std::thread> writers;
  for (int w = 0; w < 6; ++w) {
    writers.emplace_back([&, w] {
      httplib::Client cli("127.0.0.1", port);
      cli.set_connection_timeout(2);
      // The failure count is shared, so the writers stop together once their failures add up to
      // 50, or when the main thread raises it past that.
      for (int i = 0; failures < 50; ++i) {
        char uid[13];
        // One letter, one digit and ten digits make 12 characters plus the terminator: writer 3 at
        // i = 42 sends t30000000042. No two posts share a uid, so each acknowledged one needs a
        // row of its own.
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
  // The signal waits for 300 acknowledged writes, so it lands while posts are still flowing. The
  // lock is taken after the sleep and dropped at the end of each pass, leaving the writers free in
  // between.
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::lock_guard lock(m);
    if (acked.size() >= 300) break;
  }
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  EXPECT_EQ(WaitExit(pid), 0) << ReadFile(log);
  // Ends any writer still below the limit; after the joins `acked` can be read without the lock.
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
  // Checked one way only: a row whose reply never reached its client is no loss.
  size_t lost = 0;
  for (const std::string& uid : acked) lost += stored.count(uid) == 0;
  EXPECT_EQ(lost, 0u) << "of " << acked.size() << " acknowledged writes";

  // One line per answered request, each naming the path alone.
  const std::string out = ReadFile(log);
  std::istringstream lines(out);
  size_t posts = 0;
  for (std::string line; std::getline(lines, line);) {
    // The status must follow the path directly, so a line with a query string would not count.
    if (line.find(" POST /Orvane/userdata_post.php 200 2 ") != std::string::npos) ++posts;
  }
  // At least, not exactly: a post may be logged though its client never got the answer.
  EXPECT_GE(posts, acked.size());
  EXPECT_THAT(out, HasSubstr("127.0.0.1 GET /Orvane/mydata_get.php 200 4 "));
  EXPECT_THAT(out, Not(HasSubstr("logsecret001")));
  EXPECT_THAT(out, HasSubstr("orvane-server: stopped"));
}

}  // namespace
}  // namespace orv::server
