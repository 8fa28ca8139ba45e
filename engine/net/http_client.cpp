/*
 * Builds GET and form POST requests and hands them to whichever client the engine has. Send
 * returns the request it was given, so a caller can await it in the same way whether it is under
 * way or has already failed.
 */
#include "engine/net/http_client.h"

#include "engine/core/engine.h"

namespace orv {

void HttpRequest::Fail(std::string error) {
  // Starts from a blank response so no earlier status or text is left beside the error.
  response = HttpResponse{};
  response.networkError = true;
  response.error = std::move(error);
  Complete();
}

std::string UrlEncode(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Bytes from 0x80 up would be negative as signed chars and index outside kHex. As unsigned,
    // 0xE5 splits into 14 and 5 and becomes "%E5".
    const auto u = static_cast<unsigned char>(c);
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_' ||
        u == '.' || u == '~') {
      out += c;
    } else if (u == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    }
  }
  return out;
}

std::string EncodeForm(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += UrlEncode(name);
    out += '=';
    out += UrlEncode(value);
  }
  return out;
}

std::shared_ptr<HttpRequest> MakeGet(std::string url) {
  auto request = std::make_shared<HttpRequest>();
  request->method = "GET";
  request->url = std::move(url);
  return request;
}

std::shared_ptr<HttpRequest> MakeFormPost(std::string url, const FormFields& fields) {
  auto request = std::make_shared<HttpRequest>();
  request->method = "POST";
  request->url = std::move(url);
  request->body = EncodeForm(fields);
  request->contentType = "application/x-www-form-urlencoded; charset=utf-8";
  return request;
}

std::shared_ptr<HttpRequest> Send(Engine& engine, std::shared_ptr<HttpRequest> request) {
  if (HttpClient* client = engine.Service<HttpClient>()) {
    client->Send(request);
  } else {
    request->Fail("no network client");
  }
  return request;
}

}  // namespace orv
