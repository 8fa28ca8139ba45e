// The HTTP front's limits, over raw sockets: sizes are checked while a request arrives, slow and
// idle clients neither hold the server nor make it buffer, and the player keeps being answered.

#include "server/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace orv::server {
namespace {

using Clock = std::chrono::steady_clock;

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class Raw {
 public:
  explicit Raw(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~Raw() { ::close(fd_); }
  Raw(const Raw&) = delete;
  Raw& operator=(const Raw&) = delete;

  bool connected() const { return connected_; }
  // False once the server has closed or reset the connection.
  bool Send(const std::string& data) {
    size_t off = 0;
    while (off < data.size()) {
      const ssize_t n = ::send(fd_, data.data() + off, data.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
    }
    return true;
  }
  // Whatever arrives within `ms` after the first byte (or nothing); `closed` set on EOF/reset.
  std::string Read(int ms, bool* closed = nullptr) {
    std::string out;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) {
        if (closed) *closed = true;
        break;
      }
      out.append(buf, static_cast<size_t>(n));
      if (out.find("\r\n\r\n") != std::string::npos && !closed) break;
    }
    return out;
  }
  // Reads one whole small answer (headers and body of a Content-Length response).
  std::string Answer(int ms = 2000) {
    std::string out;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      const size_t end = out.find("\r\n\r\n");
      if (end != std::string::npos) {
        const size_t cl = out.find("Content-Length: ");
        const size_t len = cl == std::string::npos ? 0 : std::stoul(out.substr(cl + 16));
        if (out.size() >= end + 4 + len) return out;
      }
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

int StatusOf(const std::string& answer) {
  return answer.rfind("HTTP/1.1 ", 0) == 0 ? std::stoi(answer.substr(9, 3)) : -1;
}

class HttpServerTest : public ::testing::Test {
 protected:
  void Start(HttpLimits limits) {
    server_ = std::make_unique<HttpServer>(limits);
    server_->Route("GET", "/ping", [](const HttpRequest&) {
      HttpResponse r;
      r.body = "pong";
      return r;
    });
    server_->Route("GET", "/slow", [](const HttpRequest&) {  // a storage call that stalls
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      HttpResponse r;
      r.body = "late";
      return r;
    });
    server_->Route("GET", "/throw", [](const HttpRequest&) -> HttpResponse {
      throw std::runtime_error("broken handler");
    });
    server_->Route("POST", "/echo", [](const HttpRequest& req) {
      HttpResponse r;
      r.body = std::to_string(req.body.size()) + ":" + (req.Param("a") ? *req.Param("a") : "-");
      return r;
    });
    port_ = server_->Bind("127.0.0.1", 0);
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_->Run(); });
  }
  void TearDown() override {
    if (server_) server_->Stop();
    if (thread_.joinable()) thread_.join();
  }
  // One request on a fresh connection; its status and how long the answer took.
  std::pair<int, double> Ping() {
    const auto t0 = Clock::now();
    Raw c(port_);
    if (!c.Send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n")) return {-1, 0};
    const std::string a = c.Answer();
    return {StatusOf(a), std::chrono::duration<double, std::milli>(Clock::now() - t0).count()};
  }

  std::unique_ptr<HttpServer> server_;
  std::thread thread_;
  int port_ = 0;
};

TEST_F(HttpServerTest, FormsAndKeepAliveWork) {
  Start({});
  Raw c(port_);
  const std::string body = "a=x%20y+z&b=1";
  for (int i = 0; i < 3; ++i) {  // one connection, several requests
    ASSERT_TRUE(c.Send("POST /echo HTTP/1.1\r\nHost: x\r\nContent-Type: "
                       "application/x-www-form-urlencoded\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body));
    const std::string a = c.Answer();
    EXPECT_EQ(StatusOf(a), 200) << a;
    EXPECT_NE(a.find("13:x y z"), std::string::npos) << a;
  }
  EXPECT_EQ(Ping().first, 200);
}

TEST_F(HttpServerTest, OversizedBodiesAreRefusedBeforeTheyAreRead) {
  Start({});
  const long idle = ResidentKiB();
  struct Case {
    const char* what;
    std::string headers;
    int status;
  };
  const Case cases[] = {
      // A few hundred compressed bytes can inflate to gigabytes: never inflated, refused.
      {"brotli", "Content-Encoding: br\r\nContent-Length: 421\r\n", 415},
      {"gzip", "Content-Encoding: gzip\r\nContent-Length: 3361\r\n", 415},
      {"declared too long", "Content-Length: 100000000\r\n", 413},
  };
  for (const Case& c : cases) {
    Raw r(port_);
    r.Send("POST /echo HTTP/1.1\r\nHost: x\r\n" + c.headers + "\r\n" + std::string(421, '\x8b'));
    EXPECT_EQ(StatusOf(r.Answer()), c.status) << c.what;
  }
  // A chunked body that never ends is counted as it arrives and cut off at the cap.
  {
    Raw r(port_);
    r.Send("POST /echo HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
    const std::string chunk = "1000\r\n" + std::string(4096, 'a') + "\r\n";
    size_t sent = 0;
    std::string a;
    while (sent < (64u << 20) && r.Send(chunk)) {
      sent += chunk.size();
      if (sent % (1u << 20) < chunk.size() && !(a += r.Read(1)).empty()) break;
    }
    bool closed = false;
    a += r.Read(2000, &closed);
    // The answer is 413; when the close overtakes it the client sees the reset instead.
    EXPECT_TRUE(StatusOf(a) == 413 || (a.empty() && closed)) << a.substr(0, 100);
    EXPECT_LT(sent, 16u << 20);  // cut off; what got through sat in the kernel's socket buffers
  }
  EXPECT_LT(ResidentKiB() - idle, 8 * 1024);
  EXPECT_EQ(Ping().first, 200);
}

TEST_F(HttpServerTest, AnEndlessHeaderLineIsCutOffWithoutBuffering) {
  Start({});
  const long idle = ResidentKiB();
  Raw r(port_);
  r.Send("GET /ping HTTP/1.1\r\nHost: x\r\nX-Long: ");
  const std::string piece(1 << 16, 'a');
  size_t sent = 0;
  while (sent < (200u << 20) && r.Send(piece)) sent += piece.size();
  bool closed = false;
  const std::string a = r.Read(1000, &closed);
  EXPECT_LT(sent, 200u << 20);  // the server stopped taking it long before 200 MB
  EXPECT_TRUE(a.empty() || StatusOf(a) >= 400) << a.substr(0, 100);
  EXPECT_LT(ResidentKiB() - idle, 8 * 1024);
  EXPECT_EQ(Ping().first, 200);
}

TEST_F(HttpServerTest, SlowAndIdleClientsDoNotDelayAPlayer) {
  HttpLimits limits;
  limits.threads = 2;
  limits.perAddressConnections = 0;  // everyone here is 127.0.0.1
  Start(limits);
  std::vector<std::unique_ptr<Raw>> others;
  for (int i = 0; i < 8; ++i) {  // keep-alive clients that asked once and wait
    others.push_back(std::make_unique<Raw>(port_));
    others.back()->Send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n");
    others.back()->Answer();
  }
  for (int i = 0; i < 8; ++i) {  // clients sending their headers a line at a time
    others.push_back(std::make_unique<Raw>(port_));
    others.back()->Send("GET /ping HTTP/1.1\r\n");
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    while (!done) {
      for (size_t i = 8; i < others.size(); ++i) others[i]->Send("X-A: b\r\n");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  double worst = 0;
  for (int i = 0; i < 20; ++i) {
    const auto [status, ms] = Ping();
    EXPECT_EQ(status, 200);
    worst = std::max(worst, ms);
  }
  done = true;
  trickle.join();
  EXPECT_LT(worst, 100.0);
}

TEST_F(HttpServerTest, AStalledHandlerHoldsAWorkerNotTheEventThread) {
  HttpLimits limits;
  limits.threads = 1;  // every connection on the one event thread
  limits.workers = 2;
  Start(limits);
  Raw stalled(port_);
  ASSERT_TRUE(stalled.Send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto [status, ms] = Ping();
  EXPECT_EQ(status, 200);
  EXPECT_LT(ms, 200.0);  // not behind the 400 ms handler
  const std::string late = stalled.Answer();
  EXPECT_EQ(StatusOf(late), 200) << late;
  EXPECT_NE(late.find("late"), std::string::npos) << late;
  // The resumed connection stays usable, and a handler that throws on a worker answers 500.
  ASSERT_TRUE(stalled.Send("GET /throw HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(StatusOf(stalled.Answer()), 500);
  ASSERT_TRUE(stalled.Send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n"));
  EXPECT_EQ(StatusOf(stalled.Answer()), 200);
}

TEST_F(HttpServerTest, SlowRequestsAndIdleConnectionsAreClosed) {
  HttpLimits limits;
  limits.idleSeconds = 1;
  limits.requestSeconds = 2;
  Start(limits);
  // Idle after an answer: closed after the idle timeout.
  Raw idle(port_);
  idle.Send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(StatusOf(idle.Answer()), 200);
  // A header line every half second never goes idle, but runs out of time for the request.
  Raw slow(port_);
  slow.Send("GET /ping HTTP/1.1\r\n");
  const auto t0 = Clock::now();
  bool slowClosed = false;
  while (Clock::now() - t0 < std::chrono::seconds(5)) {
    if (!slow.Send("X-A: b\r\n")) {
      slowClosed = true;
      break;
    }
    bool closed = false;
    slow.Read(500, &closed);
    if (closed) {
      slowClosed = true;
      break;
    }
  }
  const double slowFor = std::chrono::duration<double>(Clock::now() - t0).count();
  EXPECT_TRUE(slowClosed);
  EXPECT_GE(slowFor, 1.5);
  EXPECT_LT(slowFor, 4.0);
  bool idleClosed = false;
  idle.Read(100, &idleClosed);
  EXPECT_TRUE(idleClosed);
}

TEST_F(HttpServerTest, ConnectionsPerAddressAreCapped) {
  HttpLimits limits;
  limits.perAddressConnections = 4;
  Start(limits);
  std::vector<std::unique_ptr<Raw>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<Raw>(port_));
    held.back()->Send("GET /ping HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(StatusOf(held.back()->Answer()), 200);
  }
  EXPECT_EQ(Ping().first, -1);  // the fifth is turned away
  held.pop_back();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Ping().first, 200);
}

}  // namespace
}  // namespace orv::server
