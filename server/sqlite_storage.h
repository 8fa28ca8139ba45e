#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/storage.h"

struct sqlite3;
struct sqlite3_stmt;

namespace orv::server {

// One connection behind a mutex: SQLite serialises writers anyway, and each statement here takes
// microseconds. Prepared statements are kept for the life of the connection.
class SqliteStorage final : public Storage {
 public:
  explicit SqliteStorage(const std::string& path);
  ~SqliteStorage() override;
  SqliteStorage(const SqliteStorage&) = delete;
  SqliteStorage& operator=(const SqliteStorage&) = delete;

  void UpsertSummary(const PlayerSummary& s, int64_t now) override;
  std::optional<PlayerRecord> FindPlayer(std::string_view uid) override;
  std::vector<IssuedOpponent> IssueOpponents(int32_t are, int count,
                                             const std::vector<std::string>& handles,
                                             int64_t expiresAt) override;
  std::optional<PlayerRecord> FindByHandle(std::string_view handle, int64_t now) override;
  std::optional<HandleState> GetHandle(std::string_view handle) override;
  ApplyOutcome ApplyResult(std::string_view handle, bool opponentLost, int64_t now) override;
  int64_t CountAbove(int32_t tenseicount) override;
  std::vector<PlayerRecord> Ranking(int limit) override;
  void PurgeHandles(int64_t now) override;
  int64_t CountPlayers() override;

 private:
  class Stmt;
  void Exec(const char* sql);
  Stmt& Prepared(int which);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
  std::vector<std::unique_ptr<Stmt>> stmts_;
};

}  // namespace orv::server
