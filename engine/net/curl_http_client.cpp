/*
 * Carries HTTP requests over one libcurl multi handle, a little on every frame. Send sets up an
 * easy handle per request and adds it to the multi handle; BeginFrame, reached through the frame
 * hook, drives the transfers, turns each result into an HttpResponse and completes its request. A
 * Transfer holds what curl only points at, and lives on the heap so its address stays fixed while
 * the vector changes. A queued transfer ends either in BeginFrame or in the destructor, and both
 * free its curl handles through Release.
 */
#include "engine/net/curl_http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace orv {

namespace {

void GlobalInitOnce() {
  // Global setup belongs to the process, not to a client, so several clients share this single
  // call.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

struct CurlHttpClient::Impl {
  struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::shared_ptr<HttpRequest> request;
    std::string body;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};
  };

  // Keeps the body up to the cap; past it, refuses the bytes, which ends the transfer.
  static std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    // Written as a subtraction so it can't overflow; the body never exceeds the cap, so it can't
    // wrap either. With a cap of 10 and 8 bytes held, 3 more are refused.
    if (n > t->maxBody - t->body.size()) {
      // Curl reports the refusal as a plain write error, so this flag tells BeginFrame the real
      // cause.
      t->tooLarge = true;
      return 0;
    }
    t->body.append(data, n);
    return n;
  }

  CURLM* multi = nullptr;
  CurlHttpOptions options;
  std::vector<std::unique_ptr<Transfer>> transfers;

  void Release(Transfer& t) {
    // The easy handle leaves the multi handle before its cleanup, and the header list goes last
    // because the easy handle refers to it.
    curl_multi_remove_handle(multi, t.easy);
    curl_easy_cleanup(t.easy);
    curl_slist_free_all(t.headers);
  }
};

CurlHttpClient::CurlHttpClient(Engine& engine, CurlHttpOptions options) : engine_(engine), impl_(std::make_unique<Impl>()) {
  GlobalInitOnce();
  impl_->multi = curl_multi_init();
  impl_->options = options;
  engine_.AddFrameHook(*this);
}

CurlHttpClient::~CurlHttpClient() {
  engine_.RemoveFrameHook(*this);
  // Whoever still waits hears a failure rather than nothing.
  for (auto& t : impl_->transfers) {
    impl_->Release(*t);
    t->request->Fail("client shut down");
  }
  impl_->transfers.clear();
  curl_multi_cleanup(impl_->multi);
}

std::size_t CurlHttpClient::InFlight() const { return impl_->transfers.size(); }

void CurlHttpClient::Send(std::shared_ptr<HttpRequest> request) {
  auto t = std::make_unique<Impl::Transfer>();
  t->easy = curl_easy_init();
  // Release isn't usable on this path: the easy handle was never added to the multi handle.
  if (!t->easy || !impl_->multi) {
    if (t->easy) curl_easy_cleanup(t->easy);
    request->Fail("curl unavailable");
    return;
  }
  t->request = std::move(request);
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, t->request->url.c_str());
  t->maxBody = impl_->options.maxAnswerBytes;
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::AppendBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  // A body announced larger than the cap is refused before any of it is read.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBody));
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
  // Lets BeginFrame get from a finished easy handle back to its Transfer.
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  // Keeps curl from using signals for its timeouts, as those would affect the whole process.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, impl_->options.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, impl_->options.totalTimeoutMs);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // Any other method string is sent as curl's default, a GET.
  if (t->request->method == "POST") {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // An explicit size makes curl send the body whole even if it contains zero bytes.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(t->request->body.size()));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->request->body.c_str());  // the request outlives the transfer
    if (!t->request->contentType.empty())
      t->headers = curl_slist_append(t->headers, ("Content-Type: " + t->request->contentType).c_str());
    t->headers = curl_slist_append(t->headers, "Expect:");  // no 100-continue round trip
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  }
  if (curl_multi_add_handle(impl_->multi, e) != CURLM_OK) {
    curl_easy_cleanup(e);
    curl_slist_free_all(t->headers);
    t->request->Fail("curl refused the request");
    return;
  }
  // Moves only the pointer: the Transfer stays where it is, so the addresses given to curl above
  // remain valid.
  impl_->transfers.push_back(std::move(t));
}

void CurlHttpClient::BeginFrame() {
  if (impl_->transfers.empty()) return;
  int running = 0;
  // Does whatever the sockets allow right now and returns without waiting for more.
  curl_multi_perform(impl_->multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(impl_->multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Impl::Transfer* done = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&done));
    // Copied now, since the message is no longer valid once Release removes the handle.
    const CURLcode result = msg->data.result;
    auto it = std::find_if(impl_->transfers.begin(), impl_->transfers.end(), [&](auto& t) { return t.get() == done; });
    if (it == impl_->transfers.end()) continue;
    // Taken off the list before Complete(), so a completion that sends another request can grow
    // the vector freely and InFlight() no longer counts this one.
    std::unique_ptr<Impl::Transfer> t = std::move(*it);
    impl_->transfers.erase(it);
    HttpResponse& r = t->request->response;
    if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
      r.networkError = true;
      r.error = "answer larger than " + std::to_string(t->maxBody) + " bytes";
    } else if (result != CURLE_OK) {
      r.networkError = true;
      // Curl doesn't fill the buffer for every error, so an empty one falls back to the general
      // text for the code.
      r.error = t->error[0] ? t->error : curl_easy_strerror(result);
    } else {
      // An error status is still an answer: a 429 keeps its body and leaves networkError false,
      // but sets the error to "HTTP 429".
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &r.status);
      r.text = std::move(t->body);
      if (!r.Ok()) r.error = "HTTP " + std::to_string(r.status);
    }
    impl_->Release(*t);
    t->request->Complete();
  }
}

namespace {
class HttpClientHost : public Component {
 public:
  HttpClientHost(Engine& e, CurlHttpOptions o) : client(std::make_unique<CurlHttpClient>(e, o)) {}
  void OnDestroy() override {
    // Clears the service only if it is still this client, so one installed later stays in place.
    if (GetEngine().Service<HttpClient>() == client.get()) GetEngine().SetService<HttpClient>(nullptr);
    client.reset();
  }
  std::unique_ptr<CurlHttpClient> client;
};
}  // namespace

CurlHttpClient& InstallCurlHttpClient(Engine& engine, CurlHttpOptions options) {
  if (GameObject* existing = engine.Find("HttpClient"))
    if (auto* host = existing->GetComponent<HttpClientHost>(); host && host->client) return *host->client;
  GameObject& obj = engine.CreateObject("HttpClient");
  obj.DontDestroyOnLoad();
  CurlHttpClient& client = *obj.AddComponent<HttpClientHost>(engine, options).client;
  engine.SetService<HttpClient>(&client);
  return client;
}

}  // namespace orv
