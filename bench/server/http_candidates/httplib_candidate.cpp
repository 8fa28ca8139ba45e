// The record read on cpp-httplib, set up as the server ran on it before: a thread per kept-alive
// connection from a fixed pool, and a connection closed after 100 requests so others get a turn.
#include <httplib.h>

#include "bench/server/http_candidates/candidate.h"

int main(int argc, char** argv) {
  using namespace orv;
  const bench::CandidateOptions o = bench::ParseCandidateOptions(argc, argv);
  auto storage = bench::OpenCandidateStorage(o);
  httplib::Server http;
  const int threads = o.threads;
  http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  http.set_tcp_nodelay(true);  // else every kept-alive answer waits for a delayed ACK
  http.set_keep_alive_max_count(100);
  http.Get("/Orvane/mydata_get.php", [&](const httplib::Request& req, httplib::Response& res) {
    std::string body;
    if (req.get_param_value_count("uid") != 1 ||
        !bench::RecordAnswer(*storage, req.get_param_value("uid"), body)) {
      res.status = 400;
      res.set_content("malformed uid", "text/plain; charset=utf-8");
      return;
    }
    res.set_content(body, "application/json; charset=utf-8");
  });
  if (!http.bind_to_port("127.0.0.1", o.port)) return 1;
  return http.listen_after_bind() ? 0 : 1;
}
