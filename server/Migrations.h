#pragma once
// Numbered schema migrations (server/migrations/NNNN_name.sql, built into the executable), applied
// in order at start, each in its own transaction, and recorded in the table schema_migrations. The
// same files run on SQLite and PostgreSQL.

#include <string>
#include <vector>

namespace server {

class Database;

struct Migration {
    int version;
    std::string name;
    std::string sql;
};

// The migrations built into the server, by version.
const std::vector<Migration>& builtInMigrations();

// Applies those not applied yet; returns their versions. Several instances starting together apply
// each migration once. Throws StorageError, also when the database has a migration newer than any
// in `migrations` (an older server on a newer schema).
std::vector<int> applyMigrations(Database& database, const std::vector<Migration>& migrations);

}  // namespace server
