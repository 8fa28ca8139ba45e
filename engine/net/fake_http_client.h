#pragma once
// A scripted HTTP client for headless runs and tests: it records every request and answers on the
// next frame from a table of routes (the address without its query), or fails like a dead network
// when no route matches. `hold` keeps requests pending until Release(), to test overlapping ones.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/hooks.h"
#include "engine/net/http_client.h"

namespace orv {

class Engine;

class FakeHttpClient : public HttpClient, public FrameHook {
 public:
  struct Sent {
    std::string method, url, body, contentType;
  };
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  // Registers itself as the engine's `HttpClient` service and frame hook until destroyed.
  explicit FakeHttpClient(Engine& engine);
  ~FakeHttpClient() override;

  // Answers requests whose address before "?" is `url` with status 200 and `text`.
  void Answer(const std::string& url, std::string text);
  void Route(const std::string& url, Handler handler);
  void Forget(const std::string& url);

  void Send(std::shared_ptr<HttpRequest> request) override;
  void BeginFrame() override;
  void Release();  // answers every held request on the next frame

  bool hold = false;
  std::vector<Sent> sent;  // every request, in order

  // Requests sent to `url` (address before the query), in order.
  std::vector<Sent> SentTo(const std::string& url) const;

  static HttpResponse Text(std::string text, long status = 200);
  static HttpResponse NetworkError(std::string error = "connection refused");

 private:
  Engine& engine_;
  std::map<std::string, Handler> routes_;
  std::deque<std::shared_ptr<HttpRequest>> pending_;
  bool released_ = false;
};

}  // namespace orv
