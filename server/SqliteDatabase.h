#pragma once
// The SQLite implementation: one file, write-ahead log, foreign keys on, a pool of connections (one per
// request thread at a time; readers run beside the one writer the file allows).

#include <memory>

#include "Database.h"

namespace server {

class SqliteDatabase : public Database {
public:
    // Creates the file (mode 0600) and its folder when missing. Throws StorageError when the file
    // cannot be opened as a database.
    explicit SqliteDatabase(const DatabaseOptions& options);
    ~SqliteDatabase() override;

    const char* kind() const override { return "sqlite"; }
    void lockForMigration(SqlConnection&) override {}  // the write transaction locks the file already

protected:
    std::unique_ptr<SqlConnection> connect() const override;
    const char* beginStatement() const override { return "BEGIN IMMEDIATE"; }

private:
    DatabaseOptions _options;
};

}  // namespace server
