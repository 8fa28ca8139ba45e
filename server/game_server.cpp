#include "server/game_server.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "server/operations.h"
#include "server/secure_random.h"

namespace orv::server {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kJson = "application/json; charset=utf-8";
constexpr const char* kText = "text/plain; charset=utf-8";
constexpr int64_t kPurgeEvery = 60;  // seconds between sweeps of expired handles

// A record as the game reads it: every field but `nowtime` as text.
Json RecordJson(const PlayerRecord& r, const std::string& uid, bool own) {
  const PlayerSummary& s = r.summary;
  Json j;
  j["uid"] = uid;
  j["name"] = s.name;
  j["heroimage"] = std::to_string(s.heroimage);
  j["tenseicount"] = std::to_string(s.tenseicount);
  j["mugenstage"] = std::to_string(s.mugenstage);
  // Spending and crystals are nobody else's business; "0" keeps the game's parse of the later
  // fields going (an empty text would stop it).
  j["kakin"] = own ? std::to_string(s.kakin) : "0";
  j["tap"] = std::to_string(s.tap);
  j["boss"] = std::to_string(s.boss);
  j["kakera"] = std::to_string(s.kakera);
  j["crystal"] = own ? std::to_string(s.crystal) : "0";
  j["battle"] = std::to_string(r.ShownBattle());
  j["win"] = std::to_string(r.ShownWin());
  j["lose"] = std::to_string(r.ShownLose());
  j["localnum"] = s.localnum;
  if (own) j["oldtime"] = std::to_string(r.updatedAt);
  return j;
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

void Reply(httplib::Response& res, int status, const std::string& body, const char* type = kText) {
  res.status = status;
  res.set_content(body, type);
}

void ReplyJson(httplib::Response& res, const Json& j) {
  Reply(res, 200, j.dump(-1, ' ', false, Json::error_handler_t::replace), kJson);
}

// The single value of a field; several values of one field are as bad as none.
const std::string* Field(const httplib::Request& req, const char* key) {
  if (req.get_param_value_count(key) != 1) return nullptr;
  auto it = req.params.find(key);
  return &it->second;
}

std::string ClientOf(const httplib::Request& req, bool trustForwardedFor) {
  if (trustForwardedFor) {
    const std::string xff = req.get_header_value("X-Forwarded-For");
    if (!xff.empty()) {
      // Only the last hop was written by our proxy; anything before it the client can forge.
      const size_t comma = xff.rfind(',');
      std::string last = comma == std::string::npos ? xff : xff.substr(comma + 1);
      const size_t b = last.find_first_not_of(' ');
      const size_t e = last.find_last_not_of(' ');
      if (b != std::string::npos) return last.substr(b, e - b + 1);
    }
  }
  return req.remote_addr;
}

}  // namespace

GameServer::GameServer(Storage& storage, ServerConfig config, Clock& clock)
    : timed_(storage, metrics_),
      storage_(timed_),
      config_(config),
      clock_(clock),
      limiter_(config.rateLimit, config.rateBurst),
      http_(std::make_unique<httplib::Server>()) {
  const int threads = config_.threads < 1 ? 1 : config_.threads;
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  // Answers are small and written in pieces; without this each one can wait out a delayed ACK.
  http_->set_tcp_nodelay(true);
  http_->set_keep_alive_max_count(100);
  http_->set_payload_max_length(16 * 1024);
  http_->set_read_timeout(10);
  http_->set_write_timeout(10);
  if (!config_.webRoot.empty()) site_ = WebSite::Load(config_.webRoot);
  Routes();
}

GameServer::~GameServer() { Stop(); }

int GameServer::Bind(const std::string& host, int port) {
  if (port == 0) return http_->bind_to_any_port(host);
  return http_->bind_to_port(host, port) ? port : -1;
}

bool GameServer::Run() {
  runEntered_ = true;
  const bool ok = stopping_ || http_->listen_after_bind();
  runExited_ = true;
  return ok;
}

// The listener only stops once it runs: a Stop() that lands between Run() being called and the
// listener starting would be lost, leaving Run() blocked for good. So wait for it to start.
void GameServer::Stop() {
  stopping_ = true;
  while (runEntered_ && !runExited_ && !http_->is_running()) std::this_thread::yield();
  http_->stop();
}

void GameServer::Routes() {
  httplib::Server& http = *http_;

  http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    StartRequestClock();
    // The page's files come from memory; a first visit fetches dozens of avatars at once.
    if (req.path.starts_with("/static/")) return httplib::Server::HandlerResponse::Unhandled;
    int retryAfter = 1;
    if (limiter_.Allow(ClientOf(req, config_.trustForwardedFor), clock_.MonotonicSeconds(),
                       &retryAfter)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    metrics_.RateLimited();
    res.set_header("Retry-After", std::to_string(retryAfter));
    Reply(res, 429, "too many requests");
    return httplib::Server::HandlerResponse::Handled;
  });

  http.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        try {
          std::rethrow_exception(ep);
        } catch (const StorageError&) {
          Reply(res, 503, "storage unavailable");
        } catch (...) {
          Reply(res, 500, "internal error");
        }
      });

  // Own record (real id) or an opponent's record (handle).
  http.Get("/Orvane/mydata_get\\.php", [this](const httplib::Request& req,
                                              httplib::Response& res) {
    const std::string* uid = Field(req, "uid");
    if (!uid) return Reply(res, 400, "uid required");
    const int64_t now = clock_.UnixSeconds();
    std::optional<PlayerRecord> rec;
    bool own = false;
    if (IsUid(*uid)) {
      rec = storage_.FindPlayer(*uid);
      own = true;
    } else if (IsHandle(*uid)) {
      rec = storage_.FindByHandle(*uid, now);
    } else {
      return Reply(res, 400, "malformed uid");
    }
    if (!rec) return Reply(res, 200, "null");
    Json j = RecordJson(*rec, *uid, own);
    j["nowtime"] = now;
    ReplyJson(res, Json::array({std::move(j)}));
  });

  http.Post("/Orvane/userdata_post\\.php", [this](const httplib::Request& req,
                                                  httplib::Response& res) {
    PlayerSummary s;
    const std::string* uid = Field(req, "uid");
    if (!uid || !IsUid(*uid)) return Reply(res, 400, "malformed uid");
    s.uid = *uid;
    const std::string* name = Field(req, "name");
    if (!name) return Reply(res, 400, "name required");
    auto cleanName = CleanText(*name, kMaxNameChars);
    if (!cleanName) return Reply(res, 400, "name is not UTF-8");
    s.name = std::move(*cleanName);
    const std::pair<const char*, int32_t*> ints[] = {
        {"heroimage", &s.heroimage}, {"tenseicount", &s.tenseicount},
        {"mugenstage", &s.mugenstage}, {"kakin", &s.kakin}, {"tap", &s.tap},
        {"boss", &s.boss}, {"kakera", &s.kakera}, {"crystal", &s.crystal},
        {"battle", &s.battle}, {"win", &s.win}, {"lose", &s.lose}};
    for (const auto& [key, dest] : ints) {
      const std::string* text = Field(req, key);
      const auto v = text ? ParseInt32(*text) : std::nullopt;
      if (!v) return Reply(res, 400, std::string(key) + " must be a 32-bit integer");
      *dest = *v;
    }
    const std::string* localnum = Field(req, "localnum");
    if (!localnum) return Reply(res, 400, "localnum required");
    auto cleanLocal = CleanText(*localnum, kMaxLocalnumChars);
    if (!cleanLocal) return Reply(res, 400, "localnum is not UTF-8");
    s.localnum = std::move(*cleanLocal);
    storage_.UpsertSummary(s, clock_.UnixSeconds());
    Reply(res, 200, "ok");
  });

  http.Get("/Orvane/taisendata_get\\.php", [this](const httplib::Request& req,
                                                  httplib::Response& res) {
    const std::string* areText = Field(req, "are");
    const auto are = areText ? ParseInt32(*areText) : std::nullopt;
    if (!are) return Reply(res, 400, "are must be a 32-bit integer");
    const int64_t now = clock_.UnixSeconds();
    int64_t last = lastPurge_.load();
    if (now - last >= kPurgeEvery && lastPurge_.compare_exchange_strong(last, now)) {
      storage_.PurgeHandles(now);
    }
    std::vector<std::string> handles;
    handles.reserve(static_cast<size_t>(config_.opponentCount));
    for (int i = 0; i < config_.opponentCount; ++i) handles.push_back(RandomToken(kHandleLength));
    const auto opponents =
        storage_.IssueOpponents(*are, config_.opponentCount, handles, now + config_.handleTtl);
    if (opponents.empty()) return Reply(res, 200, "null");
    Json list = Json::array();
    for (const auto& o : opponents) list.push_back(RecordJson(o.record, o.handle, false));
    ReplyJson(res, list);
  });

  http.Get("/Orvane/myRanking_get\\.php", [this](const httplib::Request& req,
                                                 httplib::Response& res) {
    const std::string* areText = Field(req, "are");
    const auto are = areText ? ParseInt32(*areText) : std::nullopt;
    if (!are) return Reply(res, 400, "are must be a 32-bit integer");
    Reply(res, 200, std::to_string(storage_.CountAbove(*are)));
  });

  http.Get("/Orvane/rankingdata_get\\.php", [this](const httplib::Request&,
                                                   httplib::Response& res) {
    Json list = Json::array();
    for (const auto& r : storage_.Ranking(config_.rankingSize)) list.push_back(RankingJson(r));
    ReplyJson(res, list);
  });

  // An opponent's result, by handle. The handle counts once, and the server itself adds one
  // battle and one win or loss; the totals in the form only say which of the two it was.
  http.Post("/Orvane/taisendata_post\\.php", [this](const httplib::Request& req,
                                                    httplib::Response& res) {
    const std::string* uid = Field(req, "uid");
    if (!uid) return Reply(res, 400, "uid required");
    int32_t totals[3];
    const char* keys[] = {"battle", "win", "lose"};
    for (int k = 0; k < 3; ++k) {
      const std::string* text = Field(req, keys[k]);
      const auto v = text ? ParseInt32(*text) : std::nullopt;
      if (!v) return Reply(res, 400, std::string(keys[k]) + " must be a 32-bit integer");
      totals[k] = *v;
    }
    if (!IsHandle(*uid)) return Reply(res, 404, "unknown opponent");
    const int64_t now = clock_.UnixSeconds();
    const auto state = storage_.GetHandle(*uid);
    if (!state) return Reply(res, 404, "unknown opponent");
    if (state->used) return Reply(res, 409, "result already recorded");
    if (state->expiresAt <= now) return Reply(res, 410, "opponent expired");
    const int64_t dw = int64_t{totals[1]} - state->shownWin;
    const int64_t dl = int64_t{totals[2]} - state->shownLose;
    bool opponentLost;
    if (dl > 0 && dw <= 0) {
      opponentLost = true;
    } else if (dw > 0 && dl <= 0) {
      opponentLost = false;
    } else {
      return Reply(res, 400, "neither a win nor a loss");
    }
    switch (storage_.ApplyResult(*uid, opponentLost, now)) {
      case ApplyOutcome::kApplied:
        return Reply(res, 200, "ok");
      case ApplyOutcome::kUnknown:
        return Reply(res, 404, "unknown opponent");
      case ApplyOutcome::kExpired:
        return Reply(res, 410, "opponent expired");
      case ApplyOutcome::kAlreadyUsed:
        return Reply(res, 409, "result already recorded");
    }
  });

  AddOperationRoutes(http, {.storage = storage_,
                            .metrics = metrics_,
                            .site = site_ ? &*site_ : nullptr,
                            .rankingSize = config_.rankingSize,
                            .publicOperations = config_.publicOperations,
                            .accessLog = config_.accessLog});
}

}  // namespace orv::server
