#include "server/sqlite_storage.h"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace orv::server {
namespace {

constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id INTEGER PRIMARY KEY,
  uid TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  heroimage INTEGER NOT NULL, tenseicount INTEGER NOT NULL, mugenstage INTEGER NOT NULL,
  kakin INTEGER NOT NULL, tap INTEGER NOT NULL, boss INTEGER NOT NULL, kakera INTEGER NOT NULL,
  crystal INTEGER NOT NULL, battle INTEGER NOT NULL, win INTEGER NOT NULL, lose INTEGER NOT NULL,
  def_battle INTEGER NOT NULL DEFAULT 0, def_win INTEGER NOT NULL DEFAULT 0,
  def_lose INTEGER NOT NULL DEFAULT 0,
  localnum TEXT NOT NULL,
  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS players_ranking
  ON players (tenseicount DESC, mugenstage DESC, tap DESC, id);
CREATE TABLE IF NOT EXISTS opponent_handles (
  handle TEXT PRIMARY KEY,
  player_id INTEGER NOT NULL REFERENCES players (id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0,
  shown_win INTEGER NOT NULL, shown_lose INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS opponent_handles_expiry ON opponent_handles (expires_at);
)sql";

#define RECORD_COLUMNS                                                                     \
  "uid, name, heroimage, tenseicount, mugenstage, kakin, tap, boss, kakera, crystal, "    \
  "battle, win, lose, localnum, def_battle, def_win, def_lose, updated_at"

enum Which {
  kUpsert,
  kFindPlayer,
  kPickBelow,
  kPickAbove,
  kInsertHandle,
  kFindByHandle,
  kUpdateShown,
  kGetHandle,
  kMarkUsed,
  kAddDefence,
  kCountAbove,
  kRanking,
  kPurge,
  kStatementCount
};

const char* const kSql[kStatementCount] = {
    // kUpsert
    "INSERT INTO players (uid, name, heroimage, tenseicount, mugenstage, kakin, tap, boss, kakera,"
    " crystal, battle, win, lose, localnum, created_at, updated_at)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?15)"
    " ON CONFLICT (uid) DO UPDATE SET name = excluded.name, heroimage = excluded.heroimage,"
    " tenseicount = excluded.tenseicount, mugenstage = excluded.mugenstage,"
    " kakin = excluded.kakin, tap = excluded.tap, boss = excluded.boss,"
    " kakera = excluded.kakera, crystal = excluded.crystal, battle = excluded.battle,"
    " win = excluded.win, lose = excluded.lose, localnum = excluded.localnum,"
    " updated_at = excluded.updated_at",
    // kFindPlayer
    "SELECT " RECORD_COLUMNS " FROM players WHERE uid = ?1",
    // kPickBelow
    // The draw runs over the ranking index alone; only the winners' rows are read.
    "SELECT id, " RECORD_COLUMNS " FROM players WHERE id IN (SELECT id FROM players"
    " WHERE tenseicount <= ?1 ORDER BY random() LIMIT ?2)",
    // kPickAbove
    "SELECT id, " RECORD_COLUMNS " FROM players WHERE id IN (SELECT id FROM players"
    " WHERE tenseicount > ?1 ORDER BY tenseicount, random() LIMIT ?2)",
    // kInsertHandle
    "INSERT INTO opponent_handles (handle, player_id, expires_at, shown_win, shown_lose)"
    " VALUES (?1, ?2, ?3, ?4, ?5)",
    // kFindByHandle
    "SELECT " RECORD_COLUMNS " FROM opponent_handles h JOIN players p ON p.id = h.player_id"
    " WHERE h.handle = ?1 AND h.expires_at > ?2",
    // kUpdateShown
    "UPDATE opponent_handles SET shown_win = ?2, shown_lose = ?3 WHERE handle = ?1",
    // kGetHandle
    "SELECT expires_at, used, shown_win, shown_lose FROM opponent_handles WHERE handle = ?1",
    // kMarkUsed
    "UPDATE opponent_handles SET used = 1 WHERE handle = ?1 AND used = 0 AND expires_at > ?2"
    " RETURNING player_id",
    // kAddDefence
    "UPDATE players SET def_battle = def_battle + 1, def_win = def_win + ?2,"
    " def_lose = def_lose + ?3 WHERE id = ?1",
    // kCountAbove
    "SELECT count(*) FROM players WHERE tenseicount > ?1",
    // kRanking
    "SELECT " RECORD_COLUMNS " FROM players"
    " ORDER BY tenseicount DESC, mugenstage DESC, tap DESC, id LIMIT ?1",
    // kPurge
    "DELETE FROM opponent_handles WHERE expires_at <= ?1",
};

}  // namespace

// A prepared statement; Reset() after every use so the next caller starts clean.
class SqliteStorage::Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
      throw StorageError(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
  }
  ~Stmt() { sqlite3_finalize(stmt_); }

  Stmt& Bind(int i, int64_t v) {
    Check(sqlite3_bind_int64(stmt_, i, v));
    return *this;
  }
  Stmt& Bind(int i, std::string_view v) {
    Check(sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    return *this;
  }
  // True while a row is available.
  bool Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw StorageError(std::string("sqlite step: ") + sqlite3_errmsg(db_));
  }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  int64_t Int(int col) const { return sqlite3_column_int64(stmt_, col); }
  std::string Text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }
  // The record columns in RECORD_COLUMNS order, starting at `col`.
  PlayerRecord Record(int col) const {
    PlayerRecord r;
    PlayerSummary& s = r.summary;
    s.uid = Text(col);
    s.name = Text(col + 1);
    int32_t* ints[] = {&s.heroimage, &s.tenseicount, &s.mugenstage, &s.kakin, &s.tap,
                       &s.boss,      &s.kakera,      &s.crystal,    &s.battle, &s.win, &s.lose};
    for (int k = 0; k < 11; ++k) *ints[k] = static_cast<int32_t>(Int(col + 2 + k));
    s.localnum = Text(col + 13);
    r.defBattle = Int(col + 14);
    r.defWin = Int(col + 15);
    r.defLose = Int(col + 16);
    r.updatedAt = Int(col + 17);
    return r;
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) throw StorageError(std::string("sqlite bind: ") + sqlite3_errmsg(db_));
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

namespace {

// Resets a statement however the scope is left.
template <class S>
struct Using {
  S& s;
  ~Using() { s.Reset(); }
};

}  // namespace

SqliteStorage::SqliteStorage(const std::string& path) {
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw StorageError("cannot open sqlite database " + path + ": " + msg);
  }
  try {
    sqlite3_busy_timeout(db_, 5000);
    if (path != ":memory:") {
      Exec("PRAGMA journal_mode = WAL");
      Exec("PRAGMA synchronous = NORMAL");
    }
    Exec("PRAGMA foreign_keys = ON");
    Exec(kSchema);
    for (const char* sql : kSql) stmts_.push_back(std::make_unique<Stmt>(db_, sql));
  } catch (...) {
    stmts_.clear();
    sqlite3_close(db_);
    throw;
  }
}

SqliteStorage::~SqliteStorage() {
  stmts_.clear();
  sqlite3_close(db_);
}

void SqliteStorage::Exec(const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw StorageError("sqlite: " + msg);
  }
}

SqliteStorage::Stmt& SqliteStorage::Prepared(int which) { return *stmts_[which]; }

namespace {

// BEGIN IMMEDIATE … COMMIT, rolled back when the scope is left by an exception.
class Transaction {
 public:
  explicit Transaction(sqlite3* db) : db_(db) { Run("BEGIN IMMEDIATE"); }
  ~Transaction() {
    if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    Run("COMMIT");
    done_ = true;
  }

 private:
  void Run(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
  }
  sqlite3* db_;
  bool done_ = false;
};

}  // namespace

void SqliteStorage::UpsertSummary(const PlayerSummary& s, int64_t now) {
  std::lock_guard lock(mutex_);
  Stmt& st = Prepared(kUpsert);
  Using<Stmt> u{st};
  st.Bind(1, s.uid).Bind(2, s.name);
  const int32_t ints[] = {s.heroimage, s.tenseicount, s.mugenstage, s.kakin, s.tap,  s.boss,
                          s.kakera,    s.crystal,     s.battle,     s.win,   s.lose};
  for (int k = 0; k < 11; ++k) st.Bind(3 + k, ints[k]);
  st.Bind(14, s.localnum).Bind(15, now);
  st.Step();
}

std::optional<PlayerRecord> SqliteStorage::FindPlayer(std::string_view uid) {
  std::lock_guard lock(mutex_);
  Stmt& st = Prepared(kFindPlayer);
  Using<Stmt> u{st};
  st.Bind(1, uid);
  if (!st.Step()) return std::nullopt;
  return st.Record(0);
}

std::vector<IssuedOpponent> SqliteStorage::IssueOpponents(int32_t are, int count,
                                                          const std::vector<std::string>& handles,
                                                          int64_t expiresAt) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  std::vector<std::pair<int64_t, PlayerRecord>> picked;
  for (int which : {kPickBelow, kPickAbove}) {
    const int want = count - static_cast<int>(picked.size());
    if (want <= 0) break;
    Stmt& st = Prepared(which);
    Using<Stmt> u{st};
    st.Bind(1, are).Bind(2, want);
    while (st.Step()) picked.emplace_back(st.Int(0), st.Record(1));
  }
  std::vector<IssuedOpponent> out;
  out.reserve(picked.size());
  Stmt& ins = Prepared(kInsertHandle);
  for (size_t i = 0; i < picked.size() && i < handles.size(); ++i) {
    auto& [id, record] = picked[i];
    Using<Stmt> u{ins};
    ins.Bind(1, handles[i]).Bind(2, id).Bind(3, expiresAt);
    ins.Bind(4, record.ShownWin()).Bind(5, record.ShownLose());
    ins.Step();
    out.push_back({handles[i], std::move(record)});
  }
  tx.Commit();
  return out;
}

std::optional<PlayerRecord> SqliteStorage::FindByHandle(std::string_view handle, int64_t now) {
  std::lock_guard lock(mutex_);
  std::optional<PlayerRecord> found;
  {
    Stmt& st = Prepared(kFindByHandle);
    Using<Stmt> u{st};
    st.Bind(1, handle).Bind(2, now);
    if (!st.Step()) return std::nullopt;
    found = st.Record(0);
  }
  Stmt& up = Prepared(kUpdateShown);
  Using<Stmt> u{up};
  up.Bind(1, handle).Bind(2, found->ShownWin()).Bind(3, found->ShownLose());
  up.Step();
  return found;
}

std::optional<HandleState> SqliteStorage::GetHandle(std::string_view handle) {
  std::lock_guard lock(mutex_);
  Stmt& st = Prepared(kGetHandle);
  Using<Stmt> u{st};
  st.Bind(1, handle);
  if (!st.Step()) return std::nullopt;
  return HandleState{st.Int(0), st.Int(1) != 0, static_cast<int32_t>(st.Int(2)),
                     static_cast<int32_t>(st.Int(3))};
}

ApplyOutcome SqliteStorage::ApplyResult(std::string_view handle, bool opponentLost, int64_t now) {
  std::lock_guard lock(mutex_);
  Transaction tx(db_);
  std::optional<int64_t> playerId;
  {
    Stmt& st = Prepared(kMarkUsed);
    Using<Stmt> u{st};
    st.Bind(1, handle).Bind(2, now);
    if (st.Step()) playerId = st.Int(0);
    while (st.Step()) {
    }
  }
  if (!playerId) {
    Stmt& st = Prepared(kGetHandle);
    Using<Stmt> u{st};
    st.Bind(1, handle);
    if (!st.Step()) return ApplyOutcome::kUnknown;
    return st.Int(1) != 0 ? ApplyOutcome::kAlreadyUsed : ApplyOutcome::kExpired;
  }
  Stmt& add = Prepared(kAddDefence);
  Using<Stmt> u{add};
  add.Bind(1, *playerId).Bind(2, opponentLost ? 0 : 1).Bind(3, opponentLost ? 1 : 0);
  add.Step();
  tx.Commit();
  return ApplyOutcome::kApplied;
}

int64_t SqliteStorage::CountAbove(int32_t tenseicount) {
  std::lock_guard lock(mutex_);
  Stmt& st = Prepared(kCountAbove);
  Using<Stmt> u{st};
  st.Bind(1, tenseicount);
  st.Step();
  return st.Int(0);
}

std::vector<PlayerRecord> SqliteStorage::Ranking(int limit) {
  std::lock_guard lock(mutex_);
  Stmt& st = Prepared(kRanking);
  Using<Stmt> u{st};
  st.Bind(1, limit);
  std::vector<PlayerRecord> out;
  while (st.Step()) out.push_back(st.Record(0));
  return out;
}

void SqliteStorage::PurgeHandles(int64_t now) {
  std::lock_guard lock(mutex_);
  Stmt& st = Prepared(kPurge);
  Using<Stmt> u{st};
  st.Bind(1, now);
  st.Step();
}

}  // namespace orv::server

namespace orv::server {

// Asked only by the health check and the metrics scrape, so it is prepared on the spot.
int64_t SqliteStorage::CountPlayers() {
  std::lock_guard lock(mutex_);
  Stmt st(db_, "SELECT count(*) FROM players");
  st.Step();
  return st.Int(0);
}

}  // namespace orv::server
