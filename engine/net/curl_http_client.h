#pragma once
// The real HTTP client: one libcurl multi handle, driven once per frame from the engine's frame
// hook on the game thread, so completions land there with no threads of our own.
#include <cstddef>
#include <memory>

#include "engine/core/hooks.h"
#include "engine/net/http_client.h"

namespace orv {

class Engine;

struct CurlHttpOptions {
  // A hanging server must not hang a sequence: past either limit the request is a network failure.
  long connectTimeoutMs = 10'000;
  long totalTimeoutMs = 30'000;
  // An answer past this size is cut off and fails the request: the game's largest answer (a
  // ranking list) is some tens of kilobytes, and a body is held in memory whole.
  std::size_t maxAnswerBytes = 1 << 20;
};

class CurlHttpClient : public HttpClient, public FrameHook {
 public:
  explicit CurlHttpClient(Engine& engine, CurlHttpOptions options = {});
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void Send(std::shared_ptr<HttpRequest> request) override;
  void BeginFrame() override;  // progresses every transfer and completes the finished ones
  std::size_t InFlight() const;

 private:
  struct Impl;
  Engine& engine_;
  std::unique_ptr<Impl> impl_;
};

// Makes a client owned by a persistent object "HttpClient" and installs it as the engine's
// `HttpClient` service (once per engine; a later call returns the same client).
CurlHttpClient& InstallCurlHttpClient(Engine& engine, CurlHttpOptions options = {});

}  // namespace orv
