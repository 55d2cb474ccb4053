/*
 * Runs parameterised SQL on a single SQLite file and reports its failures as StorageError. The
 * constructor makes the file first, because connect() opens it without the flag to create it; each
 * connection then prepares, caches, binds and steps its own statements. The connections share one
 * mutex, the turn to write: transaction() holds it around a whole transaction, and a writing
 * statement outside a transaction takes it for itself. Reading statements take no turn.
 */
#include "SqliteDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

namespace {

// An extended code keeps its primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
// 0xFF is 5, SQLITE_BUSY, hence CONFLICT. The unique and primary key codes are compared whole,
// because other constraint failures share their primary code and must stay FAILED.
StorageError sqliteError(sqlite3* db, int code, const char* doing) {
    const int primary = code & 0xFF;
    const StorageError::Kind kind = primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? StorageError::Kind::CONFLICT
                                    : (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY)
                                        ? StorageError::Kind::CONFLICT
                                    : primary == SQLITE_CANTOPEN || primary == SQLITE_IOERR || primary == SQLITE_FULL
                                        ? StorageError::Kind::UNAVAILABLE
                                        : StorageError::Kind::FAILED;
    return StorageError(kind, std::string("SQLite ") + doing + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)));
}

class SqliteConnection : public SqlConnection {
public:
    SqliteConnection(sqlite3* db, std::shared_ptr<std::mutex> writer) : _db(db), _writer(std::move(writer)) {}
    // Statements are finalized first, since sqlite3_close_v2 keeps a connection alive while it
    // still has unfinalized ones.
    ~SqliteConnection() override {
        for (auto& [sql, statement] : _statements) sqlite3_finalize(statement.handle);
        sqlite3_close_v2(_db);
    }

    SqlRows query(const std::string& sql, const std::vector<SqlValue>& parameters) override {
        Statement& statement = prepare(sql);
        sqlite3_stmt* handle = statement.handle;
        // SQLite refuses to bind to a statement that is still being stepped, which it can be if an
        // earlier call threw half way.
        sqlite3_reset(handle);
        sqlite3_clear_bindings(handle);
        for (int index = 1; index <= static_cast<int>(statement.parameterOf.size()); ++index) {
            // SQLite numbers named parameters by first appearance, not by their digits. For "SET
            // name = $3 ... WHERE service = $1", index 1 is $3, so parameterOf[0] is 2 and the
            // third value is bound.
            const size_t parameter = statement.parameterOf[static_cast<size_t>(index - 1)];
            if (parameter >= parameters.size()) throw StorageError(StorageError::Kind::FAILED, "missing parameter");
            const SqlValue& value = parameters[parameter];
            int code = SQLITE_OK;
            if (const auto* number = std::get_if<int64_t>(&value)) {
                code = sqlite3_bind_int64(handle, index, *number);
            } else if (const auto* text = std::get_if<std::string>(&value)) {
                // SQLITE_TRANSIENT makes SQLite copy the text, as the cached statement outlives
                // the caller's parameters.
                code = sqlite3_bind_text64(handle, index, text->data(), text->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            } else {
                code = sqlite3_bind_null(handle, index);
            }
            if (code != SQLITE_OK) throw sqliteError(_db, code, "bind");
        }
        // A statement that writes outside a transaction takes its turn like a transaction (inside one,
        // the transaction holds the turn already).
        // (BEGIN IMMEDIATE counts as a write; the transaction around it has taken the turn.)
        std::unique_lock<std::mutex> turn;
        // std::mutex is not recursive: locking here for BEGIN would block the thread that already
        // holds the turn in transaction().
        if (sqlite3_get_autocommit(_db) && !sqlite3_stmt_readonly(handle) && sql.rfind("BEGIN", 0) != 0) {
            turn = std::unique_lock<std::mutex>(*_writer);
        }
        SqlRows rows;
        const int columns = sqlite3_column_count(handle);
        while (true) {
            const int code = sqlite3_step(handle);
            if (code == SQLITE_DONE) break;
            if (code != SQLITE_ROW) {
                // The message is copied before the reset, as a later call on the connection may
                // replace it.
                StorageError error = sqliteError(_db, sqlite3_extended_errcode(_db), "step");
                sqlite3_reset(handle);
                throw error;
            }
            std::vector<std::optional<std::string>> row(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(handle, c) == SQLITE_NULL) continue;
                // The order matters: sqlite3_column_text converts the value (42 becomes "42"), and
                // sqlite3_column_bytes then gives the length of that text. NULL was skipped above,
                // so it stays distinct from an empty string.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(handle, c));
                row[static_cast<size_t>(c)] = std::string(text, static_cast<size_t>(sqlite3_column_bytes(handle, c)));
            }
            rows.emplace_back(std::move(row));
        }
        sqlite3_reset(handle);
        return rows;
    }

    // Runs several statements without parameters, discarding rows. It takes no write turn, and
    // every failure is FAILED, even a busy file.
    void execScript(const std::string& sql) override {
        char* message = nullptr;
        const int code = sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &message);
        if (code != SQLITE_OK) {
            std::string text = message ? message : sqlite3_errstr(code);
            sqlite3_free(message);
            throw StorageError(StorageError::Kind::FAILED, "SQLite script: " + text);
        }
    }

private:
    struct Statement {
        sqlite3_stmt* handle = nullptr;
        // For each SQLite parameter index (from 1), the position of its "$N" in the parameter list.
        std::vector<size_t> parameterOf;
    };

    // The cache key is the whole SQL text and entries stay until the connection closes, so
    // changing values belong in parameters, not in the text. The returned reference survives later
    // insertions, which never move unordered_map elements. Only the first statement of the text is
    // compiled.
    Statement& prepare(const std::string& sql) {
        auto found = _statements.find(sql);
        if (found != _statements.end()) return found->second;
        Statement statement;
        const int code = sqlite3_prepare_v3(_db, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                                            &statement.handle, nullptr);
        if (code != SQLITE_OK) throw sqliteError(_db, code, "prepare");
        const int count = sqlite3_bind_parameter_count(statement.handle);
        for (int index = 1; index <= count; ++index) {
            const char* name = sqlite3_bind_parameter_name(statement.handle, index);
            // "$12" gives 12, stored as position 11. A nameless "?" or a name without a number
            // gives 0 and is refused.
            const long number = name && name[0] == '$' ? std::strtol(name + 1, nullptr, 10) : 0;
            if (number < 1) {
                sqlite3_finalize(statement.handle);
                throw StorageError(StorageError::Kind::FAILED, "statement parameters must be written $1, $2, ...");
            }
            statement.parameterOf.push_back(static_cast<size_t>(number - 1));
        }
        return _statements.emplace(sql, statement).first->second;
    }

    sqlite3* _db;
    // Shared ownership keeps the mutex alive while a connection exists, even after the database
    // object's own members are destroyed.
    std::shared_ptr<std::mutex> _writer;
    std::unordered_map<std::string, Statement> _statements;
};

// Makes the file with owner-only permissions before SQLite opens it (its -wal and -shm files take the
// same permissions).
void createPrivateFile(const std::string& path) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, error)) {
        std::filesystem::create_directories(folder, error);
        ::chmod(folder.c_str(), 0700);
    }
    // Without O_TRUNC an existing database keeps its content, and the mode applies only to a new
    // file. An empty file is a valid empty database to SQLite.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw StorageError(StorageError::Kind::UNAVAILABLE,
                           "can't create the database file " + path + ": " + std::strerror(errno));
    }
    ::close(fd);
}

}  // namespace

SqliteDatabase::SqliteDatabase(const DatabaseOptions& options) : Database(options.connections), _options(options) {
    if (_options.address.empty()) throw StorageError(StorageError::Kind::FAILED, "no database file given");
    if (_options.sqliteSynchronous != "full" && _options.sqliteSynchronous != "normal") {
        throw StorageError(StorageError::Kind::FAILED, "sqlite_synchronous must be full or normal");
    }
    createPrivateFile(_options.address);
    // connect() is virtual and needs _options and _writer, so it can't be reached from the base
    // class constructor.
    addFirstConnection();
}

SqliteDatabase::~SqliteDatabase() = default;

void SqliteDatabase::transaction(const std::function<void(SqlConnection&)>& work) {
    // Taken before BEGIN IMMEDIATE. The work must write through the connection it is given: a
    // nested transaction(), or a write on another connection, would wait for this same mutex.
    std::lock_guard<std::mutex> turn(*_writer);
    Database::transaction(work);
}

std::unique_ptr<SqlConnection> SqliteDatabase::connect() const {
    // SQLite's memory statistics take one global lock on every allocation, which all request threads
    // would queue for; the server does not read them.
    static std::once_flag configured;
    // sqlite3_config works only before SQLite is initialized, which the first open does, so it
    // comes first and runs once per process.
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    sqlite3* db = nullptr;
    const int code =
        sqlite3_open_v2(_options.address.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // A failed open usually still yields a handle, which holds the message and must be closed.
        StorageError error = sqliteError(db, code, "open");
        sqlite3_close_v2(db);
        throw error;
    }
    // Without this, a duplicate key would come back as plain SQLITE_CONSTRAINT, and sqliteError
    // would call it FAILED instead of CONFLICT.
    sqlite3_extended_result_codes(db, 1);
    // Ten seconds, for locks held by other processes, which the mutex can't order.
    sqlite3_busy_timeout(db, 10000);
    // The connection owns db from here on, so it is closed if the script below throws.
    auto connection = std::make_unique<SqliteConnection>(db, _writer);
    // Except for the journal mode, which the file remembers, these settings belong to one
    // connection, so each new one must set them again.
    connection->execScript(
        "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON; PRAGMA mmap_size=268435456; "
        "PRAGMA synchronous=" +
        _options.sqliteSynchronous + ";");
    return connection;
}

}  // namespace server
