#pragma once
// The server's HTTP/1.1 front: a few event threads (libmicrohttpd on epoll) that hold any number of
// keep-alive connections, with every size and time limit checked while the request arrives, before
// a handler sees it. Handlers are plain functions registered per exact path.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::server {

struct HttpRequest {
  std::string method;
  std::string path;
  std::string remoteAddr;
  // Query fields, then for url-encoded form posts the body's fields, decoded, in arrival order.
  std::vector<std::pair<std::string, std::string>> params;
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::string body;

  // The value of a field given exactly once; nullptr when absent or given several times.
  const std::string* Param(std::string_view key) const;
  // The first header of that name (any case), or "".
  std::string Header(std::string_view name) const;
};

struct HttpResponse {
  int status = 200;
  std::string body;
  std::string contentType = "text/plain; charset=utf-8";
  std::vector<std::pair<std::string, std::string>> headers;
};

using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
// A handler that answers later, from any thread, by calling the reply exactly once; the event
// thread serves other connections meanwhile (e.g. while a write waits for its group commit).
using HttpReply = std::function<void(HttpResponse)>;
using HttpAsyncHandler = std::function<void(const HttpRequest&, HttpReply)>;
// Runs once the headers are in, before any body is read; an answer stops the request there.
using HttpGate = std::function<std::optional<HttpResponse>(const HttpRequest&)>;
// Told of every answer as it is sent, with the seconds since the request's headers were in.
using HttpLogger =
    std::function<void(const HttpRequest&, const HttpResponse&, std::optional<double> seconds)>;

struct HttpLimits {
  int threads = 0;                     // event threads; 0: one per CPU the process may run on
  // Threads that run the plain handlers, so a slow storage call never stalls an event thread
  // and the connections it serves; 0 runs them on the event thread itself.
  int workers = 0;
  size_t maxBodyBytes = 16 * 1024;     // as sent on the wire; compressed bodies are refused
  size_t connectionMemory = 16 * 1024;  // per connection: request line, headers, read buffer
  int idleSeconds = 5;                 // a silent connection (keep-alive or not) is closed
  int requestSeconds = 10;             // whole request (headers and body) from its first byte
  int perAddressConnections = 16;      // 0: no cap (behind a proxy every client shares one)
  int maxConnections = 4096;
};

class HttpServer {
 public:
  explicit HttpServer(HttpLimits limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  void Route(const std::string& method, const std::string& path, HttpHandler handler);
  void RouteAsync(const std::string& method, const std::string& path, HttpAsyncHandler handler);
  void SetGate(HttpGate gate);
  void SetLogger(HttpLogger logger);

  // Binds and listens; port 0 picks a free one. Returns the port, or -1.
  int Bind(const std::string& host, int port);
  // Serves until Stop(); false when serving could not start.
  bool Run();
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The CPUs this process may run on (its affinity mask), at least 1.
int UsableCpus();

// application/x-www-form-urlencoded text into fields ("+" is a space, %XX a byte).
void ParseUrlEncoded(std::string_view text, std::vector<std::pair<std::string, std::string>>& out);

}  // namespace orv::server
