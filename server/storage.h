#pragma once
// Where the server keeps players and opponent handles. Two implementations: SQLite (one process)
// and PostgreSQL (several stateless processes over one database). Every method is safe to call
// from the HTTP worker threads at once; every statement takes its values as parameters.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/record.h"

namespace orv::server {

// A storage failure (connection lost, disk full). The HTTP layer answers 503.
class StorageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One opponent list to hand out. The storage gives it a row and so its list id,
// ListIdFor(row, secret); entry i's handle is HandleFor(listId, i). Up to `count` real players;
// a list with fewer than `minimum` is filled up with opponents generated from `seeds`.
struct OpponentQuery {
  int32_t are = 0;
  int count = 0;
  int minimum = 0;
  std::string excludeUid;  // the asking player, never offered to themself ("" none)
  std::string secret;      // kListSecretLength of [0-9a-z], random
  std::vector<int64_t> seeds;  // `minimum` of them, for generated entries
  int64_t now = 0;
  int64_t expiresAt = 0;
};

struct IssuedOpponent {
  std::string handle;
  PlayerRecord record;
  bool generated = false;
};

// What a handle currently says, for deciding what an opponent-result post means.
struct HandleState {
  int64_t expiresAt = 0;
  bool used = false;      // this handle carried the list's result
  bool listUsed = false;  // another handle of the same list did
  int64_t issuedAt = 0;   // when its list was handed out
  int32_t shownWin = 0;   // the opponent's totals as anyone reading them now is shown
  int32_t shownLose = 0;
};

// A stored list: one row whatever its length, so handing out a list is a single insert.
struct ListEntry {
  int64_t playerId = 0;  // 0: a generated opponent, made from `seed`
  int64_t seed = 0;
};
struct ListRow {
  int64_t issuedAt = 0;
  int64_t expiresAt = 0;
  int32_t used = -1;  // the entry whose result was recorded, -1 none
  int32_t are = 0;
  std::vector<ListEntry> entries;
};
std::string FormatEntries(const std::vector<ListEntry>& entries);  // "p12,g9876,..."
std::vector<ListEntry> ParseEntries(std::string_view text);
// The opponent behind entry `index` of a list, given how to read a player by id.
template <class FindById>
std::optional<PlayerRecord> EntryRecord(const ListRow& list, size_t index, FindById&& find);
// The state of entry `index`; `current` is its opponent as stored now.
HandleState StateOf(const ListRow& list, size_t index, const PlayerRecord& current);

enum class ApplyOutcome { kApplied, kUnknown, kExpired, kAlreadyUsed, kListUsed };

class Storage {
 public:
  virtual ~Storage() = default;

  // Inserts the player or overwrites the summary fields of the stored record; durable on return.
  virtual void UpsertSummary(const PlayerSummary& s, int64_t now) = 0;
  // The same, calling `done` (from any thread, with the failure if any) once durable. The
  // default runs it here and now; SQLite queues it for the next group commit.
  using Done = std::function<void(std::exception_ptr)>;
  virtual void UpsertSummaryAsync(const PlayerSummary& s, int64_t now, Done done);
  virtual std::optional<PlayerRecord> FindPlayer(std::string_view uid) = 0;

  // Up to `count` opponents in random order: distinct random players with tenseicount <= are
  // (never q.excludeUid), topped up with the nearest players above when too few qualify, then
  // with generated opponents up to `minimum`. Each gets its handle, valid until expiresAt, remembering the totals
  // shown with it. No table scan: draws go through the per-tenseicount counts and random keys.
  virtual std::vector<IssuedOpponent> IssueOpponents(const OpponentQuery& q) = 0;
  // The same in two steps: `drawn` on the calling thread with the list (render the answer
  // there), then `stored` from any thread once the list is kept, with the failure if any.
  using Drawn = std::function<void(const std::vector<IssuedOpponent>&)>;
  virtual void IssueOpponentsAsync(const OpponentQuery& q, Drawn drawn, Done stored);

  // The record behind a handle that has not expired at `now`; remembers the totals shown.
  virtual std::optional<PlayerRecord> FindByHandle(std::string_view handle, int64_t now) = 0;
  virtual std::optional<HandleState> GetHandle(std::string_view handle) = 0;

  // Marks the handle and its list used and adds one defence battle and one win (opponentLost
  // false) or loss to its player (nobody for a generated opponent), all or nothing.
  virtual ApplyOutcome ApplyResult(std::string_view handle, bool opponentLost, int64_t now) = 0;

  // Players with a larger tenseicount than `tenseicount`, from the per-tenseicount counts kept
  // in the same transaction as every write (no scan of the players).
  virtual int64_t CountAbove(int32_t tenseicount) = 0;
  // The first `limit` players by tenseicount, then endless stage, then taps (all descending), then
  // who came first.
  virtual std::vector<PlayerRecord> Ranking(int limit) = 0;

  virtual void PurgeHandles(int64_t now) = 0;

  // Every stored player (a full count: for the metrics scrape, not for every request).
  virtual int64_t CountPlayers() = 0;

 protected:
  // Starts an operation that reports through a Done and waits for it, rethrowing its failure:
  // the blocking forms of the queued writes.
  static void AwaitDone(const std::function<void(Done)>& start);
  // IssueOpponents as a wait for IssueOpponentsAsync, for storages that store lists later.
  std::vector<IssuedOpponent> AwaitIssued(const OpponentQuery& q);
};

PlayerRecord GeneratedRecord(const ListEntry& e, int32_t are);

template <class FindById>
std::optional<PlayerRecord> EntryRecord(const ListRow& list, size_t index, FindById&& find) {
  if (index >= list.entries.size()) return std::nullopt;
  const ListEntry& e = list.entries[index];
  if (e.playerId == 0) return GeneratedRecord(e, list.are);
  return find(e.playerId);
}

// FindByHandle and GetHandle for both databases, given how each reads a list and a player.
template <class FindList, class FindById>
std::optional<PlayerRecord> HandleRecord(std::string_view handle, int64_t now, FindList&& list,
                                         FindById&& player) {
  std::string id;
  size_t index = 0;
  if (!SplitHandle(handle, &id, &index)) return std::nullopt;
  const std::optional<ListRow> l = list(id);
  if (!l || l->expiresAt <= now) return std::nullopt;
  return EntryRecord(*l, index, player);
}
template <class FindList, class FindById>
std::optional<HandleState> HandleStateOf(std::string_view handle, FindList&& list,
                                         FindById&& player) {
  std::string id;
  size_t index = 0;
  if (!SplitHandle(handle, &id, &index)) return std::nullopt;
  const std::optional<ListRow> l = list(id);
  if (!l) return std::nullopt;
  const auto rec = EntryRecord(*l, index, player);
  if (!rec) return std::nullopt;
  return StateOf(*l, index, *rec);
}

// The draw of real opponents, shared by both databases: `count` distinct players by the rule of
// IssueOpponents, never `excludeUid`, in random order. A source answers three indexed queries.
struct PickedPlayer {
  int64_t id = 0;
  int64_t rkey = 0;
  PlayerRecord record;
};
class PickSource {
 public:
  virtual ~PickSource() = default;
  // (tenseicount, players) for every tenseicount that has players, ascending.
  virtual std::vector<std::pair<int32_t, int64_t>> Counts() = 0;
  // Up to `limit` players of one tenseicount by random key from `from` up (or below it).
  virtual void Run(int32_t tenseicount, int64_t from, bool below, int limit,
                   std::vector<PickedPlayer>& out) = 0;
  // Up to `limit` players with lo <= tenseicount <= hi.
  virtual void Range(int32_t lo, int32_t hi, int limit, std::vector<PickedPlayer>& out) = 0;
};
std::vector<PickedPlayer> PickOpponents(PickSource& source, int32_t are, int count,
                                        const std::string& excludeUid);
// Draws of opponents from memory. Per tenseicount it holds the number of players and a sample
// of them in random-key order (a small group whole), read from the database in a few indexed
// runs and read again in the background so it is never more than `maxAge` old: a draw then
// reads no rows at all, and costs the same at any number of players. Players of the last
// second may be missing or show their previous summary. Lists longer than the smallest sample
// are drawn from the database directly.
class OpponentPool {
 public:
  // Runs the callback with a source reading the database (in one read transaction, if any).
  using WithSource = std::function<void(const std::function<void(PickSource&)>&)>;
  explicit OpponentPool(WithSource withSource,
                        std::chrono::milliseconds maxAge = std::chrono::milliseconds(1000));
  ~OpponentPool();
  OpponentPool(const OpponentPool&) = delete;
  OpponentPool& operator=(const OpponentPool&) = delete;

  // PickOpponents over the sample; throws StorageError when it has to be read and cannot be.
  std::vector<PickedPlayer> Pick(int32_t are, int count, const std::string& excludeUid);

  // A sample's size: the whole group up to kSmallGroup players, else its share of kBudget
  // players in all, at least kSmallGroup.
  static constexpr int64_t kSmallGroup = 64;
  static constexpr int64_t kBudget = 8192;

  struct Group {
    int32_t tenseicount = 0;
    std::vector<PickedPlayer> players;  // by rkey
  };
  struct Sample {
    std::vector<std::pair<int32_t, int64_t>> counts;
    std::vector<Group> groups;  // by tenseicount
    std::chrono::steady_clock::time_point readAt;
  };

 private:
  std::shared_ptr<const Sample> Current();
  std::shared_ptr<const Sample> Read();
  void RefreshLoop();

  WithSource withSource_;
  const std::chrono::milliseconds maxAge_;
  std::mutex readMutex_;  // one read of the database at a time
  std::mutex mutex_;      // the fields below
  std::condition_variable wanted_;
  std::shared_ptr<const Sample> current_;
  bool refresh_ = false;
  bool stop_ = false;
  std::thread refresher_;
};

// The list to hand out under `listId` and to store for the players drawn, filled up to
// q.minimum with generated opponents, in random order.
void FillList(const OpponentQuery& q, const std::string& listId, std::vector<PickedPlayer> picked,
              std::vector<IssuedOpponent>& out, std::vector<ListEntry>& entries);
// IssueOpponentsAsync for both databases: a list drawn from `pool` under the row `nextRow()`
// gives, rendered through `drawn` at once, then handed to `store` with its entries as text and
// `stored` to call once it is kept. A failure before that goes to `stored` alone.
using StoreList = std::function<void(int64_t row, std::string entries, Storage::Done stored)>;
void HandOutList(const OpponentQuery& q, OpponentPool& pool, const std::function<int64_t()>& nextRow,
                 const Storage::Drawn& drawn, Storage::Done stored, const StoreList& store);
// A random key for a new player: uniform over the non-negative 64-bit integers.
int64_t NewRandomKey();

// "sqlite:PATH" (":memory:" for a private in-memory database) or "postgresql://…"/"postgres://…"
// (any libpq connection URI). Creates the schema. Throws StorageError or std::invalid_argument.
std::unique_ptr<Storage> OpenStorage(const std::string& spec, int poolSize);

}  // namespace orv::server
