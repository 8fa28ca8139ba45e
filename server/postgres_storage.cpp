/*
 * Stores players, their ranking and the opponent lists in PostgreSQL over a bounded set of
 * connections, each borrowed through a Lease. Player posts and new lists go into two queues; one
 * thread per queue writes what has gathered as a batch and then reports the shared outcome to each
 * waiting callback. Opponents are drawn from an in-memory pool that reads its rows through
 * PgPicks. Triggers keep tensei_counts in step with players, so counting adds up a few group rows
 * instead of scanning the players. The schema must be in place before the threads start, and they
 * must end before the connections close.
 */
#include "server/postgres_storage.h"

#include <libpq-fe.h>

#include <array>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "server/generated_opponents.h"

namespace orv::server {
namespace {

// Runs at each start, so every statement has to be repeatable. The random rkey gives each player a
// place within its tenseicount group, and players_pick lets a draw start anywhere in it.
// tensei_counts is filled from players when it is created and kept by triggers afterwards: a
// player going from 3 to 4 takes one from group 3 and adds one to group 4. An update that leaves
// tenseicount alone does not fire the trigger. In opponent_lists, used is -1 until a result is
// applied and then holds the index of the opponent.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players (
  id BIGSERIAL PRIMARY KEY,
  uid TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  heroimage INTEGER NOT NULL, tenseicount INTEGER NOT NULL, mugenstage INTEGER NOT NULL,
  kakin INTEGER NOT NULL, tap INTEGER NOT NULL, boss INTEGER NOT NULL, kakera INTEGER NOT NULL,
  crystal INTEGER NOT NULL, battle INTEGER NOT NULL, win INTEGER NOT NULL, lose INTEGER NOT NULL,
  def_battle BIGINT NOT NULL DEFAULT 0, def_win BIGINT NOT NULL DEFAULT 0,
  def_lose BIGINT NOT NULL DEFAULT 0,
  localnum TEXT NOT NULL,
  created_at BIGINT NOT NULL, updated_at BIGINT NOT NULL);
ALTER TABLE players ADD COLUMN IF NOT EXISTS rkey BIGINT NOT NULL
  DEFAULT (random() * 9.2e18)::bigint;
CREATE INDEX IF NOT EXISTS players_ranking
  ON players (tenseicount DESC, mugenstage DESC, tap DESC, id);
CREATE INDEX IF NOT EXISTS players_pick ON players (tenseicount, rkey);
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_tables
                 WHERE tablename = 'tensei_counts' AND schemaname = current_schema()) THEN
    CREATE TABLE tensei_counts (tenseicount INTEGER PRIMARY KEY, players BIGINT NOT NULL);
    INSERT INTO tensei_counts SELECT tenseicount, count(*) FROM players GROUP BY tenseicount;
  END IF;
END $$;
CREATE OR REPLACE FUNCTION players_count() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    UPDATE tensei_counts SET players = players - 1 WHERE tenseicount = OLD.tenseicount;
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN
    INSERT INTO tensei_counts VALUES (NEW.tenseicount, 1)
      ON CONFLICT (tenseicount) DO UPDATE SET players = tensei_counts.players + 1;
  END IF;
  RETURN NULL;
END $$;
DROP TRIGGER IF EXISTS players_count_insert ON players;
CREATE TRIGGER players_count_insert AFTER INSERT OR DELETE ON players
  FOR EACH ROW EXECUTE FUNCTION players_count();
DROP TRIGGER IF EXISTS players_count_update ON players;
CREATE TRIGGER players_count_update AFTER UPDATE OF tenseicount ON players
  FOR EACH ROW WHEN (OLD.tenseicount IS DISTINCT FROM NEW.tenseicount)
  EXECUTE FUNCTION players_count();
-- Lists are one row each (their handles are the list id and an index); the per-handle table of
-- older databases goes, its handles with it: they only lived hours, as do lists keyed by a
-- random text id. Each process numbers its lists from blocks of the sequence, so inserts land
-- at a few places instead of anywhere; the secret makes the number unguessable.
DROP TABLE IF EXISTS opponent_handles;
DO $$ BEGIN
  IF EXISTS (SELECT 1 FROM information_schema.columns
             WHERE table_schema = current_schema() AND table_name = 'opponent_lists'
               AND column_name = 'id' AND data_type = 'text') THEN
    DROP TABLE opponent_lists;
  END IF;
END $$;
CREATE SEQUENCE IF NOT EXISTS opponent_list_blocks;
CREATE TABLE IF NOT EXISTS opponent_lists (
  id BIGINT PRIMARY KEY,
  secret TEXT NOT NULL,
  issued_at BIGINT NOT NULL, expires_at BIGINT NOT NULL,
  used INTEGER NOT NULL DEFAULT -1,
  are INTEGER NOT NULL,
  entries TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS opponent_lists_expiry ON opponent_lists (expires_at);
)sql";

// Several processes may start at once; CREATE … IF NOT EXISTS is not safe against itself, so the
// schema is created under an advisory lock (an arbitrary constant key of ours).
constexpr const char* kSchemaLock = "SELECT pg_advisory_lock(7318004211)";
// The lock belongs to the session, not to a transaction, so it has to be released on the
// connection that took it before that connection goes back to the pool.
constexpr const char* kSchemaUnlock = "SELECT pg_advisory_unlock(7318004211)";

// Result::Record reads these 18 columns by position, so a change of order or number has to be made
// in both. A macro lets the list join the SQL literals around it.
#define RECORD_COLUMNS                                                                  \
  "uid, name, heroimage, tenseicount, mugenstage, kakin, tap, boss, kakera, crystal, " \
  "battle, win, lose, localnum, def_battle, def_win, def_lose, updated_at"

// Owns one result.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  // The source is left with null, which PQclear accepts, so the result is freed once.
  Result(Result&& o) noexcept : r_(std::exchange(o.r_, nullptr)) {}
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;

  int Rows() const { return PQntuples(r_); }
  // Results come in text format, hence the parsing. An SQL NULL arrives as an empty string and
  // would read as 0.
  int64_t Int(int row, int col) const { return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10); }
  std::string Text(int row, int col) const {
    // The value's memory belongs to the result, so it is copied out.
    return std::string(PQgetvalue(r_, row, col), static_cast<size_t>(PQgetlength(r_, row, col)));
  }
  std::string Affected() const { return PQcmdTuples(r_); }
  PGresult* Raw() const { return r_; }
  // col is where RECORD_COLUMNS begins in the row: 0 for plain player queries, 2 for the picks,
  // which put id and rkey in front.
  PlayerRecord Record(int row, int col) const {
    PlayerRecord r;
    PlayerSummary& s = r.summary;
    s.uid = Text(row, col);
    s.name = Text(row, col + 1);
    // Same order as the eleven integer columns in RECORD_COLUMNS; they fill col + 2 to col + 12,
    // which puts localnum at col + 13.
    int32_t* ints[] = {&s.heroimage, &s.tenseicount, &s.mugenstage, &s.kakin, &s.tap,
                       &s.boss,      &s.kakera,      &s.crystal,    &s.battle, &s.win, &s.lose};
    for (int k = 0; k < 11; ++k) *ints[k] = static_cast<int32_t>(Int(row, col + 2 + k));
    s.localnum = Text(row, col + 13);
    r.defBattle = Int(row, col + 14);
    r.defWin = Int(row, col + 15);
    r.defLose = Int(row, col + 16);
    r.updatedAt = Int(row, col + 17);
    return r;
  }

 private:
  PGresult* r_;
};

// Parameters travel as text; libpq sends them separately from the statement.
class Params {
 public:
  Params& Add(std::string v) {
    values_.push_back(std::move(v));
    return *this;
  }
  Params& Add(int64_t v) { return Add(std::to_string(v)); }
  Params& Add(std::string_view v) { return Add(std::string(v)); }
  // The pointers lead into values_, so they hold only while this object lives and nothing more is
  // added.
  std::vector<const char*> Pointers() const {
    std::vector<const char*> p;
    p.reserve(values_.size());
    for (const auto& v : values_) p.push_back(v.c_str());
    return p;
  }
  int Count() const { return static_cast<int>(values_.size()); }

 private:
  std::vector<std::string> values_;
};

}  // namespace

// A borrowed connection, returned to the pool when the scope ends. A connection whose last
// statement failed on a broken link is closed instead of pooled.
class PostgresStorage::Lease {
 public:
  // Waits when the connections are all lent out. A thread that already holds a Lease should not
  // take a second one: with a pool of one it would wait for itself.
  explicit Lease(PostgresStorage& owner) : owner_(owner), conn_(owner.Acquire()) {}
  ~Lease() {
    // Reached with the flag set when an exception or an early return skipped Commit; whatever the
    // transaction did is undone.
    if (inTransaction_) Run("ROLLBACK");
    // The status is read after the rollback, so a link that broke during it is noticed too.
    owner_.Release(conn_, PQstatus(conn_) != CONNECTION_OK);
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  // Runs and ignores failure (clean-up statements).
  void Run(const char* sql) { PQclear(PQexec(conn_, sql)); }
  // Runs and throws StorageError unless the statement succeeded.
  Result Must(const char* sql, const Params& params = Params()) {
    // Kept in a local because libpq reads the pointers during the call. The null arguments leave
    // parameter types to the server and send values as text; the final 0 asks for text results,
    // which Result parses.
    const auto ptrs = params.Pointers();
    PGresult* raw =
        PQexecParams(conn_, sql, params.Count(), nullptr, ptrs.data(), nullptr, nullptr, 0);
    const ExecStatusType st = PQresultStatus(raw);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
      // libpq returns null when it could not even send the statement, and then the connection has
      // the message. The text is copied before PQclear frees it.
      std::string msg = raw ? PQresultErrorMessage(raw) : PQerrorMessage(conn_);
      PQclear(raw);
      throw StorageError("postgresql: " + msg);
    }
    return Result(raw);
  }
  // Several statements without parameters (the schema).
  void Script(const char* sql) {
    // PostgreSQL runs a string of several statements as one transaction when it has no transaction
    // commands of its own, so a failing statement undoes those before it. PQexec returns the last
    // result, and the script must therefore end in a statement without rows.
    PGresult* raw = PQexec(conn_, sql);
    const bool ok = PQresultStatus(raw) == PGRES_COMMAND_OK;
    std::string msg = ok ? "" : (raw ? PQresultErrorMessage(raw) : PQerrorMessage(conn_));
    PQclear(raw);
    if (!ok) throw StorageError("postgresql: " + msg);
  }
  void Begin() {
    Must("BEGIN");
    inTransaction_ = true;
  }
  void Commit() {
    Must("COMMIT");
    // Cleared only after COMMIT succeeded; if it throws, the destructor still sends a ROLLBACK.
    inTransaction_ = false;
  }

 private:
  PostgresStorage& owner_;
  pg_conn* conn_;
  bool inTransaction_ = false;
};

// A pool size below 1 becomes 1, since with 0 Acquire would wait forever.
PostgresStorage::PostgresStorage(const std::string& conninfo, int poolSize,
                                 const std::string& schema)
    : conninfo_(conninfo), schema_(schema), poolSize_(poolSize < 1 ? 1 : poolSize) {
  // Held until the constructor ends, so with a pool of one the threads started below get a
  // connection only after that.
  Lease l(*this);
  l.Must(kSchemaLock);
  try {
    l.Script(kSchema);
  } catch (...) {
    // Failure is ignored here so that the error from the script is the one that reaches the
    // caller.
    l.Run(kSchemaUnlock);
    throw;
  }
  l.Must(kSchemaUnlock);
  // Started after the schema is complete, because both loops write to its tables.
  committer_ = std::thread([this] { CommitLoop(); });
  listWriter_ = std::thread([this] { ListLoop(); });
  pool_ = std::make_unique<OpponentPool>([this](const auto& use) { WithPicks(use); });
}

// The opponent pool goes first, since its reads borrow connections from here. Each queue is
// stopped before its thread is joined, because the loop ends only when Take returns false. The
// idle connections are closed last, when the two threads have given theirs back.
PostgresStorage::~PostgresStorage() {
  pool_.reset();
  lists_.Stop();
  if (listWriter_.joinable()) listWriter_.join();
  queue_.Stop();
  if (committer_.joinable()) committer_.join();
  for (pg_conn* c : idle_) PQfinish(c);
}

pg_conn* PostgresStorage::Connect() {
  pg_conn* c = PQconnectdb(conninfo_.c_str());
  // libpq hands back an object for a failed attempt as well, so it has to be finished after its
  // message is copied.
  if (PQstatus(c) != CONNECTION_OK) {
    std::string msg = PQerrorMessage(c);
    PQfinish(c);
    throw StorageError("cannot connect to postgresql: " + msg);
  }
  // Nothing owns the new connection yet, so a failing statement closes it here before throwing.
  auto exec = [&](const std::string& sql, const Params& p) {
    const auto ptrs = p.Pointers();
    PGresult* r = PQexecParams(c, sql.c_str(), p.Count(), nullptr, ptrs.data(), nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    std::string msg = ok ? "" : PQresultErrorMessage(r);
    PQclear(r);
    if (!ok) {
      PQfinish(c);
      throw StorageError("postgresql: " + msg);
    }
  };
  // Keeps the IF NOT EXISTS statements from producing a notice for each object that is already
  // there.
  exec("SET client_min_messages = warning", Params());
  if (!schema_.empty()) {
    // Identifiers cannot be parameters; quote it the way the server does.
    char* quoted = PQescapeIdentifier(c, schema_.c_str(), schema_.size());
    const std::string ident = quoted ? quoted : "";
    PQfreemem(quoted);
    exec("CREATE SCHEMA IF NOT EXISTS " + ident, Params());
    // The false makes the setting last for the whole session, so unqualified table names find this
    // schema first. It has to be done on each new connection.
    exec("SELECT set_config('search_path', $1, false)", Params().Add(ident + ", public"));
  }
  return c;
}

// Takes the connection returned last, opens a new one while fewer than poolSize_ exist, and
// otherwise waits. With a size of 2 and both lent out, a third caller sleeps until a Release.
pg_conn* PostgresStorage::Acquire() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (!idle_.empty()) {
      pg_conn* c = idle_.back();
      idle_.pop_back();
      return c;
    }
    if (open_ < poolSize_) {
      // The slot is counted before the lock is dropped, so other threads cannot exceed the limit
      // while this one connects, and they need not wait for a slow connect either.
      ++open_;
      lock.unlock();
      try {
        return Connect();
      } catch (...) {
        lock.lock();
        // Gives the slot back and wakes one waiter, who may now try to connect itself.
        --open_;
        freed_.notify_one();
        throw;
      }
    }
    freed_.wait(lock);
  }
}

// open_ counts idle and lent connections together, so only closing one lowers it. Either way a
// waiter can go on: with the idle connection or with the free slot.
void PostgresStorage::Release(pg_conn* c, bool broken) {
  std::lock_guard lock(mutex_);
  if (broken) {
    PQfinish(c);
    --open_;
  } else {
    idle_.push_back(c);
  }
  freed_.notify_one();
}

// The callback runs later on the committer thread, after the batch has committed or failed.
void PostgresStorage::UpsertSummaryAsync(const PlayerSummary& s, int64_t now, Done done) {
  queue_.Push({s, now, std::move(done)});
}

void PostgresStorage::UpsertSummary(const PlayerSummary& s, int64_t now) {
  AwaitDone([&](Done done) { UpsertSummaryAsync(s, now, std::move(done)); });
}

// The posts of a batch share one outcome: a null error means all are committed, any other that
// none was confirmed. Catching everything keeps the thread alive for the next batch.
void PostgresStorage::CommitLoop() {
  std::deque<Post> batch;
  while (queue_.Take(batch)) {
    std::exception_ptr error;
    try {
      CommitBatch(batch);
    } catch (...) {
      error = std::current_exception();
    }
    for (Post& p : batch) p.done(error);
  }
}

namespace {

// Array parameters as PostgreSQL's array text: {"a","b"} with quotes and backslashes escaped.
class ArrayText {
 public:
  // Text is put in quotes each time, so commas, braces, an empty string or the word NULL stay
  // plain data. The value a"b is written as "a\"b".
  void Add(std::string_view v) {
    Sep();
    text_ += '"';
    for (char c : v) {
      if (c == '"' || c == '\\') text_ += '\\';
      text_ += c;
    }
    text_ += '"';
  }
  void Add(int64_t v) {
    Sep();
    text_ += std::to_string(v);
  }
  // Needs at least one element, because the opening brace is written together with the first.
  std::string Done() const { return text_ + '}'; }

 private:
  void Sep() { text_ += text_.empty() ? '{' : ','; }
  std::string text_;
};

}  // namespace

// One transaction for the batch. Rows are locked in one order by every process (players by
// uid, then the per-tenseicount counts the trigger will touch, by tenseicount), so two
// processes' batches wait for each other instead of deadlocking.
void PostgresStorage::CommitBatch(std::deque<Post>& batch) {
  // One row per player, the last post winning (one statement may not touch a row twice).
  std::map<std::string_view, const Post*> last;
  // The map also sorts by uid. Its keys are views into the batch, which must stay unchanged while
  // they are in use.
  for (const Post& p : batch) last[p.summary.uid] = &p;
  ArrayText uids, names, localnums, times, rkeys;
  ArrayText ints[11];
  std::set<int32_t> counts;
  for (const auto& [uid, p] : last) {
    const PlayerSummary& s = p->summary;
    uids.Add(uid);
    names.Add(s.name);
    localnums.Add(s.localnum);
    times.Add(p->now);
    // Used only for a new player: the conflict clause below leaves out rkey and created_at, so an
    // existing row keeps its own.
    rkeys.Add(NewRandomKey());
    const int32_t v[11] = {s.heroimage, s.tenseicount, s.mugenstage, s.kakin, s.tap, s.boss,
                           s.kakera,    s.crystal,     s.battle,     s.win,  s.lose};
    for (int k = 0; k < 11; ++k) ints[k].Add(int64_t{v[k]});
    counts.insert(s.tenseicount);
  }
  const std::string uidArray = uids.Done();
  Lease l(*this);
  l.Begin();
  // Locks the rows that already exist and reads their tenseicount before the upsert replaces it.
  // New players have no row yet and are missing from the result.
  Result old = l.Must(
      "SELECT tenseicount FROM players WHERE uid = ANY($1::text[]) ORDER BY uid FOR UPDATE",
      Params().Add(uidArray));
  // The trigger touches the group a player leaves as well as the one it enters: a move from 4 to 5
  // needs both rows locked.
  for (int i = 0; i < old.Rows(); ++i) counts.insert(static_cast<int32_t>(old.Int(i, 0)));
  ArrayText countKeys;
  for (int32_t t : counts) countKeys.Add(int64_t{t});
  l.Must("SELECT 1 FROM tensei_counts WHERE tenseicount = ANY($1::int[]) ORDER BY tenseicount"
         " FOR UPDATE",
         Params().Add(countKeys.Done()));
  Params p;
  // The order must match the placeholders: $1 uids, $2 names, $3 to $13 the integers, $14
  // localnum, $15 the time, $16 rkey.
  p.Add(uidArray).Add(names.Done());
  for (const ArrayText& a : ints) p.Add(a.Done());
  p.Add(localnums.Done()).Add(times.Done()).Add(rkeys.Done());
  // unnest reads the sixteen arrays side by side, so position i in each belongs to the same
  // player. The time fills both created_at and updated_at on insert. The defence totals are not in
  // the update list, so a post leaves them as they are.
  l.Must(
      "INSERT INTO players (uid, name, heroimage, tenseicount, mugenstage, kakin, tap, boss, "
      "kakera, crystal, battle, win, lose, localnum, created_at, updated_at, rkey)"
      " SELECT u, n, h, t, m, k, tp, b, ka, c, ba, w, lo, ln, tm, tm, r FROM unnest("
      "$1::text[], $2::text[], $3::int[], $4::int[], $5::int[], $6::int[], $7::int[], $8::int[],"
      " $9::int[], $10::int[], $11::int[], $12::int[], $13::int[], $14::text[], $15::bigint[],"
      " $16::bigint[]) AS x(u, n, h, t, m, k, tp, b, ka, c, ba, w, lo, ln, tm, r)"
      " ORDER BY u"
      " ON CONFLICT (uid) DO UPDATE SET name = excluded.name, heroimage = excluded.heroimage,"
      " tenseicount = excluded.tenseicount, mugenstage = excluded.mugenstage,"
      " kakin = excluded.kakin, tap = excluded.tap, boss = excluded.boss,"
      " kakera = excluded.kakera, crystal = excluded.crystal, battle = excluded.battle,"
      " win = excluded.win, lose = excluded.lose, localnum = excluded.localnum,"
      " updated_at = excluded.updated_at",
      p);
  l.Commit();
}

// Sees committed rows only; a post still waiting in the queue does not show yet.
std::optional<PlayerRecord> PostgresStorage::FindPlayer(std::string_view uid) {
  Lease l(*this);
  Result r = l.Must("SELECT " RECORD_COLUMNS " FROM players WHERE uid = $1", Params().Add(uid));
  if (r.Rows() == 0) return std::nullopt;
  return r.Record(0, 0);
}

namespace {

// Borrows the Lease, which has to outlive it; WithPicks sees to that by creating both in one
// scope.
class PgPicks final : public PickSource {
 public:
  explicit PgPicks(PostgresStorage::Lease& l) : l_(l) {}
  // The trigger lowers a group to 0 without deleting its row, so empty groups are filtered out
  // here.
  std::vector<std::pair<int32_t, int64_t>> Counts() override {
    Result r = l_.Must(
        "SELECT tenseicount, players FROM tensei_counts WHERE players > 0 ORDER BY tenseicount");
    std::vector<std::pair<int32_t, int64_t>> out;
    for (int i = 0; i < r.Rows(); ++i) out.emplace_back(static_cast<int32_t>(r.Int(i, 0)), r.Int(i, 1));
    return out;
  }
  // A group is split at from: the upper part includes it and the lower does not, so reading both
  // gives each player once.
  void Run(int32_t t, int64_t from, bool below, int limit, std::vector<PickedPlayer>& out) override {
    Rows(below ? "SELECT id, rkey, " RECORD_COLUMNS " FROM players"
                 " WHERE tenseicount = $1 AND rkey < $2 ORDER BY rkey LIMIT $3"
               : "SELECT id, rkey, " RECORD_COLUMNS " FROM players"
                 " WHERE tenseicount = $1 AND rkey >= $2 ORDER BY rkey LIMIT $3",
         Params().Add(int64_t{t}).Add(from).Add(int64_t{limit}), out);
  }
  // Both ends are included. Sorting by tenseicount first means that the limit cuts off the highest
  // groups.
  void Range(int32_t lo, int32_t hi, int limit, std::vector<PickedPlayer>& out) override {
    Rows("SELECT id, rkey, " RECORD_COLUMNS " FROM players WHERE tenseicount BETWEEN $1 AND $2"
         " ORDER BY tenseicount, rkey LIMIT $3",
         Params().Add(int64_t{lo}).Add(int64_t{hi}).Add(int64_t{limit}), out);
  }

 private:
  // Appends to out, which may already hold rows from an earlier query.
  void Rows(const char* sql, const Params& p, std::vector<PickedPlayer>& out) {
    Result r = l_.Must(sql, p);
    for (int i = 0; i < r.Rows(); ++i) out.push_back({r.Int(i, 0), r.Int(i, 1), r.Record(i, 2)});
  }
  PostgresStorage::Lease& l_;
};

}  // namespace

// All queries of one use share a connection, which goes back when use returns or throws.
void PostgresStorage::WithPicks(const std::function<void(PickSource&)>& use) {
  Lease l(*this);
  PgPicks source(l);
  use(source);
}

// Row numbers come from memory and the sequence is asked once per block. With a block size of B,
// block 3 covers 3B to 4B - 1, and since nextval does not repeat, processes with the same B cannot
// collide. The mutex stays held during the query so that one thread fetches the block for all.
int64_t PostgresStorage::NextListRow() {
  std::lock_guard l(blockMutex_);
  if (nextRow_ == rowEnd_) {
    Lease lease(*this);
    const int64_t block = lease.Must("SELECT nextval('opponent_list_blocks')").Int(0, 0);
    // Set only once the query has succeeded; after a failure the two are still equal and the next
    // call asks again.
    nextRow_ = block * kListBlock;
    rowEnd_ = nextRow_ + kListBlock;
  }
  return nextRow_++;
}

// The draw comes from pool_; the list itself is queued here and written by ListLoop, which calls
// kept with the result.
void PostgresStorage::IssueOpponentsAsync(const OpponentQuery& q, Drawn drawn, Done stored) {
  HandOutList(
      q, *pool_, [this] { return NextListRow(); }, drawn, std::move(stored),
      [&](int64_t row, std::string entries, Done kept) {
        lists_.Push({row, q.secret, q.now, q.expiresAt, q.are, std::move(entries), std::move(kept)});
      });
}

std::vector<IssuedOpponent> PostgresStorage::IssueOpponents(const OpponentQuery& q) {
  return AwaitIssued(q);
}

// Every list queued meanwhile in one statement, answered once it has committed.
void PostgresStorage::ListLoop() {
  std::deque<PendingList> batch;
  while (lists_.Take(batch)) {
    std::exception_ptr error;
    try {
      // One array per column; the same position in all six makes up one list.
      ArrayText rows, secrets, issued, expires, ares, entries;
      for (const PendingList& p : batch) {
        rows.Add(p.row);
        secrets.Add(p.secret);
        issued.Add(p.now);
        expires.Add(p.expiresAt);
        ares.Add(int64_t{p.are});
        entries.Add(p.entries);
      }
      // Taken inside the try, so a failure to connect is reported to the waiting callers too. It
      // ends with the block, before the callbacks run.
      Lease l(*this);
      // A single statement outside a transaction commits by itself, so either all lists of the
      // batch are stored or none.
      l.Must("INSERT INTO opponent_lists (id, secret, issued_at, expires_at, are, entries)"
             " SELECT * FROM unnest($1::bigint[], $2::text[], $3::bigint[], $4::bigint[],"
             " $5::int[], $6::text[])",
             Params().Add(rows.Done()).Add(secrets.Done()).Add(issued.Done())
                 .Add(expires.Done()).Add(ares.Done()).Add(entries.Done()));
    } catch (...) {
      error = std::current_exception();
    }
    for (PendingList& p : batch) p.done(error);
  }
}

namespace {

// Number and secret must both match, so a wrong secret looks just like a list that does not exist.
// Expiry is not checked here, which lets ApplyResult tell an expired list from an unknown one.
std::optional<ListRow> FindList(PostgresStorage::Lease& l, const std::string& id) {
  int64_t row = 0;
  std::string secret;
  if (!SplitListId(id, &row, &secret)) return std::nullopt;
  Result r = l.Must("SELECT issued_at, expires_at, used, are, entries FROM opponent_lists"
                    " WHERE id = $1 AND secret = $2",
                    Params().Add(row).Add(secret));
  if (r.Rows() == 0) return std::nullopt;
  ListRow list;
  list.issuedAt = r.Int(0, 0);
  list.expiresAt = r.Int(0, 1);
  list.used = static_cast<int32_t>(r.Int(0, 2));
  list.are = static_cast<int32_t>(r.Int(0, 3));
  list.entries = ParseEntries(r.Text(0, 4));
  return list;
}

std::optional<PlayerRecord> FindById(PostgresStorage::Lease& l, int64_t id) {
  Result r = l.Must("SELECT " RECORD_COLUMNS " FROM players WHERE id = $1", Params().Add(id));
  if (r.Rows() == 0) return std::nullopt;
  return r.Record(0, 0);
}

}  // namespace

// Both lookups use the one Lease; a second one inside them could wait forever when the pool has a
// single connection.
std::optional<PlayerRecord> PostgresStorage::FindByHandle(std::string_view handle, int64_t now) {
  Lease l(*this);
  return HandleRecord(
      handle, now, [&](const std::string& id) { return FindList(l, id); },
      [&](int64_t pid) { return FindById(l, pid); });
}

std::optional<HandleState> PostgresStorage::GetHandle(std::string_view handle) {
  Lease l(*this);
  return HandleStateOf(
      handle, [&](const std::string& id) { return FindList(l, id); },
      [&](int64_t pid) { return FindById(l, pid); });
}

ApplyOutcome PostgresStorage::ApplyResult(std::string_view handle, bool opponentLost, int64_t now) {
  std::string id, secret;
  size_t index = 0;
  int64_t row = 0;
  // The handle splits into list id and index, and the id into row number and secret. One that does
  // not parse is answered without a connection.
  if (!SplitHandle(handle, &id, &index) || !SplitListId(id, &row, &secret)) {
    return ApplyOutcome::kUnknown;
  }
  Lease l(*this);
  // Claiming the list and updating the opponent's totals stand or fall together: if the second
  // fails, the rollback leaves the list unused and the result can be posted again.
  l.Begin();
  // The row lock taken here makes a concurrent post for the same list wait, then find it used.
  Result used = l.Must(
      "UPDATE opponent_lists SET used = $2"
      " WHERE id = $1 AND secret = $4 AND used < 0 AND expires_at > $3 RETURNING entries",
      Params().Add(row).Add(static_cast<int64_t>(index)).Add(now).Add(secret));
  const auto entries = used.Rows() ? ParseEntries(used.Text(0, 0)) : std::vector<ListEntry>();
  // No returned row means no entries, so any index ends up here. So does an index past the end of
  // a list that was just claimed; returning before Commit undoes that claim.
  if (index >= entries.size()) {
    const auto list = FindList(l, id);
    if (!list || index >= list->entries.size()) return ApplyOutcome::kUnknown;
    // With used at 3, a repeat for index 3 is kAlreadyUsed and one for index 5 is kListUsed. A
    // list that exists, is unused and still could not be claimed has expired.
    if (list->used == static_cast<int32_t>(index)) return ApplyOutcome::kAlreadyUsed;
    if (list->used >= 0) return ApplyOutcome::kListUsed;
    return ApplyOutcome::kExpired;
  }
  // Player ids start at 1, so 0 stands for an entry without a row in players. Its list is used up
  // all the same, but there are no totals to update.
  if (const int64_t pid = entries[index].playerId; pid != 0) {
    // Counted from the opponent's side: one more defence, and a defence loss if the opponent lost,
    // otherwise a defence win.
    l.Must(
        "UPDATE players SET def_battle = def_battle + 1, def_win = def_win + $2,"
        " def_lose = def_lose + $3 WHERE id = $1",
        Params().Add(pid).Add(int64_t{opponentLost ? 0 : 1}).Add(int64_t{opponentLost ? 1 : 0}));
  }
  l.Commit();
  return ApplyOutcome::kApplied;
}

// Strictly above: with one player at 50, three at 42 and one at 30, asking for 42 gives 1 and
// asking for 30 gives 4. The coalesce is needed because a sum over no rows is NULL.
int64_t PostgresStorage::CountAbove(int32_t tenseicount) {
  Lease l(*this);
  Result r = l.Must("SELECT coalesce(sum(players), 0) FROM tensei_counts WHERE tenseicount > $1",
                    Params().Add(int64_t{tenseicount}));
  return r.Int(0, 0);
}

// The sort order is that of the players_ranking index, so the limit can stop the read early. The
// id settles ties and keeps the order stable between calls.
std::vector<PlayerRecord> PostgresStorage::Ranking(int limit) {
  Lease l(*this);
  Result r = l.Must("SELECT " RECORD_COLUMNS
                    " FROM players ORDER BY tenseicount DESC, mugenstage DESC, tap DESC, id"
                    " LIMIT $1",
                    Params().Add(int64_t{limit}));
  std::vector<PlayerRecord> out;
  out.reserve(static_cast<size_t>(r.Rows()));
  for (int i = 0; i < r.Rows(); ++i) out.push_back(r.Record(i, 0));
  return out;
}

// The exact opposite of the expires_at > now test in ApplyResult, so a list that can still take a
// result is not deleted.
void PostgresStorage::PurgeHandles(int64_t now) {
  Lease l(*this);
  l.Must("DELETE FROM opponent_lists WHERE expires_at <= $1", Params().Add(now));
}

}  // namespace orv::server

namespace orv::server {

// Adds up the group counts; an empty table gives 0 through coalesce.
int64_t PostgresStorage::CountPlayers() {
  Lease l(*this);
  return l.Must("SELECT coalesce(sum(players), 0) FROM tensei_counts").Int(0, 0);
}

}  // namespace orv::server
