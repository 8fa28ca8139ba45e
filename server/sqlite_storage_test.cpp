// The SQLite write path on a real file: group commits acknowledged after their sync, the log
// copied back and restarted while writes keep coming, and nothing left unanswered at close.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/ranking_candidates.h"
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
    std::vector<PlayerSummary> posts;
    for (int i = 0; i < count; ++i) posts.push_back(Summary(player(i), tap));
    return Wave(db, posts);
  }
  static int Wave(SqliteStorage& db, const std::vector<PlayerSummary>& posts) {
    std::mutex m;
    std::condition_variable cv;
    int left = static_cast<int>(posts.size());
    int failed = 0;
    for (const PlayerSummary& post : posts) {
      db.UpsertSummaryAsync(post, 1, [&](std::exception_ptr e) {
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

// The ranking comes from candidates kept in memory, not from an index: it must still be the
// full sort of every player while players climb, fall out of the top (a summary overwrites, so a
// key can go down) in numbers that leave the candidates short, and after the file is reopened.
// Rank counts and reincarnation counts written only when they change must stay exact too.
TEST_F(SqliteWritePath, RankingAndRanksMatchAFullSortAsPlayersRiseAndFall) {
  constexpr int kPlayers = 3000;  // three times the candidates kept
  struct Player {
    PlayerSummary s;
    int order;  // first posted
  };
  std::vector<Player> all;
  std::mt19937 rng(5);
  // Narrow ranges, so many ties go down to who posted first.
  auto randomize = [&](PlayerSummary& s) {
    s.tenseicount = static_cast<int32_t>(rng() % 12);
    s.mugenstage = static_cast<int32_t>(rng() % 4);
    s.tap = static_cast<int32_t>(rng() % 6);
  };
  for (int i = 0; i < kPlayers; ++i) {
    all.push_back({Summary(i, 0), i});
    randomize(all.back().s);
  }
  auto expectMatches = [&](SqliteStorage& db, const std::string& when) {
    std::vector<const Player*> sorted;
    for (const Player& p : all) sorted.push_back(&p);
    std::sort(sorted.begin(), sorted.end(), [](const Player* a, const Player* b) {
      return RanksBefore({a->s.tenseicount, a->s.mugenstage, a->s.tap, a->order},
                         {b->s.tenseicount, b->s.mugenstage, b->s.tap, b->order});
    });
    const auto ranking = db.Ranking(100);
    ASSERT_EQ(ranking.size(), 100u) << when;
    for (size_t k = 0; k < ranking.size(); ++k) {
      ASSERT_EQ(ranking[k].summary.uid, sorted[k]->s.uid) << when << ", row " << k;
      ASSERT_EQ(ranking[k].summary.tap, sorted[k]->s.tap) << when << ", row " << k;
    }
    for (int32_t t = -1; t <= 12; ++t) {
      int64_t above = 0;
      for (const Player& p : all) above += p.s.tenseicount > t;
      ASSERT_EQ(db.CountAbove(t), above) << when << ", above " << t;
    }
  };
  {
    SqliteStorage db(path_, 1);
    for (int first = 0; first < kPlayers; first += 1000) {
      std::vector<PlayerSummary> posts;
      for (int i = first; i < first + 1000; ++i) posts.push_back(all[static_cast<size_t>(i)].s);
      ASSERT_EQ(Wave(db, posts), 0);
    }
    expectMatches(db, "first posts");
    for (int wave = 1; wave <= 24; ++wave) {
      std::vector<size_t> order(all.size());
      for (size_t i = 0; i < order.size(); ++i) order[i] = i;
      std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Player &x = all[a], &y = all[b];
        return RanksBefore({x.s.tenseicount, x.s.mugenstage, x.s.tap, x.order},
                           {y.s.tenseicount, y.s.mugenstage, y.s.tap, y.order});
      });
      std::vector<PlayerSummary> posts;
      // 90 of the best fall to the bottom (over 24 waves twice the candidates kept) and
      // 20 anywhere move at random, some of them twice in one batch.
      for (int k = 0; k < 90; ++k) {
        PlayerSummary& s = all[order[static_cast<size_t>(k) * 2]].s;
        s.tenseicount = 0;
        s.tap = wave;
        posts.push_back(s);
      }
      for (int k = 0; k < 20; ++k) {
        PlayerSummary& s = all[rng() % all.size()].s;
        randomize(s);
        posts.push_back(s);
        if (k % 5 == 0) {
          randomize(s);
          posts.push_back(s);
        }
      }
      ASSERT_EQ(Wave(db, posts), 0);
      expectMatches(db, "wave " + std::to_string(wave));
    }
  }
  SqliteStorage again(path_, 1);
  expectMatches(again, "reopened");
}

}  // namespace
}  // namespace orv::server
