/*
 * Runs SQL on PostgreSQL through libpq and turns its failures into StorageError. connect() opens a
 * session, checks it and hands it to a PostgresConnection, which owns it from then on. A query is
 * prepared under a generated name the first time its text is seen on that connection, then
 * executed with its parameters and copied out of libpq's result into plain rows. Scripts skip the
 * preparation, and the session settings are sent that way before the connection is handed out.
 */
#include "PostgresDatabase.h"

#include <libpq-fe.h>

#include <string>
#include <unordered_map>

namespace server {

namespace {

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// Only the primary message and the SQL state: the detail lines of some errors quote the values.
StorageError postgresError(PGconn* connection, const PGresult* result, const char* doing) {
    // Tested first because a lost connection may leave no result or no SQL state to judge by.
    if (PQstatus(connection) != CONNECTION_OK) {
        return StorageError(StorageError::Kind::UNAVAILABLE, std::string("PostgreSQL ") + doing + ": connection lost");
    }
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const std::string code = state ? state : "";
    // 40001 is a serialization failure, 40P01 a deadlock and 23505 a unique violation: another
    // transaction got in the way. Class 08 is connection trouble and 57P covers shutdowns such as
    // 57P01. Other codes, and an empty one, end as FAILED.
    const StorageError::Kind kind = code == "40001" || code == "40P01" || code == "23505" ? StorageError::Kind::CONFLICT
                                    : code.rfind("08", 0) == 0 || code.rfind("57P", 0) == 0
                                        ? StorageError::Kind::UNAVAILABLE
                                        : StorageError::Kind::FAILED;
    return StorageError(kind, std::string("PostgreSQL ") + doing + ": " + (primary ? primary : "failed") +
                                  (code.empty() ? "" : " (" + code + ")"));
}

// Owns the PGconn and closes it on destruction. Prepared statements belong to one session, so the
// name map lives here and not in the pool.
class PostgresConnection : public SqlConnection {
public:
    explicit PostgresConnection(PGconn* connection) : _connection(connection) {}
    ~PostgresConnection() override { PQfinish(_connection); }

    SqlRows query(const std::string& sql, const std::vector<SqlValue>& parameters) override {
        const std::string& name = prepare(sql, parameters.size());
        // Holds the decimal text of the numbers while `values` points into it. It has its full
        // size from the start, since growing it later would move the strings and leave those
        // pointers dangling. A parameter that is neither number nor text keeps its null pointer,
        // which libpq sends as SQL NULL.
        std::vector<std::string> texts(parameters.size());
        std::vector<const char*> values(parameters.size(), nullptr);
        for (size_t i = 0; i < parameters.size(); ++i) {
            if (const auto* number = std::get_if<int64_t>(&parameters[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (const auto* text = std::get_if<std::string>(&parameters[i])) {
                values[i] = text->c_str();
            }
        }
        Result result(PQexecPrepared(_connection, name.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                     nullptr, 0));
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            throw postgresError(_connection, result.get(), "query");
        }
        SqlRows rows;
        const int count = PQntuples(result.get());
        const int columns = PQnfields(result.get());
        rows.reserve(static_cast<size_t>(count));
        for (int r = 0; r < count; ++r) {
            std::vector<std::optional<std::string>> row(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                // PQgetvalue gives an empty string for NULL, so the null test is what keeps NULL
                // (an empty optional) apart from an empty text.
                if (PQgetisnull(result.get(), r, c)) continue;
                row[static_cast<size_t>(c)] =
                    std::string(PQgetvalue(result.get(), r, c), static_cast<size_t>(PQgetlength(result.get(), r, c)));
            }
            rows.emplace_back(std::move(row));
        }
        return rows;
    }

    void execScript(const std::string& sql) override {
        // PQexec accepts several statements separated by semicolons, which a prepared statement
        // can't hold. It returns the result of the last one run, and stops at the first that
        // fails.
        Result result(PQexec(_connection, sql.c_str()));
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw postgresError(_connection, result.get(), "script");
        }
    }

private:
    const std::string& prepare(const std::string& sql, size_t parameterCount) {
        auto found = _statements.find(sql);
        if (found != _statements.end()) return found->second;
        std::string name = "s";
        name += std::to_string(_statements.size() + 1);
        Result result(PQprepare(_connection, name.c_str(), sql.c_str(), static_cast<int>(parameterCount), nullptr));
        if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            throw postgresError(_connection, result.get(), "prepare");
        }
        // Stored only after the server accepted the statement, so a failed prepare leaves the
        // count unchanged and the next attempt takes the same name. The first statement is "s1",
        // the second "s2". The returned reference survives later insertions, as unordered_map
        // doesn't move its elements.
        return _statements.emplace(sql, std::move(name)).first->second;
    }

    PGconn* _connection;
    std::unordered_map<std::string, std::string> _statements;  // SQL -> prepared statement name
};

}  // namespace

PostgresDatabase::PostgresDatabase(const DatabaseOptions& options) : Database(options.connections), _options(options) {
    // Called here because connect() is virtual and reads _options: neither is ready while the base
    // class is being constructed.
    addFirstConnection();
}

PostgresDatabase::~PostgresDatabase() = default;

std::unique_ptr<SqlConnection> PostgresDatabase::connect() const {
    PGconn* connection = PQconnectdb(_options.address.c_str());
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        // libpq's message names the host and what failed, never the password.
        std::string message = connection ? PQerrorMessage(connection) : "out of memory";
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        // A failed attempt still returns a PGconn that must be released, and its message lives
        // inside it, hence the copy above. PQfinish accepts null.
        PQfinish(connection);
        throw StorageError(StorageError::Kind::UNAVAILABLE, "PostgreSQL connection failed: " + message);
    }
    auto wrapped = std::make_unique<PostgresConnection>(connection);
    // Quiet notices ("relation already exists, skipping") and a UTC session. Statements are planned for
    // their values each time: a plan made once for any player (a generic plan) scans whole friends
    // tables, the plan for one player looks up its rows.
    wrapped->execScript(
        "SET client_min_messages = warning; SET TIME ZONE 'UTC'; SET plan_cache_mode = force_custom_plan;");
    return wrapped;
}

void PostgresDatabase::lockForMigration(SqlConnection& connection) {
    // Waits until no other session holds this number. The lock ends with the transaction, so call
    // this inside one; outside, it would be released as soon as the statement finished.
    connection.query("SELECT pg_advisory_xact_lock(7361029)");
}

}  // namespace server
