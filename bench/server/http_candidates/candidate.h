#pragma once
// What every HTTP candidate serves: the game's own-record read, answered from the same SQLite file
// through the server's own storage, so the figures differ only by the HTTP library.
//   <candidate> --db FILE --port N --threads N

#include <memory>
#include <string>
#include <string_view>

#include "server/storage.h"

namespace orv::bench {

struct CandidateOptions {
  std::string db;
  int port = 8080;
  int threads = 2;
};

CandidateOptions ParseCandidateOptions(int argc, char** argv);

// The read pool as large as the event threads, so no thread waits for a connection.
std::unique_ptr<server::Storage> OpenCandidateStorage(const CandidateOptions& o);

// The answer body for `uid` (the query value): the record as a JSON array, "null" when unknown.
// Returns false for a malformed id (the server answers 400).
bool RecordAnswer(server::Storage& storage, std::string_view uid, std::string& body);

}  // namespace orv::bench
