#pragma once
// The PostgreSQL implementation, through libpq: a pool of connections, each with its statements
// prepared once. Several server instances may share one database.

#include <memory>

#include "Database.h"

namespace server {

class PostgresDatabase : public Database {
public:
    // Connects once to find out that the address works; throws StorageError when it does not.
    explicit PostgresDatabase(const DatabaseOptions& options);
    ~PostgresDatabase() override;

    const char* kind() const override { return "postgresql"; }
    void lockForMigration(SqlConnection& connection) override;

protected:
    std::unique_ptr<SqlConnection> connect() const override;
    const char* beginStatement() const override { return "BEGIN"; }

private:
    DatabaseOptions _options;
};

}  // namespace server
