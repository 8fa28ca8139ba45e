// The game and its server: the start button's record fetch, the summary post, opponents, the
// ranking dialog from the header, and opponent results, first against a scripted client and then
// against a real orvane-server on a loopback port.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/backend/headless/harness.h"
#include "engine/net/curl_http_client.h"
#include "engine/net/fake_http_client.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_scroll_view.h"
#include "engine/ui/ui_widgets.h"
#include "game/core/log.h"
#include "game/core/preference_store.h"
#include "game/core/save_data.h"
#include "game/online/backend_master.h"
#include "game/online/ranking_panel.h"
#include "game/online/taisen_kakunin_panel.h"
#include "game/scenes/game_scenes.h"
#include "game/ui/dialog_panel.h"
#include "game_test_fixture.h"

#if defined(ORVANE_HAVE_SERVER)
#include "server/clock.h"
#include "server/game_server.h"
#include "server/sqlite_storage.h"
#endif

namespace orv {
namespace {

using nlohmann::json;

// Drives a headless game through its online features and checks the requests it sends, the shared
// state it sets and the text it shows. The OnlineTest fixture owns the game, the scripted client
// and an in-memory store that outlives each launch, so a second Launch acts as the same player
// coming back. A test launches, edits the save record, scripts answers by address, then runs
// frames so the answers reach the game. LiveServerTest reuses the fixture but swaps in the curl
// client and a server running on its own thread.
const std::string kBase = "http://game.test";
const std::string kMyData = kBase + "/Orvane/mydata_get.php";
const std::string kPost = kBase + "/Orvane/userdata_post.php";
const std::string kTaisen = kBase + "/Orvane/taisendata_get.php";
const std::string kRank = kBase + "/Orvane/myRanking_get.php";
const std::string kRanking = kBase + "/Orvane/rankingdata_get.php";

// The full size is reserved up front because the callers repeat on a large scale: a 3-character
// piece a million times over is 3,000,000 bytes, built without regrowing the string.
std::string Repeat(std::string_view s, int n) {
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) out += s;
  return out;
}
const std::string kResult = kBase + "/Orvane/taisendata_post.php";

// Turns a form body back into names and values. It splits on '&' and '=' before decoding, so an
// escaped separator stays inside its value: "name=A+%26+B" gives name "A & B". A repeated name
// keeps its last value, and a pair without '=' gets an empty one.
std::map<std::string, std::string> DecodeForm(const std::string& body) {
  auto decode = [](std::string s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
      // Decoding is byte by byte, so a UTF-8 character sent as several escapes comes out whole. A
      // '%' with fewer than two characters after it is copied as it stands, and the two after a
      // decoded '%' must start with a hex digit or stoi throws.
      if (s[i] == '+') {
        out += ' ';
      } else if (s[i] == '%' && i + 2 < s.size()) {
        out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  std::map<std::string, std::string> out;
  std::size_t at = 0;
  while (at <= body.size()) {
    const std::size_t amp = std::min(body.find('&', at), body.size());
    const std::string pair = body.substr(at, amp - at);
    const std::size_t eq = pair.find('=');
    out[decode(pair.substr(0, eq))] = eq == std::string::npos ? "" : decode(pair.substr(eq + 1));
    at = amp + 1;
  }
  return out;
}

// Lists the names in the order they were sent, which the map from DecodeForm loses by sorting.
// Names are compared undecoded, and a trailing '&' adds no entry.
std::vector<std::string> FormNames(const std::string& body) {
  std::vector<std::string> names;
  std::size_t at = 0;
  while (at < body.size()) {
    const std::size_t amp = std::min(body.find('&', at), body.size());
    names.push_back(body.substr(at, body.find('=', at) - at));
    at = amp + 1;
  }
  return names;
}

// Owns one running game at a time and everything it reports to. SetUp only prepares settings and
// the log sink; no game exists until a test calls Launch, and the accessors below need the scene
// that holds their object to be loaded.
class OnlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.serverUrl = kBase + "/";  // a trailing slash is dropped
    // The sink captures this fixture and keeps error lines only, so tests can count failures the
    // game logged. TearDown must put the previous sink back, or later log lines would be written
    // into a destroyed object.
    previousSink_ = Log::SetSink([this](LogLevel level, std::string_view m) {
      if (level == LogLevel::Error) errors_.emplace_back(m);
    });
  }
  void TearDown() override {
    // The game goes first, while its store and log sink are still in place; only then are the
    // global pointers into this fixture taken away.
    Shutdown();
    SaveData::SetStore(nullptr);
    Log::SetSink(previousSink_);
  }
  void Shutdown() {
    // The scripted client was built on the engine inside the game, so it is released before the
    // game it refers to.
    fake_.reset();
    game_.reset();
  }

  // A fresh process over the same store, on the title with one frame run. `real` uses the curl
  // client instead of the scripted one.
  void Launch(bool real = false) {
    // The old game must be gone before the new one is built, since both would share the same
    // static state. Only store_ and settings_ carry over, which is what makes this a restart and
    // not a fresh install.
    Shutdown();
    SaveData::SetStore(&store_);
    HarnessOptions options;
    options.install = [this, real](Engine& e) {
      if (real) {
        InstallCurlHttpClient(e);
      } else {
        fake_ = std::make_unique<FakeHttpClient>(e);
      }
      InstallGame(e, settings_);
    };
    game_ = std::make_unique<GameHarness>(std::move(options));
    // Set between building the harness and booting, so the title scene already starts in a fixed
    // language.
    game_->backend().Services().language = "en-US";
    game_->Boot(kTitleScene);
    game_->RunFrames(1);
  }

  // Taps the centre of the object's frame as laid out now: x 100 and width 80 give 140. The press
  // goes through normal input, so anything covering the object can take it instead.
  void TapObject(const std::string& path) {
    const RectF r = ComputeUiFrame(game_->Get(path)).Rect();
    game_->Tap(r.x + r.w / 2, r.y + r.h / 2);
  }

  // Goes from the title to the main canvas by the start button. Record values that the first
  // summary should carry have to be set before this call. A failed ASSERT in here ends only this
  // helper, not the test that called it.
  void StartToCanvas() {
    TapObject("TitleCanvas/StartButton");
    ASSERT_TRUE(game_->RunUntil([] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
    game_->RunFrames(2);  // the canvas's first frame posts the summary
  }

  BackendMaster& Backend() { return *BackendMaster::s_BackEndMaster; }
  // Valid only once the common canvas exists, so call it after StartToCanvas or an equal wait.
  RankingPanel& Ranking() {
    return *dynamic_cast<RankingPanel*>(CommonCanvas::s_CommonCanvas->dialogPanel->rankingPanel);
  }
  std::string Text(UiText* t) { return t->Text(); }

  // Builds the text of a JSON array by calling row with 0 up to n - 1; n of 0 gives "[]".
  static std::string Records(int n, const std::function<json(int)>& row) {
    json list = json::array();
    for (int i = 0; i < n; ++i) list.push_back(row(i));
    return list.dump();
  }

  MemoryPreferenceStore store_;
  GameSettings settings_;
  std::unique_ptr<FakeHttpClient> fake_;
  std::unique_ptr<GameHarness> game_;
  // Error lines since the fixture was set up or since a test last cleared them. Launch does not
  // empty the list.
  std::vector<std::string> errors_;
  Log::Sink previousSink_;
};

TEST_F(OnlineTest, TheIdIsMadeAndSavedOnceBeforeAnyRequestAndNamesTheRecordFetch) {
  Launch();
  EXPECT_TRUE(fake_->sent.empty());
  // The id is read from what was flushed to the store, not from the live record, which proves it
  // would survive the process ending here.
  const std::string id = json::parse(store_.Flushed(SaveData::kSaveKey).value())["userId"];
  ASSERT_EQ(id.size(), 12u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);

  Launch();
  EXPECT_EQ(SaveData::Instance().userId, id);
  // Answers are held back until Release, so both presses are made while the first fetch is still
  // open.
  fake_->hold = true;
  Backend().PressStart();
  Backend().PressStart();  // twice before the scene changes (the loading cover blocks a second tap)
  ASSERT_EQ(fake_->sent.size(), 2u);
  for (const auto& s : fake_->sent) {
    EXPECT_EQ(s.method, "GET");
    EXPECT_EQ(s.url, kMyData + "?uid=" + id);
  }
  fake_->Release();
  ASSERT_TRUE(game_->RunUntil([] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
  // Extra frames after the canvas appears give a second scene load time to show up as a second
  // canvas.
  game_->RunFrames(3);
  std::vector<CommonCanvas*> canvases;
  game_->engine().FindObjectsOfType(canvases, true);
  EXPECT_EQ(canvases.size(), 1u);  // the second answer does not load "Load" again
}

// Each row starts a new game and presses start with a different answer. Whatever the answer, the
// canvas must load; what differs is whether the server's clock and record are taken or the device
// clock and an empty name stand in.
TEST_F(OnlineTest, OnlyAReadableRecordWithAClockCountsAsTheServersRecord) {
  struct Case {
    const char* name;
    std::optional<FakeHttpClient::Handler> answer;  // none: no network
    bool got;
  };
  // The handler keeps its own copies of the text and status because it runs long after this call
  // has returned.
  const auto text = [](std::string t, long status = 200) {
    return FakeHttpClient::Handler([t, status](const HttpRequest&) { return FakeHttpClient::Text(t, status); });
  };
  const std::vector<Case> cases = {
      {"no network", std::nullopt, false},
      {"unknown player", text("null"), false},
      {"error page", text("<html>502</html>", 502), false},
      {"empty array", text("[]"), false},
      {"record without clock", text(R"([{"uid":"x","name":"A"}])"), false},
      // The record keeps server seconds in 32 bits; a clock past them would overflow every timer.
      {"clock at the int64 maximum", text(R"([{"uid":"x","name":"A","nowtime":9223372036854775807}])"), false},
      {"clock past int64", text(R"([{"uid":"x","name":"A","nowtime":18446744073709551615}])"), false},
      {"clock past 2038", text(R"([{"uid":"x","name":"A","nowtime":2147483648}])"), false},
      {"clock as a huge float", text(R"([{"uid":"x","name":"A","nowtime":1e300}])"), false},
      {"record", text(R"([{"uid":"x","name":"A","tenseicount":"2","nowtime":1900000000}])"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Launch();
    // A marker value: it must survive when a server record was read, and be replaced by the
    // current time when none was.
    SaveData::Instance().oldPlayTime = 1234;
    if (c.answer) fake_->Route(kMyData, *c.answer);
    TapObject("TitleCanvas/StartButton");
    ASSERT_TRUE(game_->RunUntil([] { return CommonCanvas::s_CommonCanvas != nullptr; }, 2));
    EXPECT_EQ(BackendMaster::isServerDataGot, c.got);
    if (c.got) {
      EXPECT_EQ(Backend().userData.nowtime, 1900000000);
      EXPECT_EQ(Backend().userData.tenseicount, "2");
      EXPECT_EQ(SaveData::Instance().oldPlayTime, 1234);  // idle gold is owed from the stored time
    } else {
      const auto now = BackendMaster::DeviceUnixSeconds();
      // The device clock moves on while the test runs, so the fallback is compared within five
      // seconds rather than exactly.
      EXPECT_NEAR(static_cast<double>(Backend().userData.nowtime), static_cast<double>(now), 5);
      EXPECT_EQ(Backend().userData.name, "");
      EXPECT_EQ(SaveData::Instance().oldPlayTime, Backend().userData.nowtime);
    }
  }
}

// Checks the first automatic summary field by field, then posts twice more by hand to cover the
// choices of boss list and stage number.
TEST_F(OnlineTest, TheSummaryCarriesTheRecordsCurrentValuesInOrder) {
  Launch();
  SaveData& r = SaveData::Instance();
  r.heroName = "A & B";
  r.heroAvatarNumber = 6;
  r.preStageCount = 3;
  // Two sources for the posted stage number, and the larger is expected: 30 here against 25 below.
  // Near the end the second becomes 31 and wins over 30.
  r.stageNumberList[14] = 30;
  r.mugenStageMax = 25;
  r.totalKakin = 2;
  r.totalTapCount = 999;
  r.crystal = 40;
  r.pvpResultList = {10, 6, 4};
  StartToCanvas();

  const auto posts = fake_->SentTo(kPost);
  // Exactly one post: reaching the canvas sends the summary once, even though a further frame has
  // run.
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_EQ(posts[0].contentType, "application/x-www-form-urlencoded; charset=utf-8");
  EXPECT_EQ(FormNames(posts[0].body),
            (std::vector<std::string>{"uid", "name", "heroimage", "tenseicount", "mugenstage", "kakin", "tap", "boss",
                                      "kakera", "crystal", "battle", "win", "lose", "localnum"}));
  auto form = DecodeForm(posts[0].body);
  EXPECT_EQ(form["uid"], r.userId);
  EXPECT_EQ(form["name"], "A & B");
  EXPECT_EQ(form["heroimage"], "6");
  EXPECT_EQ(form["tenseicount"], "3");
  EXPECT_EQ(form["mugenstage"], "30");
  EXPECT_EQ(form["battle"], "10");
  EXPECT_EQ(form["win"], "6");
  EXPECT_EQ(form["lose"], "4");
  EXPECT_EQ(form["localnum"], "1");

  // The defending boss's pieces: 100 and up are area bosses.
  r.areaBossKakeraList[5] = KakeraData{1, 9};
  // Slot 5 is filled in both lists with different counts, so a lookup in the wrong one shows. Boss
  // 105 means slot 105 - 100 = 5 of the area list and posts 9, not 1; boss 7 uses slot 7 of the
  // plain list and posts 4.
  r.bossKakeraList[5] = KakeraData{1, 1};
  r.bossKakeraList[7] = KakeraData{1, 4};
  r.setBossNumber = 105;
  Backend().PostMyData();
  // The request is already recorded when PostMyData returns, so no frame is run before reading it.
  form = DecodeForm(fake_->SentTo(kPost).back().body);
  EXPECT_EQ(form["boss"], "105");
  EXPECT_EQ(form["kakera"], "9");
  r.setBossNumber = 7;
  r.mugenStageMax = 31;
  Backend().PostMyData();
  form = DecodeForm(fake_->SentTo(kPost).back().body);
  EXPECT_EQ(form["boss"], "7");
  EXPECT_EQ(form["kakera"], "4");
  EXPECT_EQ(form["mugenstage"], "31");
}

// With 3 reincarnations the request must ask for 3 + 5 = 8. State 3 means a list was read; no
// answer, unreadable text, null and an empty list all end in state 2.
TEST_F(OnlineTest, OpponentsAskFiveReincarnationsAheadAndReportTheirState) {
  struct Case {
    const char* name;
    std::optional<std::string> answer;
    int state;
  };
  // The first record has a number, then unreadable text, then a number, to show that reading ends
  // at the bad field: 4 is kept while boss and kakera stay 0. The second lacks tenseicount
  // altogether, and its later fields are still read.
  const std::string two = R"([{"uid":"h1","heroimage":"2","tenseicount":"4","boss":"abc","kakera":"5"},
                              {"uid":"h2","heroimage":"7","boss":"103","kakera":"6","crystal":"0"}])";
  for (const Case& c : {Case{"opponents", two, 3}, Case{"nobody", "null", 2}, Case{"empty", "[]", 2},
                        Case{"garbage", "<html>", 2}, Case{"no network", std::nullopt, 2}}) {
    SCOPED_TRACE(c.name);
    Launch();
    SaveData::Instance().preStageCount = 3;
    StartToCanvas();
    if (c.answer) fake_->Answer(kTaisen, *c.answer);
    // Starts from a value that is neither expected result, so both 2 and 3 prove the fetch
    // reported back.
    TaisenKakuninPanel::isTaisenDataGetBoolInt = 1;
    Backend().GetTaisenData();
    game_->RunFrames(2);
    EXPECT_EQ(fake_->SentTo(kTaisen).back().url, kTaisen + "?are=8&uid=" + SaveData::Instance().userId);
    EXPECT_EQ(TaisenKakuninPanel::isTaisenDataGetBoolInt, c.state);
    if (c.state == 3) {
      ASSERT_EQ(Backend().taisenDataList.size(), 2u);
      EXPECT_EQ(Backend().taisenDataList[0].int_tenseicount, 4);
      EXPECT_EQ(Backend().taisenDataList[0].int_boss, 0);  // "abc" stops the series
      EXPECT_EQ(Backend().taisenDataList[0].int_kakera, 0);
      EXPECT_EQ(Backend().taisenDataList[1].int_boss, 103);
      EXPECT_EQ(Backend().taisenDataList[1].int_kakera, 6);
    }
  }
}

// Follows one panel through three openings: a full fetch, a reopening from kept rows, and a
// refetch after the app was in the background. The rank answer counts the players ahead, so 0 is
// shown as "1." and 6 as "7.".
TEST_F(OnlineTest, TheRankingButtonFetchesOnceAndFillsTheRows) {
  Launch();
  SaveData& r = SaveData::Instance();
  r.isTaisenEnableBoolInt = 1;
  r.preStageCount = 3;
  r.heroName = "Me";
  r.tutorialBoolIntList.fill(1);  // no first-time page over the header
  StartToCanvas();
  fake_->Answer(kRank, "0");
  // 120 records for a panel of 100 rows, so the last 20 must be dropped. The first three tie at 50
  // and the rest at 42, which tests shared places: three rows read "1." and the next reads "4.",
  // one more than the number of players strictly above.
  fake_->Answer(kRanking, Records(120, [](int i) {
                  return json{{"name", "P" + std::to_string(i)}, {"heroimage", std::to_string(i % 3)},
                              {"tenseicount", std::to_string(i < 3 ? 50 : 42)}, {"tap", "7"}, {"mugenstage", "9"}};
                }));
  r.totalTapCount = 4321;  // after the summary went out: the own row shows today's value
  // The transition cover has to be gone first, or it could take the tap meant for the header
  // button.
  ASSERT_TRUE(game_->RunUntil([&] { return !game_->Get("CommonCanvas/TranditionPanel").ActiveSelf(); }, 3));
  TapObject("CommonCanvas/Header/HeaderUI/RankingButton");
  game_->RunFrames(3);

  ASSERT_EQ(fake_->SentTo(kRank).size(), 1u);
  EXPECT_EQ(fake_->SentTo(kRank)[0].url, kRank + "?are=3");
  EXPECT_EQ(fake_->SentTo(kRanking).size(), 1u);
  EXPECT_EQ(fake_->SentTo(kRanking)[0].url, kRanking);
  RankingPanel& panel = Ranking();
  EXPECT_TRUE(RankingPanel::isGotContent);
  EXPECT_TRUE(panel.Object().ActiveInHierarchy());
  ASSERT_EQ(panel.rankList.size(), 100u);
  for (RankingContent* row : panel.rankList) EXPECT_TRUE(row->Object().ActiveSelf());
  EXPECT_EQ(Text(panel.rankList[0]->rankText), "1.");
  EXPECT_EQ(Text(panel.rankList[2]->rankText), "1.");
  EXPECT_EQ(Text(panel.rankList[3]->rankText), "4.");
  EXPECT_EQ(Text(panel.rankList[99]->rankText), "4.");
  EXPECT_EQ(Text(panel.rankList[5]->nameText), "P5");
  EXPECT_EQ(Text(panel.rankList[5]->tenseiText), "42");
  EXPECT_TRUE(static_cast<bool>(panel.rankList[5]->heroImage->sprite));
  // Each row adds 43 and the list has 6 of padding: 100 rows give 4306, and the two rows at the
  // end of the test give 92.
  EXPECT_FLOAT_EQ(panel.list->ContentHeight(), 100 * 43 + 6);
  EXPECT_EQ(Text(panel.myRankingContent->rankText), "1.");
  EXPECT_EQ(Text(panel.myRankingContent->nameText), "Me");
  EXPECT_EQ(Text(panel.myRankingContent->tapText), "4321");
  EXPECT_EQ(Text(panel.myRankingContent->tenseiText), "3");

  // Closed and opened again: the same rows, no request.
  CommonCanvas::s_CommonCanvas->dialogPanel->CloseDialogPanel();
  TapObject("CommonCanvas/Header/HeaderUI/RankingButton");
  game_->RunFrames(3);
  EXPECT_EQ(fake_->SentTo(kRank).size(), 1u);

  // Back from the background the next opening asks again and refills every row.
  InputEvent e;
  e.kind = InputEvent::Kind::Background;
  game_->backend().Push(e);
  // A frame runs between the two events so the game handles going away and coming back separately.
  game_->RunFrames(1);
  e.kind = InputEvent::Kind::Foreground;
  game_->backend().Push(e);
  game_->RunFrames(2);
  EXPECT_FALSE(RankingPanel::isGotContent);
  fake_->Answer(kRank, "6");
  fake_->Answer(kRanking, Records(2, [](int i) { return json{{"name", "Q" + std::to_string(i)}, {"tenseicount", "1"}}; }));
  CommonCanvas::s_CommonCanvas->dialogPanel->CloseDialogPanel();
  CommonCanvas::s_CommonCanvas->dialogPanel->OpenRankingPanel();
  game_->RunFrames(3);
  EXPECT_EQ(fake_->SentTo(kRank).size(), 2u);
  EXPECT_EQ(Text(panel.myRankingContent->rankText), "7.");
  EXPECT_EQ(Text(panel.rankList[1]->rankText), "1.");
  EXPECT_EQ(Text(panel.rankList[1]->nameText), "Q1");
  EXPECT_FALSE(panel.rankList[1]->heroImage->Object().ActiveSelf());  // no avatar text, no picture
  // Rows left over from the longer first list must be hidden, not just left with old text.
  EXPECT_FALSE(panel.rankList[2]->Object().ActiveSelf());
  EXPECT_FLOAT_EQ(panel.list->ContentHeight(), 2 * 43 + 6);
}

// The rank is asked for first and the list only after a readable rank, so the first two cases
// never reach the list. A failed rank is silent in the log, while a failed list writes one error;
// both show the failure text and leave the content flag unset.
TEST_F(OnlineTest, FailedRankingFetchesLeaveThePanelAsItWasAndTryAgainNextTime) {
  struct Case {
    const char* name;
    std::optional<std::string> rank, list;
    bool listAsked, logged;
  };
  for (const Case& c : {Case{"rank unreachable", std::nullopt, "[]", false, false},
                        Case{"rank not a number", "<html>", "[]", false, false},
                        Case{"list unreachable", "2", std::nullopt, true, true},
                        Case{"list unreadable", "2", "{\"oops\":1}", true, true},
                        Case{"list nested past any record", "2", std::string(200000, '[') + std::string(200000, ']'), true, true},
                        Case{"list of a million empty records", "2", "[{}" + Repeat(",{}", 1000000) + "]", true, true}}) {
    SCOPED_TRACE(c.name);
    Launch();
    StartToCanvas();
    // Getting to the canvas ran with nothing scripted, so whatever it logged is dropped and the
    // counts below cover the ranking fetch alone.
    errors_.clear();
    if (c.rank) fake_->Answer(kRank, *c.rank);
    if (c.list) fake_->Answer(kRanking, *c.list);
    CommonCanvas::s_CommonCanvas->dialogPanel->OpenRankingPanel();
    game_->RunFrames(3);
    EXPECT_FALSE(RankingPanel::isGotContent);
    EXPECT_EQ(fake_->SentTo(kRanking).size(), c.listAsked ? 1u : 0u);
    EXPECT_EQ(errors_.size(), c.logged ? 1u : 0u);
    EXPECT_FALSE(Ranking().myRankingContent->Object().ActiveSelf());
    for (RankingContent* row : Ranking().rankList) EXPECT_FALSE(row->Object().ActiveSelf());
    EXPECT_TRUE(Ranking().failedText->ActiveSelf()) << "the player is told, not left with a blank panel";
    CommonCanvas::s_CommonCanvas->dialogPanel->CloseDialogPanel();
    CommonCanvas::s_CommonCanvas->dialogPanel->OpenRankingPanel();
    game_->RunFrames(3);
    // Reopening starts over from the rank request even when only the list had failed.
    EXPECT_EQ(fake_->SentTo(kRank).size(), 2u);
  }
  // An empty list is a real answer: own row shown, no rows, the bare padding.
  fake_->Answer(kRank, "0");
  fake_->Answer(kRanking, "[]");
  CommonCanvas::s_CommonCanvas->dialogPanel->OpenRankingPanel();
  game_->RunFrames(3);
  EXPECT_TRUE(RankingPanel::isGotContent);
  EXPECT_TRUE(Ranking().myRankingContent->Object().ActiveSelf());
  EXPECT_FLOAT_EQ(Ranking().list->ContentHeight(), 6);
  EXPECT_FALSE(Ranking().failedText->ActiveSelf());
}

// Covers a two-step exchange: the opponent's record is fetched, then its counts are posted back
// with one battle added. From 10, 4 and 6, result 1 adds a loss (11, 4, 7) and result 0 adds a win
// (11, 5, 6). Without readable counts nothing is posted.
TEST_F(OnlineTest, OpponentResultsCountOnTheOpponentsCurrentRecord) {
  struct Case {
    const char* name;
    std::optional<std::string> record;
    int result;
    std::optional<std::array<const char*, 3>> posted;  // battle, win, lose
  };
  const std::string opponent = R"([{"uid":"h1","battle":"10","win":"4","lose":"6"}])";
  for (const Case& c : {Case{"their boss fell", opponent, 1, std::array{"11", "4", "7"}},
                        Case{"their boss held", opponent, 0, std::array{"11", "5", "6"}},
                        Case{"gone", "null", 1, std::nullopt},
                        Case{"unreachable", std::nullopt, 1, std::nullopt},
                        Case{"bad counts", R"([{"battle":"x","win":"4","lose":"6"}])", 1, std::nullopt}}) {
    SCOPED_TRACE(c.name);
    Launch();
    StartToCanvas();
    // Scripted only after the canvas is up, so the player's own record fetch at the start does not
    // receive the opponent's record.
    if (c.record) fake_->Answer(kMyData, *c.record);
    fake_->Answer(kResult, "ok");
    Backend().PostTaisenAiteResult("handle 1", c.result);
    game_->RunFrames(3);
    // The start button's fetch went to the same address, so the latest request is the one to
    // check. The space in the handle has to arrive encoded as '+'.
    EXPECT_EQ(fake_->SentTo(kMyData).back().url, kMyData + "?uid=handle+1");
    const auto posts = fake_->SentTo(kResult);
    if (!c.posted) {
      EXPECT_TRUE(posts.empty());
      continue;
    }
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(FormNames(posts[0].body), (std::vector<std::string>{"uid", "battle", "win", "lose"}));
    auto form = DecodeForm(posts[0].body);
    EXPECT_EQ(form["uid"], "handle 1");
    EXPECT_EQ(form["battle"], (*c.posted)[0]);
    EXPECT_EQ(form["win"], (*c.posted)[1]);
    EXPECT_EQ(form["lose"], (*c.posted)[2]);
  }
  // A refused post is written to the log.
  errors_.clear();
  // The game from the last case is still running. The fetch now succeeds and only the post is
  // refused, so the single expected error comes from the second step.
  fake_->Route(kResult, [](const HttpRequest&) { return FakeHttpClient::Text("used", 409); });
  fake_->Answer(kMyData, opponent);
  Backend().PostTaisenAiteResult("h1", 0);
  game_->RunFrames(3);
  EXPECT_EQ(errors_, std::vector<std::string>{"HTTP 409"});
}

#if defined(ORVANE_HAVE_SERVER)
// The real server on a free loopback port, the real curl client, wall-clock waits.
class LiveServerTest : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    storage_ = std::make_unique<server::SqliteStorage>(":memory:");
    server::ServerConfig config;
    config.rateLimit = 0;
    config.http.threads = 2;
    server_ = std::make_unique<server::GameServer>(*storage_, config, clock_);
    // Port 0 lets the system pick a free one. Binding happens before the thread starts, so the
    // port is known and listening can be relied on when the address is built.
    const int port = server_->Bind("127.0.0.1", 0);
    ASSERT_GT(port, 0);
    thread_ = std::thread([this] { server_->Run(); });
    settings_.serverUrl = "http://127.0.0.1:" + std::to_string(port);
  }
  void TearDown() override {
    // The game and its client close first, then the server is told to stop, and the join waits for
    // Run to return. A thread still joinable when destroyed would end the whole process.
    OnlineTest::TearDown();
    server_->Stop();
    thread_.join();
  }
  // Answers come over a real socket at their own pace, so the limit is in elapsed seconds, not in
  // game time.
  bool RunUntilReal(const std::function<bool()>& pred, double seconds = 10) { return RunUntilRealTime(*game_, pred, seconds); }

  server::SystemClock clock_;
  std::unique_ptr<server::SqliteStorage> storage_;
  std::unique_ptr<server::GameServer> server_;
  std::thread thread_;
};

TEST_F(LiveServerTest, APostedPlayerIsKnownNextTimeAndTopsTheRanking) {
  Launch(/*real=*/true);
  SaveData& r = SaveData::Instance();
  // A name outside ASCII has to come through form encoding, storage and JSON unchanged, and is
  // checked again in the ranking and after the restart.
  r.heroName = "勇者テスト";
  r.preStageCount = 4;
  r.totalTapCount = 77;
  TapObject("TitleCanvas/StartButton");
  ASSERT_TRUE(RunUntilReal([] { return CommonCanvas::s_CommonCanvas != nullptr; }));
  EXPECT_FALSE(BackendMaster::isServerDataGot);  // a new player: the server has no record yet
  // The summary post is fire and forget; a ranking asked for in the same instant may be answered
  // before it lands. A player's thumb is never that fast.
  ASSERT_TRUE(RunUntilReal([this] { return storage_->FindPlayer(SaveData::Instance().userId).has_value(); }));

  CommonCanvas::s_CommonCanvas->dialogPanel->OpenRankingPanel();
  ASSERT_TRUE(RunUntilReal([] { return RankingPanel::isGotContent; }));
  RankingPanel& panel = Ranking();
  ASSERT_FALSE(panel.rankList.empty());
  EXPECT_TRUE(panel.rankList[0]->Object().ActiveSelf());
  EXPECT_EQ(Text(panel.rankList[0]->nameText), "勇者テスト");
  EXPECT_EQ(Text(panel.rankList[0]->tenseiText), "4");
  EXPECT_EQ(Text(panel.rankList[0]->tapText), "77");
  // The database starts empty for this test, so this player fills the first row and the next stays
  // hidden.
  EXPECT_FALSE(panel.rankList[1]->Object().ActiveSelf());
  EXPECT_EQ(Text(panel.myRankingContent->rankText), "1.");
  // The record goes to store_, which the next Launch reads. The server's storage also lives on
  // across the restart, so the same id now finds its player.
  SaveData::Save();

  Launch(/*real=*/true);
  TapObject("TitleCanvas/StartButton");
  ASSERT_TRUE(RunUntilReal([] { return CommonCanvas::s_CommonCanvas != nullptr; }));
  EXPECT_TRUE(BackendMaster::isServerDataGot);
  EXPECT_NEAR(static_cast<double>(Backend().userData.nowtime), static_cast<double>(BackendMaster::DeviceUnixSeconds()), 5);
  EXPECT_EQ(Backend().userData.name, "勇者テスト");
}
#endif

}  // namespace
}  // namespace orv
