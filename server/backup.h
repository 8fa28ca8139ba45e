#pragma once
// A consistent copy of the server's SQLite database, taken while the server keeps running.

#include <string>

namespace orv::server {

// Copies the database named by `dbSpec` ("sqlite:PATH") to `destination` with SQLite's online
// backup: one read transaction, so the copy holds every write committed before it began and none
// half-done. Writes a temporary file beside `destination` and renames it into place, so a failed
// backup never leaves a truncated file under the final name. Throws std::runtime_error (for
// PostgreSQL it says to use pg_dump).
void BackupDatabase(const std::string& dbSpec, const std::string& destination);

}  // namespace orv::server
