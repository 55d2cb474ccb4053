#pragma once
// The SQL database under the storage: one interface, two implementations (SQLite for one machine,
// PostgreSQL for several). Statements are written once, in the SQL both understand, with $1, $2, ...
// placeholders; values always travel as bound parameters, never inside the statement text.
//
// Thread safety: a Database is shared by all request threads. Each call takes a connection of its
// own from a pool for its duration, so calls from different threads run side by side.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace server {

class StorageError : public std::runtime_error {
public:
    enum class Kind {
        CONFLICT,     // concurrent transactions collided (busy, serialization, unique key): try again
        UNAVAILABLE,  // no connection to the database
        FAILED,       // anything else
    };
    StorageError(Kind kind, const std::string& what) : std::runtime_error(what), _kind(kind) {}
    Kind kind() const { return _kind; }

private:
    Kind _kind;
};

// NULL, an integer or a text.
using SqlValue = std::variant<std::monostate, int64_t, std::string>;

class SqlRow {
public:
    explicit SqlRow(std::vector<std::optional<std::string>> columns) : _columns(std::move(columns)) {}
    bool isNull(size_t column) const { return !_columns.at(column); }
    // "" for NULL.
    const std::string& text(size_t column) const;
    // 0 for NULL or a text that is no integer.
    int64_t integer(size_t column) const;

private:
    std::vector<std::optional<std::string>> _columns;
};
using SqlRows = std::vector<SqlRow>;

class SqlConnection {
public:
    virtual ~SqlConnection() = default;
    // One statement; its rows (a query's, or those of RETURNING), empty for others.
    virtual SqlRows query(const std::string& sql, const std::vector<SqlValue>& parameters = {}) = 0;
    // Several statements without parameters, separated by ";" (a migration).
    virtual void execScript(const std::string& sql) = 0;
};

class Database {
public:
    explicit Database(int maxConnections) : _maxConnections(maxConnections < 1 ? 1 : maxConnections) {}
    virtual ~Database() = default;
    // "sqlite" or "postgresql".
    virtual const char* kind() const = 0;

    // Runs `work` in one transaction that takes the write lock at once (SQLite) and commits it. When
    // the database reports a conflict with a concurrent transaction, the transaction is rolled back and
    // `work` runs again (a few times at most); any other error rolls back and is thrown.
    virtual void transaction(const std::function<void(SqlConnection&)>& work);
    // One statement outside a transaction (committed by itself).
    SqlRows query(const std::string& sql, const std::vector<SqlValue>& parameters = {});

    // Serialises schema changes between instances that start together (inside a transaction).
    virtual void lockForMigration(SqlConnection& connection) = 0;

protected:
    // A new connection, set up for use; throws StorageError.
    virtual std::unique_ptr<SqlConnection> connect() const = 0;
    virtual const char* beginStatement() const = 0;
    // Puts a first connection into the pool (the constructors of the implementations check this way
    // that the database can be reached).
    void addFirstConnection();

private:
    // A pooled connection for one call, made when none is idle and fewer than the maximum are open.
    std::unique_ptr<SqlConnection> acquire();
    // `broken` drops the connection instead of returning it to the pool.
    void release(std::unique_ptr<SqlConnection> connection, bool broken);

    const int _maxConnections;
    std::mutex _mutex;
    std::condition_variable _returned;
    std::vector<std::unique_ptr<SqlConnection>> _idle;
    int _open = 0;  // connections made and not dropped
};

// A SQLite file path, or a "postgresql://" (or "postgres://") address in libpq's form.
struct DatabaseOptions {
    std::string address;
    int connections = 8;
    // SQLite's synchronous setting: "full" survives a power cut, "normal" a crash of the process.
    std::string sqliteSynchronous = "full";
};
std::unique_ptr<Database> openDatabase(const DatabaseOptions& options);
bool isPostgresAddress(const std::string& address);
// The address with any password left out, for log lines.
std::string describeDatabaseAddress(const std::string& address);

}  // namespace server
