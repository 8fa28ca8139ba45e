#include "server/storage.h"

#include "server/postgres_storage.h"
#include "server/sqlite_storage.h"

namespace orv::server {

std::unique_ptr<Storage> OpenStorage(const std::string& spec, int poolSize) {
  if (spec.rfind("sqlite:", 0) == 0) {
    const std::string path = spec.substr(7);
    if (path.empty()) throw std::invalid_argument("sqlite: needs a path (or :memory:)");
    return std::make_unique<SqliteStorage>(path);
  }
  if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0) {
    return std::make_unique<PostgresStorage>(spec, poolSize);
  }
  throw std::invalid_argument("database must be sqlite:PATH or postgresql://...: " + spec);
}

}  // namespace orv::server
