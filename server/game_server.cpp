/*
 * Turns the game's HTTP requests into storage calls and formats the answers. The constructor
 * registers the routes, and each request passes the rate gate before its handler checks the form,
 * calls storage and replies. Storage is reached through the timed wrapper, so these calls are
 * measured in the shared metrics. Opponents go out under handles instead of real ids, and a battle
 * result comes back under such a handle. Ranking and rank answers are cached; a stored summary
 * invalidates the ranks, and also the ranking if it could change the list.
 */
#include "server/game_server.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "server/operations.h"
#include "server/secure_random.h"

namespace orv::server {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr int64_t kPurgeEvery = 60;  // seconds between sweeps of expired handles

// A record as the game reads it, field by field in order: every field but `nowtime` as text.
template <class Field>
void RecordFields(const PlayerRecord& r, const std::string& uid, bool own, Field&& field) {
  const PlayerSummary& s = r.summary;
  // The id comes from the caller and not from the summary: for an opponent it is the handle, so
  // the player's real uid stays out of the answer.
  field("uid", uid);
  field("name", s.name);
  field("heroimage", std::to_string(s.heroimage));
  field("tenseicount", std::to_string(s.tenseicount));
  field("mugenstage", std::to_string(s.mugenstage));
  // Spending and crystals are nobody else's business; "0" keeps the game's parse of the later
  // fields going (an empty text would stop it).
  field("kakin", own ? std::to_string(s.kakin) : "0");
  field("tap", std::to_string(s.tap));
  field("boss", std::to_string(s.boss));
  field("kakera", std::to_string(s.kakera));
  field("crystal", own ? std::to_string(s.crystal) : "0");
  field("battle", std::to_string(r.ShownBattle()));
  field("win", std::to_string(r.ShownWin()));
  field("lose", std::to_string(r.ShownLose()));
  field("localnum", s.localnum);
  if (own) field("oldtime", std::to_string(r.updatedAt));
}

// A record written straight into `out`, as a JSON tree of the same fields would dump it;
// building the tree first was most of the JSON cost of a record read and of an opponent list.
void AppendRecordJson(std::string& out, const PlayerRecord& r, const std::string& uid, bool own) {
  // The separator starts as the opening brace and becomes a comma after the first field, so no
  // field needs to know its position.
  char sep = '{';
  RecordFields(r, uid, own, [&](const char* key, const std::string& value) {
    out += sep;
    sep = ',';
    out += '"';
    out += key;
    out += "\":";
    // Printable ASCII without quotes or backslashes needs no escaping and is copied as it is.
    // Everything else, including any UTF-8 name, goes through the JSON library, which escapes it
    // and replaces invalid bytes instead of throwing.
    const bool plain = std::all_of(value.begin(), value.end(), [](char c) {
      return c >= 0x20 && c < 0x7f && c != '"' && c != '\\';
    });
    if (plain) {
      out += '"';
      out += value;
      out += '"';
    } else {
      out += Json(value).dump(-1, ' ', false, Json::error_handler_t::replace);
    }
  });
  out += '}';
}

// A ranking row: what the ranking shows, and no id of any kind.
Json RankingJson(const PlayerRecord& r) {
  const PlayerSummary& s = r.summary;
  Json j;
  j["name"] = s.name;
  j["heroimage"] = std::to_string(s.heroimage);
  j["tenseicount"] = std::to_string(s.tenseicount);
  j["mugenstage"] = std::to_string(s.mugenstage);
  j["tap"] = std::to_string(s.tap);
  return j;
}

HttpResponse Reply(int status, std::string body, const char* type = kText) {
  HttpResponse r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = type;
  return r;
}

// Names the client that the rate limiter counts against. With forwarding trusted, a header of "a,
// b" yields "b", trimmed of spaces. A missing header or a blank last entry falls back to the
// address of the connection.
std::string ClientOf(const HttpRequest& req, bool trustForwardedFor) {
  if (trustForwardedFor) {
    const std::string xff = req.Header("X-Forwarded-For");
    if (!xff.empty()) {
      // Only the last hop was written by our proxy; anything before it the client can forge.
      const size_t comma = xff.rfind(',');
      std::string last = comma == std::string::npos ? xff : xff.substr(comma + 1);
      const size_t b = last.find_first_not_of(' ');
      const size_t e = last.find_last_not_of(' ');
      if (b != std::string::npos) return last.substr(b, e - b + 1);
    }
  }
  return req.remoteAddr;
}

// A storage failure answers 503 and leaves the server serving.
HttpHandler Guarded(std::function<HttpResponse(const HttpRequest&)> f) {
  return [f = std::move(f)](const HttpRequest& req) {
    try {
      return f(req);
    } catch (const StorageError&) {
      return Reply(503, "storage unavailable");
    }
  };
}

// Compares tenseicount first, then mugenstage, then tap, and counts equality as reaching. For
// example {2, 0, 5} is at least {1, 9, 9}, because the first number already decides.
bool KeyAtLeast(const int32_t a[3], const int32_t b[3]) {
  return std::lexicographical_compare(b, b + 3, a, a + 3) || std::equal(a, a + 3, b);
}

}  // namespace

GameServer::GameServer(Storage& storage, ServerConfig config, Clock& clock)
    : timed_(storage, metrics_),
      storage_(timed_),
      config_(config),
      clock_(clock),
      limiter_(config.rateLimit, config.rateBurst),
      http_(config.http) {
  // The site must be loaded before Routes runs, since Routes hands out a pointer to it, or null
  // when there is none.
  if (!config_.webRoot.empty()) site_ = WebSite::Load(config_.webRoot);
  Routes();
}

GameServer::~GameServer() { Stop(); }

int GameServer::Bind(const std::string& host, int port) { return http_.Bind(host, port); }

bool GameServer::Run() { return http_.Run(); }

void GameServer::Stop() { http_.Stop(); }

// Called once storage has reported the write as done. With a full list ending in {3, 10, 500}, an
// unlisted player at {3, 10, 499} changes nothing, while {3, 10, 500} marks the list stale. A
// player already listed always does, because a lower count can move or remove their row. Raising
// the generation is enough; the next RankingBody call sees the mismatch.
void GameServer::SummaryWritten(const PlayerSummary& s) {
  rankCache_.Invalidate();  // a new player or a new count moves ranks
  const int32_t key[3] = {s.tenseicount, s.mugenstage, s.tap};
  std::lock_guard lock(rankingMutex_);
  const RankingCache& c = ranking_;
  if (!c.full || KeyAtLeast(key, c.lastKey) ||
      std::find(c.uids.begin(), c.uids.end(), s.uid) != c.uids.end()) {
    ++rankingGeneration_;
  }
}

// Returns a shared pointer to an immutable body, so a caller can go on sending it after the cache
// has moved to a newer one. The rebuild lock is held across the database query, but rankingMutex_
// is not, which lets other requests and SummaryWritten proceed meanwhile.
std::shared_ptr<const std::string> GameServer::RankingBody() {
  // Reads the cache and the generation, so it may be called only with rankingMutex_ held.
  auto fresh = [this] {
    return ranking_.body && ranking_.builtGeneration == rankingGeneration_ &&
           clock_.MonotonicSeconds() - ranking_.builtAt < config_.rankingMaxAge;
  };
  {
    std::lock_guard lock(rankingMutex_);
    if (fresh()) return ranking_.body;
  }
  // One rebuild at a time; while it runs the others answer with what there is.
  std::unique_lock build(rankingBuild_, std::defer_lock);
  if (!build.try_lock()) {
    {
      std::lock_guard lock(rankingMutex_);
      if (ranking_.body) return ranking_.body;
    }
    // Reached only when another thread is building and there is no earlier body to serve, as right
    // after startup.
    build.lock();
  }
  uint64_t generation;
  {
    std::lock_guard lock(rankingMutex_);
    // Another thread may have finished a rebuild between the first check and getting the build
    // lock, and a second query would then be wasted.
    if (fresh()) return ranking_.body;
    // The generation is taken before the query. A summary stored while the query runs raises it,
    // so the new body is already stale and gets rebuilt; taken afterwards, the number would hide
    // that write.
    generation = rankingGeneration_;
  }
  // Age counts from before the read, so a slow query cannot make the rows look newer than they
  // are.
  const double startedAt = clock_.MonotonicSeconds();
  const std::vector<PlayerRecord> rows = storage_.Ranking(config_.rankingSize);
  RankingCache next;
  Json list = Json::array();
  for (const auto& r : rows) {
    list.push_back(RankingJson(r));
    next.uids.push_back(r.summary.uid);
  }
  next.body = std::make_shared<const std::string>(
      list.dump(-1, ' ', false, Json::error_handler_t::replace));
  // A short list has no lowest row to beat, so SummaryWritten treats any summary as able to join
  // it.
  next.full = static_cast<int>(rows.size()) >= config_.rankingSize;
  if (!rows.empty()) {
    const PlayerSummary& last = rows.back().summary;
    next.lastKey[0] = last.tenseicount;
    next.lastKey[1] = last.mugenstage;
    next.lastKey[2] = last.tap;
  }
  next.builtAt = startedAt;
  next.builtGeneration = generation;
  std::lock_guard lock(rankingMutex_);
  ranking_ = std::move(next);
  return ranking_.body;
}

void GameServer::Routes() {
  HttpServer& http = http_;

  // Before any body is read.
  http.SetGate([this](const HttpRequest& req) -> std::optional<HttpResponse> {
    // The page's files come from memory; a first visit fetches dozens of avatars at once.
    if (req.path.starts_with("/static/")) return std::nullopt;
    int retryAfter = 1;
    // Uses the monotonic clock, so setting the system time neither blocks clients nor grants them
    // extra requests.
    if (limiter_.Allow(ClientOf(req, config_.trustForwardedFor), clock_.MonotonicSeconds(),
                       &retryAfter)) {
      return std::nullopt;
    }
    metrics_.RateLimited();
    HttpResponse r = Reply(429, "too many requests");
    r.headers.emplace_back("Retry-After", std::to_string(retryAfter));
    return r;
  });

  // Own record (real id) or an opponent's record (handle).
  http.Route("GET", "/Orvane/mydata_get.php", Guarded([this](const HttpRequest& req) {
    const std::string* uid = req.Param("uid");
    if (!uid) return Reply(400, "uid required");
    const int64_t now = clock_.UnixSeconds();
    std::optional<PlayerRecord> rec;
    bool own = false;
    // The form of the id decides what is shown: a real uid returns the owner's record with kakin,
    // crystal and oldtime, while a handle gives the opponent's view, looked up against the current
    // time.
    if (IsUid(*uid)) {
      rec = storage_.FindPlayer(*uid);
      own = true;
    } else if (IsHandle(*uid)) {
      rec = storage_.FindByHandle(*uid, now);
    } else {
      return Reply(400, "malformed uid");
    }
    // An unknown id is not an HTTP error here; the answer is status 200 with the text null.
    if (!rec) return Reply(200, "null");
    std::string body;
    body.reserve(384);
    body += '[';
    AppendRecordJson(body, *rec, *uid, own);
    body.back() = ',';  // the record's closing brace: `nowtime` joins it, as a number
    body += "\"nowtime\":";
    body += std::to_string(now);
    body += "}]";
    return Reply(200, std::move(body), kJson);
  }));

  // Answered once the summary is on disk; the event thread serves others meanwhile.
  http.RouteAsync("POST", "/Orvane/userdata_post.php", [this](const HttpRequest& req,
                                                              HttpReply reply) {
    auto fail = [&](int status, std::string text) { reply(Reply(status, std::move(text))); };
    PlayerSummary s;
    const std::string* uid = req.Param("uid");
    if (!uid || !IsUid(*uid)) return fail(400, "malformed uid");
    s.uid = *uid;
    const std::string* name = req.Param("name");
    if (!name) return fail(400, "name required");
    auto cleanName = CleanText(*name, kMaxNameChars);
    if (!cleanName) return fail(400, "name is not UTF-8");
    s.name = std::move(*cleanName);
    // Each form key is paired with the field it fills. A missing value and an unparsable one get
    // the same 400, and the first bad key in this order is the one reported, before anything is
    // stored.
    const std::pair<const char*, int32_t*> ints[] = {
        {"heroimage", &s.heroimage}, {"tenseicount", &s.tenseicount},
        {"mugenstage", &s.mugenstage}, {"kakin", &s.kakin}, {"tap", &s.tap},
        {"boss", &s.boss}, {"kakera", &s.kakera}, {"crystal", &s.crystal},
        {"battle", &s.battle}, {"win", &s.win}, {"lose", &s.lose}};
    for (const auto& [key, dest] : ints) {
      const std::string* text = req.Param(key);
      const auto v = text ? ParseInt32(*text) : std::nullopt;
      if (!v) return fail(400, std::string(key) + " must be a 32-bit integer");
      *dest = *v;
    }
    const std::string* localnum = req.Param("localnum");
    if (!localnum) return fail(400, "localnum required");
    auto cleanLocal = CleanText(*localnum, kMaxLocalnumChars);
    if (!cleanLocal) return fail(400, "localnum is not UTF-8");
    s.localnum = std::move(*cleanLocal);
    // The callback owns copies of the summary and the reply, because it can run after this handler
    // has returned. The caches are invalidated before "ok" is sent, so a ranking request made
    // after that answer finds them already marked.
    storage_.UpsertSummaryAsync(s, clock_.UnixSeconds(), [this, s, reply](std::exception_ptr e) {
      if (e) return reply(Reply(503, "storage unavailable"));
      SummaryWritten(s);
      reply(Reply(200, "ok"));
    });
  });

  // `uid`, when the game sends its own id, keeps the player out of their own list.
  http.RouteAsync("GET", "/Orvane/taisendata_get.php", [this](const HttpRequest& req,
                                                              HttpReply reply) {
    const std::string* areText = req.Param("are");
    const auto are = areText ? ParseInt32(*areText) : std::nullopt;
    if (!are) return reply(Reply(400, "are must be a 32-bit integer"));
    OpponentQuery q;
    // A missing or malformed uid is ignored rather than refused; the list is then simply drawn
    // without excluding anyone.
    if (req.Param("uid") && IsUid(*req.Param("uid"))) q.excludeUid = *req.Param("uid");
    q.now = clock_.UnixSeconds();
    int64_t last = lastPurge_.load();
    // The exchange lets a single thread claim each sweep when several requests arrive together.
    // With a last sweep at 1000, a request at 1059 skips it and one at 1060 runs it. Starting from
    // 0, the first request after startup sweeps too.
    if (q.now - last >= kPurgeEvery && lastPurge_.compare_exchange_strong(last, q.now)) {
      try {
        storage_.PurgeHandles(q.now);
      } catch (const StorageError&) {
        return reply(Reply(503, "storage unavailable"));
      }
    }
    q.are = *are;
    q.count = config_.opponentCount;
    // The fill-up can never ask for more than the list may hold: a count of 4 with a minimum of 6
    // gives 4.
    q.minimum = std::min(config_.opponentMinimum, config_.opponentCount);
    q.secret = RandomToken(kListSecretLength);
    q.expiresAt = q.now + config_.handleTtl;
    // Supplies one seed for each place that might need a generated opponent. The shift keeps an
    // unsigned 64-bit random value within the range of int64_t.
    for (int i = 0; i < q.minimum; ++i) {
      q.seeds.push_back(static_cast<int64_t>(FastRandom() >> 1));
    }
    // Shared by both callbacks: the first only prepares the response, and the second sends it once
    // storage reports the outcome. On failure the prepared list is dropped for a 503.
    auto answer = std::make_shared<HttpResponse>();
    storage_.IssueOpponentsAsync(
        q,
        [answer](const std::vector<IssuedOpponent>& opponents) {
          if (opponents.empty()) {
            *answer = Reply(200, "null");
            return;
          }
          std::string list;
          list.reserve(opponents.size() * 320);
          char sep = '[';
          for (const auto& o : opponents) {
            list += sep;
            sep = ',';
            AppendRecordJson(list, o.record, o.handle, false);
          }
          list += ']';
          *answer = Reply(200, std::move(list), kJson);
        },
        [answer, reply](std::exception_ptr e) {
          reply(e ? Reply(503, "storage unavailable") : std::move(*answer));
        });
  });

  http.Route("GET", "/Orvane/myRanking_get.php", Guarded([this](const HttpRequest& req) {
    const std::string* areText = req.Param("are");
    const auto are = areText ? ParseInt32(*areText) : std::nullopt;
    if (!are) return Reply(400, "are must be a 32-bit integer");
    const double now = clock_.MonotonicSeconds();
    if (auto cached = rankCache_.Find(*are, now, config_.rankingMaxAge)) {
      return Reply(200, std::to_string(*cached));
    }
    // The epoch is read before the count and stored with it; read afterwards, it could be newer
    // than the count it labels.
    const uint64_t epoch = rankCache_.Epoch();
    const int64_t above = storage_.CountAbove(*are);
    rankCache_.Store(*are, above, epoch, now);
    return Reply(200, std::to_string(above));
  }));

  http.Route("GET", "/Orvane/rankingdata_get.php", Guarded([this](const HttpRequest&) {
    return Reply(200, *RankingBody(), kJson);
  }));

  // An opponent's result, by handle. The handle counts once, one result per list, and the server
  // itself adds one battle and one win or loss; the totals in the form only say which of the two.
  http.Route("POST", "/Orvane/taisendata_post.php", Guarded([this](const HttpRequest& req) {
    const std::string* uid = req.Param("uid");
    if (!uid) return Reply(400, "uid required");
    int32_t totals[3];
    const char* keys[] = {"battle", "win", "lose"};
    for (int k = 0; k < 3; ++k) {
      const std::string* text = req.Param(keys[k]);
      const auto v = text ? ParseInt32(*text) : std::nullopt;
      if (!v) return Reply(400, std::string(keys[k]) + " must be a 32-bit integer");
      totals[k] = *v;
    }
    if (!IsHandle(*uid)) return Reply(404, "unknown opponent");
    const int64_t now = clock_.UnixSeconds();
    // These checks pick a precise answer early but do not reserve the handle. Two requests can
    // both get past them, so ApplyResult below has the final word.
    const auto state = storage_.GetHandle(*uid);
    if (!state) return Reply(404, "unknown opponent");
    if (state->used) return Reply(409, "result already recorded");
    if (state->listUsed) return Reply(410, "this opponent list already has its result");
    if (state->expiresAt <= now) return Reply(410, "opponent expired");
    // Compares the posted totals with those shown when the list was issued, in 64 bits so extreme
    // values cannot overflow. If 10 wins and 4 losses were shown, a form with 10 and 5 gives dw 0
    // and dl 1: the opponent lost. Both rising, or neither, is refused.
    const int64_t dw = int64_t{totals[1]} - state->shownWin;
    const int64_t dl = int64_t{totals[2]} - state->shownLose;
    bool opponentLost;
    if (dl > 0 && dw <= 0) {
      opponentLost = true;
    } else if (dw > 0 && dl <= 0) {
      opponentLost = false;
    } else {
      return Reply(400, "neither a win nor a loss");
    }
    // An opponent's loss is the caller's win, hence the crossed names. With the default of 22
    // seconds for a loss, a list issued at 100 has the result refused at 121 and accepted at 122.
    const int64_t shortest = opponentLost ? config_.shortestWin : config_.shortestLoss;
    if (now - state->issuedAt < shortest) return Reply(403, "no battle ends that fast");
    switch (storage_.ApplyResult(*uid, opponentLost, now)) {
      case ApplyOutcome::kApplied:
        return Reply(200, "ok");
      case ApplyOutcome::kUnknown:
        return Reply(404, "unknown opponent");
      case ApplyOutcome::kExpired:
        return Reply(410, "opponent expired");
      case ApplyOutcome::kListUsed:
        return Reply(410, "this opponent list already has its result");
      // Leaves the switch for the 409 below, the same answer the earlier check gives for a used
      // handle.
      case ApplyOutcome::kAlreadyUsed:
        break;
    }
    return Reply(409, "result already recorded");
  }));

  // The operation routes get the timed storage and the same metrics object as the game routes, so
  // both report into one set of numbers.
  AddOperationRoutes(http, {.storage = storage_,
                            .metrics = metrics_,
                            .site = site_ ? &*site_ : nullptr,
                            .rankingSize = config_.rankingSize,
                            .publicOperations = config_.publicOperations,
                            .accessLog = config_.accessLog});
}

}  // namespace orv::server
