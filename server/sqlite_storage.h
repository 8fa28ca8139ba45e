#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/batch_queue.h"
#include "server/ranking_candidates.h"
#include "server/storage.h"

struct sqlite3;

namespace orv::server {

// One writer connection and a pool of read connections (WAL lets readers run beside the writer,
// so a slow read blocks neither writes nor other reads). Summary posts are group-committed: the
// writer commits every post that has arrived in one transaction, and each post returns only once
// its commit is on disk. The sync of the log runs on its own thread, so the next batch is written
// while the last one is being synced. A private ":memory:" database has no readers; everything
// uses the writer.
class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(const std::string& path, int readers = 4);
  ~SqliteStorage() override;
  SqliteStorage(const SqliteStorage&) = delete;
  SqliteStorage& operator=(const SqliteStorage&) = delete;

  void UpsertSummary(const PlayerSummary& s, int64_t now) override;
  void UpsertSummaryAsync(const PlayerSummary& s, int64_t now, Done done) override;
  void IssueOpponentsAsync(const OpponentQuery& q, Drawn drawn, Done stored) override;
  std::optional<PlayerRecord> FindPlayer(std::string_view uid) override;
  std::vector<IssuedOpponent> IssueOpponents(const OpponentQuery& q) override;
  std::optional<PlayerRecord> FindByHandle(std::string_view handle, int64_t now) override;
  std::optional<HandleState> GetHandle(std::string_view handle) override;
  ApplyOutcome ApplyResult(std::string_view handle, bool opponentLost, int64_t now) override;
  int64_t CountAbove(int32_t tenseicount) override;
  std::vector<PlayerRecord> Ranking(int limit) override;
  void PurgeHandles(int64_t now) override;
  int64_t CountPlayers() override;

  class Stmt;
  struct Conn;
  class ReadLease;
  class LogSync;

 private:
  // A write for the next group commit: `run` inside the batch's transaction, `done` after it.
  struct WriteJob {
    std::function<void(Conn&)> run;
    std::function<void(std::exception_ptr)> done;
  };
  void Enqueue(WriteJob job);
  void CommitLoop();
  void CheckpointLoop();
  void AfterCommit();
  static int WalHook(void* self, sqlite3* db, const char* name, int frames);

  std::unique_ptr<Conn> writer_;
  std::mutex writeMutex_;  // held while using the writer

  BatchQueue<WriteJob> queue_;
  std::thread committer_;
  std::unique_ptr<LogSync> logSync_;  // file databases: acknowledges commits once synced

  // Copying the log back into the database runs on its own connection and thread, so a commit
  // waits only for its own log write and sync. The committer copies the last few frames itself
  // once the checkpointer has caught up, which lets the next write start the log afresh.
  std::unique_ptr<Conn> checkpointer_;
  std::thread checkpointThread_;
  std::mutex checkpointMutex_;  // one checkpoint at a time, on either connection
  std::condition_variable checkpointWanted_;
  bool checkpointAsked_ = false;
  int walFrames_ = 0;        // frames in the log after the last commit (under writeMutex_)
  int backfilled_ = 0;       // frames the last checkpoint had copied (under checkpointMutex_)

  std::mutex readMutex_;
  std::condition_variable readerFreed_;  // a returned connection wakes one waiter
  std::vector<std::unique_ptr<Conn>> readers_;
  std::vector<Conn*> idleReaders_;

  void WithPicks(const std::function<void(PickSource&)>& use);  // on a reader, one transaction
  std::atomic<int64_t> nextList_{1};  // the row number of the next opponent list
  std::unique_ptr<OpponentPool> pool_;  // draws of opponents, read through the readers

  // The ranking's candidates, changed after each commit by what it wrote; the ranking reads
  // the best of them by id.
  static constexpr int kRankingKeep = 1000;
  void RebuildCandidates(int keep);
  std::mutex rankingMutex_;  // after writeMutex_ when both are held
  RankingCandidates candidates_;
  std::vector<RankingKey> batchKeys_;  // the committer's batch in progress
};

}  // namespace orv::server
