/*
 * Answers HTTP requests from a table instead of a network. Send only records a request and queues
 * it; BeginFrame later takes the whole queue, looks up each address and completes the requests in
 * order. The constructor installs the object as both frame hook and service, and the destructor
 * undoes both.
 */
#include "engine/net/fake_http_client.h"

#include "engine/core/engine.h"

namespace orv {

namespace {
// Without a "?" find returns npos and substr keeps the whole address.
std::string WithoutQuery(const std::string& url) { return url.substr(0, url.find('?')); }
}  // namespace

FakeHttpClient::FakeHttpClient(Engine& engine) : engine_(engine) {
  engine_.AddFrameHook(*this);
  engine_.SetService<HttpClient>(this);
}

FakeHttpClient::~FakeHttpClient() {
  engine_.RemoveFrameHook(*this);
  if (engine_.Service<HttpClient>() == this) engine_.SetService<HttpClient>(nullptr);
}

HttpResponse FakeHttpClient::Text(std::string text, long status) {
  HttpResponse r;
  r.status = status;
  r.text = std::move(text);
  return r;
}

HttpResponse FakeHttpClient::NetworkError(std::string error) {
  HttpResponse r;
  r.networkError = true;
  r.error = std::move(error);
  return r;
}

void FakeHttpClient::Answer(const std::string& url, std::string text) {
  // The handler keeps its own text and copies it per call, so one route can answer repeatedly.
  routes_[url] = [text = std::move(text)](const HttpRequest&) { return Text(text); };
}

void FakeHttpClient::Route(const std::string& url, Handler handler) { routes_[url] = std::move(handler); }
void FakeHttpClient::Forget(const std::string& url) { routes_.erase(url); }

void FakeHttpClient::Send(std::shared_ptr<HttpRequest> request) {
  sent.push_back({request->method, request->url, request->body, request->contentType});
  pending_.push_back(std::move(request));
}

void FakeHttpClient::Release() { released_ = true; }

void FakeHttpClient::BeginFrame() {
  if (hold && !released_) return;
  // One Release() lets through a single batch; with `hold` still set, later requests wait again.
  released_ = false;
  // Answers sent from a completion wait for the next frame, like a real round trip.
  std::deque<std::shared_ptr<HttpRequest>> batch;
  batch.swap(pending_);
  for (auto& request : batch) {
    auto it = routes_.find(WithoutQuery(request->url));
    // Routes match exactly, so an address with no entry gets the default "connection refused".
    request->response = it != routes_.end() ? it->second(*request) : NetworkError();
    if (!request->response.Ok() && request->response.error.empty())
      request->response.error = "HTTP " + std::to_string(request->response.status);
    request->Complete();
  }
}

std::vector<FakeHttpClient::Sent> FakeHttpClient::SentTo(const std::string& url) const {
  std::vector<Sent> out;
  for (const Sent& s : sent)
    if (WithoutQuery(s.url) == url) out.push_back(s);
  return out;
}

}  // namespace orv
