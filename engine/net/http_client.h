#pragma once
// HTTP for the game: GET with a query and URL-encoded form POST, text answers. A request is an
// AsyncOperation that completes on the game thread, so a sequence simply awaits it:
//
//   auto request = orv::HttpGet(engine, url);
//   co_await request;
//   if (request->response.Ok()) use(request->response.text);
//
// The client is the engine service `HttpClient` (the curl one in the game, a scripted fake in
// tests). With none installed every request fails at once, as with no network.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/sequence.h"

namespace orv {

class Engine;

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  bool networkError = false;  // no usable answer: no connection, timeout, refused, reset, too large
  long status = 0;            // the HTTP status when there was an answer
  std::string text;           // the answer's body
  std::string error;          // what went wrong, for the log

  // An answer the game can read: it arrived and the server says it succeeded (2xx).
  bool Ok() const { return !networkError && status >= 200 && status < 300; }
};

class HttpRequest : public AsyncOperation {
 public:
  std::string method;       // "GET" or "POST"
  std::string url;          // with the query for GET
  std::string body;         // the encoded form for POST
  std::string contentType;  // of the body
  HttpResponse response;    // valid once IsDone()

  // Completes the request as a failure without an answer.
  void Fail(std::string error);
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Starts the request; it completes later on the game thread (the client keeps it alive until
  // then). A client may also complete it at once, e.g. when the address is not usable.
  virtual void Send(std::shared_ptr<HttpRequest> request) = 0;
};

// Percent-encoding of a form value (RFC 3986 unreserved characters kept, space as "+").
std::string UrlEncode(std::string_view text);
// "a=1&b=x+y" in field order.
std::string EncodeForm(const FormFields& fields);

std::shared_ptr<HttpRequest> MakeGet(std::string url);
std::shared_ptr<HttpRequest> MakeFormPost(std::string url, const FormFields& fields);

// Sends through the engine's `HttpClient`, or fails the request at once when there is none.
std::shared_ptr<HttpRequest> Send(Engine& engine, std::shared_ptr<HttpRequest> request);
inline std::shared_ptr<HttpRequest> HttpGet(Engine& engine, std::string url) { return Send(engine, MakeGet(std::move(url))); }
inline std::shared_ptr<HttpRequest> HttpPostForm(Engine& engine, std::string url, const FormFields& fields) {
  return Send(engine, MakeFormPost(std::move(url), fields));
}

}  // namespace orv
