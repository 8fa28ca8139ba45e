/*
 * Collects, checks and routes requests on top of libmicrohttpd. The library calls Access several
 * times per request: with the headers, with each body piece, then once more for the answer; a
 * Pending carries the state between calls until Completed frees it. Plain handlers run in place
 * or, when there are workers, as asynchronous routes whose connection is suspended until the reply
 * resumes it. A sweeper thread hangs up connections that outlast the request deadline. Event
 * threads read routes, gate and logger without a lock, so set those, and call Bind, before Run.
 */
#include "server/http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace orv::server {
namespace {

using SteadyClock = std::chrono::steady_clock;

// ASCII only and independent of the locale; other bytes pass through unchanged.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string Decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // Each character is decoded once: "%2B" gives 2 * 16 + 11 = 43, a plus sign that is not turned
    // into a space again. A percent sign without two hex digits after it stays as it is.
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 &&
               HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// What one request collects while it arrives, and its answer when that comes later.
struct Pending {
  HttpRequest req;
  SteadyClock::time_point started = SteadyClock::now();
  bool refused = false;  // an answer is queued; the rest of the body is not read
  // kRunning from just before the handler is called. A reply that comes before the event thread
  // suspends moves it straight to kAnswered; otherwise it passes through kSuspended, and the reply
  // must then resume the connection.
  enum class Async { kNone, kRunning, kSuspended, kAnswered } async = Async::kNone;
  bool counted = false;  // in HttpServer::Impl::inFlight
  // Guards `async` and `answer` once the handler has been called, since the reply may come on
  // another thread.
  std::mutex mutex;
  HttpResponse answer;
};

// Runs plain handlers off the event threads.
class WorkerPool {
 public:
  explicit WorkerPool(int threads) {
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  ~WorkerPool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (auto& t : threads_) t.join();
  }
  void Post(std::function<void()> job) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
    }
    ready_.notify_one();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // The queue is empty here only when stopping, so jobs already posted still run before the
      // destructor's join returns.
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      // Jobs run unlocked so that other workers and Post can go on. An exception leaving a job
      // would end the process, so jobs have to catch their own.
      lock.unlock();
      job();
      lock.lock();
    }
  }
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

HttpResponse Plain(int status, const char* text) {
  HttpResponse r;
  r.status = status;
  r.body = text;
  return r;
}

}  // namespace

int UsableCpus() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(1, CPU_COUNT(&set));
}

const std::string* HttpRequest::Param(std::string_view key) const {
  const std::string* found = nullptr;
  for (const auto& [k, v] : params) {
    if (k != key) continue;
    // Query and form fields share one list, so a key present in both counts as repeated. The
    // returned pointer leads into `params` and lasts only until that changes.
    if (found) return nullptr;
    found = &v;
  }
  return found;
}

std::string HttpRequest::Header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (SameIgnoringCase(k, name)) return v;
  }
  return "";
}

void ParseUrlEncoded(std::string_view text, std::vector<std::pair<std::string, std::string>>& out) {
  while (!text.empty()) {
    // Splitting comes before decoding, so an encoded %26 or %3D stays inside its field.
    // "a=x%20y+z&b=1" gives a = "x y z" and b = "1"; "a=b=c" is cut at the first equals sign.
    // Fields are appended, and what `out` already holds is kept.
    const size_t amp = text.find('&');
    const std::string_view part = text.substr(0, amp);
    text = amp == std::string_view::npos ? std::string_view() : text.substr(amp + 1);
    if (part.empty()) continue;
    const size_t eq = part.find('=');
    if (eq == std::string_view::npos) {
      out.emplace_back(Decode(part), "");
    } else {
      out.emplace_back(Decode(part.substr(0, eq)), Decode(part.substr(eq + 1)));
    }
  }
}

struct HttpServer::Impl {
  HttpLimits limits;
  std::unordered_map<std::string, HttpHandler> routes;  // "METHOD path"
  std::unordered_map<std::string, HttpAsyncHandler> asyncRoutes;
  std::unique_ptr<WorkerPool> workers;  // declared after the routes: stopped before them
  // Asynchronous requests not yet completed. A daemon must not stop with a connection suspended,
  // so Stop() stops accepting, answers new ones in place, and waits for these first.
  std::atomic<int> inFlight{0};
  std::atomic<bool> draining{false};
  HttpGate gate;
  HttpLogger logger;
  int listenFd = -1;
  MHD_Daemon* daemon = nullptr;

  std::mutex runMutex;
  std::condition_variable runCv;
  // Guarded by runMutex and never reset, so a stopped server cannot be run again.
  bool stopping = false;

  // Open connections and when their current request began, for the request deadline: the idle
  // timeout alone lets a client that trickles a byte every few seconds hold a connection forever.
  struct Open {
    int fd;
    SteadyClock::time_point since;
  };
  // The sweeper takes this while holding runMutex, so code that holds openMutex must not take
  // runMutex.
  std::mutex openMutex;
  std::unordered_map<MHD_Connection*, Open> open;
  std::thread sweeper;

  static MHD_Result Access(void* cls, MHD_Connection* c, const char* url, const char* method,
                           const char* /*version*/, const char* upload, size_t* uploadSize,
                           void** context);
  static void Completed(void* cls, MHD_Connection* c, void** context,
                        MHD_RequestTerminationCode code);
  static void Notify(void* cls, MHD_Connection* c, void** socketContext,
                     MHD_ConnectionNotificationCode code);
  static void Log(void*, const char*, va_list) {}

  MHD_Result Send(MHD_Connection* c, const Pending& p, const HttpResponse& r) {
    if (logger) {
      logger(p.req, r, std::chrono::duration<double>(SteadyClock::now() - p.started).count());
    }
    // The body is copied because callers pass temporaries and locals that are gone before the
    // library has sent them.
    MHD_Response* resp = MHD_create_response_from_buffer(
        r.body.size(), const_cast<char*>(r.body.data()), MHD_RESPMEM_MUST_COPY);
    if (!resp) return MHD_NO;
    MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_TYPE, r.contentType.c_str());
    for (const auto& [k, v] : r.headers) MHD_add_response_header(resp, k.c_str(), v.c_str());
    const MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(r.status), resp);
    // Drops only this function's reference; a queued response keeps its own until it is sent.
    MHD_destroy_response(resp);
    return ok;
  }

  void Sweep() {
    std::unique_lock lock(runMutex);
    while (!stopping) {
      // Releases runMutex while waiting, and Stop can cut the wait short. With passes about 200 ms
      // apart, a 10 second limit takes effect at roughly 10 to 10.2 seconds. Handler time and
      // suspension count too, since `since` is set only when a connection opens or a request
      // completes.
      runCv.wait_for(lock, std::chrono::milliseconds(200));
      const auto now = SteadyClock::now();
      std::lock_guard o(openMutex);
      for (auto& [conn, info] : open) {
        if (now - info.since > std::chrono::seconds(limits.requestSeconds)) {
          // The event thread sees the hang-up and closes the connection itself.
          ::shutdown(info.fd, SHUT_RDWR);
          // A start far in the future makes the difference negative, so later passes leave this
          // connection alone.
          info.since = SteadyClock::time_point(SteadyClock::duration::max() / 2);  // once
        }
      }
    }
  }
};

MHD_Result HttpServer::Impl::Access(void* cls, MHD_Connection* c, const char* url,
                                    const char* method, const char*, const char* upload,
                                    size_t* uploadSize, void** context) {
  Impl& self = *static_cast<Impl*>(cls);
  // Null on the first call of a request, because Completed clears it after the one before on the
  // same connection.
  auto* p = static_cast<Pending*>(*context);
  if (!p) {
    // Headers are in: check everything that needs no body before reading one.
    p = new Pending;
    *context = p;
    HttpRequest& req = p->req;
    req.method = method;
    req.path = url;
    if (const MHD_ConnectionInfo* info =
            MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS)) {
      char text[INET6_ADDRSTRLEN] = "";
      const sockaddr* sa = info->client_addr;
      if (sa->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
      } else if (sa->sa_family == AF_INET6) {
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text,
                  sizeof text);
      }
      req.remoteAddr = text;
    }
    MHD_get_connection_values(
        c, MHD_HEADER_KIND,
        [](void* out, MHD_ValueKind, const char* k, const char* v) {
          std::string name = k;
          std::transform(name.begin(), name.end(), name.begin(), Lower);
          static_cast<HttpRequest*>(out)->headers.emplace_back(std::move(name), v ? v : "");
          return MHD_YES;
        },
        &req);
    MHD_get_connection_values(
        c, MHD_GET_ARGUMENT_KIND,
        [](void* out, MHD_ValueKind, const char* k, const char* v) {
          static_cast<HttpRequest*>(out)->params.emplace_back(k ? k : "", v ? v : "");
          return MHD_YES;
        },
        &req);
    std::optional<HttpResponse> early;
    const std::string encoding = req.Header("content-encoding");
    // More than 12 characters is refused without parsing. Otherwise the number is compared: under
    // the default limit 16384 passes and 16385 gets 413. A chunked request has no such header and
    // is caught by the running count below.
    const std::string length = req.Header("content-length");
    if (!encoding.empty() && !SameIgnoringCase(encoding, "identity")) {
      // Inflating is where a small body turns into gigabytes; the game never compresses.
      early = Plain(415, "compressed bodies are not accepted");
    } else if (!length.empty() &&
               (length.size() > 12 || std::strtoull(length.c_str(), nullptr, 10) >
                                          self.limits.maxBodyBytes)) {
      early = Plain(413, "body too large");
    } else if (self.gate) {
      // The gate sees headers and query fields only; form fields are not parsed yet.
      early = self.gate(req);
    }
    if (early) {
      p->refused = true;
      return self.Send(c, *p, *early);
    }
    // Nothing is queued, so the library goes on to deliver the body, if any, and then calls again.
    return MHD_YES;
  }
  if (*uploadSize > 0) {
    // Counted as it arrives, chunked or not.
    if (!p->refused) {
      // Checked before appending, so the stored body never exceeds the limit: 16000 bytes held
      // plus 500 arriving is 16500, over 16384.
      if (p->req.body.size() + *uploadSize > self.limits.maxBodyBytes) {
        p->refused = true;
        p->req.body.clear();
        *uploadSize = 0;
        return self.Send(c, *p, Plain(413, "body too large"));
      }
      // Setting *uploadSize to zero afterwards tells the library that the whole piece was
      // consumed; any remainder would be offered again.
      p->req.body.append(upload, *uploadSize);
    }
    *uploadSize = 0;
    return MHD_YES;
  }
  // The refusal has already been handed to Send, so no handler may run for this request.
  if (p->refused) return MHD_YES;
  // Tested before the form parsing and routing below, or a resumed request would add its fields
  // twice and call its handler again.
  if (p->async != Pending::Async::kNone) {
    // Resumed: the answer is in.
    std::lock_guard lock(p->mutex);
    return self.Send(c, *p, p->answer);
  }
  HttpRequest& req = p->req;
  const std::string type = req.Header("content-type");
  // A prefix match, so a trailing "; charset=utf-8" is accepted.
  if (!req.body.empty() && type.rfind("application/x-www-form-urlencoded", 0) == 0) {
    ParseUrlEncoded(req.body, req.params);
  }
  HttpResponse res;
  // The key is exact, such as "POST /echo", so a known path with another method gets 404.
  // Asynchronous routes are looked up first and win over a plain one with the same key.
  const std::string key = req.method + " " + req.path;
  if (auto async = self.asyncRoutes.find(key); async != self.asyncRoutes.end()) {
    // Counted before `draining` is read, while Stop sets `draining` before it reads the count.
    // Either this request sees the flag and does not suspend, or Stop sees the request and waits
    // for it.
    ++self.inFlight;
    p->counted = true;
    if (self.draining) {
      // Stopping: wait for the answer here rather than suspend.
      std::promise<HttpResponse> answered;
      auto answer = answered.get_future();
      try {
        async->second(req, [&answered](HttpResponse r) { answered.set_value(std::move(r)); });
      } catch (...) {
        return self.Send(c, *p, Plain(500, "internal error"));
      }
      // Blocks this event thread until the handler has replied.
      return self.Send(c, *p, answer.get());
    }
    // Set before the call, because the handler may reply before it returns.
    p->async = Pending::Async::kRunning;
    HttpReply reply = [c, p](HttpResponse r) {
      bool wasSuspended = false;
      {
        std::lock_guard lock(p->mutex);
        p->answer = std::move(r);
        wasSuspended = p->async == Pending::Async::kSuspended;
        p->async = Pending::Async::kAnswered;
      }
      // Resumed only once `p` is let go: the resumed connection may answer, finish and free `p`
      // at once, mutex included, while this thread would still be unlocking it.
      if (wasSuspended) MHD_resume_connection(c);
    };
    try {
      // Gets a copy of `reply`, so the catch below can still use the original. That path stores
      // the 500 like any other answer, and the check under the lock sends it.
      async->second(req, reply);
    } catch (...) {
      reply(Plain(500, "internal error"));
    }
    std::unique_lock lock(p->mutex);
    // The reply came before the suspension and so resumed nothing; the answer has to be sent from
    // here.
    if (p->async == Pending::Async::kAnswered) return self.Send(c, *p, p->answer);
    // Suspended under the lock, so a reply from another thread resumes only after this.
    p->async = Pending::Async::kSuspended;
    MHD_suspend_connection(c);
    return MHD_YES;
  }
  auto it = self.routes.find(key);
  if (it == self.routes.end()) {
    res = Plain(404, "not found");
  } else {
    // An exception must not travel up through the C library that called Access.
    try {
      res = it->second(req);
    } catch (...) {
      res = Plain(500, "internal error");
    }
  }
  return self.Send(c, *p, res);
}

void HttpServer::Impl::Completed(void* cls, MHD_Connection* c, void** context,
                                 MHD_RequestTerminationCode) {
  Impl& self = *static_cast<Impl*>(cls);
  auto* p = static_cast<Pending*>(*context);
  // Requests that never reached an asynchronous route were not counted. For the others the count
  // drops only here, when the library is done with the request, so Stop's wait covers sending as
  // well as handling.
  if (p && p->counted) --self.inFlight;
  delete p;
  *context = nullptr;
  std::lock_guard lock(self.openMutex);
  auto it = self.open.find(c);
  // The next request's clock starts now, so waiting on a kept-alive connection counts too.
  if (it != self.open.end()) it->second.since = SteadyClock::now();
}

void HttpServer::Impl::Notify(void* cls, MHD_Connection* c, void**,
                              MHD_ConnectionNotificationCode code) {
  Impl& self = *static_cast<Impl*>(cls);
  std::lock_guard lock(self.openMutex);
  if (code == MHD_CONNECTION_NOTIFY_STARTED) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (info) self.open[c] = Open{info->connect_fd, SteadyClock::now()};
  } else {
    self.open.erase(c);
  }
}

HttpServer::HttpServer(HttpLimits limits) : impl_(std::make_unique<Impl>()) {
  impl_->limits = limits;
  // More event threads than CPUs only makes them take turns, and a thread's connections wait out
  // its turn: that was most of the tail latency.
  if (impl_->limits.threads < 1) impl_->limits.threads = UsableCpus();
  // Created here so that Route can already tell which way to register a handler.
  if (impl_->limits.workers > 0) impl_->workers = std::make_unique<WorkerPool>(impl_->limits.workers);
}

HttpServer::~HttpServer() {
  // Run must have returned before destruction, since it waits on members of `impl_`.
  Stop();
  // Covers a socket that was bound but never served; after serving, Stop has closed it and set
  // listenFd to -1.
  if (impl_->listenFd >= 0 && !impl_->daemon) ::close(impl_->listenFd);
}

void HttpServer::Route(const std::string& method, const std::string& path, HttpHandler handler) {
  // Without workers the handler runs on the event thread, straight from `routes`.
  if (!impl_->workers) {
    impl_->routes[method + " " + path] = std::move(handler);
    return;
  }
  // On a worker, answered like any asynchronous route: the connection waits suspended.
  RouteAsync(method, path,
             [pool = impl_->workers.get(), handler = std::move(handler)](const HttpRequest& req,
                                                                         HttpReply reply) {
               // The request lives until its answer is sent, so the worker may read it.
               pool->Post([&handler, &req, reply = std::move(reply)] {
                 HttpResponse r;
                 try {
                   // Runs on a worker, possibly alongside other calls of the same handler, so what
                   // it shares needs its own locking.
                   r = handler(req);
                 } catch (...) {
                   r = Plain(500, "internal error");
                 }
                 // Has to come last: the reply may resume the connection, which can then finish
                 // and free the request that `req` refers to.
                 reply(std::move(r));
               });
             });
}

void HttpServer::RouteAsync(const std::string& method, const std::string& path,
                            HttpAsyncHandler handler) {
  impl_->asyncRoutes[method + " " + path] = std::move(handler);
}

// Called from the event threads, several at once when there is more than one; the logger is too.
void HttpServer::SetGate(HttpGate gate) { impl_->gate = std::move(gate); }

void HttpServer::SetLogger(HttpLogger logger) { impl_->logger = std::move(logger); }

int HttpServer::Bind(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  // Tries each resolved address in turn and stops at the first that both binds and listens; a
  // failed one leaves fd at -1, which keeps the loop going.
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) continue;
    const int one = 1;
    // Lets a restarted server bind again while old connections on the port are still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, 1024) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) return -1;
  sockaddr_storage bound{};
  socklen_t len = sizeof bound;
  // Reads back the real port, which matters when port 0 let the kernel choose.
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len);
  impl_->listenFd = fd;
  return bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port)
                                     : ntohs(reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

bool HttpServer::Run() {
  Impl& m = *impl_;
  {
    std::lock_guard lock(m.runMutex);
    // Stop came first, so nothing is started. The lock is held until daemon and sweeper are both
    // set, so Stop finds either neither or both.
    if (m.stopping) return true;
    if (m.listenFd < 0) return false;
    const HttpLimits& l = m.limits;
    // The options are C varargs read with fixed types, so the casts to unsigned and the size_t for
    // the memory limit matter. Suspending in Access depends on MHD_ALLOW_SUSPEND_RESUME.
    m.daemon = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG | MHD_USE_TURBO |
            MHD_ALLOW_SUSPEND_RESUME,
        0, nullptr, nullptr,
        &Impl::Access, &m, MHD_OPTION_LISTEN_SOCKET, m.listenFd, MHD_OPTION_THREAD_POOL_SIZE,
        static_cast<unsigned>(l.threads), MHD_OPTION_CONNECTION_TIMEOUT,
        static_cast<unsigned>(l.idleSeconds), MHD_OPTION_PER_IP_CONNECTION_LIMIT,
        static_cast<unsigned>(l.perAddressConnections), MHD_OPTION_CONNECTION_LIMIT,
        static_cast<unsigned>(l.maxConnections), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
        l.connectionMemory, MHD_OPTION_NOTIFY_COMPLETED, &Impl::Completed, &m,
        MHD_OPTION_NOTIFY_CONNECTION, &Impl::Notify, &m, MHD_OPTION_EXTERNAL_LOGGER, &Impl::Log,
        nullptr, MHD_OPTION_END);
    if (!m.daemon) return false;
    m.sweeper = std::thread([&m] { m.Sweep(); });
  }
  std::unique_lock lock(m.runMutex);
  // Wakes as soon as `stopping` is set, so Run can return while Stop is still draining requests.
  m.runCv.wait(lock, [&m] { return m.stopping; });
  return true;
}

void HttpServer::Stop() {
  Impl& m = *impl_;
  m.draining = true;
  {
    std::lock_guard lock(m.runMutex);
    m.stopping = true;
  }
  m.runCv.notify_all();
  // Joined without runMutex, which Sweep needs to wake up and leave. Run assigns the thread only
  // while `stopping` is false, so it can no longer change here.
  if (m.sweeper.joinable()) m.sweeper.join();
  std::lock_guard lock(m.runMutex);
  if (m.daemon) {
    // No new connections; requests being worked on are answered and sent (a commit at most).
    const MHD_socket listening = MHD_quiesce_daemon(m.daemon);
    // Waits at most 10000 steps of 1 ms, about ten seconds, and returns to stopping as soon as the
    // count reaches zero.
    for (int i = 0; i < 10000 && m.inFlight.load() > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    MHD_stop_daemon(m.daemon);
    m.daemon = nullptr;
    // Quiescing hands the listening socket back to the caller, who then has to close it.
    if (listening != MHD_INVALID_SOCKET) ::close(listening);
    m.listenFd = -1;
  }
}

}  // namespace orv::server
