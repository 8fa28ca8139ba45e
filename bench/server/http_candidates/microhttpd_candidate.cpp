// The record read on the server's own front (libmicrohttpd on epoll, server/http_server).
#include "bench/server/http_candidates/candidate.h"
#include "server/http_server.h"

int main(int argc, char** argv) {
  using namespace orv;
  const bench::CandidateOptions o = bench::ParseCandidateOptions(argc, argv);
  auto storage = bench::OpenCandidateStorage(o);
  server::HttpLimits limits;
  limits.threads = o.threads;
  limits.perAddressConnections = 0;
  limits.idleSeconds = 30;
  limits.requestSeconds = 60;
  server::HttpServer http(limits);
  // The handler borrows the storage by reference, which holds because main stays in Run while
  // requests are answered.
  http.Route("GET", "/Orvane/mydata_get.php", [&](const server::HttpRequest& req) {
    server::HttpResponse r;
    const std::string* uid = req.Param("uid");
    // A missing uid and a malformed one get the same 400. An unknown player doesn't: RecordAnswer
    // returns true with "null", sent as JSON.
    if (!uid || !bench::RecordAnswer(*storage, *uid, r.body)) {
      r.status = 400;
      r.body = "malformed uid";
      return r;
    }
    r.contentType = "application/json; charset=utf-8";
    return r;
  });
  const int port = http.Bind("127.0.0.1", o.port);
  // A negative port means that binding failed, so the process exits with 1 before serving
  // anything.
  if (port < 0) return 1;
  return http.Run() ? 0 : 1;
}
