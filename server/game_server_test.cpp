// Every endpoint over real HTTP on 127.0.0.1, on SQLite and, when ORVANE_TEST_PG names a
// reachable PostgreSQL server, on PostgreSQL too (skipped otherwise).

#include "server/game_server.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <libpq-fe.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "server/postgres_storage.h"
#include "server/secure_random.h"
#include "server/sqlite_storage.h"

namespace orv::server {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;

// Holds two times that move independently, and only when a test moves them. Handle expiry, battle
// timing and nowtime follow unix; the rate limit and the age of cached rankings follow mono. Both
// are atomic because server threads read them while the test thread writes.
class FakeClock final : public Clock {
 public:
  std::atomic<int64_t> unix{1'700'000'000};
  std::atomic<double> mono{1000.0};
  int64_t UnixSeconds() override { return unix.load(); }
  double MonotonicSeconds() override { return mono.load(); }
};

// A status of -1 means that no HTTP answer came back at all, so a dropped connection can't be
// mistaken for any status the server sends.
struct Reply {
  int status = 0;
  std::string body;
  std::string retryAfter;
};

using Form = std::map<std::string, std::string>;

// An unset and an empty variable both give null, so callers need a single check to decide whether
// PostgreSQL runs.
const char* PgConnInfo() {
  const char* v = std::getenv("ORVANE_TEST_PG");
  return v && *v ? v : nullptr;
}

// Drops a throwaway PostgreSQL schema when the test ends.
void DropSchema(const std::string& schema) {
  // This opens its own connection because the storage under test is already closed by now.
  // PQfinish has to run even when the connection attempt failed, since libpq allocates the object
  // either way.
  PGconn* c = PQconnectdb(PgConnInfo());
  if (PQstatus(c) == CONNECTION_OK) {
    // Without this, IF EXISTS and CASCADE print notices about what they skipped or dropped into
    // the test output.
    PQclear(PQexec(c, "SET client_min_messages = warning"));
    // The result is a quoted copy allocated by libpq, which is why it is released with PQfreemem
    // and not with free or delete.
    char* id = PQescapeIdentifier(c, schema.c_str(), schema.size());
    PQclear(PQexec(c, ("DROP SCHEMA IF EXISTS " + std::string(id) + " CASCADE").c_str()));
    PQfreemem(id);
  }
  PQfinish(c);
}

// The parameter names the storage backend, so each TEST_P body runs once per backend against a
// fresh database and a fresh server. The server works on storage_ and clock_ by reference, so both
// must outlive it; tests steer it through clock_ and through Restart with a changed config.
class GameServerTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgresql") {
      // The skip leaves SetUp here, with no storage, server or thread. TearDown still runs
      // afterwards, which is why it and StopServer check each piece before touching it.
      if (!PgConnInfo()) GTEST_SKIP() << "set ORVANE_TEST_PG to a PostgreSQL connection string";
      // A random name per test keeps tests and parallel runs on the same PostgreSQL server out of
      // each other's tables.
      schema_ = "orvane_test_" + RandomToken(10);
      storage_ = std::make_unique<PostgresStorage>(PgConnInfo(), 4, schema_);
    } else {
      // A real file, so reads go through the read connections beside the writer.
      dbPath_ = ::testing::TempDir() + "orvane-server-test-" + RandomToken(10) + ".sqlite3";
      storage_ = std::make_unique<SqliteStorage>(dbPath_, 2);
    }
    // Tests fire many requests while the clock stands still, which a limit would answer with 429.
    // The rate limit tests set their own values through Restart.
    config_.rateLimit = 0;
    Start();
  }

  // The order matters: the server thread must end before the storage it uses goes away, and the
  // storage must close its connections before its schema is dropped or its file is deleted.
  void TearDown() override {
    StopServer();
    storage_.reset();
    if (!schema_.empty()) DropSchema(schema_);
    if (!dbPath_.empty()) {
      // SQLite in WAL mode keeps its log and shared memory in files beside the database. A file
      // that doesn't exist just makes remove fail, and that result is ignored.
      for (const char* suffix : {"", "-wal", "-shm"}) std::remove((dbPath_ + suffix).c_str());
    }
  }

  void Start() {
    server_ = std::make_unique<GameServer>(*storage_, config_, clock_);
    // Port 0 lets the system pick a free port, so parallel runs don't collide. Binding happens
    // before the thread starts so that port_ is known by the time Start returns.
    port_ = server_->Bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    // Run blocks until Stop is called, so it needs its own thread; the test body then acts as the
    // client.
    thread_ = std::thread([this] { server_->Run(); });
  }
  // Can be called in any state, even twice or before Start. Stop makes Run return, the join waits
  // for that, and only then is the server destroyed, so no thread is left inside it.
  void StopServer() {
    if (server_) server_->Stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
  }
  // Players and issued handles stay, because storage_ is kept, while whatever the server object
  // held in memory starts afresh. The config is replaced while no server is running. The port may
  // change, so requests must go through Get and Post, which read port_ on each call.
  void Restart(const ServerConfig& c) {
    StopServer();
    config_ = c;
    Start();
  }

  Reply Get(const std::string& path, const httplib::Headers& headers = {}) {
    // A new client per request lets several threads send at once without sharing a connection.
    httplib::Client cli("127.0.0.1", port_);
    auto r = cli.Get(path.c_str(), headers);
    if (!r) return {-1, "", ""};
    return {r->status, r->body, r->get_header_value("Retry-After")};
  }
  Reply Post(const std::string& path, const Form& form, const httplib::Headers& headers = {}) {
    // httplib encodes the values for the form body, so names containing &, =, + or % can be passed
    // here as they are.
    httplib::Params params(form.begin(), form.end());
    httplib::Client cli("127.0.0.1", port_);
    auto r = cli.Post(path.c_str(), headers, params);
    if (!r) return {-1, "", ""};
    return {r->status, r->body, r->get_header_value("Retry-After")};
  }

  // A complete summary form as the game sends it, with the given fields replaced.
  static Form Summary(const std::string& uid, const Form& changes = {}) {
    // The totals agree with each other: 10 battles are 4 wins and 6 losses. Later tests count up
    // from these numbers, so changing one here shifts what they expect.
    Form f = {{"uid", uid},         {"name", "HERO"},   {"heroimage", "3"}, {"tenseicount", "2"},
              {"mugenstage", "40"}, {"kakin", "1200"},  {"tap", "5000"},    {"boss", "105"},
              {"kakera", "7"},      {"crystal", "345"}, {"battle", "10"},   {"win", "4"},
              {"lose", "6"},        {"localnum", "1"}};
    // This can replace or add a field but not remove one; a test that needs a field missing has to
    // erase it afterwards.
    for (const auto& [k, v] : changes) f[k] = v;
    return f;
  }
  void PostSummary(const std::string& uid, const Form& changes = {}) {
    // A failed assertion leaves only this helper, not the calling test, so the test goes on and
    // may report further failures.
    const Reply r = Post("/Orvane/userdata_post.php", Summary(uid, changes));
    ASSERT_EQ(r.status, 200) << r.body;
  }

  // The one record of a mydata_get answer, or null json for "null".
  json Record(const std::string& uid) {
    // The id goes into the URL unencoded, so it must consist of plain URL characters, as player
    // ids and handles do. An unknown id and an expired handle both come back as null.
    const Reply r = Get("/Orvane/mydata_get.php?uid=" + uid);
    EXPECT_EQ(r.status, 200) << r.body;
    if (r.body == "null") return json();
    json a = json::parse(r.body);
    EXPECT_TRUE(a.is_array());
    EXPECT_EQ(a.size(), 1u);
    return a.at(0);
  }

  // Each call makes the server issue a new list with new handles. Giving uid tells the server who
  // is asking, so that this player is left out; an empty uid leaves the parameter off altogether.
  json Opponents(int are, const std::string& uid = "") {
    const Reply r = Get("/Orvane/taisendata_get.php?are=" + std::to_string(are) +
                        (uid.empty() ? "" : "&uid=" + uid));
    EXPECT_EQ(r.status, 200) << r.body;
    return r.body == "null" ? json() : json::parse(r.body);
  }

  // The result post the game makes after reading the opponent's record through its handle, once
  // a battle could have ended.
  Reply PostResult(const std::string& handle, int opponentLost) {
    // Moves the shared clock as a side effect, by enough for either outcome. Repeated calls
    // therefore age every open handle, and once the handle has expired Record gives null and the
    // at() calls below throw.
    clock_.unix += config_.shortestLoss;
    const json rec = Record(handle);
    // The totals come from the opponent's record, and just one side moves. With 10 battles, 4 wins
    // and 6 losses, opponentLost = 1 posts 11, 4 and 7, while opponentLost = 0 posts 11, 5 and 6.
    int battle = std::stoi(rec.at("battle").get<std::string>());
    int win = std::stoi(rec.at("win").get<std::string>());
    int lose = std::stoi(rec.at("lose").get<std::string>());
    (opponentLost ? lose : win) += 1;
    battle += 1;
    return Post("/Orvane/taisendata_post.php", {{"uid", handle},
                                                {"battle", std::to_string(battle)},
                                                {"win", std::to_string(win)},
                                                {"lose", std::to_string(lose)}});
  }

  // The handle the opponent list gave for the player named `name`.
  static std::string HandleOf(const json& list, const std::string& name) {
    for (const auto& o : list) {
      if (o.at("name") == name) return o.at("uid");
    }
    // The failure is recorded but the test continues, with an empty handle that no list contains.
    ADD_FAILURE() << "no opponent named " << name;
    return "";
  }

  // Members are destroyed in reverse order, so the clock, config and storage declared here outlast
  // the server that uses them even without TearDown's explicit order.
  FakeClock clock_;
  ServerConfig config_;
  std::unique_ptr<Storage> storage_;
  std::unique_ptr<GameServer> server_;
  std::thread thread_;
  int port_ = 0;
  // At most one of these two is set, and TearDown cleans up whichever is not empty.
  std::string schema_;
  std::string dbPath_;
};

// Both ids are twelve characters of lowercase letters and digits, a form the server accepts;
// shorter, uppercase or handle-length ids are refused.
const std::string kAlice = "alice0000001";
const std::string kBob = "bob000000002";

TEST_P(GameServerTest, OwnRecordRoundTripsEveryFieldAsTextWithServerTime) {
  EXPECT_TRUE(Record(kAlice).is_null());
  PostSummary(kAlice);
  const json rec = Record(kAlice);
  const Form sent = Summary(kAlice);
  // The values are strings, so this also fails if a number field comes back as a JSON number. Only
  // nowtime is a number.
  for (const auto& [key, value] : sent) EXPECT_EQ(rec.at(key), value) << key;
  EXPECT_EQ(rec.at("nowtime"), clock_.unix.load());
  EXPECT_TRUE(rec.at("nowtime").is_number_integer());

  // A later post overwrites, and the player stays one player.
  clock_.unix += 50;
  PostSummary(kAlice, {{"tap", "6000"}, {"name", "ALICE"}});
  const json again = Record(kAlice);
  EXPECT_EQ(again.at("tap"), "6000");
  EXPECT_EQ(again.at("name"), "ALICE");
  EXPECT_EQ(again.at("nowtime"), clock_.unix.load());
  // One ranking row shows that the second post updated the player instead of adding another.
  EXPECT_EQ(json::parse(Get("/Orvane/rankingdata_get.php").body).size(), 1u);
}

// The answer is written as text, not through a JSON tree: it must come out as the tree's compact
// dump would, escapes and field order included.
TEST_P(GameServerTest, OwnRecordTextIsTheCompactJsonOfItsFieldsInOrder) {
  // Each escape on its own, so a slip in one is not hidden by another taking the slow path.
  const std::pair<const char*, const char*> cases[] = {
      {"HERO", "1"},
      {"say \"hi\"", "\"q\""},
      {"back\\slash/", "a\\b"},
      {"\xC3\xA9\xE5\x8B\x87\xF0\x9F\x99\x82", "\xC3\xA9"},
  };
  // All cases overwrite the same player, and the clock stands still, so oldtime and nowtime show
  // the same second, the first as text and the second as a number.
  for (const auto& [name, localnum] : cases) {
    const Form changes = {{"name", name}, {"localnum", localnum}};
    PostSummary(kAlice, changes);
    const Form sent = Summary(kAlice, changes);
    nlohmann::ordered_json want;
    // ordered_json keeps the order of insertion, where plain json would sort the keys, so this
    // list fixes the field order of the answer as well as its content.
    for (const char* key : {"uid", "name", "heroimage", "tenseicount", "mugenstage", "kakin", "tap",
                            "boss", "kakera", "crystal", "battle", "win", "lose", "localnum"}) {
      want[key] = sent.at(key);
    }
    want["oldtime"] = std::to_string(clock_.unix.load());
    want["nowtime"] = clock_.unix.load();
    EXPECT_EQ(Get("/Orvane/mydata_get.php?uid=" + kAlice).body,
              nlohmann::ordered_json::array({want}).dump())
        << name;
  }
}

TEST_P(GameServerTest, SummaryPostRefusesMalformedFormsAndStoresNothing) {
  struct Case {
    const char* what;
    Form changes;
    std::vector<std::string> drop;
  };
  // Each form breaks one rule and is otherwise complete, so a 400 can come only from that rule.
  // The handle-shaped uid is among them because a player with such an id could not be told from a
  // handle. 2147483648 is one more than a signed 32-bit integer can hold.
  const Case cases[] = {
      {"missing uid", {}, {"uid"}},
      {"short uid", {{"uid", "abc"}}, {}},
      {"uppercase uid", {{"uid", "ALICE0000001"}}, {}},
      {"uid with a quote", {{"uid", "alice000000'"}}, {}},
      {"handle-shaped uid", {{"uid", std::string(24, 'a')}}, {}},
      {"missing name", {}, {"name"}},
      {"missing tap", {}, {"tap"}},
      {"missing localnum", {}, {"localnum"}},
      {"non-numeric tap", {{"tap", "12a"}}, {}},
      {"empty boss", {{"boss", ""}}, {}},
      {"fractional stage", {{"mugenstage", "1.5"}}, {}},
      {"tenseicount past 32 bits", {{"tenseicount", "2147483648"}}, {}},
      {"name not UTF-8", {{"name", "\xFF\xFE"}}, {}},
  };
  for (const Case& c : cases) {
    Form f = Summary(kAlice, c.changes);
    for (const auto& k : c.drop) f.erase(k);
    const Reply r = Post("/Orvane/userdata_post.php", f);
    EXPECT_EQ(r.status, 400) << c.what;
  }
  EXPECT_TRUE(Record(kAlice).is_null());
  // Some of these forms carry another uid, so looking up Alice alone would miss a row stored under
  // it. The empty ranking covers them all.
  EXPECT_EQ(Get("/Orvane/rankingdata_get.php").body, "[]");
}

TEST_P(GameServerTest, NamesAreStoredVerbatimWhateverTheyContain) {
  // The names cover SQL quoting, LIKE wildcards, placeholder marks, characters with a meaning in
  // form encoding, and multi-byte text. In the fourth one, %20 must survive as three characters,
  // which shows that the form is decoded exactly once.
  const std::string names[] = {
      "');DROP TABLE players--",
      "\" OR 1=1 --",
      "100% _x_ \\ $1 ?1",
      "a+b&c=d%20",
      "\xE5\x8B\x87\xE8\x80\x85 \xED\x9E\x88\xEC\x96\xB4\xEB\xA1\x9C",
  };
  for (const std::string& name : names) {
    PostSummary(kAlice, {{"name", name}});
    EXPECT_EQ(Record(kAlice).at("name"), name);
    const json ranking = json::parse(Get("/Orvane/rankingdata_get.php").body);
    ASSERT_EQ(ranking.size(), 1u);
    EXPECT_EQ(ranking[0].at("name"), name);
  }
  // Opponent lists are written without a JSON tree; draws may not see the last second's
  // writes, so every name is posted for its own player before the first list.
  for (size_t i = 0; i < std::size(names); ++i) {
    // Eleven characters plus one digit make a valid twelve-character id, which holds for up to ten
    // names.
    PostSummary("name0000000" + std::to_string(i), {{"name", names[i]}});
  }
  const json list = Opponents(100);
  for (const std::string& name : names) EXPECT_NE(HandleOf(list, name), "") << name;
}

TEST_P(GameServerTest, OverlongNamesAreCutAtACharacterAndControlsDropped) {
  std::string longName;
  // The expected cut is at kMaxNameChars characters, three bytes each here. A limit counted in
  // bytes could split a character and leave invalid UTF-8 in the record.
  for (int i = 0; i < 40; ++i) longName += "\xE5\x8B\x87";  // 40 three-byte characters
  PostSummary(kAlice, {{"name", longName}, {"localnum", "123456789012"}});
  const json rec = Record(kAlice);
  EXPECT_EQ(rec.at("name"), longName.substr(0, kMaxNameChars * 3));
  EXPECT_EQ(rec.at("localnum"), "12345678");
  PostSummary(kAlice, {{"name", "A\r\nB\tC"}});
  EXPECT_EQ(Record(kAlice).at("name"), "ABC");
}

TEST_P(GameServerTest, MalformedQueriesAnswer400AndUnknownRoutes404) {
  struct Case {
    const char* path;
    int status;
  };
  // A repeated uid is refused instead of one of the two being picked, and 99999999999 does not fit
  // the 32-bit count. The path with an X for the dot matters because httplib treats routes as
  // regular expressions, where an unescaped dot would match it.
  const Case cases[] = {
      {"/Orvane/mydata_get.php", 400},
      {"/Orvane/mydata_get.php?uid=", 400},
      {"/Orvane/mydata_get.php?uid=abc", 400},
      {"/Orvane/mydata_get.php?uid=alice0000001'--", 400},
      {"/Orvane/mydata_get.php?uid=alice0000001&uid=bob000000002", 400},
      {"/Orvane/taisendata_get.php", 400},
      {"/Orvane/taisendata_get.php?are=abc", 400},
      {"/Orvane/taisendata_get.php?are=1.5", 400},
      {"/Orvane/myRanking_get.php", 400},
      {"/Orvane/myRanking_get.php?are=", 400},
      {"/Orvane/myRanking_get.php?are=99999999999", 400},
      {"/Orvane/nothing.php", 404},
      {"/Orvane/userdata_post.php", 404},    // a POST endpoint asked by GET
      {"/Orvane/mydata_getXphp?uid=alice0000001", 404},
      {"/mydata_get.php?uid=alice0000001", 404},
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.path).status, c.status) << c.path;
  EXPECT_EQ(Post("/Orvane/mydata_get.php", {{"uid", kAlice}}).status, 404);
}

TEST_P(GameServerTest, OpponentListGivesHandlesAndNoRealIdLeaksAnywhere) {
  std::vector<std::string> uids;
  for (int i = 0; i < 8; ++i) {
    uids.push_back(RandomToken(kUidLength));
    PostSummary(uids.back(), {{"name", "P" + std::to_string(i)}, {"tenseicount", "1"}});
  }
  const json first = Opponents(6);
  ASSERT_EQ(first.size(), 8u);  // enough players to fill the base: nobody generated
  std::set<std::string> handles;
  int real = 0;
  // The record under a handle must be enough to fight with, yet must not show what the player
  // spent or owns, so those fields are zeroed, not left out.
  for (const auto& o : first) {
    const std::string h = o.at("uid");
    EXPECT_TRUE(IsHandle(h)) << h;
    handles.insert(h);
    EXPECT_EQ(o.at("kakin"), "0");    // nobody else's spending
    EXPECT_EQ(o.at("crystal"), "0");
    EXPECT_FALSE(o.contains("nowtime"));
    const std::string name = o.at("name");
    // Real players are named P and one digit. Counting only those shows that the eight rows are
    // the eight who posted.
    if (name.size() != 2 || name[0] != 'P') continue;
    ++real;
    EXPECT_EQ(o.at("boss"), "105");  // what the versus scene needs is there
    EXPECT_EQ(o.at("kakera"), "7");
  }
  EXPECT_EQ(real, 8);
  EXPECT_EQ(handles.size(), 8u);
  // Every list hands out fresh handles.
  for (const auto& o : Opponents(6)) EXPECT_EQ(handles.count(o.at("uid")), 0u);

  // No answer meant for others carries a real id: not the list, not the opponent record read
  // through a handle, not the ranking.
  const std::string handle = *handles.begin();
  const std::string bodies[] = {
      Get("/Orvane/taisendata_get.php?are=6").body,
      Get("/Orvane/mydata_get.php?uid=" + handle).body,
      Get("/Orvane/rankingdata_get.php").body,
      Get("/Orvane/myRanking_get.php?are=0").body,
  };
  for (const std::string& body : bodies) {
    for (const std::string& uid : uids) EXPECT_THAT(body, ::testing::Not(HasSubstr(uid)));
  }
  // The answer repeats the handle that was asked for in place of the real id, so the game can post
  // its result under the same value.
  EXPECT_EQ(Record(handle).at("uid"), handle);
}

// A list's row number is in its handles for anyone to change; only the secret beside it opens
// the row.
TEST_P(GameServerTest, AHandleOpensItsListOnlyWithThatListsSecret) {
  PostSummary(kBob, {{"name", "BOB"}});
  // A handle is a list id and an index into that list, and the list id is a row number and a
  // secret. Taking handles apart this way lets the test recombine pieces of two genuine ones.
  struct Parts {
    int64_t row = 0;
    std::string secret;
    size_t index = 0;
  };
  auto parts = [](const std::string& handle) {
    Parts p;
    std::string listId;
    EXPECT_TRUE(SplitHandle(handle, &listId, &p.index));
    EXPECT_TRUE(SplitListId(listId, &p.row, &p.secret));
    return p;
  };
  const Parts a = parts(HandleOf(Opponents(5), "BOB"));
  const Parts b = parts(HandleOf(Opponents(5), "BOB"));
  // If both lists had the same row, the forged handles below would be genuine and the test would
  // prove nothing.
  ASSERT_NE(a.row, b.row);
  // Putting the untouched parts back together must open Bob's record; this shows that the refusals
  // below come from the mixed parts and not from how the handle was built.
  EXPECT_EQ(Record(HandleFor(ListIdFor(a.row, a.secret), a.index)).at("name"), "BOB");
  const struct {
    const char* what;
    std::string handle;
  } forged[] = {
      {"another list's row under this secret", HandleFor(ListIdFor(b.row, a.secret), b.index)},
      {"this row under another list's secret", HandleFor(ListIdFor(a.row, b.secret), a.index)},
  };
  for (const auto& f : forged) {
    EXPECT_TRUE(Record(f.handle).is_null()) << f.what;
    clock_.unix += config_.shortestLoss;
    // The totals are a proper loss for Bob, from 10, 4, 6 to 11, 4, 7, and enough time has passed,
    // so the handle is the one thing left to refuse.
    const Form result = {{"uid", f.handle}, {"battle", "11"}, {"win", "4"}, {"lose", "7"}};
    EXPECT_EQ(Post("/Orvane/taisendata_post.php", result).status, 404) << f.what;
  }
  EXPECT_EQ(Record(kBob).at("battle"), "10");
}

TEST_P(GameServerTest, OpponentsComeFromAtOrBelowAreThenTheNearestAbove) {
  for (int t = 0; t < 10; ++t) {
    PostSummary(RandomToken(kUidLength),
                {{"name", "T" + std::to_string(t)}, {"tenseicount", std::to_string(t)}});
  }
  // Generated opponents fill short lists, so only names of T and one digit are counted. A multiset
  // would show a player who was offered twice.
  auto tenseis = [&](int are) {  // of the real players offered
    std::multiset<int> out;
    for (const auto& o : Opponents(are)) {
      const std::string name = o.at("name");
      if (name.size() == 2 && name[0] == 'T') {
        out.insert(std::stoi(o.at("tenseicount").get<std::string>()));
      }
    }
    return out;
  };
  ServerConfig c = config_;
  c.opponentCount = 4;
  Restart(c);
  // Exactly four players, 0 to 3, are at or below 3, so none from above is needed.
  EXPECT_EQ(tenseis(3), (std::multiset<int>{0, 1, 2, 3}));
  c.opponentCount = 6;
  Restart(c);
  // With six wanted, those four are joined by the two nearest above, 4 and 5.
  EXPECT_EQ(tenseis(3), (std::multiset<int>{0, 1, 2, 3, 4, 5}));
  // Nobody is at or below -1, so all six come from above, starting with the lowest.
  EXPECT_EQ(tenseis(-1), (std::multiset<int>{0, 1, 2, 3, 4, 5}));
  c.opponentCount = 20;
  Restart(c);
  EXPECT_EQ(tenseis(100).size(), 10u);
}

TEST_P(GameServerTest, HandleReadsTheOpponentUntilItExpires) {
  PostSummary(kBob, {{"name", "BOB"}});
  const std::string h = HandleOf(Opponents(5), "BOB");
  const json rec = Record(h);
  EXPECT_EQ(rec.at("name"), "BOB");
  EXPECT_EQ(rec.at("battle"), "10");
  EXPECT_EQ(rec.at("win"), "4");
  EXPECT_EQ(rec.at("lose"), "6");
  EXPECT_EQ(rec.at("crystal"), "0");
  EXPECT_EQ(rec.at("nowtime"), clock_.unix.load());
  // This pins the edge: a handle is good through second handleTtl - 1 after issue, and is gone at
  // handleTtl.
  clock_.unix += config_.handleTtl - 1;
  EXPECT_FALSE(Record(h).is_null());
  clock_.unix += 1;
  EXPECT_TRUE(Record(h).is_null());
  // A handle-shaped id nobody issued is no one.
  EXPECT_TRUE(Record(RandomToken(kHandleLength)).is_null());
}

TEST_P(GameServerTest, ResultCountsOnceAsOneBattleAndOneWinOrLoss) {
  PostSummary(kBob, {{"name", "BOB"}});  // battle 10, win 4, lose 6
  const json list = Opponents(5);
  const std::string h1 = HandleOf(list, "BOB");

  // The game's own flow for a beaten boss: the opponent loses.
  EXPECT_EQ(PostResult(h1, 1).status, 200);
  json rec = Record(kBob);
  EXPECT_EQ(rec.at("battle"), "11");
  EXPECT_EQ(rec.at("win"), "4");
  EXPECT_EQ(rec.at("lose"), "7");

  // The same handle again, by the same flow or with made-up totals: nothing changes.
  EXPECT_EQ(PostResult(h1, 1).status, 409);
  EXPECT_EQ(PostResult(h1, 0).status, 409);
  EXPECT_EQ(Record(kBob).at("battle"), "11");

  // A fresh handle and a surviving boss: the opponent wins. Inflated totals still add just one.
  const std::string h2 = HandleOf(Opponents(5), "BOB");
  Record(h2);
  clock_.unix += config_.shortestLoss;
  // Bob stands at 11, 4, 7. The server sees which side grew, here win from 4 to 500 with lose
  // still 7, and adds one to that side, giving 12, 5, 7.
  EXPECT_EQ(Post("/Orvane/taisendata_post.php",
                 {{"uid", h2}, {"battle", "999"}, {"win", "500"}, {"lose", "7"}})
                .status,
            200);
  rec = Record(kBob);
  EXPECT_EQ(rec.at("battle"), "12");
  EXPECT_EQ(rec.at("win"), "5");
  EXPECT_EQ(rec.at("lose"), "7");
}

TEST_P(GameServerTest, ResultPostsThatCannotCountAreRefused) {
  PostSummary(kBob, {{"name", "BOB"}});
  const std::string h = HandleOf(Opponents(5), "BOB");
  struct Case {
    const char* what;
    Form form;
    int status;
  };
  const Case cases[] = {
      {"real id instead of a handle", {{"uid", kBob}, {"battle", "11"}, {"win", "5"}, {"lose", "6"}},
       404},
      {"handle nobody issued",
       {{"uid", RandomToken(kHandleLength)}, {"battle", "11"}, {"win", "5"}, {"lose", "6"}}, 404},
      {"missing uid", {{"battle", "11"}, {"win", "5"}, {"lose", "6"}}, 400},
      {"missing lose", {{"uid", h}, {"battle", "11"}, {"win", "5"}}, 400},
      {"non-numeric win", {{"uid", h}, {"battle", "11"}, {"win", "five"}, {"lose", "6"}}, 400},
      {"neither side moved", {{"uid", h}, {"battle", "11"}, {"win", "4"}, {"lose", "6"}}, 400},
      {"both sides moved", {{"uid", h}, {"battle", "11"}, {"win", "5"}, {"lose", "7"}}, 400},
  };
  // Enough time passes first that no case is refused for being too fast, which would answer 403
  // and hide the check it is meant for.
  clock_.unix += config_.shortestLoss;
  for (const Case& c : cases) EXPECT_EQ(Post("/Orvane/taisendata_post.php", c.form).status, c.status) << c.what;
  EXPECT_EQ(Record(kBob).at("battle"), "10");

  // Refused posts did not use the handle up; expiry does.
  clock_.unix += config_.handleTtl - config_.shortestLoss;
  EXPECT_EQ(Post("/Orvane/taisendata_post.php",
                 {{"uid", h}, {"battle", "11"}, {"win", "5"}, {"lose", "6"}})
                .status,
            410);
  EXPECT_EQ(Record(kBob).at("battle"), "10");
  // One second back the handle is open again, and the post now counts. Neither the refusals nor
  // the expired attempt had marked it as used.
  clock_.unix -= 1;
  EXPECT_EQ(Post("/Orvane/taisendata_post.php",
                 {{"uid", h}, {"battle", "11"}, {"win", "5"}, {"lose", "6"}})
                .status,
            200);
}

TEST_P(GameServerTest, DefenceResultsSurviveTheOpponentsNextSummary) {
  PostSummary(kBob, {{"name", "BOB"}});
  EXPECT_EQ(PostResult(HandleOf(Opponents(5), "BOB"), 0).status, 200);
  // Bob's game posts its own attack totals, which know nothing of that defence.
  PostSummary(kBob, {{"name", "BOB"}, {"battle", "12"}, {"win", "6"}, {"lose", "6"}});
  const json rec = Record(kBob);
  EXPECT_EQ(rec.at("battle"), "13");
  EXPECT_EQ(rec.at("win"), "7");
  EXPECT_EQ(rec.at("lose"), "6");
}

TEST_P(GameServerTest, ConcurrentPostsOfOneHandleCountOnce) {
  PostSummary(kBob, {{"name", "BOB"}});
  const std::string h = HandleOf(Opponents(5), "BOB");
  // The opponent loses in these posts, which is a win for the poster, so shortestWin is the wait
  // that applies.
  clock_.unix += config_.shortestWin;
  std::atomic<int> applied{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      const Reply r = Post("/Orvane/taisendata_post.php",
                           {{"uid", h}, {"battle", "11"}, {"win", "4"}, {"lose", "7"}});
      // The threads only count successes, and the checks follow after the joins. One 200 with lose
      // at 7 means that seven of the eight posts changed nothing.
      if (r.status == 200) ++applied;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(applied.load(), 1);
  EXPECT_EQ(Record(kBob).at("lose"), "7");
}

TEST_P(GameServerTest, RankingOrdersByReincarnationsAndCountsWhoIsAbove) {
  struct Row {
    const char* name;
    const char* tensei;
    const char* mugen;
    const char* tap;
  };
  // Posted out of order; 42 three times with different endless stages.
  const Row rows[] = {{"C", "42", "10", "1"}, {"E", "30", "99", "9"}, {"A", "50", "1", "1"},
                      {"B", "42", "20", "1"}, {"D", "42", "10", "0"}};
  for (const Row& r : rows) {
    PostSummary(RandomToken(kUidLength),
                {{"name", r.name}, {"tenseicount", r.tensei}, {"mugenstage", r.mugen}, {"tap", r.tap}});
  }
  const json ranking = json::parse(Get("/Orvane/rankingdata_get.php").body);
  std::string order;
  for (const auto& r : ranking) {
    order += r.at("name").get<std::string>();
    EXPECT_FALSE(r.contains("uid"));
    EXPECT_FALSE(r.contains("kakin"));
  }
  EXPECT_EQ(order, "ABCDE");
  EXPECT_EQ(ranking[1].at("tenseicount"), "42");
  EXPECT_EQ(ranking[1].at("mugenstage"), "20");
  EXPECT_EQ(ranking[1].at("tap"), "1");
  EXPECT_EQ(ranking[1].at("heroimage"), "3");

  // The game shows rank = answer + 1: everyone tied at 42 is 2nd, the 30 is 5th.
  const std::pair<const char*, const char*> ranks[] = {
      {"50", "0"}, {"42", "1"}, {"30", "4"}, {"31", "4"}, {"0", "5"}, {"100", "0"}};
  for (const auto& [are, want] : ranks) {
    const Reply r = Get(std::string("/Orvane/myRanking_get.php?are=") + are);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, want) << are;
  }

  ServerConfig c = config_;
  c.rankingSize = 3;
  Restart(c);
  EXPECT_EQ(json::parse(Get("/Orvane/rankingdata_get.php").body).size(), 3u);
}

TEST_P(GameServerTest, RateLimitAnswers429PerClient) {
  ServerConfig c = config_;
  c.rateLimit = 1;
  c.rateBurst = 3;
  c.trustForwardedFor = true;
  Restart(c);
  const httplib::Headers a = {{"X-Forwarded-For", "203.0.113.5"}};
  const httplib::Headers b = {{"X-Forwarded-For", "198.51.100.7"}};
  // A client cannot pose as another by writing its own hop first.
  const httplib::Headers forged = {{"X-Forwarded-For", "198.51.100.99, 203.0.113.5"}};
  // A burst of three allows three requests at once; the fourth finds the bucket empty, and at one
  // request per second the wait is one second.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Get("/Orvane/rankingdata_get.php", a).status, 200);
  const Reply limited = Get("/Orvane/rankingdata_get.php", a);
  EXPECT_EQ(limited.status, 429);
  EXPECT_EQ(limited.retryAfter, "1");
  // The last hop is the one that identifies the client, so this request draws on the same empty
  // bucket as a.
  EXPECT_EQ(Get("/Orvane/rankingdata_get.php", forged).status, 429);
  EXPECT_EQ(Post("/Orvane/userdata_post.php", Summary(kAlice), a).status, 429);  // no post gets past
  EXPECT_EQ(Get("/Orvane/rankingdata_get.php", b).status, 200);
  // One second gives back one request, so the next passes and the one after is refused. The load
  // and the store are separate steps, which is enough because only the test thread writes the
  // clock.
  clock_.mono = clock_.mono + 1.0;
  EXPECT_EQ(Get("/Orvane/rankingdata_get.php", a).status, 200);
  EXPECT_EQ(Get("/Orvane/rankingdata_get.php", a).status, 429);
}

TEST_P(GameServerTest, RateLimitUsesThePeerAddressUnlessToldToTrustTheProxy) {
  ServerConfig c = config_;
  c.rateLimit = 1;
  c.rateBurst = 2;
  Restart(c);
  // Without trust, a made-up X-Forwarded-For buys no fresh bucket.
  EXPECT_EQ(Get("/Orvane/rankingdata_get.php", {{"X-Forwarded-For", "10.0.0.1"}}).status, 200);
  EXPECT_EQ(Get("/Orvane/rankingdata_get.php", {{"X-Forwarded-For", "10.0.0.2"}}).status, 200);
  // All three requests come from the same loopback peer and share one bucket of two, whatever the
  // header says.
  EXPECT_EQ(Get("/Orvane/rankingdata_get.php", {{"X-Forwarded-For", "10.0.0.3"}}).status, 429);
}

TEST_P(GameServerTest, ListsNeverOfferTheAskerAndFillUpWithGeneratedOpponents) {
  PostSummary(kAlice, {{"name", "ALICE"}});
  PostSummary(kBob, {{"name", "BOB"}});
  // Lists are drawn at random, so one list without Alice would prove little; twenty make a missing
  // exclusion show up.
  for (int list = 0; list < 20; ++list) {
    const json l = Opponents(7, kAlice);
    ASSERT_EQ(l.size(), static_cast<size_t>(config_.opponentMinimum));  // bob and generated ones
    int bobs = 0;
    for (const auto& o : l) {
      EXPECT_NE(o.at("name"), "ALICE");
      bobs += o.at("name") == "BOB";
      EXPECT_TRUE(IsHandle(o.at("uid").get<std::string>()));
      EXPECT_GE(std::stoi(o.at("boss").get<std::string>()), 100);  // every spot has a boss to fight
    }
    EXPECT_EQ(bobs, 1);
  }
  // Without the id the asker may meet themself, as before.
  int alices = 0;
  for (const auto& o : Opponents(7)) alices += o.at("name") == "ALICE";
  EXPECT_EQ(alices, 1);

  // A generated opponent reads like anyone through its handle, and fighting it records nothing.
  const json l = Opponents(7, kAlice);
  std::string generated;
  for (const auto& o : l) {
    // Alice asked for this list and is left out of it, so anyone other than Bob must be a
    // generated opponent.
    if (o.at("name") != "BOB") generated = o.at("uid");
  }
  const json before = Record(generated);
  // Two reads give the same name, so a generated opponent stays the same for as long as its handle
  // is open.
  EXPECT_EQ(before.at("name"), Record(generated).at("name"));
  EXPECT_EQ(PostResult(generated, 1).status, 200);
  EXPECT_EQ(Record(kBob).at("battle"), "10");
  EXPECT_EQ(Record(kAlice).at("battle"), "10");
  // ...and still uses the list up.
  EXPECT_EQ(PostResult(HandleOf(l, "BOB"), 1).status, 410);
}

TEST_P(GameServerTest, ListsAreRandomAndReachEveryPlayer) {
  std::set<std::string> everyone;
  for (int i = 0; i < 60; ++i) {
    PostSummary(RandomToken(kUidLength), {{"name", "P" + std::to_string(i)}, {"tenseicount", "1"}});
    everyone.insert("P" + std::to_string(i));
  }
  std::set<std::string> seen;
  std::set<std::vector<std::string>> lists;
  // Each list holds 20 of the 60 players. With even draws, a given player is missed by all 40
  // lists with a chance of (2/3)^40, about one in eleven million, so a failure here points to the
  // draw and not to bad luck.
  for (int k = 0; k < 40; ++k) {
    std::vector<std::string> names;
    for (const auto& o : Opponents(6)) names.push_back(o.at("name"));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 20u);  // distinct
    seen.insert(names.begin(), names.end());
    // The names go in as a vector, so the same players in another order count as a different list.
    lists.insert(names);
  }
  EXPECT_EQ(seen, everyone);
  EXPECT_GT(lists.size(), 35u);
}

TEST_P(GameServerTest, OneResultPerOpponentList) {
  PostSummary(kAlice, {{"name", "ALICE"}});
  PostSummary(kBob, {{"name", "BOB"}});
  const json list = Opponents(5);
  EXPECT_EQ(PostResult(HandleOf(list, "BOB"), 1).status, 200);
  // The other entries of that list are gone, whatever they would say.
  const std::string alice = HandleOf(list, "ALICE");
  // Reading still works after the list is used up, since PostResult takes the totals from this
  // handle's record first; only the result is refused.
  EXPECT_EQ(PostResult(alice, 1).status, 410);
  EXPECT_EQ(PostResult(alice, 0).status, 410);
  EXPECT_EQ(Record(kAlice).at("battle"), "10");
  EXPECT_EQ(Record(kBob).at("battle"), "11");
  // A new list is a new battle.
  EXPECT_EQ(PostResult(HandleOf(Opponents(5), "ALICE"), 0).status, 200);
  EXPECT_EQ(Record(kAlice).at("win"), "5");
}

TEST_P(GameServerTest, ResultsFasterThanAnyBattleAreRefused) {
  PostSummary(kBob, {{"name", "BOB"}});
  struct Case {
    const char* what;
    bool opponentLost;
    int64_t after;
    int status;
  };
  // after is the number of seconds between getting the list and posting. Each limit is tried one
  // second short and exactly met, which fixes both as inclusive.
  const Case cases[] = {
      {"win at once", true, 0, 403},
      {"win before the intro ends", true, config_.shortestWin - 1, 403},
      {"win after the intro", true, config_.shortestWin, 200},
      {"loss before the time is up", false, config_.shortestLoss - 1, 403},
      {"loss once the time is up", false, config_.shortestLoss, 200},
  };
  for (const Case& c : cases) {
    // Every case needs its own list, because an accepted result closes the one it came from and
    // the clock keeps moving on.
    const std::string h = HandleOf(Opponents(5), "BOB");
    const json rec = Record(h);
    clock_.unix += c.after;
    const int win = std::stoi(rec.at("win").get<std::string>()) + (c.opponentLost ? 0 : 1);
    const int lose = std::stoi(rec.at("lose").get<std::string>()) + (c.opponentLost ? 1 : 0);
    // battle is sent as 0 on purpose: the accepted posts show that the server goes by win and lose
    // and counts the battle itself.
    EXPECT_EQ(Post("/Orvane/taisendata_post.php", {{"uid", h},
                                                   {"battle", "0"},
                                                   {"win", std::to_string(win)},
                                                   {"lose", std::to_string(lose)}})
                  .status,
              c.status)
        << c.what;
  }
  // Two of the five cases were accepted, which takes 10 battles to 12.
  EXPECT_EQ(Record(kBob).at("battle"), "12");
}

TEST_P(GameServerTest, RankFollowsReincarnationsAndNewPlayers) {
  const std::string carol = "carol0000003";
  PostSummary(kAlice, {{"tenseicount", "30"}});
  PostSummary(kBob, {{"tenseicount", "10"}});
  auto above = [&](int are) { return Get("/Orvane/myRanking_get.php?are=" + std::to_string(are)).body; };
  EXPECT_EQ(above(10), "1");
  PostSummary(kBob, {{"tenseicount", "40"}});  // bob reincarnates past alice
  // The server's own writes show at once, with no clock step between post and question. Bob moved
  // from 10 to 40, so he now counts above 30 and 35 as well as above 10.
  EXPECT_EQ(above(30), "1");
  EXPECT_EQ(above(10), "2");
  EXPECT_EQ(above(35), "1");
  PostSummary(kBob, {{"tenseicount", "40"}, {"tap", "1"}});  // same count, nothing moves
  PostSummary(carol, {{"tenseicount", "50"}});
  // Three players give three. Had Bob's old place at 10 stayed counted after his move, or his
  // repeated post been counted again, the answer would be higher.
  EXPECT_EQ(above(0), "3");
  EXPECT_EQ(above(40), "1");
  EXPECT_EQ(above(50), "0");
  const json ranking = json::parse(Get("/Orvane/rankingdata_get.php").body);
  ASSERT_EQ(ranking.size(), 3u);
  EXPECT_EQ(ranking[0].at("tenseicount"), "50");
  EXPECT_EQ(ranking[1].at("tenseicount"), "40");
}

// Another process sharing the database writes behind this one's back: the rank and the ranking
// answered from memory catch up within rankingMaxAge.
TEST_P(GameServerTest, AnotherProcessesWritesShowWithinTheAnswersAge) {
  PostSummary(kAlice, {{"tenseicount", "30"}});
  auto rank = [&] { return Get("/Orvane/myRanking_get.php?are=10").body; };
  auto rows = [&] { return json::parse(Get("/Orvane/rankingdata_get.php").body).size(); };
  EXPECT_EQ(rank(), "1");
  EXPECT_EQ(rows(), 1u);
  PlayerSummary other;
  other.uid = kBob;
  other.name = "OTHER";
  other.tenseicount = 40;
  other.localnum = "1";
  // Writing straight to the storage bypasses the server, so nothing tells it that its remembered
  // answers are out of date.
  storage_->UpsertSummary(other, clock_.unix);
  EXPECT_EQ(rank(), "1");  // still the answers in memory
  EXPECT_EQ(rows(), 1u);
  // Only the monotonic clock moves here, by exactly the allowed age, and that is already enough
  // for a fresh look at the database.
  clock_.mono = clock_.mono + config_.rankingMaxAge;
  EXPECT_EQ(rank(), "2");
  EXPECT_EQ(rows(), 2u);
}

TEST_P(GameServerTest, HealthCheckAndPlayerCountAskTheDatabase) {
  EXPECT_EQ(Get("/healthz").status, 200);
  // The line breaks on both sides match the whole metric line, so neither a longer number nor a
  // help text can satisfy the check.
  EXPECT_THAT(Get("/metrics").body, HasSubstr("\norvane_players 0\n"));
  PostSummary(kAlice);
  PostSummary(kBob);
  PostSummary(kAlice);
  const Reply health = Get("/healthz");
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok");
  EXPECT_THAT(Get("/metrics").body, HasSubstr("\norvane_players 2\n"));
}

// Two writers (two processes on PostgreSQL) group-committing at once, moving the same players
// between reincarnation counts in opposite directions, one player often several times in a
// batch: every post is taken, and the per-count totals match the players as stored.
TEST_P(GameServerTest, GroupCommitsFromTwoWritersKeepTheCountsExact) {
  // On PostgreSQL a second storage opens the same schema and plays the other process. On SQLite
  // both references name one object, so all the posts go through one writer.
  std::unique_ptr<Storage> other;
  if (GetParam() == "postgresql") other = std::make_unique<PostgresStorage>(PgConnInfo(), 4, schema_);
  Storage& a = *storage_;
  Storage& b = other ? *other : *storage_;
  constexpr int kPlayers = 40, kPosts = 400;
  auto summary = [](int player, int tenseicount) {
    PlayerSummary s;
    // The number is padded with zeros to eight digits, so player 7 becomes move00000007, again a
    // twelve-character id.
    s.uid = "move" + std::string(8 - std::to_string(player).size(), '0') + std::to_string(player);
    s.name = "M";
    s.tenseicount = tenseicount;
    s.localnum = "1";
    return s;
  };
  std::mutex m;
  std::condition_variable cv;
  int left = 2 * kPosts, failed = 0;
  // Runs once for each post, possibly on a storage thread, so the counters are guarded by m. A
  // failed post also lowers left, otherwise the wait below would never end.
  auto done = [&](std::exception_ptr e) {
    std::lock_guard l(m);
    if (e) ++failed;
    if (--left == 0) cv.notify_one();
  };
  for (int i = 0; i < kPosts; ++i) {
    // Each writer gives a player the same count every time, and the movement comes from the two
    // disagreeing: a keeps setting player 1 to 1, while b sets it to 6 (i = 23 gives 161 % 40 = 1
    // and 9 - 3 = 6). Each player gets ten posts from each writer.
    a.UpsertSummaryAsync(summary(i % kPlayers, i % 10), 1, done);
    b.UpsertSummaryAsync(summary((i * 7) % kPlayers, 9 - i % 10), 1, done);
  }
  {
    std::unique_lock l(m);
    // The predicate covers the case where the last callback ran before the wait began and its
    // notification reached nobody.
    cv.wait(l, [&] { return left == 0; });
  }
  EXPECT_EQ(failed, 0);
  int perCount[10] = {};
  for (int p = 0; p < kPlayers; ++p) {
    const auto rec = a.FindPlayer(summary(p, 0).uid);
    ASSERT_TRUE(rec) << p;
    ++perCount[rec->summary.tenseicount];
  }
  EXPECT_EQ(a.CountAbove(-1), kPlayers);
  // Players above t - 1 minus players above t are those at exactly t. A total that drifted during
  // the moves would differ from the count taken from the stored records.
  for (int t = 0; t < 10; ++t) EXPECT_EQ(a.CountAbove(t - 1) - a.CountAbove(t), perCount[t]) << t;
}

// A database that has gone away: every request answers 503, and the server keeps serving.
class BrokenStorage final : public Storage {
 public:
  // Because Fail is marked noreturn, the overrides that have a result type need no return
  // statement after calling it.
  [[noreturn]] static void Fail() { throw StorageError("connection lost"); }
  void UpsertSummary(const PlayerSummary&, int64_t) override { Fail(); }
  std::optional<PlayerRecord> FindPlayer(std::string_view) override { Fail(); }
  std::vector<IssuedOpponent> IssueOpponents(const OpponentQuery&) override { Fail(); }
  std::optional<PlayerRecord> FindByHandle(std::string_view, int64_t) override { Fail(); }
  std::optional<HandleState> GetHandle(std::string_view) override { Fail(); }
  ApplyOutcome ApplyResult(std::string_view, bool, int64_t) override { Fail(); }
  int64_t CountAbove(int32_t) override { Fail(); }
  std::vector<PlayerRecord> Ranking(int) override { Fail(); }
  void PurgeHandles(int64_t) override { Fail(); }
  int64_t CountPlayers() override { Fail(); }
};

TEST(GameServerFailure, StorageErrorsAnswer503) {
  BrokenStorage storage;
  FakeClock clock;
  ServerConfig config;
  config.rateLimit = 0;
  // Built by hand instead of through the fixture, which would set up a working database for each
  // backend.
  GameServer server(storage, config, clock);
  const int port = server.Bind("127.0.0.1", 0);
  ASSERT_GT(port, 0);
  std::thread t([&] { server.Run(); });
  httplib::Client cli("127.0.0.1", port);
  for (const char* path : {"/Orvane/mydata_get.php?uid=alice0000001", "/Orvane/rankingdata_get.php",
                           "/Orvane/myRanking_get.php?are=1", "/Orvane/taisendata_get.php?are=1"}) {
    auto r = cli.Get(path);
    ASSERT_TRUE(r) << path;
    EXPECT_EQ(r->status, 503) << path;
    // The body "null" tells the game that no such player exists, so an outage must not look like
    // that; a player could otherwise be taken for a new one.
    EXPECT_NE(r->body, "null");
  }
  // The health check says so; the metrics still answer, showing the database down.
  auto health = cli.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503);
  auto metrics = cli.Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_EQ(metrics->status, 200);
  EXPECT_THAT(metrics->body, HasSubstr("\norvane_database_up 0\n"));
  // The path was asked once above, so the counter for it must stand at exactly 1 under code 503:
  // failed requests are counted too.
  EXPECT_THAT(metrics->body,
              HasSubstr("orvane_http_requests_total{endpoint=\"rankingdata_get\",code=\"503\"} 1\n"));
  server.Stop();
  t.join();
}

// SetUp compares the parameter with "postgresql" and uses SQLite for anything else. The same
// strings become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Storage, GameServerTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace orv::server
