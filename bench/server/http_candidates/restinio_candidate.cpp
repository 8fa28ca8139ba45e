// The record read on RESTinio (Asio): one io_context run by a pool of threads.
#include <restinio/all.hpp>

#include "bench/server/http_candidates/candidate.h"

namespace {
// The null logger drops all log output, so logging doesn't weigh on the measured requests.
struct Traits : restinio::default_traits_t {
  using logger_t = restinio::null_logger_t;
};
}  // namespace

int main(int argc, char** argv) {
  using namespace orv;
  const bench::CandidateOptions o = bench::ParseCandidateOptions(argc, argv);
  auto storage = bench::OpenCandidateStorage(o);
  // With more than one thread this handler can run several times at once. The storage is shared
  // between those runs, while the query and body are locals of each request.
  auto handler = [&](restinio::request_handle_t req) {
    if (req->header().method() != restinio::http_method_get() ||
        req->header().path() != "/Orvane/mydata_get.php") {
      // Rejecting leaves the reply for any other method or path to RESTinio itself.
      return restinio::request_rejected();
    }
    const auto query = restinio::parse_query(req->header().query());
    // The value is a view into the parsed query, so query has to stay alive until RecordAnswer has
    // used it.
    const auto uid = query.get_param("uid");
    std::string body;
    if (!uid || !bench::RecordAnswer(*storage, std::string_view(uid->data(), uid->size()), body)) {
      req->create_response(restinio::status_bad_request())
          .append_header(restinio::http_field::content_type, "text/plain; charset=utf-8")
          .set_body("malformed uid")
          .done();
      return restinio::request_accepted();
    }
    // Without a status argument the response is 200 OK. The body is moved since nothing reads it
    // afterwards.
    req->create_response()
        .append_header(restinio::http_field::content_type, "application/json; charset=utf-8")
        .set_body(std::move(body))
        .done();
    return restinio::request_accepted();
  };
  // Blocks while the server runs, which keeps the storage captured by reference alive for the
  // handler.
  restinio::run(restinio::on_thread_pool<Traits>(static_cast<std::size_t>(o.threads))
                    .port(static_cast<std::uint16_t>(o.port))
                    .address("127.0.0.1")
                    .request_handler(handler));
  return 0;
}
