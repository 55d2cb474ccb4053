/*
 * Gives the server tests their surroundings: captured log lines, scratch directories and
 * databases, the shipped levels with their recorded runs, and two ways to reach a server.
 * ServerProcess starts the real binary as a child, learns its port from the first line of output
 * and keeps the process id until the child has been reaped. The request helpers instead call a
 * RecordServer in the same process, following redirects from the start of a sign-in to the page
 * whose query carries the credentials. The log buffer is shared by the whole process and guarded
 * by one mutex. A TestDatabase has to outlive the storages opened from it, because its destructor
 * drops the PostgreSQL schema.
 */
#include "ServerTestSupport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "app/Utilities.h"
#include "server/Crypto.h"
#include "server/Database.h"
#include "server/Log.h"
#include "server/SignInState.h"
#include "server/Url.h"

namespace servertest {

namespace {

// The server's log lines go to a buffer that tests read, not to the test output.
class QuietLog : public ::testing::Environment {
public:
    // GoogleTest calls this once before the first test. Log lines may come from several server
    // threads, so the sink takes the mutex for each one.
    void SetUp() override {
        server::setLogSink([](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex());
            logBuffer().push_back(line);
        });
    }
};
// Initialising this variable registers the environment before main runs. GoogleTest takes
// ownership of the object, so it must not be deleted here.
const auto* const kQuietLog = ::testing::AddGlobalTestEnvironment(new QuietLog);

}  // namespace

std::mutex& logMutex() {
    static std::mutex mutex;
    return mutex;
}

// Returns the bare buffer without locking, so callers hold logMutex() while they use it. As a
// local static it exists from its first use, whatever the order in which globals are initialised.
std::vector<std::string>& logBuffer() {
    static std::vector<std::string> lines;
    return lines;
}

// Takes the mutex itself, so it must not be called with logMutex() held. The text also includes
// lines from earlier tests unless the buffer was emptied.
std::string capturedLog() {
    std::lock_guard<std::mutex> lock(logMutex());
    std::string all;
    for (const std::string& line : logBuffer()) all += line + "\n";
    return all;
}

std::string tempDir(const std::string& name) {
    static std::mt19937_64 random(std::random_device{}());
    // The process id keeps test programs that run side by side apart, and the random number
    // separates calls within one of them.
    const std::filesystem::path dir =
        std::filesystem::path(INKSTRIDE_BINARY_DIR) / "server-test" /
        (name + "-" + std::to_string(::getpid()) + "-" + std::to_string(random() % 1000000));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

// Returns an empty string when a cluster is given, otherwise the reason why there is none. With
// INKSTRIDE_REQUIRE_POSTGRES set it also records a failure, so a run that must cover PostgreSQL
// can't pass by leaving these tests out.
std::string postgresMissing() {
    if (std::getenv("PGHOST") && std::getenv("PGPORT")) return {};
    if (std::getenv("INKSTRIDE_REQUIRE_POSTGRES")) {
        ADD_FAILURE() << "INKSTRIDE_REQUIRE_POSTGRES is set but no cluster is given (PGHOST, PGPORT)";
    }
    return "no PostgreSQL cluster (PGHOST, PGPORT); ./test runs this part in a throw-away one";
}

TestDatabase::TestDatabase(const std::string& kind, int connections) : _kind(kind) {
    if (kind == "sqlite") {
        _address = tempDir("store") + "/records.sqlite";
    } else {
        // A schema of its own in the cluster's database, found through the search path.
        _schema = "t_" + server::randomAlphanumeric(12);
        // PostgreSQL folds unquoted names to lower case, so a lower-case name reads the same
        // wherever it is used. The cast is needed because tolower is undefined for negative
        // values.
        for (char& c : _schema) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        server::DatabaseOptions admin;
        admin.address =
            "postgresql:///" + std::string(std::getenv("PGDATABASE") ? std::getenv("PGDATABASE") : "postgres");
        // The schema must exist before migrate() runs, as tables can't be created while the search
        // path names no existing schema.
        server::openDatabase(admin)->query("CREATE SCHEMA " + _schema);
        // The equals sign inside the option is percent-encoded because it is part of a query
        // value. Connections opened with this address work in the test's own schema.
        _address = admin.address + "?options=-csearch_path%3D" + _schema;
    }
    server::DatabaseOptions options;
    options.address = _address;
    options.connections = connections;
    options.sqliteSynchronous = "normal";  // the tests' processes do not lose power
    _storage = std::make_unique<server::Storage>(server::openDatabase(options));
    _storage->migrate();
}

TestDatabase::~TestDatabase() {
    // Closes the test's own connections first, since a transaction still open on them could hold
    // locks that keep DROP SCHEMA waiting.
    _storage.reset();
    if (!_schema.empty()) {
        server::DatabaseOptions admin;
        admin.address = _address.substr(0, _address.find('?'));
        // An exception that left the destructor would end the whole test program, so a schema that
        // can't be dropped is left behind.
        try {
            server::openDatabase(admin)->query("DROP SCHEMA " + _schema + " CASCADE");
        } catch (const server::StorageError&) {
        }
    }
}

// Opens a second, independent storage on the same records. It doesn't migrate, as the constructor
// has done so, and the caller must release it before the TestDatabase goes.
std::unique_ptr<server::Storage> TestDatabase::openAgain(int connections) const {
    server::DatabaseOptions options;
    options.address = _address;
    options.connections = connections;
    return std::make_unique<server::Storage>(server::openDatabase(options));
}

const server::LevelCatalogue& shippedLevels() {
    static std::unique_ptr<server::LevelCatalogue> catalogue = [] {
        std::string error;
        auto loaded = server::LevelCatalogue::load(INKSTRIDE_ASSETS, &error);
        if (!loaded) ADD_FAILURE() << error;
        return loaded;
    }();
    return *catalogue;
}

// The random part makes each state different, even for the same user. The result is already
// encoded and goes into a URL as it is.
std::string encodedState(const std::string& userId, const std::string& constant) {
    return uriEncode(server::makeSignInState(userId, server::randomAlphanumeric(16), constant));
}

std::vector<DriverRun> driverRuns() {
    const auto runs = loadDriverRuns(std::filesystem::path(INKSTRIDE_SOURCE_DIR) / "tests/server/fixtures/driver_runs");
    // Tests loop over these runs, and with none to visit they would pass without checking
    // anything.
    EXPECT_FALSE(runs.empty());
    return runs;
}

DriverRun driverRun(const server::LevelId& level) {
    for (const DriverRun& run : driverRuns()) {
        if (run.level == level) return run;
    }
    ADD_FAILURE() << "no recorded run of the level";
    return {};
}

server::JsonValue parseJson(const std::string& text) {
    std::string why;
    auto value = server::JsonValue::parse(text, &why);
    EXPECT_TRUE(value.has_value()) << why << ": " << text.substr(0, 200);
    return value ? *value : server::JsonValue();
}

std::map<std::string, std::string> queryOf(const std::string& url) {
    std::map<std::string, std::string> values;
    const size_t question = url.find('?');
    if (question == std::string::npos) return values;
    std::stringstream pairs(url.substr(question + 1));
    std::string pair;
    while (std::getline(pairs, pair, '&')) {
        // Pairs are split before decoding, so an encoded & or = inside a value stays part of it.
        // "?a=1&b=x%26y&c" gives a = "1", b = "x&y" and an empty c; if a name repeats, the last
        // value wins.
        const size_t equals = pair.find('=');
        values[uriDecode(pair.substr(0, equals))] =
            equals == std::string::npos ? "" : uriDecode(pair.substr(equals + 1));
    }
    return values;
}

// Only the values are encoded, so field names must be plain: {"a", "1"}, {"b", "x&y"} becomes
// a=1&b=x%26y.
std::string formBody(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body += '&';
        body += name + "=" + uriEncode(value);
    }
    return body;
}

std::string serverBinary() { return std::string(INKSTRIDE_BINARY_DIR) + "/inkstride-server"; }

ServerProcess::ServerProcess(const std::vector<std::string>& arguments, const std::string& logFile)
    : _logFile(logFile) {
    int output[2];
    if (::pipe(output) != 0) return;
    _pid = ::fork();
    if (_pid == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        // Appending keeps the lines of an earlier process when a test restarts the server with the
        // same log file.
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(log, STDERR_FILENO);
        ::close(output[0]);
        // Port 0 lets the system choose a free port, so servers of parallel tests don't collide;
        // the parent reads the number from the output.
        std::vector<std::string> all = {serverBinary(),   "--listen",  "127.0.0.1:0", "--assets",
                                        INKSTRIDE_ASSETS, "--threads", "16"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // The pointers refer to the strings in `all`, which must not change from here until execv.
        for (std::string& argument : all) argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(output[1]);
    // The first line of standard output names the address.
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd poll{output[0], POLLIN, 0};
        // The short wait lets the loop check its deadline even while the server prints nothing. If
        // the child exits early, read returns 0 and the loop ends at once, which works only
        // because the parent has closed its own write end.
        if (::poll(&poll, 1, 200) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(output[0], buffer, sizeof buffer);
        if (n <= 0) break;
        line.append(buffer, static_cast<size_t>(n));
    }
    ::close(output[0]);
    const std::string marker = "://127.0.0.1:";
    const size_t at = line.find("listening on http");
    const size_t host = at == std::string::npos ? at : line.find(marker, at);
    if (host != std::string::npos) _port = std::atoi(line.c_str() + host + marker.size());
    EXPECT_GT(_port, 0) << "inkstride-server did not start: " << log();
}

ServerProcess::~ServerProcess() {
    if (_pid > 0) stop();
}

// Asks the server to end and returns its exit code. The result is -1 if it wasn't running, died
// from a signal, or was still there after 300 waits of 100 ms, about 30 s, and had to be killed.
int ServerProcess::stop() {
    if (_pid <= 0) return -1;
    ::kill(_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 300; ++i) {
        if (::waitpid(_pid, &status, WNOHANG) == _pid) {
            // Once reaped, the id may be given to another process, so it is forgotten here to keep
            // later calls from signalling a stranger.
            _pid = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill9();
    return -1;
}

// SIGKILL can't be caught, so the server gets no chance to finish its work. The wait afterwards
// reaps the child, and its files and port are released by then.
void ServerProcess::kill9() {
    if (_pid <= 0) return;
    ::kill(_pid, SIGKILL);
    ::waitpid(_pid, nullptr, 0);
    _pid = -1;
}

std::string ServerProcess::log() const {
    std::ifstream in(_logFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace servertest

#include "server/RecordServer.h"

namespace servertest {

// Only path and query are taken from the URL, so an absolute redirect target can be passed in
// directly.
server::ApiRequest getRequest(const std::string& url) {
    server::ApiRequest request;
    request.method = "GET";
    request.peer = "127.0.0.1";
    const auto parsed = server::Url::parse(url);
    EXPECT_TRUE(parsed.has_value()) << url;
    if (!parsed) return request;
    request.path = parsed->path;
    request.query = parsed->query;
    return request;
}

// Returns the URLs in the order visited, beginning with the given one. The last is the first whose
// answer is not a 302.
std::vector<std::string> followRedirects(server::RecordServer& server, const std::string& url, int limit) {
    std::vector<std::string> visited = {url};
    for (int i = 0; i < limit; ++i) {
        const server::ApiResponse response = server.handle(getRequest(visited.back()));
        std::string location;
        for (const auto& [name, value] : response.headers) {
            if (name == "Location") location = value;
        }
        if (response.status != 302) return visited;
        EXPECT_FALSE(location.empty());
        visited.push_back(location);
    }
    ADD_FAILURE() << "more than " << limit << " redirects";
    return visited;
}

Credentials localSignIn(server::RecordServer& server, const std::string& service, const std::string& name,
                        const std::string& constant, const std::string& userId) {
    const std::string base = server.baseUrl();
    const std::string state = encodedState(userId, constant);
    // Twitter's sign-in begins at the server's own request step, the others at a local authorize
    // page that is told where to return. The state is already encoded, while the account name is
    // encoded here.
    const std::string start = service == "twitter"
                                  ? base + "/twitter/login/request?state=" + state + "&auto=" + uriEncode(name)
                                  : base + "/local/" + service +
                                        "/authorize?response_type=code&client_id=game&redirect_uri=" + base + "/" +
                                        service + "/login&state=" + state + "&auto=" + uriEncode(name);
    const auto visited = followRedirects(server, start);
    EXPECT_NE(visited.back().find("/login.jsp?"), std::string::npos) << visited.back();
    // The map isn't const because operator[] adds a missing name with an empty value, which then
    // shows up as an empty credential.
    auto values = queryOf(visited.back());
    return Credentials{values["service"], values["user_id"], values["token"], values["token_secret"],
                       values["user_pic_url"]};
}

// Builds the tail of a query that already has a first field, hence the leading &. All four fields
// are written, empty for services without a sign-in: a Google token abc alone gives
// &g_token=abc&fb_token=&tw_token=&tw_token_secret=.
std::string tokenPart(const std::vector<Credentials>& signedIn) {
    std::string g, fb, tw, secret;
    for (const Credentials& c : signedIn) {
        if (c.service == "google") g = c.token;
        if (c.service == "facebook") fb = c.token;
        if (c.service == "twitter") {
            tw = c.token;
            secret = c.secret;
        }
    }
    return "&g_token=" + g + "&fb_token=" + fb + "&tw_token=" + tw + "&tw_token_secret=" + secret;
}

}  // namespace servertest
