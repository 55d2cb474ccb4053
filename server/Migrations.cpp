/*
 * Brings the database schema up to the newest migration in the list and returns the versions it
 * applied. The lock, the version check, the scripts and their records all run inside a single
 * transaction call.
 */
#include "Migrations.h"

#include <algorithm>
#include <chrono>

#include "Database.h"

namespace server {

std::vector<int> applyMigrations(Database& database, const std::vector<Migration>& migrations) {
    std::vector<int> applied;
    database.transaction([&](SqlConnection& connection) {
        // Emptied inside the callback, so that if the transaction runs it again, versions from the
        // earlier attempt are not reported twice.
        applied.clear();
        // The lock comes before the versions are read; otherwise two instances could read the same
        // newest version and both apply the next one.
        database.lockForMigration(connection);
        connection.execScript(
            "CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY, name TEXT NOT NULL, "
            "applied_at BIGINT NOT NULL)");
        int newest = 0;
        for (const SqlRow& row : connection.query("SELECT version FROM schema_migrations")) {
            newest = std::max(newest, static_cast<int>(row.integer(0)));
        }
        int known = 0;
        for (const Migration& migration : migrations) known = std::max(known, migration.version);
        if (newest > known) {
            throw StorageError(StorageError::Kind::FAILED, "the database has schema version " + std::to_string(newest) +
                                                               ", newer than this server knows (" +
                                                               std::to_string(known) + ")");
        }
        const int64_t now =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        for (const Migration& migration : migrations) {
            // Only the highest recorded version counts: with 3 recorded, 2 is skipped even if it
            // has no row, and 4 runs. The list is run in the order given, so it must ascend.
            if (migration.version <= newest) continue;
            connection.execScript(migration.sql);
            connection.query("INSERT INTO schema_migrations (version, name, applied_at) VALUES ($1, $2, $3)",
                             {int64_t{migration.version}, migration.name, now});
            applied.push_back(migration.version);
        }
    });
    return applied;
}

}  // namespace server
