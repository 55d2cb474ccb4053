// The real inkstride-server on a free loopback port: the sign-in chain over HTTP redirect by
// redirect, uploads and lists, nothing secret in its log, TLS, the body cap, a clean stop that
// finishes the request in flight, kill -9 during a stream of uploads, two instances on one PostgreSQL.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "ServerTestSupport.h"
#include "app/Base64.h"
#include "app/Utilities.h"
#include "server/RecordApi.h"
#include "server/SignInState.h"
#include "server/Url.h"

using namespace servertest;

namespace {

// The server gets this value through writeConfig, and encodedState takes the same one for the
// state a sign-in begins with, so the two have to agree. The log test also looks for it in the
// log, where it has to be at least 16 characters long.
const std::string kConstant = "EndToEndTestConstant0123456789abcdefghij";

// Each caller gets a server.conf in its own folder, and a file already there is overwritten. The
// text in extra is appended as it is, so a setting passed in has to bring its own newline, as
// "max_body_bytes = 600000\n" does.
std::string writeConfig(const std::string& dir, const std::string& extra = "") {
    const std::string path = dir + "/server.conf";
    // The requests of these tests come from the loopback address, so a limit per address would
    // count them together; both rates are written as 0. The stream is a temporary, closed at the
    // end of this statement, so the file is complete before a server is started with it.
    std::ofstream(path) << "verification_constant = " << kConstant << "\nrate_per_address = 0\nrate_per_token = 0\n"
                        << extra;
    return path;
}

// The command goes through the shell, which is what makes the redirections and quotes in the
// callers' strings work.
int runCommand(const std::string& command) {
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code: an exit with 2 usually arrives as 512.
    // A command that did not exit by itself gives -1, which matches none of the codes the tests
    // expect.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The game's web view: follows each redirect itself, keeping every address.
std::vector<std::string> navigate(const std::string& start, int* finalStatus = nullptr) {
    // The start counts as visited, so visited.back() is the address to request next and, at the
    // end, the one whose answer was no redirect. Callers read the credentials or the request token
    // from its query.
    std::vector<std::string> visited = {start};
    // Ten requests bound the walk in case redirects go in a circle. The Twitter chain needs four:
    // the request, the local authorize page, the callback and /login.jsp.
    for (int hop = 0; hop < 10; ++hop) {
        const auto url = server::Url::parse(visited.back());
        // A client is tied to one origin while a Location may name another, so a new one is made
        // for each hop.
        httplib::Client client(url->origin());
        // If the client followed redirects itself, the addresses in between would be missing from
        // the list, and the log test takes its one-time codes from them.
        client.set_follow_location(false);
        const auto response = client.Get((url->path + (url->query.empty() ? "" : "?" + url->query)).c_str());
        if (!response) {
            // ADD_FAILURE marks the test as failed and goes on, since the ASSERT macros can't be
            // used in a function that returns a value. The caller still gets the addresses reached
            // so far.
            ADD_FAILURE() << "no answer from " << url->origin() << url->path;
            return visited;
        }
        // Overwritten on each hop, so the last answer's status remains. If the very first request
        // gets no answer it keeps the caller's value, which is why callers start it at 0.
        if (finalStatus) *finalStatus = response->status;
        // 302 is the one status taken as a redirect; any other, an error included, ends the walk
        // here and is left to the caller to judge.
        if (response->status != 302) return visited;
        visited.push_back(response->get_header_value("Location"));
    }
    ADD_FAILURE() << "too many redirects";
    return visited;
}

// The credentials are what later requests send. The visited addresses and the state are kept
// because they carry further secrets that the log test searches for.
struct SignedIn {
    Credentials credentials;
    std::vector<std::string> visited;
    std::string state;  // as sent, encoded
};

// Twitter's chain begins at the server's own /twitter/login/request, which fetches a request token
// first; the other services begin at their authorize page with a redirect_uri back to the server.
// The auto parameter names the identity, so no page to pick one stops the chain. A userId put into
// the state links the new identity to that player.
SignedIn signInOverHttp(const std::string& base, const std::string& service, const std::string& name,
                        const std::string& userId = "") {
    SignedIn result;
    // encodedState returns the text ready for a query, so it goes into the address without a
    // second uriEncode.
    result.state = encodedState(userId, kConstant);
    const std::string start = service == "twitter"
                                  ? base + "/twitter/login/request?state=" + result.state + "&auto=" + uriEncode(name)
                                  : base + "/local/" + service +
                                        "/authorize?response_type=code&client_id=game&redirect_uri=" + base + "/" +
                                        service + "/login&state=" + result.state + "&auto=" + uriEncode(name);
    int status = 0;
    result.visited = navigate(start, &status);
    EXPECT_EQ(status, 200);
    // A chain that broke off early would leave an address without credentials, so the end of the
    // walk is checked before its query is used.
    EXPECT_EQ(server::Url::parse(result.visited.back())->path, "/login.jsp") << result.visited.back();
    auto values = queryOf(result.visited.back());
    // The server hands the credentials over in the query of the final address, so the page itself
    // need not be read.
    result.credentials = {values["service"], values["user_id"], values["token"], values["token_secret"],
                          values["user_pic_url"]};
    return result;
}

// The result is false when no answer came at all, so callers assert on it before they read a
// status or body. The long read timeout leaves a slow machine time to check and store an upload.
httplib::Result postForm(const std::string& base, const std::string& path, const std::string& body) {
    httplib::Client client(base);
    client.set_read_timeout(30, 0);
    return client.Post(path.c_str(), body, "application/x-www-form-urlencoded");
}

// The time is passed apart from the run so that the kill test can send one ghost with many times.
// tokenPart begins with its own "&", hence none before it. The ghost is percent-encoded because a
// bare "&" or "+" in it would be read as form syntax.
std::string uploadBody(const Credentials& who, const DriverRun& run, const std::string& time) {
    return "world=" + std::to_string(run.level.world) + "&stage=" + std::to_string(run.level.stage) +
           "&level=" + std::to_string(run.level.level) + tokenPart({who}) + "&level_time=" + time +
           "&ghost=" + uriEncode(run.ghost);
}

TEST(ServerEndToEnd, SignInUploadAndListOverHttpWithNothingSecretInTheLog) {
    const std::string dir = tempDir("e2e");
    const std::string db = dir + "/records.sqlite";
    const std::string config = writeConfig(dir);
    // The friendship is written by a separate process before the server runs and before either
    // name has signed in; the sign-ins below then have to match it by name.
    ASSERT_EQ(
        runCommand(serverBinary() + " friends add ann bob --db " + db + " --config " + config + " >/dev/null 2>&1"), 0);
    // With --access-log each request leaves a line, so the search for secrets at the end has
    // something to find if an address or a body were logged.
    ServerProcess process({"--db", db, "--config", config, "--identity", "local", "--access-log"}, dir + "/log.txt");
    ASSERT_TRUE(process.started());
    const std::string base = process.baseUrl();

    const SignedIn ann = signInOverHttp(base, "google", "ann");
    const SignedIn bob = signInOverHttp(base, "facebook", "bob");
    // Bob's user id goes into the state, so Twitter joins the player he already is. Without that
    // his two tokens would belong to two players, and the list request below would be refused.
    const SignedIn bobOnTwitter = signInOverHttp(base, "twitter", "bob", bob.credentials.userId);
    EXPECT_EQ(bobOnTwitter.credentials.userId, bob.credentials.userId) << "linked by the user id of the state";
    std::vector<std::string> paths;
    for (const std::string& url : bobOnTwitter.visited) paths.push_back(server::Url::parse(url)->path);
    EXPECT_EQ(paths, (std::vector<std::string>{"/twitter/login/request", "/local/twitter/authorize",
                                               "/twitter/login/callback", "/login.jsp"}));

    // A ghost longer than the HTTP library's own cap on forms (8 KiB) goes through.
    const DriverRun run = driverRun({0, 4, 7});
    const std::string body = uploadBody(ann.credentials, run, run.levelTime);
    // Keeps the test meaningful: with a shorter recorded ghost the upload would pass without ever
    // reaching the 8 KiB limit.
    ASSERT_GT(body.size(), 8192u);
    const auto stored = postForm(base, "/record/update", body);
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->status, 200) << stored->body;
    // Bob asks with both of his tokens. He has uploaded nothing, so Ann's row is the single one
    // expected.
    const auto friends = postForm(base, "/record/friends/get",
                                  "world=0&stage=4&level=7" + tokenPart({bob.credentials, bobOnTwitter.credentials}));
    ASSERT_TRUE(friends);
    const auto list = parseJson(friends->body);
    ASSERT_EQ(list.items().size(), 1u) << friends->body;
    EXPECT_EQ(list.items()[0].memberText("name"), "ann");
    const std::string recordId = list.items()[0].member("record")->memberText("record_id");
    // No token goes along: the record id from the list is enough to fetch the ghost.
    const auto record = postForm(base, "/record/get", "record_id=" + recordId);
    ASSERT_TRUE(record);
    EXPECT_EQ(parseJson(record->body).memberText("ghost"), run.ghost);
    const auto picture = httplib::Client(base).Get(server::Url::parse(ann.credentials.picture)->path.c_str());
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
    const auto status = postForm(base, "/user/status/get", tokenPart({bob.credentials, bobOnTwitter.credentials}));
    ASSERT_TRUE(status);
    EXPECT_TRUE(parseJson(status->body).member("twitter")->member("logged_in")->boolean());

    // The log is read after the process has ended, so it also holds what the server writes while
    // stopping, such as the "stopped" checked below.
    EXPECT_EQ(process.stop(), 0);
    const std::string log = process.log();
    EXPECT_NE(log.find("POST /record/update 200"), std::string::npos) << "the access log names paths";
    EXPECT_NE(log.find("stopped"), std::string::npos);
    std::vector<std::string> secrets = {kConstant};
    for (const SignedIn* who : {&ann, &bob, &bobOnTwitter}) {
        secrets.push_back(who->credentials.token);
        secrets.push_back(who->credentials.userId);
        // Not every service gives a token secret, and an empty string would be found in any log.
        if (!who->credentials.secret.empty()) secrets.push_back(who->credentials.secret);
        // The state is searched for in each form it could take in a log: as sent, with the percent
        // signs decoded, and as the two values inside, since it is Base64 of a JSON object with
        // "state" and "verify".
        secrets.push_back(who->state);
        const std::string decoded = uriDecode(who->state);
        secrets.push_back(decoded);
        const auto parts = server::JsonValue::parse(base64Decode(decoded));
        secrets.push_back(parts->memberText("state"));
        secrets.push_back(parts->memberText("verify"));
        for (const std::string& url : who->visited) {
            for (const auto& [name, value] : queryOf(url)) {
                // The one-time values of the redirects are picked by parameter name. Other
                // parameters, such as the name in auto, are too short and too common to search
                // for.
                if (name == "code" || name == "oauth_token" || name == "oauth_verifier") secrets.push_back(value);
            }
        }
    }
    for (const std::string& secret : secrets) {
        // An empty string is found at position 0 of any log, and a short one could turn up by
        // chance, so this check makes a failed collection of secrets show itself.
        ASSERT_GE(secret.size(), 16u);
        EXPECT_EQ(log.find(secret), std::string::npos) << "the log holds " << secret;
    }
}

TEST(ServerEndToEnd, RefusesPlainHttpOffLoopbackAndExplainsItsOptions) {
    const std::string dir = tempDir("options");
    EXPECT_EQ(runCommand(serverBinary() + " --help > " + dir + "/help.txt 2>&1"), 0);
    std::ifstream help(dir + "/help.txt");
    const std::string text((std::istreambuf_iterator<char>(help)), std::istreambuf_iterator<char>());
    for (const char* option : {"--listen", "--tls-cert", "--tls-key", "--db", "--config", "--identity", "--help"}) {
        EXPECT_NE(text.find(option), std::string::npos) << option;
    }
    // Without a certificate the server has to refuse an address that is open to the network. The
    // command runs in the foreground, so it returns here because the server exits with 2 instead
    // of serving.
    EXPECT_EQ(runCommand(serverBinary() + " --listen 0.0.0.0:0 --db " + dir + "/x.sqlite > " + dir + "/out.txt 2>&1"),
              2);
    std::ifstream out(dir + "/out.txt");
    const std::string refusal((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(refusal.find("loopback"), std::string::npos) << refusal;
    EXPECT_EQ(runCommand(serverBinary() + " --no-such-option > /dev/null 2>&1"), 2);
    // The single quotes keep the shell from taking "<x>" as redirections, so the name reaches the
    // server and is refused there.
    EXPECT_EQ(runCommand(serverBinary() + " friends add ann '<x>' --db " + dir + "/x.sqlite > /dev/null 2>&1"), 2);
}

// Every option is listed with its values and what it does; a command line the server cannot follow is
// refused with status 2, a line that says what is wrong, then the usage.
TEST(ServerEndToEnd, ItsHelpListsEveryOptionAndWrongCommandLinesAreRefusedWithTheReason) {
    const std::string dir = tempDir("command-line");
    // Runs the server with the arguments and returns what it wrote to both streams, its exit code
    // going to status. The ">" empties out.txt on each run, so no text of an earlier call can
    // satisfy a later check.
    const auto output = [&](const std::string& arguments, int& status) {
        status = runCommand(serverBinary() + " " + arguments + " > " + dir + "/out.txt 2>&1");
        std::ifstream in(dir + "/out.txt");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    int status = -1;
    const std::string help = output("--help", status);
    EXPECT_EQ(status, 0);
    // rfind with position 0 can match at the very start and nowhere else, so this tests that the
    // help begins with the usage.
    EXPECT_EQ(help.rfind("usage: inkstride-server", 0), 0u) << help;
    for (const char* line : {"--listen HOST:PORT", "--tls-cert FILE", "--tls-key FILE", "--db DB", "--config FILE",
                             "--identity MODE", "--assets DIR", "--public-url URL", "--threads N", "--access-log",
                             "friends add NAME FRIEND", "friends remove", "friends list", "check-run WORLD"}) {
        EXPECT_NE(help.find(line), std::string::npos) << line << " in\n" << help;
    }
    // Each reason is a part of the expected output, not the whole. Several cases sit just outside
    // a range: port 65536 is one above the highest, 65535, and --threads 0 is one below the lowest
    // allowed. The certificate case names one of the two files that go together.
    const struct {
        const char* arguments;
        const char* reason;
    } refused[] = {
        {"--no-such-option", "inkstride-server: unknown option --no-such-option"},
        {"--listen", "inkstride-server: --listen needs 1 value: HOST:PORT"},
        {"--listen localhost", "--listen needs HOST:PORT"},
        {"--listen 127.0.0.1:65536", "--listen needs HOST:PORT"},
        {"--threads many", "--threads needs a whole number from 1 to 1024"},
        {"--threads 0", "--threads needs a whole number from 1 to 1024"},
        {"--identity google", "--identity is local or providers"},
        {"--config /no/such/file.conf", "can't read the configuration file /no/such/file.conf"},
        {"--tls-cert /no/cert.pem", "--tls-cert and --tls-key go together"},
        {"serve", "unknown command serve"},
        {"friends befriend ann bob", "inkstride-server: friends add NAME FRIEND..., remove"},
        {"check-run 0 0 0", "inkstride-server: check-run takes WORLD STAGE LEVEL TIME GHOST.json"},
    };
    for (const auto& wrong : refused) {
        const std::string text = output(wrong.arguments, status);
        EXPECT_EQ(status, 2) << wrong.arguments;
        EXPECT_NE(text.find(wrong.reason), std::string::npos) << wrong.arguments << ":\n" << text;
    }
    // The usage follows a wrong option, so the right one is at hand.
    EXPECT_NE(output("--threads many", status).find("usage: inkstride-server"), std::string::npos);
}

TEST(ServerEndToEnd, ServesHttpsWithTheGivenCertificate) {
    const std::string dir = tempDir("tls");
    ASSERT_EQ(runCommand("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext "
                         "subjectAltName=IP:127.0.0.1 -keyout " +
                         dir + "/key.pem -out " + dir + "/cert.pem > /dev/null 2>&1"),
              0);
    ServerProcess process({"--db", dir + "/r.sqlite", "--tls-cert", dir + "/cert.pem", "--tls-key", dir + "/key.pem"},
                          dir + "/log.txt");
    ASSERT_GT(process.port(), 0) << process.log();
    httplib::SSLClient client("127.0.0.1", process.port());
    // A self-signed certificate is its own issuer, so naming it as the trusted one lets
    // verification succeed; without this line the client would reject it.
    client.set_ca_cert_path((dir + "/cert.pem").c_str());
    client.enable_server_certificate_verification(true);
    const auto health = client.Get("/health");
    ASSERT_TRUE(health) << httplib::to_string(health.error());
    EXPECT_EQ(health->status, 200);
    httplib::Client plain("127.0.0.1", process.port());
    EXPECT_FALSE(plain.Get("/health")) << "no plain HTTP on the TLS port";
}

TEST(ServerEndToEnd, BodiesOverTheCapAreRefusedUnread) {
    const std::string dir = tempDir("cap");
    // The two requests lie on either side of this cap: 700000 bytes are over it, and "&g_token="
    // plus 500000 characters, 500009 bytes, are under it.
    ServerProcess process({"--db", dir + "/r.sqlite", "--config", writeConfig(dir, "max_body_bytes = 600000\n")},
                          dir + "/log.txt");
    ASSERT_TRUE(process.started());
    const auto large = postForm(process.baseUrl(), "/record/update", std::string(700000, 'a'));
    // An answer has to arrive even though the body is refused; a connection that was just dropped
    // would fail here.
    ASSERT_TRUE(large);
    EXPECT_EQ(large->status, 413);
    const auto fine = postForm(process.baseUrl(), "/user/status/get", "&g_token=" + std::string(500000, 'a'));
    ASSERT_TRUE(fine);
    EXPECT_EQ(fine->status, 200) << "a large body under the cap is read (and the oversized token is no token)";
}

TEST(ServerEndToEnd, AStopFinishesTheRequestInFlight) {
    const std::string dir = tempDir("stop");
    ServerProcess process({"--db", dir + "/r.sqlite"}, dir + "/log.txt");
    ASSERT_TRUE(process.started());
    // A plain socket is used because the HTTP client sends a request as a whole, while this test
    // has to hold back the last byte of the body.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(process.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Content-Length is 10: the 9 characters of "&g_token=" sent here and the "x" sent later, so
    // the request stays open in between. "Connection: close" makes the server close the socket
    // after its answer, which ends the reading loop below.
    const std::string head =
        "POST /user/status/get HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
        "Content-Length: 10\r\nConnection: close\r\n\r\n&g_token=";
    ASSERT_EQ(::send(fd, head.data(), head.size(), 0), static_cast<ssize_t>(head.size()));
    // Time for a request thread to take the connection and read the head (a loaded machine is slow).
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // stop() returns the exit code and so waits for the process, which in turn waits for this
    // request. It needs its own thread, or the last byte could not be sent.
    std::thread stopper([&] { EXPECT_EQ(process.stop(), 0); });
    // Lets the stop signal arrive first; sent at once, the byte could complete the request before
    // the server began to stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::send(fd, "x", 1, 0), 1);  // the rest of the body, after the signal
    std::string answer;
    char buffer[4096];
    // recv gives 0 once the server has closed the connection and a negative number on an error;
    // both end the loop. The answer may come in several pieces, hence the append.
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    stopper.join();
    EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer;
    // "x" is no known token, so a complete answer says that nobody is logged in.
    EXPECT_NE(answer.find("\"logged_in\":false"), std::string::npos);
}

// Runs its tests once for each kind of store, with a new database, folder and configuration for
// each test.
class StoreEndToEnd : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override {
        // Stands before the database is created, since creating it already needs a PostgreSQL
        // server to connect to.
        if (GetParam().name == "postgresql") SKIP_WITHOUT_POSTGRES();
        database = std::make_unique<TestDatabase>(GetParam().name);
        dir = tempDir("store-e2e");
        config = writeConfig(dir);
    }
    // Every server of a test is started with these same arguments, so a restarted process or a
    // second instance opens the same database and shares the verification constant.
    std::vector<std::string> arguments() const {
        return {"--db", database->address(), "--config", config, "--identity", "local"};
    }
    // The servers are locals of the test bodies, so they have ended before the fixture lets go of
    // this database.
    std::unique_ptr<TestDatabase> database;
    std::string dir, config;
};

// Four players upload ever faster runs at once, the process is killed in the middle, and a new one
// on the same database must still know a time at least as good as the last each player was told is
// stored.
TEST_P(StoreEndToEnd, KillNineDuringUploadsLosesNoAcknowledgedRecord) {
    const DriverRun run = driverRun({0, 4, 7});
    constexpr size_t kPlayers = 4;
    std::vector<Credentials> players;
    // Per player: the best time acknowledged as stored (microseconds) and how many were.
    std::atomic<int64_t> acknowledged[kPlayers];
    std::atomic<int> storedOf[kPlayers];
    // Set by hand, because before C++20 a default-made std::atomic holds no defined value.
    for (size_t p = 0; p < kPlayers; ++p) acknowledged[p] = 0, storedOf[p] = 0;
    {
        ServerProcess process(arguments(), dir + "/log.txt");
        ASSERT_TRUE(process.started());
        for (size_t p = 0; p < kPlayers; ++p) {
            players.push_back(signInOverHttp(process.baseUrl(), "google", "racer" + std::to_string(p)).credentials);
        }
        std::atomic<bool> stop{false};
        std::vector<std::thread> streams;
        const int64_t slowest = 28200000;  // every time from here down to the recorded one is plausible
        for (size_t p = 0; p < kPlayers; ++p) {
            // p is captured by value because the loop goes on changing it while the thread runs.
            // The rest is captured by reference, which holds since the threads are joined before
            // this block ends.
            streams.emplace_back([&, p] {
                httplib::Client client(process.baseUrl());
                client.set_read_timeout(5, 0);
                // Each time is 97 microseconds below the last, so every upload beats the stored
                // record and is a write. From 28200000 down to 28100000 that is about 1031 uploads
                // for a player, enough to still be running at the kill.
                for (int64_t time = slowest - static_cast<int64_t>(p); !stop && time > 28100000; time -= 97) {
                    const std::string text =
                        std::to_string(time / 1000000) + "." + std::to_string(1000000 + time % 1000000).substr(1);
                    const auto answer = client.Post("/record/update", uploadBody(players[p], run, text),
                                                    "application/x-www-form-urlencoded");
                    if (!answer) return;  // the server is gone
                    if (answer->status == 200 && parseJson(answer->body).member("stored")->boolean()) {
                        // The times fall steadily, so the latest acknowledged one is also the best
                        // and can simply replace the one before. Only the thread of player p
                        // writes these two entries.
                        acknowledged[p] = time;
                        ++storedOf[p];
                    }
                }
            });
        }
        // Kill it in the middle of the stream, once every player had a few runs stored.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        auto everyone = [&] {
            for (size_t p = 0; p < kPlayers; ++p) {
                if (storedOf[p] < 10) return false;
            }
            return true;
        };
        // If the uploads are too slow the wait ends after 30 seconds. The test then fails at the
        // count below instead of hanging.
        while (!everyone() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The kill comes before stop is set, so the threads are still uploading when it strikes;
        // the other way round it could hit an idle server.
        process.kill9();
        stop = true;
        // After the joins no thread changes acknowledged or storedOf, so the checks below read
        // settled values.
        for (auto& stream : streams) stream.join();
    }
    // The new process has just what the database kept. It gets its own log file, so the first
    // one's log stays for a failed test.
    ServerProcess again(arguments(), dir + "/log2.txt");
    ASSERT_TRUE(again.started());
    for (size_t p = 0; p < kPlayers; ++p) {
        ASSERT_GE(storedOf[p], 10) << "player " << p;
        // These players have no friends, so the single row expected is the player's own.
        const auto answer =
            postForm(again.baseUrl(), "/record/friends/get", "world=0&stage=4&level=7" + tokenPart({players[p]}));
        ASSERT_TRUE(answer);
        const auto list = parseJson(answer->body);
        ASSERT_EQ(list.items().size(), 1u) << answer->body;
        const std::string kept = list.items()[0].member("record")->memberText("level_time");
        // At most, not equal: the kill can fall between the storing of a run and its answer. If
        // 28.199030 was acknowledged and 28.198933 was stored unanswered, the faster one is
        // rightly kept. A slower time would mean that an acknowledged record was lost.
        EXPECT_LE(*server::RecordApi::parseTime(kept), acknowledged[p]) << "player " << p << " kept " << kept;
    }
}

TEST_P(StoreEndToEnd, TwoInstancesOnOneDatabaseSeeEachOthersRecords) {
    if (GetParam().name != "postgresql") GTEST_SKIP() << "several instances share PostgreSQL";
    // The quotes keep the shell from reading characters such as "&" or "?" in the database
    // address.
    ASSERT_EQ(runCommand(serverBinary() + " friends add ann bob --db '" + database->address() + "' >/dev/null 2>&1"),
              0);
    ServerProcess first(arguments(), dir + "/first.txt");
    ServerProcess second(arguments(), dir + "/second.txt");
    ASSERT_TRUE(first.started() && second.started());
    // Ann signs in on the first instance and Bob on the second, so either can know of the other's
    // player through the database alone.
    const Credentials ann = signInOverHttp(first.baseUrl(), "google", "ann").credentials;
    const Credentials bob = signInOverHttp(second.baseUrl(), "facebook", "bob").credentials;
    const DriverRun run = driverRun({0, 0, 0});
    const auto stored = postForm(first.baseUrl(), "/record/update", uploadBody(ann, run, run.levelTime));
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->status, 200) << stored->body;
    const auto list = postForm(second.baseUrl(), "/record/friends/get", "world=0&stage=0&level=0" + tokenPart({bob}));
    ASSERT_TRUE(list);
    const auto rows = parseJson(list->body);
    ASSERT_EQ(rows.items().size(), 1u) << list->body;
    EXPECT_EQ(rows.items()[0].memberText("name"), "ann");
    const std::string recordId = rows.items()[0].member("record")->memberText("record_id");
    // The way back: the id came from the second instance, and the first has to find the record by
    // it.
    const auto record = postForm(first.baseUrl(), "/record/get", "record_id=" + recordId);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->status, 200);
    // A sign-in started on one instance finishes on the other: nothing of it is kept in memory.
    int pageStatus = 0;
    // Without the auto parameter the chain stops at the page to pick an identity, which answers
    // 200. That leaves a sign-in half done.
    const auto started =
        navigate(second.baseUrl() + "/twitter/login/request?state=" + encodedState("", kConstant), &pageStatus);
    ASSERT_EQ(pageStatus, 200) << "the page to pick an identity";
    const std::string requestToken = queryOf(started.back())["oauth_token"];
    ASSERT_FALSE(requestToken.empty());
    // Stands for the choice made on that page, but goes to the first instance, which has to
    // recognise a request token that the second one gave out.
    const auto finished =
        navigate(first.baseUrl() + "/local/twitter/approve?oauth_token=" + requestToken + "&name=cid");
    EXPECT_EQ(server::Url::parse(finished.back())->path, "/login.jsp") << finished.back();
}

// One suite for each store, so a test filter can pick a database by the prefix SQLite or
// PostgreSQL.
INSTANTIATE_TEST_SUITE_P(SQLite, StoreEndToEnd, ::testing::Values(StoreKind{"sqlite"}), storeName);
INSTANTIATE_TEST_SUITE_P(PostgreSQL, StoreEndToEnd, ::testing::Values(StoreKind{"postgresql"}), storeName);

}  // namespace
