#include "Database.h"

#include <algorithm>
#include <charconv>

#include "PostgresDatabase.h"
#include "SqliteDatabase.h"

namespace server {

namespace {
constexpr int kConflictRetries = 8;
}

const std::string& SqlRow::text(size_t column) const {
    static const std::string kEmpty;
    const auto& value = _columns.at(column);
    return value ? *value : kEmpty;
}

int64_t SqlRow::integer(size_t column) const {
    const std::string& value = text(column);
    int64_t number = 0;
    std::from_chars(value.data(), value.data() + value.size(), number);
    return number;
}

void Database::transaction(const std::function<void(SqlConnection&)>& work) {
    for (int attempt = 0;; ++attempt) {
        std::unique_ptr<SqlConnection> connection = acquire();
        try {
            connection->query(beginStatement());
            try {
                work(*connection);
                connection->query("COMMIT");
            } catch (...) {
                try {
                    connection->query("ROLLBACK");
                } catch (const StorageError&) {
                    release(std::move(connection), true);
                    throw;
                }
                throw;
            }
            release(std::move(connection), false);
            return;
        } catch (const StorageError& error) {
            if (connection) release(std::move(connection), error.kind() == StorageError::Kind::UNAVAILABLE);
            const bool again = error.kind() == StorageError::Kind::CONFLICT ||
                               (error.kind() == StorageError::Kind::UNAVAILABLE && attempt == 0);
            if (!again || attempt >= kConflictRetries) throw;
        } catch (...) {
            if (connection) release(std::move(connection), false);
            throw;
        }
    }
}

SqlRows Database::query(const std::string& sql, const std::vector<SqlValue>& parameters) {
    for (int attempt = 0;; ++attempt) {
        std::unique_ptr<SqlConnection> connection = acquire();
        try {
            SqlRows rows = connection->query(sql, parameters);
            release(std::move(connection), false);
            return rows;
        } catch (const StorageError& error) {
            release(std::move(connection), error.kind() == StorageError::Kind::UNAVAILABLE);
            // A connection the database dropped (restart, idle timeout) is replaced once.
            if (error.kind() != StorageError::Kind::UNAVAILABLE || attempt > 0) throw;
        }
    }
}

void Database::addFirstConnection() {
    std::unique_ptr<SqlConnection> first = connect();
    std::lock_guard<std::mutex> lock(_mutex);
    _idle.push_back(std::move(first));
    ++_open;
}

std::unique_ptr<SqlConnection> Database::acquire() {
    std::unique_lock<std::mutex> lock(_mutex);
    _returned.wait(lock, [&] { return !_idle.empty() || _open < _maxConnections; });
    if (!_idle.empty()) {
        std::unique_ptr<SqlConnection> connection = std::move(_idle.back());
        _idle.pop_back();
        return connection;
    }
    ++_open;
    lock.unlock();
    try {
        return connect();
    } catch (...) {
        lock.lock();
        --_open;
        _returned.notify_one();
        throw;
    }
}

void Database::release(std::unique_ptr<SqlConnection> connection, bool broken) {
    std::lock_guard<std::mutex> lock(_mutex);
    if (broken) {
        --_open;
    } else {
        _idle.push_back(std::move(connection));
    }
    _returned.notify_one();
}

bool isPostgresAddress(const std::string& address) {
    return address.rfind("postgresql://", 0) == 0 || address.rfind("postgres://", 0) == 0;
}

std::string describeDatabaseAddress(const std::string& address) {
    if (!isPostgresAddress(address)) return "SQLite file " + address;
    // postgresql://user:password@host:port/name?options -> postgresql://host:port/name
    const size_t scheme = address.find("://") + 3;
    const size_t authorityEnd = std::min(address.find('/', scheme), address.find('?', scheme));
    std::string authority =
        address.substr(scheme, authorityEnd == std::string::npos ? std::string::npos : authorityEnd - scheme);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    std::string path;
    if (authorityEnd != std::string::npos && address[authorityEnd] == '/') {
        path = address.substr(authorityEnd, address.find('?', authorityEnd) - authorityEnd);
    }
    return "PostgreSQL at postgresql://" + authority + path;
}

std::unique_ptr<Database> openDatabase(const DatabaseOptions& options) {
    if (isPostgresAddress(options.address)) return std::make_unique<PostgresDatabase>(options);
    return std::make_unique<SqliteDatabase>(options);
}

}  // namespace server
