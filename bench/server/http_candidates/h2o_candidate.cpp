// The record read on libh2o with its own epoll loop: one loop per thread, all accepting from one
// listening socket (as the h2o server itself runs).
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <h2o.h>

#include <cstring>
#include <thread>
#include <vector>

#include "bench/server/http_candidates/candidate.h"
#include "server/http_server.h"

namespace {

// Set in main before the threads start and shared by all loops, because the handler is a plain
// function with no captures.
orv::server::Storage* g_storage = nullptr;
h2o_globalconf_t g_config;

int OnRequest(h2o_handler_t*, h2o_req_t* req) {
  if (!h2o_memis(req->method.base, req->method.len, H2O_STRLIT("GET")) ||
      !h2o_memis(req->path_normalized.base, req->path_normalized.len,
                 H2O_STRLIT("/Orvane/mydata_get.php"))) {
    // A nonzero return tells h2o that this handler declined the request and that it has sent
    // nothing.
    return -1;
  }
  std::vector<std::pair<std::string, std::string>> params;
  // query_at is the position of the question mark, or SIZE_MAX without a query. For
  // "/Orvane/mydata_get.php?uid=ab" it is 22 of 29 characters, so the view starts at 23 and holds
  // the 6 characters "uid=ab".
  if (req->query_at != SIZE_MAX) {
    orv::server::ParseUrlEncoded(
        std::string_view(req->path.base + req->query_at + 1, req->path.len - req->query_at - 1),
        params);
  }
  const std::string* uid = nullptr;
  for (const auto& [k, v] : params) {
    if (k == "uid") uid = uid ? nullptr : &v;
  }
  std::string body;
  // Without a uid the storage isn't touched. An unknown player still counts as ok and is answered
  // 200 with the body "null".
  const bool ok = uid && orv::bench::RecordAnswer(*g_storage, *uid, body);
  if (!ok) body = "malformed uid";
  req->res.status = ok ? 200 : 400;
  req->res.reason = ok ? "OK" : "Bad Request";
  const char* type = ok ? "application/json; charset=utf-8" : "text/plain; charset=utf-8";
  h2o_add_header(&req->pool, &req->res.headers, H2O_TOKEN_CONTENT_TYPE, nullptr, type,
                 std::strlen(type));
  // h2o copies the body into the request's own memory, so the local string may go when this
  // function returns. The content type is a literal and needs no copy.
  h2o_send_inline(req, body.data(), body.size());
  return 0;
}

// One per thread, on that thread's stack: an h2o context belongs to a single event loop and can't
// be shared.
struct Loop {
  h2o_context_t ctx;
  h2o_accept_ctx_t accept{};
};

void OnAccept(h2o_socket_t* listener, const char* err) {
  if (err) return;
  auto* loop = static_cast<Loop*>(listener->data);
  // Take what is waiting; another thread's loop may win a connection first.
  for (int i = 0; i < 16; ++i) {
    // A null socket means the queue is empty or another loop was faster. The cap of 16 lets the
    // loop get back to its open connections during a burst.
    h2o_socket_t* sock = h2o_evloop_socket_accept(listener);
    if (!sock) return;
    h2o_accept(&loop->accept, sock);
  }
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orv;
  const bench::CandidateOptions o = bench::ParseCandidateOptions(argc, argv);
  auto storage = bench::OpenCandidateStorage(o);
  g_storage = storage.get();

  h2o_config_init(&g_config);
  g_config.http1.req_timeout = 30 * 1000;
  h2o_hostconf_t* host =
      h2o_config_register_host(&g_config, h2o_iovec_init(H2O_STRLIT("default")), 65535);
  h2o_pathconf_t* path = h2o_config_register_path(host, "/", 0);
  h2o_handler_t* handler = h2o_create_handler(path, sizeof(h2o_handler_t));
  handler->on_req = OnRequest;

  // Non-blocking because all loops watch this one descriptor: a loop that loses the race for a
  // connection must return at once and not hang in accept.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(o.port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 1024) != 0) {
    return 1;
  }

  std::vector<std::thread> threads;
  for (int t = 0; t < o.threads; ++t) {
    threads.emplace_back([fd] {
      Loop loop;
      h2o_evloop_t* ev = h2o_evloop_create();
      h2o_context_init(&loop.ctx, ev, &g_config);
      loop.accept.ctx = &loop.ctx;
      loop.accept.hosts = g_config.hosts;
      // With this flag h2o only reports that the listener is readable and leaves the descriptor
      // alone, so OnAccept can do the accepting.
      h2o_socket_t* listener = h2o_evloop_socket_create(ev, fd, H2O_SOCKET_FLAG_DONT_READ);
      listener->data = &loop;
      h2o_socket_read_start(listener, OnAccept);
      // Runs until the loop reports an error, waiting up to INT32_MAX milliseconds for events each
      // time. The joins below therefore keep main, and the storage it owns, alive while requests
      // are served.
      while (h2o_evloop_run(ev, INT32_MAX) == 0) {
      }
    });
  }
  for (auto& t : threads) t.join();
  return 0;
}
