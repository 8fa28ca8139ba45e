// The HTTP client over real loopback sockets: what reaches the wire, how answers and failures
// come back, and that a silent server cannot hold a request past its timeout.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "engine/backend/headless/harness.h"
#include "engine/core/engine.h"
#include "engine/net/curl_http_client.h"
#include "engine/net/fake_http_client.h"
#include "engine/net/http_client.h"

namespace orv {
namespace {

// A listening socket on 127.0.0.1 at a free port.
int ListenOnLoopback(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed address asks for port 0, so the kernel picks a free one; getsockname reads it back
  // below.
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  // Listening begins before the caller learns the port, so a client may connect before the server
  // thread reaches accept; the connection waits in the backlog.
  listen(fd, 4);
  socklen_t len = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  port = ntohs(a.sin_port);
  return fd;
}

// A one-connection server on 127.0.0.1: reads one request and writes `reply`, or with an empty
// reply accepts and says nothing until destroyed.
class OneShotServer {
 public:
  explicit OneShotServer(std::string reply) : reply_(std::move(reply)) {
    fd_ = ListenOnLoopback(port_);
    // Started last, once the socket and port are set, because Serve uses fd_ straight away.
    thread_ = std::thread([this] { Serve(); });
  }
  ~OneShotServer() {
    // The flag ends the wait of a silent server, and the shutdown below wakes a thread still
    // blocked in accept. Without both, the join could hang.
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::string Received() {
    std::string copy;
    while (!done_ && !stop_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    copy = received_;
    return copy;
  }

 private:
  void Serve() {
    const int c = accept(fd_, nullptr, nullptr);
    if (c < 0) return;
    std::string in;
    char buf[4096];
    for (;;) {
      // A request may arrive in pieces, so the whole buffer is searched again after each read.
      const auto head = in.find("\r\n\r\n");
      if (head != std::string::npos) {
        std::size_t length = 0;
        // 16 is the length of "Content-Length: ". A GET carries no such header, so length stays 0
        // and reading ends at the blank line.
        if (const auto cl = in.find("Content-Length: "); cl != std::string::npos) length = std::stoul(in.substr(cl + 16));
        // The 4 covers the blank line's "\r\n\r\n". For the body "uid=x+y&win=3" the loop goes on
        // until 13 bytes have followed it.
        if (in.size() >= head + 4 + length) break;
      }
      const ssize_t n = recv(c, buf, sizeof buf, 0);
      if (n <= 0) break;
      in.append(buf, static_cast<std::size_t>(n));
    }
    // Stored before done_ is set: Received() waits for that flag on the test's thread, and the
    // atomic makes the finished string visible there.
    received_ = in;
    done_ = true;
    if (!reply_.empty()) {
      // With MSG_NOSIGNAL a client that has already hung up causes an error return, not a SIGPIPE
      // that would kill the test process.
      send(c, reply_.data(), reply_.size(), MSG_NOSIGNAL);
    } else {
      while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    close(c);
  }

  std::string reply_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false}, done_{false};
  std::string received_;
};

std::string Reply(int status, const std::string& body) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Runs frames until the request completes or `seconds` of wall time pass.
bool Await(GameHarness& h, const HttpRequest& request, double seconds = 10) {
  // The limit is in real time because the sockets and curl's timeouts run on it, however many
  // frames pass; the short sleep keeps the loop from spinning.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!request.IsDone() && std::chrono::steady_clock::now() < until) {
    h.RunFrames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return request.IsDone();
}

// A component whose sequence awaits a request, as the game's server client does.
class Awaiter : public Component {
 public:
  // Kept as a member so a test can watch the request while the sequence is suspended.
  std::shared_ptr<HttpRequest> request;
  std::string seen;
  Sequence Run(std::string url) {
    request = HttpGet(GetEngine(), std::move(url));
    co_await request;
    seen = request->response.Ok() ? request->response.text : "failed: " + request->response.error;
  }
};

TEST(HttpForm, EncodesValuesTheWayFormsAre) {
  struct Case {
    std::string in, out;
  };
  // The two Japanese characters are six bytes in UTF-8, and each byte is escaped by itself. A
  // literal "+" has to become %2B, since a bare one means a space.
  for (const Case& c : {Case{"abcXYZ019-_.~", "abcXYZ019-_.~"}, Case{"a b", "a+b"}, Case{"a&b=c+d", "a%26b%3Dc%2Bd"},
                        Case{"勇者", "%E5%8B%87%E8%80%85"}, Case{"100%", "100%25"}, Case{"", ""}})
    EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
  // An empty value still keeps its name and "=".
  EXPECT_EQ(EncodeForm({{"uid", "ab12"}, {"name", "A & B"}, {"win", ""}}), "uid=ab12&name=A+%26+B&win=");
}

TEST(HttpClient, WithNoClientEveryRequestFailsAtOnce) {
  GameHarness h;
  auto request = HttpGet(h.engine(), "http://127.0.0.1:1/x");
  // No frame has run: the failure happens inside HttpGet.
  EXPECT_TRUE(request->IsDone());
  EXPECT_TRUE(request->response.networkError);
  EXPECT_FALSE(request->response.Ok());
}

TEST(CurlHttpClient, GetCarriesItsQueryAndResumesTheAwaitingSequence) {
  OneShotServer server(Reply(200, "[{\"a\":\"1\"}]"));
  GameHarness h;
  InstallCurlHttpClient(h.engine());
  auto& awaiter = h.engine().CreateObject("A").AddComponent<Awaiter>();
  awaiter.StartSequence(awaiter.Run(server.Url("/Orvane/mydata_get.php?uid=abc123")));
  // Relies on the sequence having run up to its co_await when it was started, as that is what sets
  // `request`.
  ASSERT_TRUE(Await(h, *awaiter.request));
  // One more frame lets the sequence resume after the request is done and fill in `seen`.
  h.RunFrames(1);
  EXPECT_EQ(awaiter.seen, "[{\"a\":\"1\"}]");
  EXPECT_EQ(awaiter.request->response.status, 200);
  // rfind with position 0 can match only at the start, so this checks the request line and that
  // the query arrived unchanged.
  EXPECT_EQ(server.Received().rfind("GET /Orvane/mydata_get.php?uid=abc123 HTTP/1.1\r\n", 0), 0u);
}

TEST(CurlHttpClient, PostSendsTheEncodedForm) {
  OneShotServer server(Reply(200, "ok"));
  GameHarness h;
  InstallCurlHttpClient(h.engine());
  auto request = HttpPostForm(h.engine(), server.Url("/p"), {{"uid", "x y"}, {"win", "3"}});
  ASSERT_TRUE(Await(h, *request));
  EXPECT_TRUE(request->response.Ok());
  const std::string wire = server.Received();
  EXPECT_EQ(wire.rfind("POST /p HTTP/1.1\r\n", 0), 0u);
  EXPECT_NE(wire.find("Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"), std::string::npos);
  // Everything after the blank line is the body, with the fields in the order given and the space
  // as "+".
  EXPECT_EQ(wire.substr(wire.find("\r\n\r\n") + 4), "uid=x+y&win=3");
}

TEST(CurlHttpClient, ErrorStatusesAndDeadEndsAreFailures) {
  {
    OneShotServer server(Reply(429, "slow down"));
    GameHarness h;
    InstallCurlHttpClient(h.engine());
    auto request = HttpGet(h.engine(), server.Url("/x"));
    ASSERT_TRUE(Await(h, *request));
    // The server did answer, so this isn't a network error, yet a status outside 2xx keeps Ok()
    // false.
    EXPECT_FALSE(request->response.networkError);
    EXPECT_FALSE(request->response.Ok());
    EXPECT_EQ(request->response.status, 429);
    EXPECT_EQ(request->response.error, "HTTP 429");
  }
  {
    // A port that was bound and let go without listening: connecting is refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    const int port = ntohs(a.sin_port);
    close(fd);
    GameHarness h;
    InstallCurlHttpClient(h.engine());
    auto request = HttpGet(h.engine(), "http://127.0.0.1:" + std::to_string(port) + "/x");
    ASSERT_TRUE(Await(h, *request));
    EXPECT_TRUE(request->response.networkError);
    // The wording comes from curl, so the test asks only that there is some.
    EXPECT_FALSE(request->response.error.empty());
  }
}

TEST(CurlHttpClient, ASilentServerTimesOutAsANetworkFailure) {
  OneShotServer server("");  // accepts, reads, never answers
  GameHarness h;
  // The server accepts the connection, so it is the total limit of 300 ms that ends this request,
  // well inside the 5 seconds Await allows.
  InstallCurlHttpClient(h.engine(), {.connectTimeoutMs = 200, .totalTimeoutMs = 300});
  auto request = HttpGet(h.engine(), server.Url("/x"));
  ASSERT_TRUE(Await(h, *request, 5));
  EXPECT_TRUE(request->response.networkError);
  // A second install, even with default options, must return the client that is already the
  // service.
  EXPECT_EQ(h.engine().Service<HttpClient>(), static_cast<HttpClient*>(&InstallCurlHttpClient(h.engine())));
}

// A server that reads the request and then runs `behave` on the connection until told to stop.
class MisbehavingServer {
 public:
  using Behaviour = std::function<void(int fd, const std::atomic<bool>& stop)>;
  explicit MisbehavingServer(Behaviour behave) : behave_(std::move(behave)) {
    fd_ = ListenOnLoopback(port_);
    thread_ = std::thread([this] {
      const int c = accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string in;
      char buf[4096];
      // Reads up to the end of the headers only, which is enough for the GET requests used here.
      while (in.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(c, buf, sizeof buf, 0);
        if (n <= 0) break;
        in.append(buf, static_cast<std::size_t>(n));
      }
      // Gets stop_ by reference so that a behaviour that writes without end can notice the
      // destructor.
      behave_(c, stop_);
      close(c);
    });
  }
  ~MisbehavingServer() {
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/Orvane/rankingdata_get.php"; }

 private:
  Behaviour behave_;
  int fd_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
};

bool SendAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // send may take only part of the data, so the loop drops what went out and tries the rest. A
    // false result usually means the client has closed the connection, which ends the endless
    // behaviours below.
    const ssize_t n = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

long PeakRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // A high-water mark for the whole process, in kilobytes on Linux; it never goes down.
  return u.ru_maxrss;
}

// Answers that would exhaust the game if taken whole: each ends as a failure the caller hears of,
// holding no more than the cap, and every frame stays short (the longest is printed, not judged).
TEST(CurlHttpClient, AMisbehavingServerCannotExhaustTheGame) {
  // 256 KiB is four of the 64 KiB chunks sent below, so the cap is passed early in a flood.
  constexpr std::size_t kCap = 256 * 1024;
  // With no Content-Length the body lasts until the connection closes, so curl can't refuse it in
  // advance and the count in AppendBody has to stop it.
  const std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n";
  struct Case {
    const char* name;
    MisbehavingServer::Behaviour behave;
    const char* error;  // part of the reported failure
  };
  const Case cases[] = {
      {"an endless body without a length",
       [&](int fd, const std::atomic<bool>& stop) {
         std::string chunk(64 * 1024, '{');
         if (!SendAll(fd, head)) return;
         while (!stop && SendAll(fd, chunk)) {
         }
       },
       "larger than"},
      {"a length of two gigabytes announced",
       [&](int fd, const std::atomic<bool>& stop) {
         std::string chunk(64 * 1024, ' ');
         // The announced 2^31 bytes are above the cap, so the transfer fails on the headers,
         // through the maximum file size option.
         if (!SendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n")) return;
         while (!stop && SendAll(fd, chunk)) {
         }
       },
       "larger than"},
      {"deep nesting past the cap",
       [&](int fd, const std::atomic<bool>& stop) {
         if (!SendAll(fd, head)) return;
         // 64 pieces of 32 KiB are 2 MiB, eight times the cap, so the limit is hit long before the
         // loop ends.
         for (int i = 0; i < 64 && !stop; ++i)
           if (!SendAll(fd, std::string(32 * 1024, '['))) return;
       },
       "larger than"},
      {"an endless trickle",
       [&](int fd, const std::atomic<bool>& stop) {
         // One byte every 20 ms comes to roughly 75 in the 1500 ms allowed, far below the cap, so
         // here only the total timeout can end the request.
         if (!SendAll(fd, head)) return;
         while (!stop && SendAll(fd, "[")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
       },
       "timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MisbehavingServer server(c.behave);
    GameHarness h;
    InstallCurlHttpClient(h.engine(), {.connectTimeoutMs = 500, .totalTimeoutMs = 1500, .maxAnswerBytes = kCap});
    // The peak covers the cases before this one too, so the difference shows only growth beyond
    // the highest use so far.
    const long rssBefore = PeakRssKb();
    auto request = HttpGet(h.engine(), server.Url());
    double longestFrameMs = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The same loop as Await, written out so that each frame can be timed without the sleep.
    while (!request->IsDone() && std::chrono::steady_clock::now() < until) {
      const auto t0 = std::chrono::steady_clock::now();
      h.RunFrames(1);
      longestFrameMs = std::max(longestFrameMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(request->IsDone());
    EXPECT_TRUE(request->response.networkError);
    EXPECT_FALSE(request->response.Ok());
    EXPECT_NE(request->response.error.find(c.error), std::string::npos) << request->response.error;
    // A failed transfer's partial body is not moved into the response, so the text stays within
    // the cap.
    EXPECT_LE(request->response.text.size(), kCap);
    // 64 * 1024 kilobytes is 64 MiB: ample room for curl and the engine, but far less than the
    // announced two gigabytes.
    EXPECT_LT(PeakRssKb() - rssBefore, 64 * 1024) << "kilobytes more at the peak";
    std::printf("  %s: longest frame %.1f ms\n", c.name, longestFrameMs);
  }
}

TEST(FakeHttpClient, AnswersOnTheNextFrameByAddressAndHoldsOnRequest) {
  GameHarness h;
  // Declared after the harness so it is destroyed first, while the engine it unregisters from
  // still exists.
  FakeHttpClient fake(h.engine());
  fake.Answer("http://s/a", "yes");
  // The route has no query, so this matches only because the part from "?" on is ignored.
  auto a = HttpGet(h.engine(), "http://s/a?q=1");
  auto b = HttpGet(h.engine(), "http://s/b");
  EXPECT_FALSE(a->IsDone());
  h.RunFrames(1);
  ASSERT_TRUE(a->IsDone() && b->IsDone());
  EXPECT_EQ(a->response.text, "yes");
  EXPECT_TRUE(b->response.networkError);
  fake.hold = true;
  auto c = HttpGet(h.engine(), "http://s/a");
  // Several frames pass to show that a held request waits for Release(), not merely for the next
  // frame.
  h.RunFrames(3);
  EXPECT_FALSE(c->IsDone());
  fake.Release();
  h.RunFrames(1);
  EXPECT_TRUE(c->IsDone());
  // Counts the first request, despite its query, and the held one; the request to /b is left out.
  EXPECT_EQ(fake.SentTo("http://s/a").size(), 2u);
}

}  // namespace
}  // namespace orv
