#pragma once
// Where the server keeps players and opponent handles. Two implementations: SQLite (one process)
// and PostgreSQL (several stateless processes over one database). Every method is safe to call
// from the HTTP worker threads at once; every statement takes its values as parameters.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/record.h"

namespace orv::server {

// A storage failure (connection lost, disk full). The HTTP layer answers 503.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct IssuedOpponent {
  std::string handle;
  PlayerRecord record;
};

// What a handle currently says, for deciding what an opponent-result post means.
struct HandleState {
  int64_t expiresAt = 0;
  bool used = false;
  int32_t shownWin = 0;  // the totals the holder of the handle was last shown
  int32_t shownLose = 0;
};

enum class ApplyOutcome { kApplied, kUnknown, kExpired, kAlreadyUsed };

class Storage {
 public:
  virtual ~Storage() = default;

  // Inserts the player or overwrites the summary fields of the stored record.
  virtual void UpsertSummary(const PlayerSummary& s, int64_t now) = 0;
  virtual std::optional<PlayerRecord> FindPlayer(std::string_view uid) = 0;

  // Picks up to `count` opponents: random players with tenseicount <= are, topped up with the
  // nearest players above when too few qualify. Gives each a fresh handle (from `handles`, one per
  // opponent, in order) valid until `expiresAt`, remembering the totals shown with it.
  virtual std::vector<IssuedOpponent> IssueOpponents(int32_t are, int count,
                                                     const std::vector<std::string>& handles,
                                                     int64_t expiresAt) = 0;

  // The record behind a handle that has not expired at `now`; remembers the totals shown.
  virtual std::optional<PlayerRecord> FindByHandle(std::string_view handle, int64_t now) = 0;
  virtual std::optional<HandleState> GetHandle(std::string_view handle) = 0;

  // Marks the handle used and adds one defence battle and one win (opponentLost false) or loss to
  // its player, both or neither.
  virtual ApplyOutcome ApplyResult(std::string_view handle, bool opponentLost, int64_t now) = 0;

  // Players with a larger tenseicount than `tenseicount`.
  virtual int64_t CountAbove(int32_t tenseicount) = 0;
  // The first `limit` players by tenseicount, then endless stage, then taps (all descending), then
  // who came first.
  virtual std::vector<PlayerRecord> Ranking(int limit) = 0;

  virtual void PurgeHandles(int64_t now) = 0;

  // Every stored player (a full count: for the metrics scrape, not for every request).
  virtual int64_t CountPlayers() = 0;
};

// "sqlite:PATH" (":memory:" for a private in-memory database) or "postgresql://…"/"postgres://…"
// (any libpq connection URI). Creates the schema. Throws StorageError or std::invalid_argument.
std::unique_ptr<Storage> OpenStorage(const std::string& spec, int poolSize);

}  // namespace orv::server
