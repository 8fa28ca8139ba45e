/*
 * Reads the command line, opens the SQLite storage and builds the JSON answer that the HTTP
 * candidates send. A candidate parses its options first, opens one storage from them, then calls
 * RecordAnswer for each request with a uid, leaving only status and headers to its own library.
 */
#include "bench/server/http_candidates/candidate.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "server/record.h"

namespace orv::bench {

CandidateOptions ParseCandidateOptions(int argc, char** argv) {
  CandidateOptions o;
  // Arguments are taken in pairs. An unknown flag is skipped with its value, and a last flag
  // without a value is ignored, so "--db a --port" keeps port 8080.
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--db")) o.db = argv[i + 1];
    else if (!std::strcmp(argv[i], "--port")) o.port = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--threads")) o.threads = std::atoi(argv[i + 1]);
  }
  if (o.db.empty() || o.threads < 1) {
    std::fprintf(stderr, "usage: %s --db FILE --port N --threads N\n", argv[0]);
    std::exit(2);
  }
  return o;
}

std::unique_ptr<server::Storage> OpenCandidateStorage(const CandidateOptions& o) {
  return server::OpenStorage("sqlite:" + o.db, o.threads);
}

bool RecordAnswer(server::Storage& storage, std::string_view uid, std::string& body) {
  if (!server::IsUid(uid)) return false;
  const auto rec = storage.FindPlayer(uid);
  if (!rec) {
    body = "null";
    return true;
  }
  // The same fields, in the same order, as the server's own-record answer.
  const server::PlayerSummary& s = rec->summary;
  nlohmann::ordered_json j;
  j["uid"] = uid;
  j["name"] = s.name;
  // These numbers go out as JSON strings, 7 as "7", while nowtime below stays a number.
  for (const auto& [key, v] : {std::pair{"heroimage", s.heroimage}, {"tenseicount", s.tenseicount},
                               {"mugenstage", s.mugenstage}, {"kakin", s.kakin}, {"tap", s.tap},
                               {"boss", s.boss}, {"kakera", s.kakera}, {"crystal", s.crystal},
                               {"battle", rec->ShownBattle()}, {"win", rec->ShownWin()},
                               {"lose", rec->ShownLose()}}) {
    j[key] = std::to_string(v);
  }
  j["localnum"] = s.localnum;
  j["oldtime"] = std::to_string(rec->updatedAt);
  j["nowtime"] = static_cast<int64_t>(std::time(nullptr));
  // The replace handler puts a substitute character where a name holds invalid UTF-8; the default
  // handler would throw. The record is wrapped in an array of one.
  body = nlohmann::ordered_json::array({std::move(j)})
             .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  return true;
}

}  // namespace orv::bench
