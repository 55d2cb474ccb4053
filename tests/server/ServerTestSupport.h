#pragma once
// Shared pieces of the server's tests: stores on SQLite and (when a cluster is given in the PG*
// variables, as pg_virtualenv sets them) PostgreSQL, sign-in states, the shipped levels, the recorded
// driver runs, and a real inkstride-server process on a free loopback port.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "DriverRuns.h"
#include "server/Exchange.h"
#include "server/Json.h"
#include "server/LevelCatalogue.h"
#include "server/Storage.h"

namespace servertest {

// Every line the server's code logged in this test program so far.
std::string capturedLog();
std::mutex& logMutex();
std::vector<std::string>& logBuffer();

// A fresh folder under the build tree.
std::string tempDir(const std::string& name);

// "sqlite" or "postgresql": the parameter of the suites that run on both stores.
struct StoreKind {
    std::string name;
};
inline std::string storeName(const ::testing::TestParamInfo<StoreKind>& info) { return info.param.name; }

// Empty when the PostgreSQL half can run here, else why not; with INKSTRIDE_REQUIRE_POSTGRES set (the
// CTest entry that runs inside a throw-away cluster) a missing cluster also fails the calling test.
std::string postgresMissing();
#define SKIP_WITHOUT_POSTGRES() \
    if (const std::string why = servertest::postgresMissing(); !why.empty()) GTEST_SKIP() << why

// An empty database of the kind, migrated, removed again with the object. Its address can be given to
// a server process (PostgreSQL: a schema of its own in the cluster's database).
class TestDatabase {
public:
    explicit TestDatabase(const std::string& kind, int connections = 8);
    ~TestDatabase();
    const std::string& address() const { return _address; }
    server::Storage& storage() { return *_storage; }
    // Another storage on the same database (a second server instance).
    std::unique_ptr<server::Storage> openAgain(int connections = 8) const;

private:
    std::string _kind, _address, _schema;
    std::unique_ptr<server::Storage> _storage;
};

// The shipped levels, read once.
const server::LevelCatalogue& shippedLevels();

// A state as the game builds it, with a fresh random part, percent-encoded for a query.
std::string encodedState(const std::string& userId, const std::string& constant);

// The recorded driver runs of the shipped levels; the run of one level.
std::vector<DriverRun> driverRuns();
DriverRun driverRun(const server::LevelId& level);

// Parses JSON or fails the test.
server::JsonValue parseJson(const std::string& text);

// Names and values of a query string (the decoded values), for reading result addresses.
std::map<std::string, std::string> queryOf(const std::string& url);

// A form body with every value percent-encoded, in the order given.
std::string formBody(const std::vector<std::pair<std::string, std::string>>& fields);

// A real inkstride-server on 127.0.0.1 and a port it picks, stopped (SIGTERM) with the object. Its
// standard error is kept in a file for the tests that read the log.
class ServerProcess {
public:
    ServerProcess(const std::vector<std::string>& arguments, const std::string& logFile);
    ~ServerProcess();
    bool started() const { return _port > 0; }
    int port() const { return _port; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }
    // SIGTERM and wait: the exit status (-1 when it had to be killed).
    int stop();
    void kill9();
    std::string log() const;

private:
    int _pid = -1;
    int _port = 0;
    std::string _logFile;
};

// Paths of the build.
std::string serverBinary();

}  // namespace servertest

namespace server {
class RecordServer;
}

namespace servertest {

// The request for an address of the server (path and query of `url`).
server::ApiRequest getRequest(const std::string& url);

// Follows the redirects of the server from `url`, in process, until an answer that is no redirect;
// returns every address visited, the last being that answer's.
std::vector<std::string> followRedirects(server::RecordServer& server, const std::string& url, int limit = 10);

struct Credentials {
    std::string service, userId, token, secret, picture;
};
// Signs `name` in with the local provider, automatic approval, as the game's web view would.
Credentials localSignIn(server::RecordServer& server, const std::string& service, const std::string& name,
                        const std::string& constant, const std::string& userId = "");
// The token part of a form body for these credentials (the others empty), values sent as they are.
std::string tokenPart(const std::vector<Credentials>& signedIn);

}  // namespace servertest
