#include "server/sqlite_storage.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include "server/generated_opponents.h"

namespace orv::server {
namespace {

constexpr const char* kTables = R"sql(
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
  created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL,
  rkey INTEGER NOT NULL DEFAULT 0);
-- The ranking's candidates are kept in memory instead (tap moves on nearly every post).
DROP INDEX IF EXISTS players_ranking;
)sql";

// After players has its random key (older files get one added).
constexpr const char* kSchema = R"sql(
CREATE INDEX IF NOT EXISTS players_pick ON players (tenseicount, rkey);
CREATE TABLE IF NOT EXISTS tensei_counts (
  tenseicount INTEGER PRIMARY KEY, players INTEGER NOT NULL);
CREATE TRIGGER IF NOT EXISTS players_count_insert AFTER INSERT ON players BEGIN
  INSERT INTO tensei_counts (tenseicount, players) VALUES (NEW.tenseicount, 1)
    ON CONFLICT (tenseicount) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER IF NOT EXISTS players_count_update AFTER UPDATE OF tenseicount ON players
  WHEN OLD.tenseicount <> NEW.tenseicount BEGIN
  UPDATE tensei_counts SET players = players - 1 WHERE tenseicount = OLD.tenseicount;
  INSERT INTO tensei_counts (tenseicount, players) VALUES (NEW.tenseicount, 1)
    ON CONFLICT (tenseicount) DO UPDATE SET players = players + 1;
END;
CREATE TRIGGER IF NOT EXISTS players_count_delete AFTER DELETE ON players BEGIN
  UPDATE tensei_counts SET players = players - 1 WHERE tenseicount = OLD.tenseicount;
END;
-- Lists are one row each (their handles are the list id and an index); the per-handle table of
-- older files goes, its handles with it: they only lived hours. Rows are numbered in the order
-- they are handed out, so an insert appends; the secret makes the number unguessable.
DROP TABLE IF EXISTS opponent_handles;
CREATE TABLE IF NOT EXISTS opponent_lists (
  id INTEGER PRIMARY KEY,
  secret TEXT NOT NULL,
  issued_at INTEGER NOT NULL, expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT -1,
  are INTEGER NOT NULL,
  entries TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS opponent_lists_expiry ON opponent_lists (expires_at);
)sql";

#define RECORD_COLUMNS                                                                     \
  "uid, name, heroimage, tenseicount, mugenstage, kakin, tap, boss, kakera, crystal, "    \
  "battle, win, lose, localnum, def_battle, def_win, def_lose, updated_at"

enum Which {
  kUpsert,
  kSetTensei,
  kFindPlayer,
  kFindById,
  kCounts,
  kRunFrom,
  kRunBelow,
  kRange,
  kInsertList,
  kFindList,
  kUseList,
  kAddDefence,
  kCountAbove,
  kRankingScan,
  kPurge,
  kStatementCount
};

const char* const kSql[kStatementCount] = {
    // kUpsert: tenseicount is left to kSetTensei, so the draw index and the per-count totals
    // are touched only when it changes (naming it in SET rewrites both on every post).
    "INSERT INTO players (uid, name, heroimage, tenseicount, mugenstage, kakin, tap, boss, kakera,"
    " crystal, battle, win, lose, localnum, created_at, updated_at, rkey)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?15, ?16)"
    " ON CONFLICT (uid) DO UPDATE SET name = excluded.name, heroimage = excluded.heroimage,"
    " mugenstage = excluded.mugenstage,"
    " kakin = excluded.kakin, tap = excluded.tap, boss = excluded.boss,"
    " kakera = excluded.kakera, crystal = excluded.crystal, battle = excluded.battle,"
    " win = excluded.win, lose = excluded.lose, localnum = excluded.localnum,"
    " updated_at = excluded.updated_at"
    " RETURNING id, tenseicount",
    // kSetTensei
    "UPDATE players SET tenseicount = ?2 WHERE id = ?1",
    // kFindPlayer
    "SELECT " RECORD_COLUMNS " FROM players WHERE uid = ?1",
    // kFindById
    "SELECT " RECORD_COLUMNS " FROM players WHERE id = ?1",
    // kCounts
    "SELECT tenseicount, players FROM tensei_counts WHERE players > 0 ORDER BY tenseicount",
    // kRunFrom
    "SELECT id, rkey, " RECORD_COLUMNS " FROM players WHERE tenseicount = ?1 AND rkey >= ?2"
    " ORDER BY rkey LIMIT ?3",
    // kRunBelow
    "SELECT id, rkey, " RECORD_COLUMNS " FROM players WHERE tenseicount = ?1 AND rkey < ?2"
    " ORDER BY rkey LIMIT ?3",
    // kRange
    "SELECT id, rkey, " RECORD_COLUMNS " FROM players WHERE tenseicount BETWEEN ?1 AND ?2"
    " ORDER BY tenseicount, rkey LIMIT ?3",
    // kInsertList
    "INSERT INTO opponent_lists (id, secret, issued_at, expires_at, are, entries)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
    // kFindList
    "SELECT issued_at, expires_at, used, are, entries FROM opponent_lists"
    " WHERE id = ?1 AND secret = ?2",
    // kUseList
    "UPDATE opponent_lists SET used = ?2"
    " WHERE id = ?1 AND secret = ?4 AND used < 0 AND expires_at > ?3"
    " RETURNING are, entries",
    // kAddDefence
    "UPDATE players SET def_battle = def_battle + 1, def_win = def_win + ?2,"
    " def_lose = def_lose + ?3 WHERE id = ?1",
    // kCountAbove
    "SELECT coalesce(sum(players), 0) FROM tensei_counts WHERE tenseicount > ?1",
    // kRankingScan (the draw index gives the counts in order; only their players are sorted)
    "SELECT id, tenseicount, mugenstage, tap FROM players"
    " ORDER BY tenseicount DESC, mugenstage DESC, tap DESC, id LIMIT ?1",
    // kPurge
    "DELETE FROM opponent_lists WHERE expires_at <= ?1",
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
  Stmt& BindNull(int i) {
    Check(sqlite3_bind_null(stmt_, i));
    return *this;
  }
  bool IsNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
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

void Exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string msg = err ? err : "unknown error";
    sqlite3_free(err);
    throw StorageError("sqlite: " + msg);
  }
}

bool HasColumn(sqlite3* db, const char* table, const char* column) {
  sqlite3_stmt* st = nullptr;
  const std::string sql = std::string("SELECT 1 FROM pragma_table_info('") + table +
                          "') WHERE name = '" + column + "'";  // our own constants only
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
    throw StorageError(std::string("sqlite: ") + sqlite3_errmsg(db));
  }
  const bool found = sqlite3_step(st) == SQLITE_ROW;
  sqlite3_finalize(st);
  return found;
}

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

// One connection with every statement prepared.
struct SqliteStorage::Conn {
  sqlite3* db = nullptr;
  std::vector<std::unique_ptr<Stmt>> stmts;

  Conn(const std::string& path, bool readOnly) {
    // Memory statistics take one process-wide lock on every allocation; every thread here
    // allocates. Must be set before the library initialises (refused harmlessly afterwards).
    static const bool configured = [] {
      sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
      return true;
    }();
    (void)configured;
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
      std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
      sqlite3_close(db);
      throw StorageError("cannot open sqlite database " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db, 5000);
    // A reader drops its page cache whenever anything was committed since its last read, which
    // under load is every time; requests that read several times do it in one read transaction.
    Exec(db, readOnly ? "PRAGMA cache_size = -8192" : "PRAGMA cache_size = -131072");
    // Readers map the file: a record read of a random player then costs no read() of its pages
    // into the (small) page cache, which a commit elsewhere throws away anyway. Only this server
    // writes the file and it never shrinks, so a mapped page cannot vanish under a reader.
    if (readOnly) Exec(db, "PRAGMA mmap_size = 4294967296");
  }
  ~Conn() {
    stmts.clear();
    sqlite3_close(db);
  }
  void Prepare() {
    for (const char* sql : kSql) stmts.push_back(std::make_unique<Stmt>(db, sql));
  }
  Stmt& operator[](int which) { return *stmts[static_cast<size_t>(which)]; }
};

// A read connection for the scope, or the writer (under its lock) when there are none.
class SqliteStorage::ReadLease {
 public:
  explicit ReadLease(SqliteStorage& s) : s_(s) {
    if (s.readers_.empty()) {
      writerLock_ = std::unique_lock(s.writeMutex_);
      conn_ = s.writer_.get();
      return;
    }
    {
      std::unique_lock lock(s.readMutex_);
      s.readerFreed_.wait(lock, [&] { return !s.idleReaders_.empty(); });
      conn_ = s.idleReaders_.back();
      s.idleReaders_.pop_back();
    }
  }
  ~ReadLease() {
    if (writerLock_.owns_lock()) return;
    {
      std::lock_guard lock(s_.readMutex_);
      s_.idleReaders_.push_back(conn_);
    }
    // One connection came back, so one waiter can take it.
    s_.readerFreed_.notify_one();
  }
  Conn& operator*() { return *conn_; }
  Conn* operator->() { return conn_; }

 private:
  SqliteStorage& s_;
  Conn* conn_ = nullptr;
  std::unique_lock<std::mutex> writerLock_;
};

namespace {

// Several reads seeing one snapshot, through one page cache. Nothing to do on the writer (its
// reads run under its lock, and it may be inside a batch).
class ReadTransaction {
 public:
  explicit ReadTransaction(SqliteStorage::Conn& c) : c_(c) {
    if (sqlite3_db_readonly(c.db, "main") == 1 && sqlite3_get_autocommit(c.db)) {
      Exec(c.db, "BEGIN");
      open_ = true;
    }
  }
  ~ReadTransaction() {
    if (open_) sqlite3_exec(c_.db, "COMMIT", nullptr, nullptr, nullptr);
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

 private:
  SqliteStorage::Conn& c_;
  bool open_ = false;
};

}  // namespace

// Syncs the log file through a descriptor of its own, so the sync of one batch runs while the
// committer writes the next. fsync flushes the file whichever descriptor wrote it; the file is
// reopened (and its folder synced) if it was ever replaced.
class SqliteStorage::LogSync {
 public:
  explicit LogSync(std::string path) : path_(std::move(path)) {
    thread_ = std::thread([this] { Loop(); });
  }
  ~LogSync() {
    pending_.Stop();
    thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  LogSync(const LogSync&) = delete;
  LogSync& operator=(const LogSync&) = delete;

  // Each job's `done` runs once everything committed before this call is on disk.
  void After(std::deque<WriteJob>& batch) {
    for (WriteJob& job : batch) pending_.Push(std::move(job.done));
  }
  // The same, here and now.
  void Now() {
    std::lock_guard l(fdMutex_);
    Sync();
  }

 private:
  void Loop() {
    std::deque<std::function<void(std::exception_ptr)>> dones;
    while (pending_.Take(dones)) {
      std::exception_ptr error;
      try {
        Now();
      } catch (...) {
        error = std::current_exception();
      }
      for (auto& done : dones) done(error);
    }
  }
  void Sync() {
    struct stat named{}, held{};
    if (fd_ >= 0 && (stat(path_.c_str(), &named) != 0 || fstat(fd_, &held) != 0 ||
                     named.st_ino != held.st_ino || named.st_dev != held.st_dev)) {
      close(fd_);
      fd_ = -1;
    }
    if (fd_ < 0) {
      fd_ = open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0) throw StorageError("cannot open " + path_ + " to sync it");
      // A new log file is only safe once its folder entry is.
      const size_t slash = path_.rfind('/');
      const std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
      const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (d >= 0) {
        fsync(d);
        close(d);
      }
    }
    if (fdatasync(fd_) != 0) throw StorageError("cannot sync " + path_);
  }

  const std::string path_;
  std::mutex fdMutex_;  // the descriptor
  int fd_ = -1;
  BatchQueue<std::function<void(std::exception_ptr)>> pending_;
  std::thread thread_;
};

SqliteStorage::SqliteStorage(const std::string& path, int readers) {
  writer_ = std::make_unique<Conn>(path, false);
  sqlite3* db = writer_->db;
  const bool memory = path == ":memory:";
  if (!memory) {
    Exec(db, "PRAGMA journal_mode = WAL");
    Exec(db, "PRAGMA synchronous = FULL");
  }
  Exec(db, "PRAGMA foreign_keys = ON");
  {
    Transaction tx(db);
    const bool hadCounts = [&] {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE name = 'tensei_counts'", -1, &st,
                         nullptr);
      const bool found = sqlite3_step(st) == SQLITE_ROW;
      sqlite3_finalize(st);
      return found;
    }();
    Exec(db, kTables);
    if (!HasColumn(db, "players", "rkey")) {
      Exec(db, "ALTER TABLE players ADD COLUMN rkey INTEGER NOT NULL DEFAULT 0");
      Exec(db, "UPDATE players SET rkey = random() & 9223372036854775807");
    }
    // Lists keyed by a random text id go with their handles (hours old at most).
    if (!HasColumn(db, "opponent_lists", "secret")) Exec(db, "DROP TABLE IF EXISTS opponent_lists");
    Exec(db, kSchema);
    if (!hadCounts) {
      Exec(db,
           "INSERT INTO tensei_counts (tenseicount, players)"
           " SELECT tenseicount, count(*) FROM players GROUP BY tenseicount");
    }
    tx.Commit();
  }
  writer_->Prepare();
  {
    Stmt last(db, "SELECT coalesce(max(id), 0) FROM opponent_lists");
    last.Step();
    nextList_ = last.Int(0) + 1;
  }
  if (!memory) {
    // Commits write the log without syncing it; LogSync syncs it before anything written is
    // acknowledged (checkpoints still sync the log before copying and the database after).
    Exec(db, "PRAGMA synchronous = NORMAL");
    logSync_ = std::make_unique<LogSync>(sqlite3_filename_wal(sqlite3_db_filename(db, "main")));
    for (int i = 0; i < readers; ++i) {
      readers_.push_back(std::make_unique<Conn>(path, true));
      readers_.back()->Prepare();
      idleReaders_.push_back(readers_.back().get());
    }
  }
  if (!memory) {
    checkpointer_ = std::make_unique<Conn>(path, false);
    Exec(checkpointer_->db, "PRAGMA synchronous = FULL");  // a checkpoint syncs log and database
    sqlite3_wal_hook(db, &SqliteStorage::WalHook, this);  // replaces the automatic checkpoint
    checkpointThread_ = std::thread([this] { CheckpointLoop(); });
  }
  RebuildCandidates(kRankingKeep);
  committer_ = std::thread([this] { CommitLoop(); });
  pool_ = std::make_unique<OpponentPool>([this](const auto& use) { WithPicks(use); });
}

SqliteStorage::~SqliteStorage() {
  pool_.reset();
  queue_.Stop();
  if (committer_.joinable()) committer_.join();
  logSync_.reset();  // answers what the committer handed it
  {
    std::lock_guard c(checkpointMutex_);
    checkpointAsked_ = true;
  }
  checkpointWanted_.notify_all();
  if (checkpointThread_.joinable()) checkpointThread_.join();
}

namespace {
// Log frames (pages) behind the database before the checkpointer is woken, how few may remain
// for the committer to copy itself, and the size past which it copies whatever is left so the
// log cannot grow without bound (readers holding old snapshots can keep it from restarting).
constexpr int kCheckpointAfter = 2000;
constexpr int kTailFrames = 150;
constexpr int kLogLimit = 10000;
}  // namespace

int SqliteStorage::WalHook(void* self, sqlite3*, const char*, int frames) {
  static_cast<SqliteStorage*>(self)->walFrames_ = frames;
  return SQLITE_OK;
}

void SqliteStorage::CheckpointLoop() {
  // SQLite syncs the database only after a copy that reaches the end of the log, which under
  // steady writes is the committer's short last one: it then waited 20-30 ms for everything
  // copied since. Flushed here after each pass, that sync finds only the last few pages.
  const int database = open(sqlite3_db_filename(checkpointer_->db, "main"), O_RDONLY | O_CLOEXEC);
  std::unique_lock c(checkpointMutex_);
  for (;;) {
    checkpointWanted_.wait(c, [&] { return checkpointAsked_; });
    checkpointAsked_ = false;
    if (queue_.Stopping()) break;
    int log = 0, copied = 0;
    if (sqlite3_wal_checkpoint_v2(checkpointer_->db, "main", SQLITE_CHECKPOINT_PASSIVE, &log,
                                  &copied) == SQLITE_OK) {
      if (database >= 0 && copied > 0) fdatasync(database);
      backfilled_ = copied;
    }
  }
  if (database >= 0) close(database);
}

// Under the write lock, right after a commit.
void SqliteStorage::AfterCommit() {
  const int frames = walFrames_;
  if (frames == 0) return;
  std::unique_lock c(checkpointMutex_, std::try_to_lock);
  if (!c.owns_lock()) return;  // the checkpointer is copying
  // A restarted log counts from zero again.
  if (backfilled_ > frames) backfilled_ = 0;
  const int behind = frames - backfilled_;
  if (frames >= kLogLimit || (backfilled_ > 0 && behind <= kTailFrames)) {
    int log = 0, copied = 0;
    if (sqlite3_wal_checkpoint_v2(writer_->db, "main", SQLITE_CHECKPOINT_PASSIVE, &log,
                                  &copied) == SQLITE_OK) {
      backfilled_ = copied;
    }
  } else if (behind >= kCheckpointAfter || (backfilled_ > 0 && behind > kTailFrames)) {
    // Once started, keep chasing the log until the rest is short.
    checkpointAsked_ = true;
    checkpointWanted_.notify_one();
  }
}

void SqliteStorage::Enqueue(WriteJob job) { queue_.Push(std::move(job)); }

// Group commit: everything queued while the last commit was syncing goes into the next
// transaction, so one disk sync carries many writes; each learns its outcome only after it.
void SqliteStorage::CommitLoop() {
  std::deque<WriteJob> batch;
  while (queue_.Take(batch)) {
    std::exception_ptr error;
    {
      std::lock_guard lock(writeMutex_);
      try {
        Transaction tx(writer_->db);
        for (WriteJob& job : batch) job.run(*writer_);
        tx.Commit();
        {
          std::lock_guard r(rankingMutex_);
          for (const RankingKey& k : batchKeys_) candidates_.Update(k);
        }
        batchKeys_.clear();
        if (checkpointer_) AfterCommit();
      } catch (...) {
        batchKeys_.clear();  // rolled back: nothing moved
        error = std::current_exception();
      }
    }
    if (logSync_ && !error) {
      logSync_->After(batch);
    } else {
      for (WriteJob& job : batch) job.done(error);
    }
  }
}

namespace {

void BindSummary(SqliteStorage::Stmt& st, const PlayerSummary& s, int64_t now) {
  st.Bind(1, s.uid).Bind(2, s.name);
  const int32_t ints[] = {s.heroimage, s.tenseicount, s.mugenstage, s.kakin, s.tap,  s.boss,
                          s.kakera,    s.crystal,     s.battle,     s.win,   s.lose};
  for (int k = 0; k < 11; ++k) st.Bind(3 + k, ints[k]);
  st.Bind(14, s.localnum).Bind(15, now).Bind(16, NewRandomKey());
}

}  // namespace

void SqliteStorage::UpsertSummaryAsync(const PlayerSummary& s, int64_t now, Done done) {
  Enqueue({[this, s, now](Conn& w) {
             Stmt& st = w[kUpsert];
             Using<Stmt> u{st};
             BindSummary(st, s, now);
             if (!st.Step()) throw StorageError("sqlite upsert returned no row");
             const int64_t id = st.Int(0);
             if (st.Int(1) != s.tenseicount) {
               Stmt& t = w[kSetTensei];
               Using<Stmt> ut{t};
               t.Bind(1, id).Bind(2, s.tenseicount);
               t.Step();
             }
             batchKeys_.push_back({s.tenseicount, s.mugenstage, s.tap, id});
           },
           std::move(done)});
}

void SqliteStorage::UpsertSummary(const PlayerSummary& s, int64_t now) {
  AwaitDone([&](Done done) { UpsertSummaryAsync(s, now, std::move(done)); });
}

std::optional<PlayerRecord> SqliteStorage::FindPlayer(std::string_view uid) {
  ReadLease c(*this);
  Stmt& st = (*c)[kFindPlayer];
  Using<Stmt> u{st};
  st.Bind(1, uid);
  if (!st.Step()) return std::nullopt;
  return st.Record(0);
}

namespace {

class SqlitePicks final : public PickSource {
 public:
  explicit SqlitePicks(SqliteStorage::Conn& c) : c_(c) {}
  std::vector<std::pair<int32_t, int64_t>> Counts() override;
  void Run(int32_t t, int64_t from, bool below, int limit, std::vector<PickedPlayer>& out) override;
  void Range(int32_t lo, int32_t hi, int limit, std::vector<PickedPlayer>& out) override;

 private:
  SqliteStorage::Conn& c_;
};

}  // namespace

using Stmt = SqliteStorage::Stmt;

std::vector<std::pair<int32_t, int64_t>> SqlitePicks::Counts() {
  Stmt& st = c_[kCounts];
  Using<Stmt> u{st};
  std::vector<std::pair<int32_t, int64_t>> out;
  while (st.Step()) out.emplace_back(static_cast<int32_t>(st.Int(0)), st.Int(1));
  return out;
}

void SqlitePicks::Run(int32_t t, int64_t from, bool below, int limit,
                      std::vector<PickedPlayer>& out) {
  Stmt& st = c_[below ? kRunBelow : kRunFrom];
  Using<Stmt> u{st};
  st.Bind(1, t).Bind(2, from).Bind(3, limit);
  while (st.Step()) out.push_back({st.Int(0), st.Int(1), st.Record(2)});
}

void SqlitePicks::Range(int32_t lo, int32_t hi, int limit, std::vector<PickedPlayer>& out) {
  Stmt& st = c_[kRange];
  Using<Stmt> u{st};
  st.Bind(1, lo).Bind(2, hi).Bind(3, limit);
  while (st.Step()) out.push_back({st.Int(0), st.Int(1), st.Record(2)});
}

void SqliteStorage::WithPicks(const std::function<void(PickSource&)>& use) {
  ReadLease c(*this);
  ReadTransaction tx(*c);
  SqlitePicks source(*c);
  use(source);
}

void SqliteStorage::IssueOpponentsAsync(const OpponentQuery& q, Drawn drawn, Done stored) {
  HandOutList(
      q, *pool_, [this] { return nextList_.fetch_add(1); }, drawn, std::move(stored),
      [&](int64_t row, std::string entries, Done kept) {
        // Handed out once stored, in the same commits as the summary posts.
        Enqueue({[row, secret = q.secret, now = q.now, expires = q.expiresAt, are = q.are,
                  text = std::move(entries)](Conn& w) {
                   Stmt& list = w[kInsertList];
                   Using<Stmt> u{list};
                   list.Bind(1, row).Bind(2, secret).Bind(3, now).Bind(4, expires).Bind(5, are);
                   list.Bind(6, text);
                   list.Step();
                 },
                 std::move(kept)});
      });
}

std::vector<IssuedOpponent> SqliteStorage::IssueOpponents(const OpponentQuery& q) {
  return AwaitIssued(q);
}

namespace {

std::optional<ListRow> FindList(SqliteStorage::Conn& c, const std::string& id) {
  int64_t row = 0;
  std::string secret;
  if (!SplitListId(id, &row, &secret)) return std::nullopt;
  Stmt& st = c[kFindList];
  Using<Stmt> u{st};
  st.Bind(1, row).Bind(2, secret);
  if (!st.Step()) return std::nullopt;
  ListRow l;
  l.issuedAt = st.Int(0);
  l.expiresAt = st.Int(1);
  l.used = static_cast<int32_t>(st.Int(2));
  l.are = static_cast<int32_t>(st.Int(3));
  l.entries = ParseEntries(st.Text(4));
  return l;
}

std::optional<PlayerRecord> FindById(SqliteStorage::Conn& c, int64_t id) {
  Stmt& st = c[kFindById];
  Using<Stmt> u{st};
  st.Bind(1, id);
  if (!st.Step()) return std::nullopt;
  return st.Record(0);
}

}  // namespace

std::optional<PlayerRecord> SqliteStorage::FindByHandle(std::string_view handle, int64_t now) {
  ReadLease c(*this);
  ReadTransaction tx(*c);
  return HandleRecord(
      handle, now, [&](const std::string& id) { return FindList(*c, id); },
      [&](int64_t pid) { return FindById(*c, pid); });
}

std::optional<HandleState> SqliteStorage::GetHandle(std::string_view handle) {
  ReadLease c(*this);
  ReadTransaction tx(*c);
  return HandleStateOf(
      handle, [&](const std::string& id) { return FindList(*c, id); },
      [&](int64_t pid) { return FindById(*c, pid); });
}

ApplyOutcome SqliteStorage::ApplyResult(std::string_view handle, bool opponentLost, int64_t now) {
  std::string id, secret;
  size_t index = 0;
  int64_t row = 0;
  if (!SplitHandle(handle, &id, &index) || !SplitListId(id, &row, &secret)) {
    return ApplyOutcome::kUnknown;
  }
  const ApplyOutcome outcome = [&] {
    std::lock_guard lock(writeMutex_);
    Conn& w = *writer_;
    Transaction tx(w.db);
    std::optional<ListRow> used;
    {
      Stmt& st = w[kUseList];
      Using<Stmt> u{st};
      st.Bind(1, row).Bind(2, static_cast<int64_t>(index)).Bind(3, now).Bind(4, secret);
      if (st.Step()) {
        used.emplace();
        used->are = static_cast<int32_t>(st.Int(0));
        used->entries = ParseEntries(st.Text(1));
      }
      while (st.Step()) {
      }
    }
    if (!used || index >= used->entries.size()) {
      const auto list = FindList(w, id);
      if (!list || index >= list->entries.size()) return ApplyOutcome::kUnknown;
      if (list->used == static_cast<int32_t>(index)) return ApplyOutcome::kAlreadyUsed;
      if (list->used >= 0) return ApplyOutcome::kListUsed;
      return ApplyOutcome::kExpired;
    }
    if (const int64_t pid = used->entries[index].playerId; pid != 0) {
      Stmt& add = w[kAddDefence];
      Using<Stmt> u{add};
      add.Bind(1, pid).Bind(2, opponentLost ? 0 : 1).Bind(3, opponentLost ? 1 : 0);
      add.Step();
    }
    tx.Commit();
    return ApplyOutcome::kApplied;
  }();
  // A recorded result is answered only once it is on disk, as a summary is.
  if (outcome == ApplyOutcome::kApplied && logSync_) logSync_->Now();
  return outcome;
}

int64_t SqliteStorage::CountAbove(int32_t tenseicount) {
  ReadLease c(*this);
  Stmt& st = (*c)[kCountAbove];
  Using<Stmt> u{st};
  st.Bind(1, tenseicount);
  st.Step();
  return st.Int(0);
}

// Under the write lock nothing is half-committed, so the scan and the set agree.
void SqliteStorage::RebuildCandidates(int keep) {
  std::lock_guard lock(writeMutex_);
  std::vector<RankingKey> best;
  {
    Stmt& st = (*writer_)[kRankingScan];
    Using<Stmt> u{st};
    st.Bind(1, keep);
    while (st.Step()) {
      best.push_back({static_cast<int32_t>(st.Int(1)), static_cast<int32_t>(st.Int(2)),
                      static_cast<int32_t>(st.Int(3)), st.Int(0)});
    }
  }
  std::lock_guard r(rankingMutex_);
  candidates_ = RankingCandidates(keep);
  candidates_.Reset(best);
}

std::vector<PlayerRecord> SqliteStorage::Ranking(int limit) {
  std::vector<int64_t> ids;
  for (;;) {
    {
      std::lock_guard r(rankingMutex_);
      if (!candidates_.NeedsRebuild(limit)) {
        ids = candidates_.Best(limit);
        break;
      }
    }
    // Enough players fell below the floor to leave the set short: look again, keeping more
    // than asked so one more fall does not bring this back.
    RebuildCandidates(std::max(kRankingKeep, 2 * limit));
  }
  // The rows may be a commit newer than the ids (never older): order them as they read.
  std::vector<std::pair<RankingKey, PlayerRecord>> rows;
  {
    ReadLease c(*this);
    ReadTransaction tx(*c);
    for (const int64_t id : ids) {
      if (auto rec = FindById(*c, id)) {
        const PlayerSummary& s = rec->summary;
        rows.emplace_back(RankingKey{s.tenseicount, s.mugenstage, s.tap, id}, std::move(*rec));
      }
    }
  }
  std::sort(rows.begin(), rows.end(),
            [](const auto& a, const auto& b) { return RanksBefore(a.first, b.first); });
  std::vector<PlayerRecord> out;
  out.reserve(rows.size());
  for (auto& row : rows) out.push_back(std::move(row.second));
  return out;
}

void SqliteStorage::PurgeHandles(int64_t now) {
  std::lock_guard lock(writeMutex_);
  Stmt& st = (*writer_)[kPurge];
  Using<Stmt> u{st};
  st.Bind(1, now);
  st.Step();
}

}  // namespace orv::server

namespace orv::server {

// Asked only by the health check and the metrics scrape, so it is prepared on the spot; the
// per-count totals answer it without a scan.
int64_t SqliteStorage::CountPlayers() {
  ReadLease c(*this);
  Stmt st(c->db, "SELECT coalesce(sum(players), 0) FROM tensei_counts");
  st.Step();
  return st.Int(0);
}

}  // namespace orv::server
