#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/batch_queue.h"
#include "server/storage.h"

struct pg_conn;

namespace orv::server {

// A small pool of libpq connections; a request borrows one for its statements. Nothing is kept
// in the process between requests, so any number of server processes can share the database.
// Summary posts are group-committed by one thread per process: every post that has arrived goes
// into one transaction, acknowledged once it has committed.
class PostgresStorage final : public Storage {
 public:
  // `conninfo`: a libpq URI or keyword string. `schema`, when not empty, is created if missing
  // and put first on every connection's search path (tests use a throwaway one).
  PostgresStorage(const std::string& conninfo, int poolSize, const std::string& schema = "");
  ~PostgresStorage() override;
  PostgresStorage(const PostgresStorage&) = delete;
  PostgresStorage& operator=(const PostgresStorage&) = delete;

  void UpsertSummary(const PlayerSummary& s, int64_t now) override;
  void UpsertSummaryAsync(const PlayerSummary& s, int64_t now, Done done) override;
  std::optional<PlayerRecord> FindPlayer(std::string_view uid) override;
  std::vector<IssuedOpponent> IssueOpponents(const OpponentQuery& q) override;
  void IssueOpponentsAsync(const OpponentQuery& q, Drawn drawn, Done stored) override;
  std::optional<PlayerRecord> FindByHandle(std::string_view handle, int64_t now) override;
  std::optional<HandleState> GetHandle(std::string_view handle) override;
  ApplyOutcome ApplyResult(std::string_view handle, bool opponentLost, int64_t now) override;
  int64_t CountAbove(int32_t tenseicount) override;
  std::vector<PlayerRecord> Ranking(int limit) override;
  void PurgeHandles(int64_t now) override;
  int64_t CountPlayers() override;

  class Lease;

 private:
  pg_conn* Connect();
  pg_conn* Acquire();
  void Release(pg_conn* c, bool broken);

  struct Post {
    PlayerSummary summary;
    int64_t now = 0;
    Done done;
  };
  void CommitLoop();
  void CommitBatch(std::deque<Post>& batch);

  BatchQueue<Post> queue_;
  std::thread committer_;

  // New lists are written by one thread per process, every list queued meanwhile in one
  // statement, each answered once committed; their rows come from blocks of a sequence.
  struct PendingList {
    int64_t row = 0;
    std::string secret;
    int64_t now = 0;
    int64_t expiresAt = 0;
    int32_t are = 0;
    std::string entries;
    Done done;
  };
  void ListLoop();
  int64_t NextListRow();
  static constexpr int64_t kListBlock = 1024;
  BatchQueue<PendingList> lists_;
  std::thread listWriter_;
  std::mutex blockMutex_;
  int64_t nextRow_ = 0, rowEnd_ = 0;  // this process's block of list rows

  void WithPicks(const std::function<void(PickSource&)>& use);
  std::unique_ptr<OpponentPool> pool_;  // draws of opponents; each process reads its own

  std::string conninfo_;
  std::string schema_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<pg_conn*> idle_;
  int open_ = 0;
  int poolSize_;
};

}  // namespace orv::server
