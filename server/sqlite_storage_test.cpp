// The SQLite write path on a real file: group commits acknowledged after their sync, the log
// copied back and restarted while writes keep coming, and nothing left unanswered at close.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "server/secure_random.h"
#include "server/sqlite_storage.h"

namespace orv::server {
namespace {

class SqliteWritePath : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const char* suffix : {"", "-wal", "-shm"}) std::remove((path_ + suffix).c_str());
  }

  static PlayerSummary Summary(int player, int tap) {
    PlayerSummary s;
    char uid[16];
    std::snprintf(uid, sizeof uid, "w%011d", player);
    s.uid = uid;
    s.name = "W";
    s.tenseicount = player % 7;
    s.tap = tap;
    s.localnum = "1";
    return s;
  }

  // Posts `count` summaries at once and waits for every answer; returns how many failed.
  static int Wave(SqliteStorage& db, int count, const std::function<int(int)>& player, int tap) {
    std::mutex m;
    std::condition_variable cv;
    int left = count;
    int failed = 0;
    for (int i = 0; i < count; ++i) {
      db.UpsertSummaryAsync(Summary(player(i), tap), 1, [&](std::exception_ptr e) {
        std::lock_guard l(m);
        if (e) ++failed;
        if (--left == 0) cv.notify_one();
      });
    }
    std::unique_lock l(m);
    cv.wait(l, [&] { return left == 0; });
    return failed;
  }

  // A list of up to 20 at or below 6, handed out at time 1.
  static OpponentQuery List() {
    OpponentQuery q;
    q.are = 6;
    q.count = 20;
    q.secret = RandomToken(kListSecretLength);
    q.now = 1;
    q.expiresAt = 100;
    return q;
  }

  static int64_t FileSize(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
  }

  std::string path_ = ::testing::TempDir() + "orvane-write-" + RandomToken(10) + ".sqlite3";
};

// Written without pause, the log must still be copied back and started over; a log that only
// ever grows fills the disk. Here, never restarted, it would pass 150 MB; the storage copies it
// back itself at 40 MB when the background copy falls behind (a slow, shared disk).
TEST_F(SqliteWritePath, LogIsCopiedBackAndRestartedUnderSustainedWrites) {
  constexpr int kPlayers = 20000;
  SqliteStorage db(path_, 1);
  for (int first = 0; first < kPlayers; first += 1000) {
    ASSERT_EQ(Wave(db, 1000, [&](int i) { return first + i; }, 0), 0);
  }
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> anyone(0, kPlayers - 1);
  for (int wave = 1; wave <= 250; ++wave) {
    ASSERT_EQ(Wave(db, 64, [&](int) { return anyone(rng); }, wave), 0);
  }
  EXPECT_LT(FileSize(path_ + "-wal"), 64 << 20);
  ASSERT_EQ(Wave(db, 1, [](int) { return 123; }, 999), 0);
  const auto rec = db.FindPlayer(Summary(123, 0).uid);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->summary.tap, 999);
}

// The log must still start over while opponent lists are drawn and stored beside the posts.
TEST_F(SqliteWritePath, LogRestartsWhileOpponentsAreDrawn) {
  constexpr int kPlayers = 20000;
  SqliteStorage db(path_, 1);
  for (int first = 0; first < kPlayers; first += 1000) {
    ASSERT_EQ(Wave(db, 1000, [&](int i) { return first + i; }, 0), 0);
  }
  std::atomic<bool> stop{false};
  std::atomic<int> lists{0};
  std::thread drawer([&] {
    while (!stop) {
      if (db.IssueOpponents(List()).size() == 20) ++lists;
    }
  });
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> anyone(0, kPlayers - 1);
  for (int wave = 1; wave <= 250; ++wave) {
    ASSERT_EQ(Wave(db, 64, [&](int) { return anyone(rng); }, wave), 0);
  }
  stop = true;
  drawer.join();
  EXPECT_GT(lists.load(), 0);
  EXPECT_LT(FileSize(path_ + "-wal"), 64 << 20);
}

// A file from before lists were numbered keeps its players and hands out lists again: its
// table of lists (keyed by a random text, handles hours old at most) makes way for the new one.
TEST_F(SqliteWritePath, AnOlderFilesListsMakeWayAndListsAreHandedOutAgain) {
  {
    SqliteStorage db(path_, 1);
    db.UpsertSummary(Summary(1, 5), 1);
  }
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "DROP TABLE opponent_lists;"
                         "CREATE TABLE opponent_lists (id TEXT PRIMARY KEY,"
                         " issued_at INTEGER NOT NULL, expires_at INTEGER NOT NULL,"
                         " used INTEGER NOT NULL DEFAULT -1, are INTEGER NOT NULL,"
                         " entries TEXT NOT NULL);"
                         "INSERT INTO opponent_lists VALUES ('old', 1, 100, -1, 6, 'p1');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  SqliteStorage db(path_, 1);
  const auto list = db.IssueOpponents(List());
  ASSERT_EQ(list.size(), 1u);
  const auto rec = db.FindByHandle(list[0].handle, 2);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->summary.tap, 5);
}

// Closing the storage answers every post already handed to it, and each answered post is there
// when the file is opened again.
TEST_F(SqliteWritePath, ClosingAnswersEveryQueuedPostAndKeepsIt) {
  constexpr int kPosts = 500;
  std::atomic<int> ok{0}, failed{0};
  {
    SqliteStorage db(path_, 1);
    for (int i = 0; i < kPosts; ++i) {
      db.UpsertSummaryAsync(Summary(i, i + 1), 1, [&](std::exception_ptr e) { ++(e ? failed : ok); });
    }
  }
  EXPECT_EQ(ok.load(), kPosts);
  EXPECT_EQ(failed.load(), 0);
  SqliteStorage again(path_, 1);
  EXPECT_EQ(again.CountPlayers(), kPosts);
  for (int i : {0, 250, kPosts - 1}) {
    const auto rec = again.FindPlayer(Summary(i, 0).uid);
    ASSERT_TRUE(rec) << i;
    EXPECT_EQ(rec->summary.tap, i + 1);
  }
}

}  // namespace
}  // namespace orv::server
