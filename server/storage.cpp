/*
 * Holds the storage logic that is independent of the database: bridges between callback and
 * blocking calls, the drawing and recording of opponent lists, and the choice of backend.
 * HandOutList takes a row number, has the pool pick players, lets FillList add generated ones,
 * passes the list to `drawn`, then gives its text form to `store`. The pool runs PickOpponents on
 * a cached sample or, for long lists, on the database, both behind PickSource. Draws share that
 * sample with a refresher thread: mutex_ guards the pointer and flags, readMutex_ admits one
 * sample read at a time.
 */
#include "server/storage.h"

#include <algorithm>
#include <cstdlib>
#include <future>
#include <limits>
#include <random>

#include "server/generated_opponents.h"
#include "server/postgres_storage.h"
#include "server/secure_random.h"
#include "server/sqlite_storage.h"

namespace orv::server {

// Runs the blocking call on the caller's thread, so `done` has been called before this returns. A
// null error means success.
void Storage::UpsertSummaryAsync(const PlayerSummary& s, int64_t now, Done done) {
  std::exception_ptr error;
  try {
    UpsertSummary(s, now);
  } catch (...) {
    error = std::current_exception();
  }
  // Outside the try, so an exception thrown by `done` itself cannot lead to a second call of it.
  done(error);
}

// The promise lives in this frame and the callback refers to it, so `start` must arrange exactly
// one call of it: with none this blocks forever, and a second set_value throws. The thread that
// waits here must not be the one needed to run the callback.
void Storage::AwaitDone(const std::function<void(Done)>& start) {
  std::promise<std::exception_ptr> finished;
  auto outcome = finished.get_future();
  start([&finished](std::exception_ptr e) { finished.set_value(e); });
  if (auto e = outcome.get()) std::rethrow_exception(e);
}

// On failure only `stored` is called, with the error; on success `drawn` comes first. A backend
// whose IssueOpponents goes through AwaitIssued must override this, or the two would call each
// other without end.
void Storage::IssueOpponentsAsync(const OpponentQuery& q, Drawn drawn, Done stored) {
  std::vector<IssuedOpponent> out;
  try {
    out = IssueOpponents(q);
  } catch (...) {
    stored(std::current_exception());
    return;
  }
  drawn(out);
  stored(nullptr);
}

// `drawn` fills `out`, but the list is returned only after `stored` reports success; a failed
// store is rethrown and the list dropped.
std::vector<IssuedOpponent> Storage::AwaitIssued(const OpponentQuery& q) {
  std::vector<IssuedOpponent> out;
  AwaitDone([&](Done stored) {
    IssueOpponentsAsync(
        q, [&](const std::vector<IssuedOpponent>& drawn) { out = drawn; }, std::move(stored));
  });
  return out;
}

// An error before the list is filled goes to `stored` alone. After that `drawn` sees the list
// before `store` starts, so a failed store is reported for a list already shown. A row number
// taken before a failed pick is not handed back.
void HandOutList(const OpponentQuery& q, OpponentPool& pool, const std::function<int64_t()>& nextRow,
                 const Storage::Drawn& drawn, Storage::Done stored, const StoreList& store) {
  std::vector<PickedPlayer> picked;
  int64_t row = 0;
  try {
    row = nextRow();
    if (row >= kListRowLimit) throw StorageError("opponent list numbers used up");
    picked = pool.Pick(q.are, q.count, q.excludeUid);
  } catch (...) {
    stored(std::current_exception());
    return;
  }
  std::vector<IssuedOpponent> out;
  std::vector<ListEntry> entries;
  FillList(q, ListIdFor(row, q.secret), std::move(picked), out, entries);
  drawn(out);
  store(row, FormatEntries(entries), std::move(stored));
}

// A nonzero playerId marks a real player, zero a generated one: {42, 0} and {0, 7} become
// "p42,g7".
std::string FormatEntries(const std::vector<ListEntry>& entries) {
  std::string out;
  for (const ListEntry& e : entries) {
    if (!out.empty()) out += ',';
    out += e.playerId != 0 ? 'p' + std::to_string(e.playerId) : 'g' + std::to_string(e.seed);
  }
  return out;
}

std::vector<ListEntry> ParseEntries(std::string_view text) {
  std::vector<ListEntry> out;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    // Skips empty items and a letter with no number: "p42,,g7" gives two entries.
    if (item.size() < 2) continue;
    // The copy gives strtoll the terminated string it needs, which a string_view does not promise.
    const int64_t v = std::strtoll(std::string(item.substr(1)).c_str(), nullptr, 10);
    out.push_back(item[0] == 'p' ? ListEntry{v, 0} : ListEntry{0, v});
  }
  return out;
}

void FillList(const OpponentQuery& q, const std::string& listId, std::vector<PickedPlayer> picked,
              std::vector<IssuedOpponent>& out, std::vector<ListEntry>& entries) {
  // The negative minimum is clamped before the cast, which would otherwise make it a huge size.
  // With 3 picked and a minimum of 5, slots 3 and 4 are generated.
  const size_t size = std::max(picked.size(), static_cast<size_t>(std::max(q.minimum, 0)));
  std::vector<IssuedOpponent> list;
  std::vector<ListEntry> rows;
  for (size_t i = 0; i < size; ++i) {
    IssuedOpponent o;
    if (i < picked.size()) {
      o.record = std::move(picked[i].record);
      rows.push_back({picked[i].id, 0});
    } else {
      o.generated = true;
      // Seeds are indexed by slot, not by how many were generated so far: with 3 picked, the first
      // one used is seeds[3]. Past the end of the seeds the slot number serves instead.
      rows.push_back({0, i < q.seeds.size() ? q.seeds[i] : static_cast<int64_t>(i)});
      o.record = GeneratedRecord(rows.back(), q.are);
    }
    list.push_back(std::move(o));
  }
  // Generated ones mixed in among the players: the list's order says nothing.
  std::vector<size_t> order(size);
  for (size_t i = 0; i < size; ++i) order[i] = i;
  std::shuffle(order.begin(), order.end(), FastRng{});
  out.clear();
  entries.clear();
  for (size_t i = 0; i < size; ++i) {
    IssuedOpponent o = std::move(list[order[i]]);
    // The handle carries the position after the shuffle, and the entry is appended in the same
    // step, so index i of a handle and entry i of the stored row mean the same opponent.
    o.handle = HandleFor(listId, i);
    out.push_back(std::move(o));
    entries.push_back(rows[order[i]]);
  }
}

PlayerRecord GeneratedRecord(const ListEntry& e, int32_t are) { return GeneratedOpponent(e.seed, are); }

// `used` in the row is the index of the spent handle, negative while there is none. With used = 2,
// index 2 reports `used` and index 0 reports `listUsed`; with -1 neither is set.
HandleState StateOf(const ListRow& list, size_t index, const PlayerRecord& current) {
  HandleState h;
  h.expiresAt = list.expiresAt;
  h.issuedAt = list.issuedAt;
  h.used = list.used == static_cast<int32_t>(index);
  h.listUsed = list.used >= 0 && !h.used;
  h.shownWin = current.ShownWin();
  h.shownLose = current.ShownLose();
  return h;
}

int64_t NewRandomKey() { return static_cast<int64_t>(FastRandom() >> 1); }

// Returns at most `count` distinct players without `excludeUid`, taking those at or below `are`
// first and going above only when short. Counts() must come in ascending tenseicount, since the
// early break and the binary searches below depend on it.
std::vector<PickedPlayer> PickOpponents(PickSource& source, int32_t are, int count,
                                        const std::string& excludeUid) {
  std::vector<PickedPlayer> out;
  if (count <= 0) return out;
  const auto counts = source.Counts();
  out.reserve(static_cast<size_t>(count));
  std::vector<PickedPlayer> got;
  got.reserve(static_cast<size_t>(count) + 1);
  // A list is short: a look through it beats a hash set's allocations.
  auto chosen = [&](int64_t id) {
    return std::any_of(out.begin(), out.end(), [id](const PickedPlayer& p) { return p.id == id; });
  };
  // Moves up to `upTo` usable players from `got` to `out`, then empties `got` for the next query.
  // Each query asks for one more than wanted, so dropping the asking player need not leave a gap.
  auto keep = [&](size_t upTo) {
    size_t taken = 0;
    for (auto& p : got) {
      if (out.size() >= static_cast<size_t>(count) || taken >= upTo) break;
      if (p.record.summary.uid == excludeUid || chosen(p.id)) continue;
      out.push_back(std::move(p));
      ++taken;
    }
    got.clear();
  };
  // `want` players of one tenseicount holding `size`: all of them when that is about all,
  // else a run of random keys from a random point (wrapping round to the smallest keys).
  auto fromGroup = [&](int32_t t, int64_t size, int want) {
    if (size <= want + 1) {
      source.Range(t, t, want + 1, got);
    } else {
      const int64_t from = NewRandomKey();
      source.Run(t, from, false, want + 1, got);
      // Counts what the first run left in `got`, so Run has to append. Wanting 5 asks for 6; if 2
      // keys lie at or after `from`, the other 4 come from the smallest keys.
      const int short_ = want + 1 - static_cast<int>(got.size());
      if (short_ > 0) source.Run(t, from, true, short_, got);
    }
    keep(static_cast<size_t>(want));
  };

  int64_t below = 0;
  for (const auto& [t, n] : counts) {
    if (t <= are) below += n;
  }
  // Past this test `below` is at least 3, so the modulo further down never divides by zero.
  if (below <= count + 1) {
    source.Range(std::numeric_limits<int32_t>::min(), are, count + 1, got);
    keep(static_cast<size_t>(count));
  } else {
    // Runs of a few players, each from a tenseicount drawn in proportion to its players and a
    // random point in it: few index seeks per list, yet spread. More rounds cover the asking
    // player and repeats.
    constexpr int kRun = 5;
    for (int round = 0; round < 6 && out.size() < static_cast<size_t>(count); ++round) {
      std::vector<std::pair<int32_t, int>> share;  // (tenseicount, players wanted), ascending
      const int missing = count - static_cast<int>(out.size());
      for (int drawn = 0; drawn < missing; drawn += kRun) {
        // Picks a player's position among all at or below `are`, then walks the groups to find its
        // tenseicount. With 10 players at 3 and 30 at 5, u = 12 passes the first group, becomes 2
        // and lands in 5. With 12 missing, the draws ask for 5, 5 and 2.
        int64_t u = static_cast<int64_t>(FastRandom() % static_cast<uint64_t>(below));
        for (const auto& [t, n] : counts) {
          if (t > are) break;
          if (u < n) {
            const auto at = std::lower_bound(share.begin(), share.end(), std::make_pair(t, 0));
            if (at == share.end() || at->first != t) {
              share.insert(at, {t, std::min(kRun, missing - drawn)});
            } else {
              // A tenseicount drawn twice becomes one longer run, not two queries.
              at->second += std::min(kRun, missing - drawn);
            }
            break;
          }
          u -= n;
        }
      }
      for (const auto& [t, want] : share) {
        const auto it = std::lower_bound(counts.begin(), counts.end(), std::make_pair(t, int64_t{0}));
        fromGroup(t, it->second, want);
      }
    }
  }
  // Too few at or below: the nearest above, one tenseicount at a time.
  for (const auto& [t, n] : counts) {
    if (out.size() >= static_cast<size_t>(count)) break;
    if (t <= are) continue;
    fromGroup(t, n, count - static_cast<int>(out.size()));
  }
  // Until here the players stand in group and key order, which would show how they were drawn.
  std::shuffle(out.begin(), out.end(), FastRng{});
  return out;
}

namespace {

// PickOpponents' three queries answered from a sample.
class SampleSource final : public PickSource {
 public:
  // Keeps only a reference, so the sample must outlive this object; Pick holds the shared_ptr for
  // that long.
  explicit SampleSource(const OpponentPool::Sample& s) : s_(s) {}
  std::vector<std::pair<int32_t, int64_t>> Counts() override { return s_.counts; }
  // The binary searches need groups ascending by tenseicount and players ascending by rkey. For
  // keys 10, 20, 30 and from = 20, `below` false yields 20 and 30, true yields 10.
  void Run(int32_t t, int64_t from, bool below, int limit, std::vector<PickedPlayer>& out) override {
    const auto g = std::lower_bound(
        s_.groups.begin(), s_.groups.end(), t,
        [](const OpponentPool::Group& a, int32_t b) { return a.tenseicount < b; });
    if (g == s_.groups.end() || g->tenseicount != t) return;
    const auto& p = g->players;
    const auto at = std::lower_bound(p.begin(), p.end(), from,
                                     [](const PickedPlayer& a, int64_t b) { return a.rkey < b; });
    auto first = below ? p.begin() : at;
    const auto last = below ? at : p.end();
    for (int n = 0; first != last && n < limit; ++first, ++n) out.push_back(*first);
  }
  void Range(int32_t lo, int32_t hi, int limit, std::vector<PickedPlayer>& out) override {
    int n = 0;
    for (const auto& g : s_.groups) {
      if (g.tenseicount < lo || g.tenseicount > hi) continue;
      for (const auto& p : g.players) {
        // The limit covers all groups together, so the lowest tenseicounts use it up first.
        if (n++ >= limit) return;
        out.push_back(p);
      }
    }
  }

 private:
  const OpponentPool::Sample& s_;
};

}  // namespace

OpponentPool::OpponentPool(WithSource withSource, std::chrono::milliseconds maxAge)
    : withSource_(std::move(withSource)), maxAge_(maxAge) {
  // Started in the body, once the members the loop uses are initialized. From here withSource_ may
  // be called from this thread and from drawing threads at the same time.
  refresher_ = std::thread([this] { RefreshLoop(); });
}

OpponentPool::~OpponentPool() {
  {
    std::lock_guard l(mutex_);
    // Set under the mutex, so the refresher cannot check its condition, miss the change and then
    // sleep through the notify. The join also waits out a read in progress.
    stop_ = true;
  }
  wanted_.notify_one();
  refresher_.join();
}

std::vector<PickedPlayer> OpponentPool::Pick(int32_t are, int count, const std::string& excludeUid) {
  // The sample holds at least kSmallGroup players of each group, or the whole group if smaller. A
  // draw asks a group for at most count + 1, so only longer lists must go to the database.
  if (count + 1 > kSmallGroup) {
    std::vector<PickedPlayer> out;
    withSource_([&](PickSource& db) { out = PickOpponents(db, are, count, excludeUid); });
    return out;
  }
  const auto sample = Current();
  SampleSource source(*sample);
  return PickOpponents(source, are, count, excludeUid);
}

std::shared_ptr<const OpponentPool::Sample> OpponentPool::Current() {
  std::shared_ptr<const Sample> s;
  {
    std::lock_guard l(mutex_);
    s = current_;
    // Having no sample counts as exactly maxAge_, which fails the test below. If maxAge_ were 1000
    // ms, a sample of 400 ms is returned as it is, one of 600 ms also wakes the refresher, and one
    // of 1000 ms is replaced first.
    const auto age = s ? std::chrono::steady_clock::now() - s->readAt : maxAge_;
    if (age < maxAge_) {
      // Past half its age the next one is read in the background, so draws never wait.
      if (age >= maxAge_ / 2 && !refresh_) {
        refresh_ = true;
        wanted_.notify_one();
      }
      return s;
    }
  }
  // Too old (or none yet, or idle for a while): this draw waits for a fresh one.
  std::lock_guard r(readMutex_);
  {
    std::lock_guard l(mutex_);
    // Another thread may have finished a read while this one waited for readMutex_; checking again
    // lets all the waiting draws share it. The lock order is readMutex_, then mutex_.
    if (current_ && std::chrono::steady_clock::now() - current_->readAt < maxAge_) return current_;
  }
  s = Read();
  std::lock_guard l(mutex_);
  current_ = s;
  return s;
}

void OpponentPool::RefreshLoop() {
  std::unique_lock l(mutex_);
  for (;;) {
    wanted_.wait(l, [&] { return refresh_ || stop_; });
    if (stop_) return;
    // Released before readMutex_ is taken: holding it would reverse the lock order in Current and
    // could deadlock, and would stall draws during the read. refresh_ stays true meanwhile, so
    // draws do not ask again.
    l.unlock();
    std::shared_ptr<const Sample> s;
    {
      std::lock_guard r(readMutex_);
      try {
        s = Read();
      } catch (const StorageError&) {
        // The next draw past the age reads it itself and reports the failure.
      }
    }
    l.lock();
    // After a failed read the old sample stays, and clearing refresh_ lets a later draw ask again.
    if (s) current_ = s;
    refresh_ = false;
  }
}

// Under readMutex_.
std::shared_ptr<const OpponentPool::Sample> OpponentPool::Read() {
  auto s = std::make_shared<Sample>();
  // Taken before the queries, so a slow read makes the sample look older, never fresher, than its
  // data.
  s->readAt = std::chrono::steady_clock::now();
  withSource_([&](PickSource& db) {
    s->counts = db.Counts();
    int64_t total = 0;
    for (const auto& [t, n] : s->counts) total += n;
    for (const auto& [t, n] : s->counts) {
      Group g;
      g.tenseicount = t;
      // Larger groups get more of the budget, but none less than kSmallGroup, so the total can
      // exceed kBudget. Were the budget 1000 for 10000 players, a group of 2000 would get 200, if
      // that is above the floor.
      const int64_t share = std::max(kSmallGroup, kBudget * n / std::max<int64_t>(total, 1));
      if (n <= share) {
        db.Range(t, t, static_cast<int>(share), g.players);
      } else {
        // One run of random keys from a random point, wrapping round to the smallest.
        const int64_t from = NewRandomKey();
        db.Run(t, from, false, static_cast<int>(share), g.players);
        const int rest = static_cast<int>(share) - static_cast<int>(g.players.size());
        if (rest > 0) db.Run(t, from, true, rest, g.players);
        // A wrapped run arrives as, say, 60, 90, 10 for from = 50; SampleSource::Run searches by
        // key and needs 10, 60, 90.
        std::sort(g.players.begin(), g.players.end(),
                  [](const PickedPlayer& a, const PickedPlayer& b) { return a.rkey < b.rkey; });
      }
      s->groups.push_back(std::move(g));
    }
  });
  return s;
}

// The sqlite prefix is cut off, so "sqlite:data.db" opens data.db, while a PostgreSQL spec is
// passed on whole. An unknown scheme or an empty sqlite path throws std::invalid_argument.
std::unique_ptr<Storage> OpenStorage(const std::string& spec, int poolSize) {
  if (spec.rfind("sqlite:", 0) == 0) {
    const std::string path = spec.substr(7);
    if (path.empty()) throw std::invalid_argument("sqlite: needs a path (or :memory:)");
    return std::make_unique<SqliteStorage>(path, poolSize);
  }
  if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0) {
    return std::make_unique<PostgresStorage>(spec, poolSize);
  }
  throw std::invalid_argument("database must be sqlite:PATH or postgresql://...: " + spec);
}

}  // namespace orv::server
