#pragma once
// The SQLite implementation: one file, write-ahead log, foreign keys on, a pool of connections (one per
// request thread at a time; readers run beside the one writer the file allows).

#include <memory>
#include <mutex>

#include "Database.h"

namespace server {

class SqliteDatabase : public Database {
public:
    // Creates the file (mode 0600) and its folder when missing. Throws StorageError when the file
    // cannot be opened as a database.
    explicit SqliteDatabase(const DatabaseOptions& options);
    ~SqliteDatabase() override;

    const char* kind() const override { return "sqlite"; }
    // The file allows one writer at a time: writers of this process queue here, so none of them waits
    // in SQLite's busy handler, which sleeps in steps of up to 100 ms.
    void transaction(const std::function<void(SqlConnection&)>& work) override;
    void lockForMigration(SqlConnection&) override {}  // the write transaction locks the file already

protected:
    std::unique_ptr<SqlConnection> connect() const override;
    const char* beginStatement() const override { return "BEGIN IMMEDIATE"; }

private:
    DatabaseOptions _options;
    std::shared_ptr<std::mutex> _writer = std::make_shared<std::mutex>();  // shared with the connections
};

}  // namespace server
