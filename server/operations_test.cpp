// The leaderboard page and its data, the operator's health check and metrics, and backups.

#include "server/operations.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>

#include "server/backup.h"
#include "server/server_test_support.h"

namespace orv::server {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace orv::server::testing;

// Each case gives the Accept-Language header, the page's requested language and the code expected
// back. A region or script suffix is dropped, so ko-KR counts as ko, and a language without a q
// value outranks those with a lower one. A quality that is not a number, as in the last case, does
// not select its language.
TEST(WebLanguage, ComesFromTheSwitchThenAcceptLanguageThenEnglish) {
  struct Case {
    const char* accept;
    const char* requested;
    const char* want;
  };
  const Case cases[] = {
      {"", "", "en"},
      {"ja", "", "ja"},
      {"ko-KR,ko;q=0.9,en-US;q=0.8", "", "ko"},
      {"zh-Hant-TW", "", "zh"},
      {"fr-FR,fr;q=0.9,ja;q=0.5,en;q=0.4", "", "ja"},  // the best one we have
      {"en;q=0.2, ZH;q=0.7", "", "zh"},                 // by quality, any case
      {"de,fr", "", "en"},
      {"ja;q=0", "", "en"},                             // q=0 means "not this"
      {"ja", "ko", "ko"},                               // the page's switch wins
      {"ja", "xx", "ja"},                               // unless it names none of ours
      {"ja;q=abc", "", "en"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseWebLanguage(c.accept, c.requested), c.want) << c.accept << " / " << c.requested;
  }
}

// The avatar is fixed at 7 for the rows to be checked against. Defence wins are a separate
// argument because the leaderboard adds them to the player's own.
PlayerRecord Player(const std::string& uid, const std::string& name, int tensei, int win,
                    int defWin = 0) {
  PlayerRecord r;
  r.summary.uid = uid;
  r.summary.name = name;
  r.summary.tenseicount = tensei;
  r.summary.win = win;
  r.summary.heroimage = 7;
  r.defWin = defWin;
  return r;
}

// The ranking is handed over already in order, highest tenseicount first, as Storage::Ranking
// returns it.
TEST(LeaderboardData, CompetitionRanksWinsAndNoIds) {
  const std::vector<PlayerRecord> ranking = {
      Player("aaaaaaaaaaa1", "A", 50, 1), Player("aaaaaaaaaaa2", "B", 42, 2, 5),
      Player("aaaaaaaaaaa3", "C", 42, 3), Player("aaaaaaaaaaa4", "D", 42, 4),
      Player("aaaaaaaaaaa5", "E", 30, 5)};
  const std::string text = LeaderboardJson(ranking);
  const json rows = json::parse(text).at("rows");
  ASSERT_EQ(rows.size(), 5u);
  // Equal tenseicounts share a rank and the next player is placed by how many stand ahead: 50 is
  // first, the three with 42 are all second, and 30 is fifth because four are above.
  const int ranks[] = {1, 2, 2, 2, 5};
  for (size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(rows[k].at("rank"), ranks[k]) << k;
    EXPECT_EQ(rows[k].at("avatar"), 7);
    std::vector<std::string> keys;
    for (const auto& [key, v] : rows[k].items()) keys.push_back(key);
    // The key set is compared exactly, so a field added to the public data fails here until it is
    // listed on purpose.
    EXPECT_THAT(keys, ::testing::UnorderedElementsAre("rank", "name", "avatar", "tensei", "stage", "wins"));
  }
  // B has 2 wins of its own and 5 in defence, which makes 7.
  EXPECT_EQ(rows[1].at("wins"), 7);  // own wins and defences, as the game shows them
  // The raw text is searched instead of the parsed rows, so an id is found wherever it might
  // stand; the five uids share this prefix.
  EXPECT_THAT(text, Not(HasSubstr("aaaaaaaaaaa")));
  // Without players the rows are an empty array, not null or a missing key.
  EXPECT_EQ(json::parse(LeaderboardJson({})).at("rows"), json::array());
}

// Seconds are printed as milliseconds with three decimals, so 0.0004 becomes 0.400ms, and an
// unknown duration becomes a dash. CR and LF each turn into a question mark, which keeps a crafted
// path from starting a second log line.
TEST(AccessLog, OneLineWithoutQueryOrControlBytes) {
  EXPECT_EQ(AccessLogLine("127.0.0.1", "GET", "/Orvane/mydata_get.php", 200, 312, 0.0004),
            "127.0.0.1 GET /Orvane/mydata_get.php 200 312 0.400ms");
  EXPECT_EQ(AccessLogLine("::1", "GET", "/a\r\nforged 200", 404, 9, std::nullopt),
            "::1 GET /a??forged 200 404 9 -ms");
}

// The value of one metric line, 0 when the series has not appeared yet.
double Metric(const std::string& page, const std::string& series) {
  // The newline ties the match to the start of a line and the space ends the name, so neither a
  // comment line nor a longer series name matches. The caller must put a newline before the page,
  // or its first line cannot be found.
  const size_t at = page.find("\n" + series + " ");
  if (at == std::string::npos) return 0;
  return std::stod(page.substr(at + series.size() + 2));
}

// Runs a real server on a database file in a temporary directory. A test may call Start again with
// another configuration; the new server then opens the same file.
class OperationsTest : public ::testing::Test {
 protected:
  void Start(ServerConfig config = RunningServer::Defaults()) {
    // The old server has to be gone first: make_unique alone would build the new one while the old
    // still held the port and the database.
    server_.reset();
    server_ = std::make_unique<RunningServer>(dir_ / "db.sqlite3", config);
  }
  void SetUp() override { Start(); }
  // The added newline is what Metric needs to find the first line.
  std::string Scrape() {
    auto r = server_->Get("/metrics");
    EXPECT_TRUE(r && r->status == 200);
    return r ? "\n" + r->body : "";
  }

  // Declared before the server, so it is destroyed after it and the directory outlives the open
  // database.
  TempDir dir_;
  std::unique_ptr<RunningServer> server_;
};

TEST_F(OperationsTest, PageFilesAndDataCarryNoIds) {
  // The name contains markup to show that it passes through the JSON unchanged, and the last
  // argument, 4, comes back as the avatar.
  server_->PostSummary(SummaryForm("secretuid001", "<b>bold</b>", 9, 2, 4));
  server_->PostSummary(SummaryForm("secretuid002", "Plain", 3, 1));

  auto page = server_->Get("/", {{"Accept-Language", "ja,en;q=0.5"}});
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_THAT(page->body, HasSubstr("<html lang=\"ja\">"));
  EXPECT_THAT(page->get_header_value("Content-Security-Policy"), HasSubstr("script-src 'self'"));
  EXPECT_EQ(server_->Get("/leaderboard?lang=zh")->body.find("<html lang=\"zh\">") != std::string::npos,
            true);

  auto data = server_->Get("/leaderboard.json");
  ASSERT_TRUE(data);
  const json rows = json::parse(data->body).at("rows");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("name"), "<b>bold</b>");  // data stays data; the page sets it as text
  EXPECT_EQ(rows[0].at("avatar"), 4);

  struct File {
    const char* path;
    int status;
    const char* type;
  };
  // Paths that climb out of the site, plain or percent-encoded, must end in 404 like an unknown
  // file. A null type skips the Content-Type check.
  const File files[] = {
      {"/static/leaderboard.js", 200, "text/javascript; charset=utf-8"},
      {"/static/leaderboard.css", 200, "text/css; charset=utf-8"},
      {"/static/avatars/4.png", 200, "image/png"},
      {"/static/avatars/999.png", 404, nullptr},
      {"/static/index.html", 404, nullptr},  // only served as the page
      {"/static/../index.html", 404, nullptr},
      {"/static/%2e%2e/%2e%2e/CMakeCache.txt", 404, nullptr},
  };
  // Collects the bodies of the page, the data and the files, the 404 answers included, for one
  // search for ids at the end.
  std::string everything = page->body + data->body;
  for (const File& f : files) {
    auto r = server_->Get(f.path);
    ASSERT_TRUE(r) << f.path;
    EXPECT_EQ(r->status, f.status) << f.path;
    if (f.type) {
      EXPECT_EQ(r->get_header_value("Content-Type"), f.type) << f.path;
    }
    everything += r->body;
  }
  EXPECT_THAT(everything, Not(HasSubstr("secretuid")));
}

// The test client connects over loopback, so it counts as local until a forwarding header is
// added. A refused caller gets the same 404 as for an unknown path.
TEST_F(OperationsTest, HealthAndMetricsAnswerOnlyThisMachineUnlessOpened) {
  auto local = server_->Get("/healthz");
  ASSERT_TRUE(local);
  EXPECT_EQ(local->status, 200);
  EXPECT_EQ(local->body, "ok");
  // Through a proxy means from outside.
  for (const char* path : {"/healthz", "/metrics"}) {
    for (const char* header : {"X-Forwarded-For", "Forwarded"}) {
      auto r = server_->Get(path, {{header, "203.0.113.9"}});
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 404) << path << " " << header;
    }
  }
  ServerConfig open = RunningServer::Defaults();
  open.publicOperations = true;
  Start(open);
  EXPECT_EQ(server_->Get("/metrics", {{"X-Forwarded-For", "203.0.113.9"}})->status, 200);
  EXPECT_EQ(server_->Get("/healthz", {{"X-Forwarded-For", "203.0.113.9"}})->status, 200);
}

TEST_F(OperationsTest, MetricsCountersMoveAfterRequests) {
  // A request is counted after its answer is built, so this scrape does not show itself but the
  // second one does, which gives the metrics endpoint its difference of 1.
  const std::string before = Scrape();
  for (int i = 0; i < 3; ++i) ASSERT_EQ(server_->Get("/Orvane/rankingdata_get.php")->status, 200);
  // The same count twice asks the database once; the second answer is from memory.
  for (const char* are : {"1", "1", "2"}) {
    ASSERT_EQ(server_->Get(std::string("/Orvane/myRanking_get.php?are=") + are)->status, 200);
  }
  server_->PostSummary(SummaryForm("player000001", "P", 1, 0));
  ASSERT_EQ(server_->Get("/Orvane/mydata_get.php?uid=bad")->status, 400);
  ASSERT_EQ(server_->Get("/no/such/path")->status, 404);
  const std::string after = Scrape();

  struct Moved {
    std::string series;
    double by;
  };
  const Moved moved[] = {
      {"orvane_http_requests_total{endpoint=\"rankingdata_get\",code=\"200\"}", 3},
      {"orvane_http_request_duration_seconds_count{endpoint=\"rankingdata_get\"}", 3},
      {"orvane_http_request_duration_seconds_bucket{endpoint=\"rankingdata_get\",le=\"+Inf\"}", 3},
      {"orvane_http_requests_total{endpoint=\"userdata_post\",code=\"200\"}", 1},
      {"orvane_http_requests_total{endpoint=\"mydata_get\",code=\"400\"}", 1},
      {"orvane_http_requests_total{endpoint=\"other\",code=\"404\"}", 1},
      {"orvane_http_requests_total{endpoint=\"metrics\",code=\"200\"}", 1},  // the first scrape
      {"orvane_db_duration_seconds_count{op=\"count_above\"}", 2},
      {"orvane_db_duration_seconds_count{op=\"upsert_summary\"}", 1},
  };
  for (const Moved& m : moved) {
    // Differences are compared, not totals; a series that is missing from the first scrape counts
    // as 0.
    EXPECT_EQ(Metric(after, m.series) - Metric(before, m.series), m.by) << m.series;
  }
  EXPECT_GT(Metric(after, "orvane_db_duration_seconds_sum{op=\"count_above\"}"), 0);
  EXPECT_EQ(Metric(after, "orvane_players"), 1);
  EXPECT_EQ(Metric(after, "orvane_database_up"), 1);
  EXPECT_THAT(after, HasSubstr("# TYPE orvane_http_request_duration_seconds histogram"));

  ServerConfig limited = RunningServer::Defaults();
  // With a burst of 1 the first request uses up the allowance, and at this rate it does not refill
  // before the second.
  limited.rateLimit = 0.001;
  limited.rateBurst = 1;
  Start(limited);
  EXPECT_EQ(server_->Get("/Orvane/rankingdata_get.php")->status, 200);
  EXPECT_EQ(server_->Get("/Orvane/rankingdata_get.php")->status, 429);
  // The page's files come from memory and are not counted against the client.
  EXPECT_EQ(server_->Get("/static/leaderboard.js")->status, 200);
  const auto& m = server_->server().GetMetrics();
  EXPECT_EQ(m.Requests(Endpoint::kRanking, 429), 1u);
  // Rendering without a player count is how a database that gave no answer is shown, hence the 0
  // for orvane_database_up below.
  const std::string page = m.Render(std::nullopt);
  EXPECT_EQ(Metric("\n" + page, "orvane_http_rate_limited_total"), 1);
  EXPECT_EQ(Metric("\n" + page, "orvane_database_up"), 0);
}

// Every uid in the copy.
std::set<std::string> UidsIn(const std::string& path) {
  // Opened read-only, so a missing copy is an error and is not created as an empty database.
  std::set<std::string> out;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT uid FROM players", -1, &st, nullptr), SQLITE_OK);
  while (st && sqlite3_step(st) == SQLITE_ROW) {
    out.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// A uid is recorded only after its 200 arrived. Those recorded before the backup starts must be in
// the copy; rows written while it runs may or may not be.
TEST_F(OperationsTest, BackupUnderWriteLoadHoldsEveryRowAcknowledgedBeforeIt) {
  std::mutex m;
  std::vector<std::string> acked;
  std::atomic<bool> stop{false};
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w) {
    writers.emplace_back([&, w] {
      httplib::Client cli("127.0.0.1", server_->port());
      for (int i = 0; !stop; ++i) {
        char uid[13];
        // One letter, one digit and ten digits fill 12 characters plus the terminator: writer 2 at
        // step 37 sends w20000000037.
        std::snprintf(uid, sizeof uid, "w%01d%010d", w, i);
        const Form f = SummaryForm(uid, "W", i % 50, 0);
        auto r = cli.Post("/Orvane/userdata_post.php", httplib::Params(f.begin(), f.end()));
        if (r && r->status == 200) {
          std::lock_guard lock(m);
          acked.push_back(uid);
        }
      }
    });
  }
  // The lock is dropped before the sleep so that the writers can add to the list in between.
  auto waitFor = [&](size_t n) {
    for (;;) {
      {
        std::lock_guard lock(m);
        if (acked.size() >= n) return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  };
  waitFor(200);
  std::vector<std::string> before;
  {
    std::lock_guard lock(m);
    before = acked;
  }
  BackupDatabase("sqlite:" + (dir_ / "db.sqlite3"), dir_ / "copy.sqlite3");
  const size_t duringBackup = [&] {
    std::lock_guard lock(m);
    return acked.size();
  }();
  waitFor(duringBackup + 50);  // the server kept taking writes
  // The writers loop until this is set, so it must come before the joins.
  stop = true;
  for (auto& t : writers) t.join();

  const std::set<std::string> copy = UidsIn(dir_ / "copy.sqlite3");
  for (const std::string& uid : before) ASSERT_TRUE(copy.count(uid)) << uid << " missing from the copy";
  // The writers have ended, so acked is complete, and the copy cannot hold more rows than were
  // acknowledged.
  EXPECT_LE(copy.size(), acked.size());
  EXPECT_FALSE(std::filesystem::exists(dir_ / "copy.sqlite3.part"));
}

// Each refusal must be a runtime_error whose text names the reason. Neither the target nor the
// missing source may exist afterwards, since opening a SQLite file can create it.
TEST(Backup, RefusesWhatItCannotCopyAndLeavesNoFile) {
  TempDir dir;
  struct Case {
    std::string db;
    const char* says;
  };
  const Case cases[] = {
      {"postgresql://u@h/db", "pg_dump"},
      {"sqlite:" + (dir / "missing.sqlite3"), "cannot open"},
      {"sqlite::memory:", "in-memory"},
      {"mysql://x", "unknown database"},
  };
  for (const Case& c : cases) {
    try {
      BackupDatabase(c.db, dir / "out.sqlite3");
      ADD_FAILURE() << c.db << " was backed up";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.says)) << c.db;
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "out.sqlite3")) << c.db;
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.sqlite3")) << c.db;
  }
}

}  // namespace
}  // namespace orv::server
