#include "server/backup.h"

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>

namespace orv::server {
namespace {

struct Db {
  sqlite3* db = nullptr;
  ~Db() { sqlite3_close(db); }
  std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

}  // namespace

void BackupDatabase(const std::string& dbSpec, const std::string& destination) {
  if (dbSpec.starts_with("postgres")) {
    throw std::runtime_error("backup copies SQLite databases; for PostgreSQL use pg_dump, e.g. "
                             "pg_dump --format=custom --file=FILE DBNAME");
  }
  if (!dbSpec.starts_with("sqlite:")) throw std::runtime_error("unknown database: " + dbSpec);
  const std::string source = dbSpec.substr(7);
  if (source.empty() || source == ":memory:") {
    throw std::runtime_error("an in-memory database cannot be backed up");
  }
  if (destination.empty()) throw std::runtime_error("backup needs a destination file");
  const std::string temp = destination + ".part";

  {
    Db from, to;
    // Never creating: a mistyped path must not make an empty "backup". (Read-write only so that a
    // database in WAL mode opens whether or not the server is running; nothing is written.)
    if (sqlite3_open_v2(source.c_str(), &from.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot open " + source + ": " + from.Error());
    }
    sqlite3_busy_timeout(from.db, 5000);
    std::remove(temp.c_str());
    if (sqlite3_open_v2(temp.c_str(), &to.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
      throw std::runtime_error("cannot create " + temp + ": " + to.Error());
    }
    sqlite3_backup* b = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!b) throw std::runtime_error("cannot start the backup: " + to.Error());
    // All pages in one step: one read transaction, so writers that commit meanwhile neither
    // restart the copy nor end up half in it.
    int rc;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      sqlite3_sleep(50);
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
      const std::string error = to.Error();
      std::remove(temp.c_str());
      throw std::runtime_error("backup failed: " + error);
    }
    // The copy is a plain single file, readable without the -wal beside it.
    char* err = nullptr;
    if (sqlite3_exec(to.db, "PRAGMA journal_mode = DELETE", nullptr, nullptr, &err) != SQLITE_OK) {
      const std::string error = err ? err : "unknown error";
      sqlite3_free(err);
      std::remove(temp.c_str());
      throw std::runtime_error("backup failed: " + error);
    }
  }
  if (std::rename(temp.c_str(), destination.c_str()) != 0) {
    std::remove(temp.c_str());
    throw std::runtime_error("cannot rename " + temp + " to " + destination);
  }
}

}  // namespace orv::server
