// The leaderboard page in a real headless Chromium: the table renders from the server's data,
// player names show as text, no id reaches the page, and it refreshes itself without reloading.
// Skipped when no Chromium is found (the test command installs Debian's).

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

#include "server/server_test_support.h"

namespace orv::server {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using namespace orv::server::testing;

// $ORVANE_CHROMIUM, else chromium or chromium-browser on PATH.
std::string FindChromium() {
  if (const char* c = std::getenv("ORVANE_CHROMIUM"); c && *c) return c;
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const std::string p = dir + "/" + name;
      if (access(p.c_str(), X_OK) == 0) return p;
    }
  }
  return "";
}

// Width and height from a PNG's header, {0, 0} when it is not one.
std::pair<int, int> PngSize(const std::string& path) {
  const std::string b = ReadFile(path);
  if (b.size() < 24 || b.compare(1, 3, "PNG") != 0) return {0, 0};
  auto be = [&](size_t at) {
    return (unsigned char)b[at] << 24 | (unsigned char)b[at + 1] << 16 |
           (unsigned char)b[at + 2] << 8 | (unsigned char)b[at + 3];
  };
  return {int(be(16)), int(be(20))};
}

class Browser {
 public:
  Browser(std::string program, const TempDir& dir) : program_(std::move(program)), dir_(dir) {}

  // Runs Chromium on `url` with `mode` (--dump-dom or --screenshot=FILE); returns its stdout.
  // Virtual time runs the page's timers at once, network waits included.
  std::string Run(const std::string& url, const std::string& mode, const std::string& size,
                  int virtualMs) {
    const std::string profile = dir_ / ("profile-" + std::to_string(runs_++));
    const std::string out = dir_ / "chromium.out";
    std::string cmd = "'" + program_ + "' --headless --disable-gpu --no-first-run"
                      " --disable-background-networking --disable-component-update --disable-sync"
                      " --disable-quic --hide-scrollbars --user-data-dir='" + profile + "'"
                      " --window-size=" + size +
                      " --virtual-time-budget=" + std::to_string(virtualMs) + " " + mode;
    // Chromium will not start as root without it; it is never passed for anyone else.
    if (geteuid() == 0) cmd += " --no-sandbox";
    cmd += " '" + url + "' >'" + out + "' 2>'" + out + ".err'";
    const int rc = std::system(cmd.c_str());
    EXPECT_EQ(rc, 0) << ReadFile(out + ".err");
    return ReadFile(out);
  }

 private:
  std::string program_;
  const TempDir& dir_;
  int runs_ = 0;
};

TEST(LeaderboardInBrowser, RendersRowsEscapedWithoutIdsAndRefreshesItself) {
  const std::string chromium = FindChromium();
  if (chromium.empty()) GTEST_SKIP() << "no Chromium found (install Debian's chromium)";
  TempDir dir;
  RunningServer server(dir / "db.sqlite3");
  const std::string script = "<script>alert(1)</script>";
  const std::string img = "<img src=x onerror=f()>";
  struct P {
    const char* uid;
    std::string name;
    int tensei, win, avatar;
  };
  const P players[] = {{"uidalice0001", "Alice", 12, 30, 1},
                       {"uidscript002", script, 9, 5, 2},
                       {"uidimgtag003", img, 9, 2, 3},
                       {"uidkana00004", "ゆうしゃ", 4, 1, 4}};
  for (const P& p : players) server.PostSummary(SummaryForm(p.uid, p.name, p.tensei, p.win, p.avatar));

  Browser browser(chromium, dir);
  // 35 s of page time: the first fetch and one refresh 30 s later.
  const std::string dom = browser.Run(server.url() + "/?lang=en", "--dump-dom", "1280,900", 35000);
  ASSERT_THAT(dom, HasSubstr("data-state=\"ready\"")) << dom;

  // One row per player, in ranking order, ranks shared on equal reincarnations.
  const std::regex row("<tr><td class=\"rank\">(\\d+)</td><td class=\"avatar\"><span class=\"face\""
                       "[^>]*avatars/(\\d+)\\.png[^>]*></span></td><td class=\"name\">([^<]*)</td>"
                       "<td class=\"num tensei\">(\\d+)</td><td class=\"num wins\">(\\d+)</td></tr>");
  std::vector<std::vector<std::string>> rows;
  for (auto it = std::sregex_iterator(dom.begin(), dom.end(), row); it != std::sregex_iterator(); ++it) {
    rows.push_back({(*it)[1], (*it)[2], (*it)[3], (*it)[4], (*it)[5]});
  }
  // The server keeps the first 24 characters of a name.
  const std::string shownScript = "&lt;script&gt;alert(1)&lt;/script";
  const std::vector<std::vector<std::string>> want = {
      {"1", "1", "Alice", "12", "30"},
      {"2", "2", shownScript, "9", "5"},
      {"2", "3", "&lt;img src=x onerror=f()&gt;", "9", "2"},
      {"4", "4", "ゆうしゃ", "4", "1"}};
  EXPECT_EQ(rows, want) << dom;
  // The names are text: no element came of them.
  EXPECT_THAT(dom, Not(HasSubstr("<script>alert")));
  EXPECT_THAT(dom, Not(HasSubstr("<img src=\"x\"")));
  EXPECT_THAT(dom, Not(HasSubstr("<img src=x")));
  EXPECT_THAT(dom, HasSubstr("<html lang=\"en\">"));
  EXPECT_THAT(dom, HasSubstr(">Reincarnations<"));
  for (const P& p : players) EXPECT_THAT(dom, Not(HasSubstr(p.uid)));
  EXPECT_THAT(dom, Not(HasSubstr("uid")));

  // The page came once; its data twice, by the page's own timer.
  const Metrics& m = server.server().GetMetrics();
  EXPECT_EQ(m.Requests(Endpoint::kPage, 200), 1u);
  EXPECT_EQ(m.Requests(Endpoint::kLeaderboardData, 200), 2u);
  EXPECT_GE(m.Requests(Endpoint::kStatic, 200), 6u);  // script, style, four avatars

  // Every answer the page was given, none holding an id.
  std::string answers;
  for (const char* path : {"/?lang=en", "/leaderboard.json", "/static/leaderboard.js",
                           "/static/leaderboard.css"}) {
    auto r = server.Get(path);
    ASSERT_TRUE(r && r->status == 200) << path;
    answers += r->body;
  }
  for (const P& p : players) EXPECT_THAT(answers, Not(HasSubstr(p.uid)));

  // The language follows the browser's Accept-Language, here as Chromium sends it.
  const std::string ko = browser.Run(server.url() + "/", "--accept-lang=ko-KR,ko --dump-dom", "390,844", 3000);
  EXPECT_THAT(ko, HasSubstr("<html lang=\"ko\">"));
  EXPECT_THAT(ko, HasSubstr(">환생<"));

  // Phone and desktop screenshots; kept in $ORVANE_SCREENSHOTS for a look when it is set.
  const char* keep = std::getenv("ORVANE_SCREENSHOTS");
  for (const auto& [size, w, h] : {std::tuple{"390,844", 390, 844}, std::tuple{"1280,900", 1280, 900}}) {
    const std::string name = std::string("leaderboard-") + (w < 600 ? "phone" : "desktop") + ".png";
    const std::string file = keep && *keep ? std::string(keep) + "/" + name : dir / name;
    browser.Run(server.url() + "/?lang=en", "--screenshot='" + file + "'", size, 3000);
    EXPECT_EQ(PngSize(file), std::make_pair(w, h)) << file;
  }
}

}  // namespace
}  // namespace orv::server
